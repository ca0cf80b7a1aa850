#pragma once
#include <QHash>
#include <QString>
#include <QVariant>

class Programmdatenbank;

// Bank name and BIC for a bank code, from the program database. The bank
// code is passed on unchanged (not trimmed, not filled). An unknown code gives
// "Nicht ermittelbar" for both. Failures are raised to the caller: a found
// bank without name or BIC fails with 94 (the name has been read by then),
// a closed program database with 91.
void BankNameBICErmitteln(const Programmdatenbank& programmdatenbank, const QString& blz, QString& bankName,
                          QString& bic);

// The same lookup for one conversion run: each bank code is asked of the
// program database once, later records with that code are answered from
// memory with exactly the same results and errors. Valid while the bank code
// table does not change, so it lives no longer than one run.
class BankSuchPuffer {
public:
    explicit BankSuchPuffer(const Programmdatenbank& programmdatenbank) : m_db(programmdatenbank) {}
    // The query's first row, already as text; a Null is kept as such so
    // that every use of it fails as the query's own value would.
    struct Treffer {
        bool gefunden = false;
        bool nameNull = false, bicNull = false;
        QString name, bic;
    };
    void BankNameBICErmitteln(const QString& blz, QString& bankName, QString& bic);

private:
    const Treffer& nachschlagen(const QString& blz);
    const Programmdatenbank& m_db;
    // Bank codes of digits only are kept under a number (value and length,
    // so "0123" and "123" stay apart); anything else under its text.
    QHash<quint64, Treffer> m_ziffern;
    QHash<QString, Treffer> m_treffer;
};
