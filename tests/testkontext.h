#pragma once
// An application context for tests: a program folder and a settings file of
// its own, scripted message box and file chooser, a recording shell opener.
// A window under test is one line: frmAbout fenster(k.kontext);
#include "app/anwendungskontext.h"
#include "platform/inet/qtherunterlader.h"
#include "platform/msgbox/dateiauswahl.h"
#include "platform/msgbox/msgbox.h"
#include "platform/os/shelloeffner.h"

#include <QDir>
#include <memory>

struct TestKontext {
    ScriptedMessageBox meldungen;
    ScriptedDateiAuswahl dateiauswahl;
    AufzeichnenderShellOeffner shell;
    QtHerunterlader herunterlader; // the real client; tests point it at a server of their own
    AnwendungsKontext kontext;

    TestKontext(const QString& programmordner, const QString& einstellungsdatei,
                const QString& anwender = QStringLiteral("Tester"), const QString& computer = QStringLiteral("TESTPC"))
        : kontext(programmordner, einstellungsdatei, anwender, computer, dienste()) {
        QDir().mkpath(programmordner);
    }

    // The settings' application and section, for tests that write raw keys.
    void setze(const QString& key, const QString& wert) {
        kontext.einstellungen().SaveSetting(einstellung::Programm, einstellung::Abschnitt, key, wert);
    }

private:
    AnwendungsKontext::Dienste dienste() {
        AnwendungsKontext::Dienste d;
        d.meldungen = &meldungen;
        d.dateiauswahl = &dateiauswahl;
        d.shell = &shell;
        d.herunterlader = &herunterlader;
        return d;
    }
};
