// Kontoflux: the windowed program. main() is the start routine and nothing else.
#include "app/anwendungskontext.h"
#include "app/moduserermitteln.h"
#include "frmmdi.h"
#include "modstart.h"
#include "platform/os/anwendungsordner.h"
#include "platform/widgets/qtdateiauswahl.h"
#include "platform/widgets/qtmessagebox.h"
#include "platform/widgets/shelloeffnen.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    AnwendungEinrichten();
    QtMessageBox meldungen;
    QtDateiAuswahl dateiauswahl;
    DesktopShellOeffner shell;
    AnwendungsKontext::Dienste dienste;
    dienste.meldungen = &meldungen;
    dienste.dateiauswahl = &dateiauswahl;
    dienste.shell = &shell;
    // User and computer name are captured once, here, for the whole run.
    AnwendungsKontext kontext(AnwendungsKontext::Ablage::ermitteln(Anwendungsordner()),
                              EinstellungsSpeicher::standardPfad(), UserErmitteln(), ComputerErmitteln(), dienste);
    frmMDI* mdi = Starten(kontext);
    if (!mdi)
        return 0;
    const int rc = QApplication::exec();
    delete mdi;
    return rc;
}
