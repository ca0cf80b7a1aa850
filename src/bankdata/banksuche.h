#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fehler.h"

class Programmdatenbank;

// Bank name and BIC for a bank code, from the program database. The bank
// code is passed on unchanged (not trimmed, not filled). An unknown code gives
// "Nicht ermittelbar" for both. Failures are raised to the caller: a found
// bank without name or BIC fails with 94 (the name has been read by then),
// a closed program database with 91.
void BankNameBICErmitteln(const Programmdatenbank& programmdatenbank, const QString& blz, QString& bankName,
                          QString& bic);

// The bank code table of the program database, read once, for a run over
// many records: it answers name and BIC exactly as BankNameBICErmitteln does
// (the main record, Merkmal 1, first; otherwise the bank code's first row),
// and what the data-quality hints need of a bank (check method, deletion
// mark and successor, IBAN rule). After construction it never touches the
// program database again, so it can be handed to another thread; it is valid
// as long as the table does not change, i.e. for one run.
class Bankverzeichnis {
public:
    // An empty directory: every lookup fails with 91, as on a closed program database.
    Bankverzeichnis();
    // Reads table BLZ. Never throws: when the database is closed or the table
    // cannot be read, every lookup raises that failure, as the query would.
    explicit Bankverzeichnis(const Programmdatenbank& programmdatenbank);

    struct Bank {
        QString name, bic;            // as the table holds them; empty when Null
        QByteArray nameUtf8, bicUtf8; // the same, encoded once for writing
        bool nameNull = false, bicNull = false;
        quint16 methode = 0;    // index into methode(); 0 = the table names none
        bool geloescht = false; // marked for deletion
        QString nachfolger;     // a deleted code's successor (eight digits, not 0), else empty
        QString ibanRegel;      // an IBAN rule other than the standard one (0000), else empty
        quint32 nummer = 0;     // position in the directory, for a caller's own per-bank tables
    };

    // Whether the table was read: without it every lookup raises failure().
    bool gelesen() const { return !m_fehler; }
    const Fehler& fehler() const { return *m_fehler; }

    // The bank with exactly this code, nullptr when the table has none;
    // raises the read failure when the table could not be read.
    const Bank* finden(QStringView blz) const;
    const Bank* finden(std::string_view blzUtf8) const;
    // Name and BIC as BankNameBICErmitteln gives them, with the same failures.
    void BankNameBICErmitteln(QStringView blz, QString& bankName, QString& bic) const;

    // The check method's name (e.g. "09") by Bank::methode.
    const std::string& methode(quint16 index) const { return m_methoden[index]; }
    size_t anzahl() const { return m_banken.size(); }

private:
    const Bank* ausTabelle(quint32 zahl) const;
    size_t slot(quint32 zahl) const;
    void lesen(const Programmdatenbank& programmdatenbank);

    std::optional<Fehler> m_fehler;
    std::vector<Bank> m_banken;
    // Eight-digit codes (nearly all): open addressing by number, at most half
    // full, each slot the number + 1 and the bank's index; other codes by text.
    std::vector<quint64> m_slots;
    quint32 m_maske = 0;
    QHash<QString, quint32> m_andere;
    std::vector<std::string> m_methoden; // [0] stands for "none"
};
