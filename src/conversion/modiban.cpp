#include "modiban.h"

#include "platform/fehler.h"

#include <algorithm>
#include <type_traits>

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

namespace {

// The check digits of a BBAN (digits and capital letters, as char16_t or
// char) followed by "DE00", ISO 7064 MOD 97-10.
template <typename Zeichen> qint64 Pruefziffern(const Zeichen* bban, const Zeichen* bbanEnde) {
    const qsizetype bbanLaenge = bbanEnde - bban;
    bool nurZiffern = bbanLaenge + 6 <= 28;
    for (const Zeichen* q = bban; nurZiffern && q != bbanEnde; ++q)
        nurZiffern = *q >= '0' && *q <= '9';
    if (nurZiffern) {
        // The common case: digits only, and at most 28 of them, so the number
        // fits the decimal range. Its remainder is taken digit by digit, which
        // gives the remainder of the whole number.
        // The remainder is taken every 16 digits: below 97 * 10^16 + 10^16,
        // the number in between fits 64 bits.
        quint64 rest = 0;
        int stellen = 0;
        auto ziffer = [&](unsigned d) {
            rest = rest * 10 + d;
            if (++stellen == 16) {
                rest %= 97;
                stellen = 0;
            }
        };
        for (const Zeichen* q = bban; q != bbanEnde; ++q)
            ziffer(unsigned(*q - '0'));
        for (const unsigned d : {1u, 3u, 1u, 4u, 0u, 0u})
            ziffer(d);
        return 98 - qint64(rest % 97);
    }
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
    auto zeichen = [&](unsigned u) {
        if (u >= '0' && u <= '9') {
            ziffer(u - '0');
        } else if (u >= 'A' && u <= 'Z') {
            const unsigned wert = u - 55;
            ziffer(wert / 10);
            ziffer(wert % 10);
        } else {
            throw fehler::Mit(fehler::TypenUnvertraeglich);
        }
    };
    for (const Zeichen* q = bban; q != bbanEnde; ++q)
        zeichen(unsigned(std::make_unsigned_t<Zeichen>(*q)));
    for (const char c : {'D', 'E', '0', '0'})
        zeichen(unsigned(c));
    // A character that is no number weighs more than a number too large.
    if (ueberlauf)
        throw fehler::Mit(fehler::Ueberlauf);
    return 98 - DezimalRest(static_cast<__int128>(zahl), 97);
}

// "DE", the check digits and the zero-filled texts, written to `z` (room for
// 4 + blzBreite + kontoBreite characters); returns the length.
template <typename Zeichen>
qsizetype Bilden(const Zeichen* blz, qsizetype blzLaenge, const Zeichen* konto, qsizetype kontoLaenge,
                 qint16 blzBreite, qint16 kontoBreite, Zeichen* z) {
    const qsizetype blzNullen = blzBreite - blzLaenge;
    const qsizetype kontoNullen = kontoBreite - kontoLaenge;
    Zeichen* bban = z + 4;
    Zeichen* p = std::fill_n(bban, blzNullen, Zeichen('0'));
    p = std::copy_n(blz, blzLaenge, p);
    p = std::fill_n(p, kontoNullen, Zeichen('0'));
    p = std::copy_n(konto, kontoLaenge, p);
    const qint64 pruefziffern = Pruefziffern(bban, p);
    z[0] = Zeichen('D');
    z[1] = Zeichen('E');
    z[2] = Zeichen('0' + pruefziffern / 10);
    z[3] = Zeichen('0' + pruefziffern % 10);
    return p - z;
}

} // namespace

QString IbanErzeugen(const QString& bankleitzahl, const QString& kontonummer, qint16 blzBreite, qint16 kontoBreite) {
    if (bankleitzahl.size() > blzBreite || kontonummer.size() > kontoBreite)
        throw fehler::Mit(fehler::UngueltigesArgument);
    // The result is written straight into its place.
    QString iban(4 + blzBreite + kontoBreite, Qt::Uninitialized);
    iban.truncate(Bilden(reinterpret_cast<const char16_t*>(bankleitzahl.utf16()), bankleitzahl.size(),
                         reinterpret_cast<const char16_t*>(kontonummer.utf16()), kontonummer.size(), blzBreite,
                         kontoBreite, reinterpret_cast<char16_t*>(iban.data())));
    return iban;
}

std::string_view IbanErzeugen(std::string_view bankleitzahl, std::string_view kontonummer, IbanPuffer& puffer) {
    constexpr qint16 blzBreite = 8, kontoBreite = 10;
    const auto ascii = [](std::string_view t) {
        return std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    if (!ascii(bankleitzahl) || !ascii(kontonummer)) {
        // Lengths count characters, not bytes: the text way decides (and fails).
        const QString iban =
            IbanErzeugen(QString::fromUtf8(bankleitzahl.data(), qsizetype(bankleitzahl.size())),
                         QString::fromUtf8(kontonummer.data(), qsizetype(kontonummer.size())), blzBreite, kontoBreite);
        const QByteArray utf8 = iban.toUtf8();
        const size_t n = std::min(size_t(utf8.size()), puffer.size());
        std::copy_n(utf8.constData(), n, puffer.data());
        return std::string_view(puffer.data(), n);
    }
    if (qsizetype(bankleitzahl.size()) > blzBreite || qsizetype(kontonummer.size()) > kontoBreite)
        throw fehler::Mit(fehler::UngueltigesArgument);
    const qsizetype n = Bilden(bankleitzahl.data(), qsizetype(bankleitzahl.size()), kontonummer.data(),
                               qsizetype(kontonummer.size()), blzBreite, kontoBreite, puffer.data());
    return std::string_view(puffer.data(), size_t(n));
}
