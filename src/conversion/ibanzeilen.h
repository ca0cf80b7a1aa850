#pragma once
// IBANs for lines "BLZ;KONTO", as `kontoflux-cli iban` reads them from its
// standard input.
#include <QString>

#include <functional>
#include <string>
#include <istream>

// The answer to one line (without its line end): the IBAN of the bank code
// before the first ";" and the account number after it, or "Fehler N" with
// the number of the failure (5 for a line without ";"). `ok` tells which.
QString IbanZeileUmsetzen(const std::string& zeile, bool& ok);

// Reads `eingabe` to its end, line by line (LF ends a line, a CR before it is
// dropped, the text is UTF-8), and hands the answer to each line to `ausgabe`.
// True when every line gave an IBAN.
bool IbanZeilenUmsetzen(std::istream& eingabe, const std::function<void(const QString&)>& ausgabe);
