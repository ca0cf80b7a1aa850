/*
 * Implements the four fuzz targets: each turns the raw input into what one program routine takes,
 * calls it, and checks the answer against rules worked out here on their own, such as IBAN check
 * digits recomputed by 97 or the error number a bad width must give. The helpers in the unnamed
 * namespace hold those independent computations. pruefen ends the process through verletzt on any
 * broken rule, naming the target and the rule. Bankliste and Iban pick a case from the first input
 * byte; Verbindung splits text and password at the first NUL.
 */
#include "ziele.h"

#include "bankdata/modexport.h"
#include "conversion/ibanzeilen.h"
#include "conversion/modiban.h"
#include "conversion/quelle.h"
#include "platform/dao/dao.h"
#include "platform/dao/fehlernummern.h"
#include "platform/fehler.h"

#include <QBuffer>
#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace fuzz {

namespace {

// The target and rule go to stderr before abort(), so the crash report tells which check failed.
[[noreturn]] void verletzt(const char* ziel, const char* regel) {
    std::fprintf(stderr, "fuzz_%s: Regel verletzt: %s\n", ziel, regel);
    std::abort();
}

void pruefen(bool bedingung, const char* ziel, const char* regel) {
    if (!bedingung)
        verletzt(ziel, regel);
}

// A field of a BLZ row is Null or a text that is not empty.
void felderPruefen(const QVector<QVariant>& felder) {
    for (const QVariant& f : felder)
        pruefen(dao::IstNull(f) || (f.typeId() == QMetaType::QString && !f.toString().isEmpty()), "bankliste",
                "ein Feld ist weder Null noch ein nicht leerer Text");
}

// The check digits of a German IBAN, worked out independently of the
// program: the remainder of BBAN + "DE" + check digits by 97 must be 1.
bool ibanPruefsummeStimmt(const QString& iban) {
    // The country code and check digits move behind the BBAN, as the remainder test reads them
    // there.
    const QString umgestellt = iban.mid(4) + iban.left(4);
    int rest = 0;
    for (const QChar c : umgestellt) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            // Reducing after every digit keeps rest below 97, so the int never overflows however
            // long the text is.
            rest = (rest * 10 + (u - u'0')) % 97;
        } else if (u >= u'A' && u <= u'Z') {
            // A letter counts as two digits, A = 10 up to Z = 35, hence the factor 100; "DE" adds
            // 13 and then 14.
            const int wert = int(u - u'A') + 10;
            rest = (rest * 100 + wert) % 97;
        } else {
            return false;
        }
    }
    return rest == 1;
}

// The decimal text BBAN + "DE00" stands for, without leading zeros.
QString pruefText(const QString& bban) {
    // Letters become their two-digit values, so "DE00" turns into "131400".
    QString ziffern;
    for (const QChar c : bban + QStringLiteral("DE00")) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            ziffern += c;
        else
            ziffern += QString::number(int(u - u'A') + 10);
    }
    // Leading zeros are dropped so that ibanErzeugen can compare this text with Maximum by length
    // first.
    qsizetype i = 0;
    while (i < ziffern.size() && ziffern[i] == u'0')
        ++i;
    return ziffern.mid(i);
}

bool nurZiffernUndGrossbuchstaben(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z')))
            return false;
    }
    return true;
}

