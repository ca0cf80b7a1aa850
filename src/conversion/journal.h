#pragma once
// The journal of write runs, so that a run can be undone: for every record a
// write run saved, the record's key, the old values of the targets it wrote
// (type and Null kept) and the values it wrote. One SQLite file per user in
// the data folder. A batch of records is committed to the journal before the
// same batch is committed on the user's database, so a crash between the two
// leaves no change unrecorded.
//
// A batch is stored as one compact block: per record the run's record number,
// the key, the old values (one byte where an old value was Null or the value
// written) and the values written.
#include "konvertierung.h"

#include <QDateTime>
#include <QVariant>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A write run as the journal lists it.
struct JournalLauf {
    long nr = 0;
    QDateTime zeit;
    QuellArt art = QuellArt::Datei;
    QString quelle; // the file's path, the data source's name, or the connection string without its password
    QString tabelle;
    FeldZuordnung felder;
    QStringList schluessel; // the columns that find a record again
    long datensaetze = 0;   // records committed
    QDateTime rueckgaengig; // when it was undone; invalid while it is not
    bool rueckgaengigGemacht() const { return rueckgaengig.isValid(); }
};

// The source as the journal keeps it: a file by its absolute path, a
// connection string without its password.
QString JournalQuelle(const Quelle& quelle);

// The three targets in the journal's order: IBAN, BIC, bank name.
inline constexpr FeldRolle JournalZiele[3] = {FeldRolle::IBAN, FeldRolle::BIC, FeldRolle::Bankname};

// The bytes of a batch as it is collected: appends of a few bytes each that
// stay inline, a record at a time.
class JournalPuffer {
public:
    void push_back(char c) {
        if (m_groesse == m_platz)
            wachsen(1);
        m_p[m_groesse++] = c;
    }
    void append(std::string_view t) {
        if (m_platz - m_groesse < t.size())
            wachsen(t.size());
        std::memcpy(m_p.get() + m_groesse, t.data(), t.size());
        m_groesse += t.size();
    }
    size_t size() const { return m_groesse; }
    char& operator[](size_t i) { return m_p[i]; }
    void clear() { m_groesse = 0; }
    void erase(size_t von, size_t anzahl) {
        std::memmove(m_p.get() + von, m_p.get() + von + anzahl, m_groesse - von - anzahl);
        m_groesse -= anzahl;
    }
    std::string_view ansicht() const { return std::string_view(m_p.get(), m_groesse); }

private:
    void wachsen(size_t mehr);
    std::unique_ptr<char[]> m_p;
    size_t m_groesse = 0, m_platz = 0;
};

class Journal {
public:
    // Opens the journal file, creating it (and its folder) when missing; throws Fehler.
    explicit Journal(const QString& pfad);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Every recorded run, newest first.
    std::vector<JournalLauf> laeufe() const;
    std::optional<JournalLauf> lauf(long nr) const;
    // The newest run not yet undone; with a source, only one on that source and table.
    std::optional<JournalLauf> letzterOffener(const QString& quelle = QString(), QuellArt art = QuellArt::Datei,
                                              const QString& tabelle = QString()) const;
    void rueckgaengigMarkieren(long nr);
    // Keeps the newest `behalten` runs (at least one), removes the older ones.
    void aufraeumen(int behalten);

    // A run's head, entered with its first batch: its number.
    long laufAnlegen(const JournalLauf& kopf);
    // One batch of `anzahl` records, committed with the run's count.
    void stapelSchreiben(long lauf, std::string_view daten, long anzahl);
    // The batches of a run, in order.
    std::vector<QByteArray> stapel(long lauf) const;

    void transaktionBeginnen();
    void transaktionFestschreiben();
    void transaktionZuruecknehmen();

private:
    [[noreturn]] void fehler(const QString& was) const;
    // The run the query finds, if any.
    std::optional<JournalLauf> hoechstensEinLauf(sqlite3_stmt* abfrage) const;
    void ausfuehren(const char* sql);
    sqlite3* m_db = nullptr;
    QString m_pfad;
};

// Records what a write run saves, batch by batch (see Speicher).
class JournalSchreiber {
public:
    // Opens the journal; throws Fehler when it cannot be opened.
    JournalSchreiber(const QString& pfad, JournalLauf kopf, int behalten);
    ~JournalSchreiber();

    // A save about to be made of record `nummer` in the batch with the
    // number `stapel` (dao::Stapel::nummer): its key, and for each target
    // the old value and the value written (nullopt: not written).
    void vormerken(long nummer, long stapel, const QVector<QVariant>& schluessel, const QVariant alt[3],
                   const std::optional<std::string_view> neu[3]);
    // The save of `nummer` reached the table in batch `stapel`; saves made
    // before it and not reported failed. False when the journal cannot take
    // more: festschreiben then raises why.
    bool gespeichert(long nummer, long stapel);
    // Before the user's commit of batch `stapel`: its saved records are committed to the journal. Throws Fehler.
    void festschreiben(long stapel);
    // The user's batch was rolled back: what is not committed is dropped.
    void verwerfen();
    // At the end of the run: older runs beyond the number kept are removed.
    void abschliessen();

private:
    // An entry of a save not yet reported, where it lies in m_daten.
    struct Offen {
        long nummer;
        size_t anfang, ende;
    };

    Journal m_journal;
    JournalLauf m_kopf;
    int m_behalten;
    // The batch being collected: its number, its entries, how many of them were saved.
    long m_stapel = -1;
    JournalPuffer m_daten;
    long m_anzahl = 0;
    std::vector<Offen> m_offen; // from m_kopfIndex on
    size_t m_kopfIndex = 0;
    std::vector<Offen> m_luecken; // entries of saves that failed, removed before the commit
    bool m_transaktion = false;   // parts of the batch are in the journal's open transaction
    bool m_nrNeu = false;         // the run's head was entered in that transaction
    std::optional<Fehler> m_fehler;
    void teilSchreiben();
};

// A run's entries read back, found by the key of a record.
class JournalEintraege {
public:
    JournalEintraege(const Journal& journal, const JournalLauf& lauf);

    struct Eintrag {
        long nummer = 0;
        quint8 geschrieben = 0;
        QVariant alt[3];
        std::string_view neu[3];
    };
    // The entry of the record with this key; false when the run saved none.
    bool finden(const QVector<QVariant>& schluessel, Eintrag& eintrag);
    // Marks an entry found: the ones never found are the records no longer in the table.
    size_t anzahl() const { return m_orte.size(); }
    // The numbers of the entries never found, ascending.
    std::vector<long> nichtGefunden() const;

private:
    struct Ort {
        quint32 stapel;
        quint32 versatz; // where the entry's flags are
        long nummer;
        bool gefunden;
    };
    std::vector<QByteArray> m_stapel;
    std::vector<Ort> m_orte;
    std::unordered_map<std::string_view, size_t> m_index; // the key's bytes → m_orte
    std::string m_suche;
};
