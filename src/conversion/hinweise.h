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
#include "bankdata/banksuche.h"

#include <QHash>
#include <QString>

#include <memory>
#include <string>
#include <string_view>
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
    // The run could not process the record or save it (an IBAN that could
    // not be built, a save the table refused, a batch that was lost).
    NichtVerarbeitet = 1u << 7,
};
inline constexpr int Anzahl = 8;

// The short name of a kind (bit number 0 .. Anzahl-1) for counts, e.g. "Prüfziffer falsch".
QString Kurzname(int bitNummer);

// Rows with hints, counted per kind.
struct Zaehler {
    long zeilen = 0;             // rows with at least one hint
    long jeArt[Anzahl] = {};     // rows with the hint of bit number i
    void zaehlen(quint32 arten); // adds a row's hints (none: nothing)
    // A row counted with `vorher` has the hints `nachher` now.
    void nachzaehlen(quint32 vorher, quint32 nachher);
};
// The text of column "Hinweis" once a record failed: `grund` first, then
// the hints the row had (`text`), joined by "; ".
QString MitFehler(const QString& text, const QString& grund);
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

// Computes the hints of the records of one run from the run's bank
// directory; the texts are built once and shared by the rows that carry
// them, so a record costs one lookup and, for a bank with a method, one call
// of the checker. Never throws: without a bank table (the directory could not
// read it) the hints of the record alone are given.
class HinweisPruefer {
public:
    // The directory must outlive the checker.
    explicit HinweisPruefer(const Bankverzeichnis& banken);
    // Reads the bank table of `programmdatenbank` into a directory of its own.
    explicit HinweisPruefer(const Programmdatenbank& programmdatenbank);
    ~HinweisPruefer();
    HinweisPruefer(const HinweisPruefer&) = delete;
    HinweisPruefer& operator=(const HinweisPruefer&) = delete;

    // The hints of a record with bank code `blz` and account `konto` (both
    // as the run read them). The result stays valid until the next call.
    // The run's own call takes the UTF-8 bytes it read.
    const Hinweise& pruefen(std::string_view blz, std::string_view konto);
    // The same for a caller that has looked the bank up in the directory
    // already (`bank`: its answer for `blz`, nullptr when none).
    const Hinweise& pruefen(std::string_view blz, std::string_view konto, const Bankverzeichnis::Bank* bank);
    const Hinweise& pruefen(const QString& blz, const QString& konto);

private:
    bool methodeBekannt(const Bankverzeichnis::Bank& bank);
    const QString& text(const Bankverzeichnis::Bank* bank, quint32 arten);

    std::unique_ptr<Bankverzeichnis> m_eigene;
    const Bankverzeichnis& m_banken;
    // By method index: -1 not asked yet, 0 unknown to the checker, 1 known.
    std::vector<qint8> m_methodeBekannt;
    std::unique_ptr<AccountNumberCheck> m_pruefer;
    // Texts without a part of their bank (most rows) by their kinds; texts
    // naming a bank's method, successor or rule by bank and kinds.
    QString m_texte[1u << hinweis::Anzahl];
    QHash<quint64, QString> m_bankTexte;
    std::string m_blzPuffer, m_kontoPuffer; // the checker's input, reused from record to record
    Hinweise m_ergebnis;
};
