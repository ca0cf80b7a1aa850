#pragma once
// The commands of the command bar. Each is one QAction of the main window;
// the bar's buttons, the keyboard, the tests and the manual all trigger them
// through it, so a misspelt command does not compile.
#include <QList>
#include <QString>

enum class Befehl {
    Beenden,
    Hilfe,
    AccountsKonvertieren,
    Update,
    Blau,
    Gruen,
    Schwarz,
    Silber, // no button, dispatched like the other themes
    Infoueber,
    NachrichtSenden,
};

struct BefehlsEintrag {
    Befehl befehl;
    QString id;      // the button's key in the command bar
    QString caption; // with the mnemonic's "&"
};

// Every command with its key and caption, in the order of the command bar.
const QList<BefehlsEintrag>& Befehle();
const BefehlsEintrag& BefehlsDaten(Befehl befehl);
