#include "modstart.h"

#include "app/anwendungskontext.h"
#include "bankdata/moddatensystem.h"
#include "frmmdi.h"
#include "platform/konstanten.h"
#include "platform/msgbox/msgbox.h"
#include "platform/os/einzelinstanz.h"
#include "platform/os/uebersetzung.h"
#include "platform/widgets/zugaenglichkeit.h"

#include <QCoreApplication>
#include <QGuiApplication>

void AnwendungEinrichten() {
    FensterZugaenglichkeitEinrichten();
    QCoreApplication::setApplicationName(QStringLiteral("Kontoflux"));
    // Lets the desktop match the windows to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(konst::AnwendungsId);
    QtUebersetzungLaden();
}

frmMDI* Starten(AnwendungsKontext& kontext, std::unique_ptr<EinzelInstanz> instanz) {
    // Without its database the program still starts: the user is told, and
    // the status bar says so.
    if (!kontext.DatenbankOeffnen())
        kontext.MsgBox(DatenbankFehlerMeldung(), vb::OKOnly + vb::Critical, konst::MeldungsTitel);
    // The main window's load step first refuses a second instance.
    auto* mdi = new frmMDI(kontext, std::move(instanz));
    if (!mdi->Anzeigen()) {
        delete mdi;
        kontext.DatenbankSchliessen();
        return nullptr;
    }
    return mdi;
}
