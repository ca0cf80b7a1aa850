#pragma once
// Data-quality hints of a result row: what the user should double-check
// before paying with the IBAN built for a record. A hint never changes what a
// run writes; it is shown, counted and exported next to the row.
//
// The hints come from the program's own bank table (check-digit method,
// deletion mark and successor, IBAN rule) and from the record itself (letters
// in the account, a short bank code). The account is checked with
// ktoblzcheck, using the method of the program's table, not ktoblzcheck's own
// (possibly older) bank list.
#include <QHash>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class AccountNumberCheck;
class Programmdatenbank;

namespace hinweis {
// One bit per kind of hint, in the order the row's text names them.
enum Art : quint32 {
    PruefzifferFalsch = 1u << 0, // the account fails its bank's check-digit method
    MethodeUnbekannt = 1u << 1,  // the checker does not know the bank's method: not checked
    BlzGeloescht = 1u << 2,      // the bank code is marked for deletion
    BlzUnbekannt = 1u << 3,      // the bank code is not in the table
    KontoBuchstaben = 1u << 4,   // the account number holds letters
    BlzKurz = 1u << 5,           // the bank code has fewer than 8 characters
    IbanRegel = 1u << 6,         // the bank has an IBAN rule other than the standard one
};
inline constexpr int Anzahl = 7;

// The short name of a kind (bit number 0 .. Anzahl-1) for counts, e.g. "Prüfziffer falsch".
QString Kurzname(int bitNummer);

// Rows with hints, counted per kind.
struct Zaehler {
    long zeilen = 0;             // rows with at least one hint
    long jeArt[Anzahl] = {};     // rows with the hint of bit number i
    void zaehlen(quint32 arten); // adds a row's hints (none: nothing)
};
// "Zeilen mit Hinweis: 17 (Prüfziffer falsch: 12, BLZ wird gelöscht: 3, ...)",
// or "Keine Hinweise" when no row has one.
QString Zusammenfassung(const Zaehler& zaehler);
} // namespace hinweis

// The hints of one row: the kinds as bits and the text shown in column
// "Hinweis" (empty when nothing is wrong, otherwise the hints joined by "; ").
struct Hinweise {
    quint32 arten = 0;
    QString text;
};

// Computes the hints of the records of one run. The bank table is read once,
// at the first record; each bank's texts are built once and shared by the
// rows that carry them, so a record costs a hash lookup and, for a bank with a
// method, one call of the checker. Valid while the bank table does not
// change, so it lives no longer than one run. Never throws: a bank table that
// cannot be read gives the hints of the record alone.
class HinweisPruefer {
public:
    explicit HinweisPruefer(const Programmdatenbank& programmdatenbank);
    ~HinweisPruefer();
    HinweisPruefer(const HinweisPruefer&) = delete;
    HinweisPruefer& operator=(const HinweisPruefer&) = delete;

    // The hints of a record with bank code `blz` and account `konto` (both
    // as the run read them). The result stays valid until the next call.
    const Hinweise& pruefen(const QString& blz, const QString& konto);

private:
    struct Bank {
        std::string blz;     // the eight digits, for the checker
        std::string methode; // empty when the table names none
        QString nachfolger;  // successor of a deleted code, empty when none
        QString ibanRegel;   // a rule other than the standard one, else empty
        quint32 arten = 0;   // the hints of the bank itself
        qint8 methodeBekannt = -1; // -1 not asked yet, 0 unknown to the checker, 1 known
        bool hauptsatz = false;    // taken from the bank's main record (Merkmal 1)
        quint8 gebaut = 0;         // which of `texte` are built
        QString texte[8];          // by the record's own hints (see textIndex)
    };
    void tabelleLesen();
    bool methodeBekannt(Bank& bank);
    const QString& text(Bank* bank, quint32 arten);

    const Programmdatenbank& m_db;
    bool m_gelesen = false;
    bool m_tabelleDa = false;
    std::vector<Bank> m_liste;
    QHash<quint32, qsizetype> m_banken; // index into m_liste by the bank code's number
    std::unique_ptr<AccountNumberCheck> m_pruefer;
    QHash<QString, bool> m_methoden; // method -> known to the checker
    QHash<quint32, QString> m_texteOhneBank;
    std::string m_kontoPuffer; // the account for the checker, reused from record to record
    Hinweise m_ergebnis;
};
