#include "modiban.h"

#include "platform/fehler.h"

namespace {

// Largest value of a 96-bit decimal mantissa: the range the check number must fit.
constexpr unsigned __int128 DezimalMaximum = (static_cast<unsigned __int128>(1) << 96) - 1;

QString auffuellen(const QString& text, qint16 breite) {
    const int anzahl = int(breite) - int(text.size());
    if (anzahl < 0)
        throw Fehler(fehler::UngueltigesArgument, QStringLiteral("Ungültiger Prozeduraufruf oder ungültiges Argument"));
    return QString(anzahl, QLatin1Char('0')) + text;
}

} // namespace

qint64 DezimalRest(__int128 wert, qint64 divisor) {
    if (divisor == 0)
        return -1;
    // n = value / divisor rounded to the nearest integer, a tie to the even one.
    __int128 n = wert / divisor;
    const __int128 rest = wert % divisor;
    const __int128 betragRest = rest < 0 ? -rest : rest;
    const __int128 betragDivisor = divisor < 0 ? -__int128(divisor) : __int128(divisor);
    const bool positiv = (wert < 0) == (divisor < 0);
    if (2 * betragRest > betragDivisor || (2 * betragRest == betragDivisor && (n % 2) != 0))
        n += positiv ? 1 : -1;
    __int128 r = wert - n * divisor;
    if (r < 0)
        r += divisor;
    return static_cast<qint64>(r);
}

QString IbanErzeugen(const QString& bankleitzahl, const QString& kontonummer, qint16 blzBreite, qint16 kontoBreite) {
    const QString blz = auffuellen(bankleitzahl, blzBreite);
    const QString konto = auffuellen(kontonummer, kontoBreite);
    const QString bban = blz + konto;
    const QString pruef = bban + QStringLiteral("DE00");

    // Capital letters count as 10..35; the number is built digit by digit and
    // must fit the 29-digit decimal range. Only the digits 0-9 are numbers.
    unsigned __int128 zahl = 0;
    bool ueberlauf = false;
    auto ziffer = [&](int d) {
        if (ueberlauf)
            return;
        zahl = zahl * 10 + unsigned(d);
        if (zahl > DezimalMaximum)
            ueberlauf = true;
    };
    for (const QChar c : pruef) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z') {
            const int wert = int(u) - 55;
            ziffer(wert / 10);
            ziffer(wert % 10);
        } else if (u >= u'0' && u <= u'9') {
            ziffer(int(u - u'0'));
        } else {
            throw Fehler(fehler::TypenUnvertraeglich, QStringLiteral("Typen unverträglich"));
        }
    }
    if (ueberlauf)
        throw Fehler(fehler::Ueberlauf, QStringLiteral("Überlauf"));
    const qint64 rest = DezimalRest(static_cast<__int128>(zahl), 97);
    const qint64 pruefziffern = 98 - rest;
    return QStringLiteral("DE") + QString::number(pruefziffern).rightJustified(2, QLatin1Char('0')) + bban;
}