void ibanErzeugen(const uint8_t* daten, size_t groesse) {
    if (groesse < 2)
        return;
    // The widths are signed bytes, -128 to 127; a negative width makes its part too long, since a
    // text's size is never negative.
    const qint16 blzBreite = qint16(int8_t(daten[0]));
    const qint16 kontoBreite = qint16(int8_t(daten[1]));
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(daten + 2), qsizetype(groesse - 2));
    const qsizetype trenner = text.indexOf(QLatin1Char(';'));
    const QString blz = trenner < 0 ? text : text.left(trenner);
    const QString konto = trenner < 0 ? QString() : text.mid(trenner + 1);

    const bool zuLang = blz.size() > blzBreite || konto.size() > kontoBreite;
    QString bban;
    if (!zuLang)
        bban = QString(blzBreite - blz.size(), u'0') + blz + QString(kontoBreite - konto.size(), u'0') + konto;
    const bool zeichenOk = !zuLang && nurZiffernUndGrossbuchstaben(bban);
    const QString zahl = zeichenOk ? pruefText(bban) : QString();
    const QString Maximum = QStringLiteral("79228162514264337593543950335"); // 2^96 - 1
    // For digit strings without leading zeros, a longer text is the larger number, and at equal
    // length text order is number order.
    const bool ueberlauf = zahl.size() > Maximum.size() || (zahl.size() == Maximum.size() && zahl > Maximum);
    try {
        const QString iban = IbanErzeugen(blz, konto, blzBreite, kontoBreite);
        // No error was thrown, so none of the three error conditions may hold.
        pruefen(!zuLang && zeichenOk && !ueberlauf, "iban", "IBAN trotz Fehler 5, 13 oder 6 erzeugt");
        pruefen(iban.size() == 4 + bban.size() && iban.mid(4) == bban, "iban", "die BBAN der IBAN stimmt nicht");
        pruefen(iban.startsWith(QStringLiteral("DE")) && ibanPruefsummeStimmt(iban), "iban",
                "die Prüfziffern der IBAN stimmen nicht");
    } catch (const Fehler& f) {
        // Width is checked before characters and characters before size; with none of them the
        // routine must not throw, and 0 makes any error fail the check.
        const int erwartet = zuLang ? fehler::UngueltigesArgument
                             : !zeichenOk ? fehler::TypenUnvertraeglich
                             : ueberlauf  ? fehler::Ueberlauf
                                          : 0;
        pruefen(f.Number() == erwartet, "iban", "falsche Fehlernummer");
    }
}

// Needs 16 bytes for the value and 8 for the divisor, read in the machine's byte order.
void dezimalRest(const uint8_t* daten, size_t groesse) {
    if (groesse < 24)
        return;
    __int128 wert = 0;
    qint64 divisor = 0;
    std::memcpy(&wert, daten, sizeof wert);
    std::memcpy(&divisor, daten + 16, sizeof divisor);
    const qint64 r = DezimalRest(wert, divisor);
    if (divisor == 0) {
        pruefen(r == -1, "iban", "DezimalRest durch 0 ist nicht -1");
    } else if (divisor > 0) {
        // C++ % keeps the sign of the value, so -7 % 5 is -2; adding the divisor gives 3, the
        // remainder in 0 to divisor-1.
        __int128 erwartet = wert % divisor;
        if (erwartet < 0)
            erwartet += divisor;
        pruefen(r == qint64(erwartet), "iban", "DezimalRest ist nicht der Rest 0 .. Divisor-1");
    }
}

// ASCII blanks only: a driver trims these around an attribute's key.
QString asciiGetrimmt(const QString& text) {
    // Only these six ASCII characters count as blanks here.
    auto leer = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v'; };
    qsizetype a = 0, e = text.size();
    while (a < e && leer(text[a]))
        ++a;
    while (e > a && leer(text[e - 1]))
        --e;
    return text.mid(a, e - a);
}

// The shown text must not depend on a password: for every PWD=/PASSWORD=
// attribute whose value is given plainly (no braces anywhere in the text,
// where drivers read values differently), the text with that value replaced
// by another of the same length must be shown exactly the same.
void passwortVerborgen(const QString& text) {
    // With braces anywhere the whole text is skipped, as drivers read such values differently.
    if (text.contains(u'{') || text.contains(u'}'))
        return;
    const QString gezeigt = dao::PasswortVerbergen(text);
    qsizetype anfang = 0;
    // The "<=" also visits the text after the last ';' and an empty text; ende then falls back to
    // the text's end.
    while (anfang <= text.size()) {
        qsizetype ende = text.indexOf(u';', anfang);
        if (ende < 0)
            ende = text.size();
        const qsizetype gleich = text.indexOf(u'=', anfang);
        // An '=' beyond the next ';' belongs to a later attribute, so this part has no value.
        if (gleich >= 0 && gleich < ende) {
            const QString schluessel = asciiGetrimmt(text.mid(anfang, gleich - anfang)).toUpper();
            qsizetype wertAnfang = gleich + 1;
            while (wertAnfang < ende && (text[wertAnfang] == u' ' || text[wertAnfang] == u'\t'))
                ++wertAnfang;
            // A value of only blanks is not varied.
            if ((schluessel == QLatin1String("PWD") || schluessel == QLatin1String("PASSWORD")) && wertAnfang < ende) {
                QString anders = text;
                for (qsizetype i = wertAnfang; i < ende; ++i)
                    anders[i] = text[i] == u'z' ? u'y' : u'z';
                pruefen(dao::PasswortVerbergen(anders) == gezeigt, "verbindung",
                        "der gezeigte Text verrät das Passwort");
            }
        }
        // Past the end, anfang exceeds the size and the loop stops.
        anfang = ende + 1;
    }
}

} // namespace

