#pragma once
#include <QString>

// Bank name and BIC for a bank code, from the program database. The bank
// code is passed on unchanged (not trimmed, not filled). An unknown code gives
// "Nicht ermittelbar" for both. Failures are raised to the caller: a found
// bank without name or BIC fails with 94 (the name has been read by then),
// a closed program database with 91.
void BankNameBICErmitteln(const QString& blz, QString& bankName, QString& bic);
