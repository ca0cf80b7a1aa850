#include "modiban.h"

#include "platform/fehler.h"

namespace {

// Largest value of a 96-bit decimal mantissa: the range the check number must fit.
constexpr unsigned __int128 DezimalMaximum = (static_cast<unsigned __int128>(1) << 96) - 1;

} // namespace

qint64 DezimalRest(__int128 wert, qint64 divisor) {
    if (divisor == 0)
        return -1;
    // Anything divided by 1 or -1 leaves nothing; dividing the smallest value
    // by -1 would not fit the type.
    if (divisor == 1 || divisor == -1)
        return 0;
    // Rounding the quotient (to the nearest integer, a tie to the even one)
    // moves the remainder by whole divisors only; brought into 0..divisor-1
    // it is the plain remainder, so no rounding is done.
    __int128 r = wert % divisor;
    if (r < 0)
        r += divisor;
    return static_cast<qint64>(r);
}

QString IbanErzeugen(const QString& bankleitzahl, const QString& kontonummer, qint16 blzBreite, qint16 kontoBreite) {
    const int blzNullen = int(blzBreite) - int(bankleitzahl.size());
    const int kontoNullen = int(kontoBreite) - int(kontonummer.size());
    if (blzNullen < 0 || kontoNullen < 0)
        throw fehler::Mit(fehler::UngueltigesArgument);

    // The result is written straight into its place: "DE", two check digits
    // (filled in last), the zero-filled bank code and account number.
    QString iban(4 + blzNullen + bankleitzahl.size() + kontoNullen + kontonummer.size(), Qt::Uninitialized);
    char16_t* z = reinterpret_cast<char16_t*>(iban.data());
    char16_t* bban = z + 4;
    char16_t* p = bban;
    for (int i = 0; i < blzNullen; ++i)
        *p++ = u'0';
    for (const QChar c : bankleitzahl)
        *p++ = c.unicode();
    for (int i = 0; i < kontoNullen; ++i)
        *p++ = u'0';
    for (const QChar c : kontonummer)
        *p++ = c.unicode();
    const char16_t* bbanEnde = p;

    // The check text is BBAN + "DE00" ("DE00" counts as 131400).
    qint64 pruefziffern = 0;
    const qsizetype bbanLaenge = bbanEnde - bban;
    bool nurZiffern = bbanLaenge + 6 <= 28;
    for (const char16_t* q = bban; nurZiffern && q != bbanEnde; ++q)
        nurZiffern = *q >= u'0' && *q <= u'9';
    if (nurZiffern) {
        // The common case: digits only, and at most 28 of them, so the number
        // fits the decimal range. Its remainder is taken digit by digit, which
        // gives the remainder of the whole number.
        unsigned rest = 0;
        for (const char16_t* q = bban; q != bbanEnde; ++q)
            rest = (rest * 10 + unsigned(*q - u'0')) % 97;
        for (const unsigned d : {1u, 3u, 1u, 4u, 0u, 0u})
            rest = (rest * 10 + d) % 97;
        pruefziffern = 98 - qint64(rest);
    } else {
        // Capital letters count as 10..35; the number is built digit by digit
        // and must fit the 29-digit decimal range. Only the digits 0-9 are numbers.
        unsigned __int128 zahl = 0;
        bool ueberlauf = false;
        auto ziffer = [&](unsigned d) {
            if (ueberlauf)
                return; // past the range the number only grows; stop before it wraps
            zahl = zahl * 10 + d;
            ueberlauf = zahl > DezimalMaximum;
        };
        auto zeichen = [&](char16_t u) {
            if (u >= u'0' && u <= u'9') {
                ziffer(unsigned(u - u'0'));
            } else if (u >= u'A' && u <= u'Z') {
                const unsigned wert = unsigned(u) - 55;
                ziffer(wert / 10);
                ziffer(wert % 10);
            } else {
                throw fehler::Mit(fehler::TypenUnvertraeglich);
            }
        };
        for (const char16_t* q = bban; q != bbanEnde; ++q)
            zeichen(*q);
        for (const char16_t c : {u'D', u'E', u'0', u'0'})
            zeichen(c);
        // A character that is no number weighs more than a number too large.
        if (ueberlauf)
            throw fehler::Mit(fehler::Ueberlauf);
        pruefziffern = 98 - DezimalRest(static_cast<__int128>(zahl), 97);
    }
    z[0] = u'D';
    z[1] = u'E';
    z[2] = char16_t(u'0' + pruefziffern / 10);
    z[3] = char16_t(u'0' + pruefziffern % 10);
    return iban;
}