int Bankliste(const uint8_t* daten, size_t groesse) {
    if (groesse < 1)
        return 0;
    // 0 reads the whole list; 1 to 3 parse each line in one format.
    const int art = daten[0] % 4;
    const QByteArray rest(reinterpret_cast<const char*>(daten + 1), qsizetype(groesse - 1));
    if (art == 0) {
        QBuffer puffer;
        puffer.setData(rest);
        puffer.open(QIODevice::ReadOnly);
        int letzteZeile = 0, datensaetze = 0;
        BLZImportFehler fehler;
        const bool ok = BLZListeLesen(
            puffer,
            [&](int zeile, const QVector<QVariant>& felder) {
                // Line numbers must rise strictly from one record to the next.
                pruefen(zeile > letzteZeile, "bankliste", "Zeilennummern steigen nicht");
                letzteZeile = zeile;
                ++datensaetze;
                felderPruefen(felder);
            },
            fehler);
        // An upper bound: every LF and CR may start a line; a CRLF counts twice, which only widens
        // it.
        const qsizetype zeilen = rest.count('\n') + rest.count('\r') + 1;
        pruefen(datensaetze <= zeilen, "bankliste", "mehr Datensätze als Zeilen");
        // A failed read must say why.
        pruefen(ok || !fehler.text.isEmpty(), "bankliste", "Fehlschlag ohne Grund");
        pruefen(fehler.zeile >= 0, "bankliste", "negative Zeilennummer");
        return 0;
    }
    const ListenFormat format = art == 1   ? ListenFormat::Hersteller
                                : art == 2 ? ListenFormat::BundesbankFest
                                           : ListenFormat::BundesbankCsv;
    // A trailing LF leaves an empty last line, which every format must take.
    for (const QByteArray& zeile : rest.split('\n')) {
        try {
            const QVector<QVariant> felder = BLZZeileZerlegen(format, zeile);
            felderPruefen(felder);
            const qsizetype trenner = zeile.count(';');
            switch (format) {
            case ListenFormat::Hersteller:
                // "a;b;c" has two separators and so three fields; an empty line has none.
                pruefen(felder.size() == (zeile.isEmpty() ? 0 : trenner + 1), "bankliste",
                        "Herstellerliste: Felder und Trennzeichen passen nicht zusammen");
                break;
            case ListenFormat::BundesbankFest:
                // Past the 168 characters of a record, the IBAN rule takes what there is, up to its 6.
                pruefen(zeile.size() >= 168 && felder.size() == (zeile.size() > 168 ? 14 : 13), "bankliste",
                        "feste Breite: falsche Zahl von Feldern");
                break;
            case ListenFormat::BundesbankCsv:
                // A quoted field may hold ';', so the count holds only for lines without quotes.
                if (!zeile.contains('"'))
                    pruefen(felder.size() == (zeile.isEmpty() ? 0 : trenner + 1), "bankliste",
                            "CSV ohne Anführungszeichen: Felder und Trennzeichen passen nicht zusammen");
                break;
            }
        } catch (const Fehler& f) {
            // Only a fixed-width line shorter than a record may be refused.
            pruefen(format == ListenFormat::BundesbankFest && zeile.size() < 168, "bankliste",
                    "Fehler für eine Zeile, die ihr Format erfüllt");
            pruefen(!f.Description().isEmpty(), "bankliste", "Fehler ohne Text");
        }
    }
    return 0;
}

