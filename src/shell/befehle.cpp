/*
 * Holds the table of commands with key and caption and looks one up by its enum value; the keys of
 * the theme commands double as theme names for frmMDI::ThemaSetzen.
 */
#include "befehle.h"

// Built once on first use and shared for the program's lifetime.
const QList<BefehlsEintrag>& Befehle() {
    // The "&" marks each caption's mnemonic: Alt and the letter press the
    // button of the tab on show.
    static const QList<BefehlsEintrag> liste{
        {Befehl::Beenden, QStringLiteral("Beenden"), QStringLiteral("&Beenden")},
        {Befehl::Hilfe, QStringLiteral("Hilfe"), QStringLiteral("&Hilfe")},
        {Befehl::AccountsKonvertieren, QStringLiteral("Accounts Konvertieren"), QStringLiteral("Accounts &Konvertieren")},
        {Befehl::Update, QStringLiteral("Update"), QStringLiteral("&Update")},
        {Befehl::Blau, QStringLiteral("Blau"), QStringLiteral("B&lau")},
        {Befehl::Gruen, QStringLiteral("Grün"), QStringLiteral("&Grün")},
        {Befehl::Schwarz, QStringLiteral("Schwarz"), QStringLiteral("&Schwarz")},
        {Befehl::Silber, QStringLiteral("Silber"), QStringLiteral("Silber")},
        {Befehl::Infoueber, QStringLiteral("Infoueber"), QStringLiteral("&Info über")},
        {Befehl::NachrichtSenden, QStringLiteral("NachrichtSenden"), QStringLiteral("&Nachricht senden")},
    };
    return liste;
}

// Searches the list linearly. A command that is not in the list gets the first row (Beenden).
const BefehlsEintrag& BefehlsDaten(Befehl befehl) {
    for (const BefehlsEintrag& e : Befehle())
        if (e.befehl == befehl)
            return e;
    return Befehle().front(); // every command has its row above
}
