#pragma once
// German IBAN from bank code and account number: "DE", two check digits
// after ISO 7064 MOD 97-10, and the zero-filled bank code and account number.
#include <QString>

#include <array>
#include <string_view>

// Builds the IBAN. Raises Fehler 5 when a text is longer than its width,
// 13 when the check text holds anything but digits and capital letters, and
// 6 when its number exceeds 29 digits (79228162514264337593543950335).
QString IbanErzeugen(const QString& bankleitzahl, const QString& kontonummer, qint16 blzBreite, qint16 kontoBreite);

// The same for the run's bytes (UTF-8), with the run's widths 8 and 10,
// written into `puffer`: the result views it, valid until it is used again.
using IbanPuffer = std::array<char, 24>;
std::string_view IbanErzeugen(std::string_view bankleitzahl, std::string_view kontonummer, IbanPuffer& puffer);

// Remainder of `wert` by `divisor`, 0 .. divisor-1 for a positive divisor;
// -1 when the divisor is 0.
qint64 DezimalRest(__int128 wert, qint64 divisor);