int Iban(const uint8_t* daten, size_t groesse) {
    if (groesse < 1)
        return 0;
    // The remaining bytes go unchanged to the chosen case.
    if (daten[0] % 2 == 0)
        ibanErzeugen(daten + 1, groesse - 1);
    else
        dezimalRest(daten + 1, groesse - 1);
    return 0;
}

int Verbindung(const uint8_t* daten, size_t groesse) {
    const char* anfang = reinterpret_cast<const char*>(daten);
    const void* null = std::memchr(daten, 0, groesse);
    // Without a NUL the whole input is the text and the password stays empty.
    const size_t textLaenge = null ? size_t(static_cast<const uint8_t*>(null) - daten) : groesse;
    const QString text = QString::fromUtf8(anfang, qsizetype(textLaenge));
    const QString passwort =
        null ? QString::fromUtf8(anfang + textLaenge + 1, qsizetype(groesse - textLaenge - 1)) : QString();

    // A password of the connection never stays in the shown text ("*" may be part of the mask).
    if (!passwort.isEmpty() && !passwort.contains(u'*'))
        pruefen(!dao::PasswortVerbergen(text, passwort).contains(passwort), "verbindung",
                "das Passwort steht noch im Text");
    passwortVerborgen(text);

    // The data source text is the input behind "ODBC;DSN=", unchanged.
    pruefen(VerbindungstextFuerDsn(text) == QStringLiteral("ODBC;DSN=") + text, "verbindung",
            "Verbindungstext der Datenquelle falsch");
    const QString ohneDbo = DboEntfernen(text);
    // Only a leading "dbo." is removed, exactly four characters; any other text must come back as
    // it is.
    pruefen(text.startsWith(QStringLiteral("dbo.")) ? ohneDbo == text.mid(4) : ohneDbo == text, "verbindung",
            "dbo. falsch entfernt");
    // The message for a user abort with no description must still show the connection, in its
    // hidden form.
    const auto meldung = TabellenFehlerMeldung(Fehler(dao::nr::BenutzerAbbruch, QString()), text);
    pruefen(meldung && meldung->text.contains(dao::PasswortVerbergen(text)), "verbindung",
            "Verbindungsmeldung ohne die Verbindung");
    return 0;
}

int IbanEingabe(const uint8_t* daten, size_t groesse) {
    const std::string eingabe(reinterpret_cast<const char*>(daten), groesse);
    std::istringstream strom(eingabe);
    long antworten = 0;
    bool alleIban = true;
    const bool ok = IbanZeilenUmsetzen(strom, [&](const QString& antwort) {
        ++antworten;
        // A German IBAN has 22 characters.
        const bool istIban = antwort.size() == 22 && antwort.startsWith(QStringLiteral("DE")) &&
                             ibanPruefsummeStimmt(antwort);
        const bool istFehler = antwort == QLatin1String("Fehler 5") || antwort == QLatin1String("Fehler 6") ||
                               antwort == QLatin1String("Fehler 13");
        pruefen(istIban || istFehler, "ibaneingabe", "Antwort ist weder eine IBAN noch ein Fehler 5, 6 oder 13");
        alleIban = alleIban && istIban;
    });
    // getline gives one line per LF, and one more for text after the last LF.
    long zeilen = long(std::count(eingabe.begin(), eingabe.end(), '\n'));
    // Text after the last LF is one more line for getline.
    if (!eingabe.empty() && eingabe.back() != '\n')
        ++zeilen;
    pruefen(antworten == zeilen, "ibaneingabe", "nicht genau eine Antwort je Zeile");
    // ok must be true exactly when every answer was an IBAN; with no lines alleIban stays true, so
    // empty input must succeed.
    pruefen(ok == alleIban, "ibaneingabe", "Ergebnis passt nicht zu den Antworten");
    return 0;
}

} // namespace fuzz
