/*
 * Turns lines of the form bank code, semicolon, account into IBANs or failure texts; the stream
 * reader hands each line to the per-line converter and ANDs their success flags into one result.
 */
#include "ibanzeilen.h"

#include "modiban.h"
#include "platform/fehler.h"

#include <string>

QString IbanZeileUmsetzen(const std::string& zeile, bool& ok) {
    const QString text = QString::fromUtf8(zeile.data(), qsizetype(zeile.size()));
    const qsizetype trenner = text.indexOf(QLatin1Char(';'));
    try {
        if (trenner < 0)
            throw fehler::Mit(fehler::UngueltigesArgument);
        // Only the first ';' splits the line: for "12345678;1;2" the account passed on is "1;2".
        QString iban = IbanErzeugen(text.left(trenner), text.mid(trenner + 1), 8, 10);
        ok = true;
        return iban;
    } catch (const Fehler& f) {
        ok = false;
        return QStringLiteral("Fehler %1").arg(f.Number());
    }
}

bool IbanZeilenUmsetzen(std::istream& eingabe, const std::function<void(const QString&)>& ausgabe) {
    bool alleOk = true;
    std::string zeile;
    while (std::getline(eingabe, zeile)) {
        if (!zeile.empty() && zeile.back() == '\r')
            zeile.pop_back();
        bool ok = false;
        ausgabe(IbanZeileUmsetzen(zeile, ok));
        alleOk = alleOk && ok;
    }
    return alleOk;
}
