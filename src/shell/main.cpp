// Kontoflux: the windowed program. main() is the start routine and nothing else.
#include "app/anwendungskontext.h"
#include "app/moduserermitteln.h"
#include "contact/frmregistersenden.h"
#include "frmmdi.h"
#include "modstart.h"
#include "platform/inet/qtherunterlader.h"
#include "platform/os/anwendungsordner.h"
#include "platform/smtp/smtpversand.h"
#include "platform/widgets/qtdateiauswahl.h"
#include "platform/widgets/qtmessagebox.h"
#include "platform/widgets/shelloeffnen.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    AnwendungEinrichten();
    QtMessageBox meldungen;
    QtDateiAuswahl dateiauswahl;
    DesktopShellOeffner shell;
    // The one mail component; the contact message borrows it for every message.
    SmtpMailVersand mail;
    frmRegisterSenden::KomponenteEinrichten(mail);
    QtHerunterlader herunterlader;
    AnwendungsKontext::Dienste dienste;
    dienste.meldungen = &meldungen;
    dienste.dateiauswahl = &dateiauswahl;
    dienste.shell = &shell;
    dienste.mail = &mail;
    dienste.herunterlader = &herunterlader;
    // User and computer name are captured once, here, for the whole run.
    AnwendungsKontext kontext(AnwendungsKontext::Ablage::ermitteln(Anwendungsordner()),
                              EinstellungsSpeicher::standardPfad(), UserErmitteln(), ComputerErmitteln(), dienste);
    frmMDI* mdi = Starten(kontext);
    if (!mdi)
        return 0;
    // For the start-up benchmark: end as soon as the event loop runs, the main window shown.
    if (qEnvironmentVariableIsSet("KONTOFLUX_NACH_START_BEENDEN"))
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    const int rc = QApplication::exec();
    delete mdi;
    return rc;
}
