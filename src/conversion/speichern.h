#pragma once
// The saving part of the conversion run: saves a record's targets, in
// batches committed on the user's database, queued and sent in one go where
// the recordset offers that (a server over ODBC), record by record
// otherwise; names every record whose save did not reach the table. While
// saves are queued, it holds the result rows back, so that a record whose
// queued save fails is asked about with its own row as the last one shown.
#include "konvertierung.h"
#include "schritte.h"

#include <QByteArray>

#include <optional>
#include <string_view>
#include <vector>

namespace dao {
class Database;
class Recordset;
class Stapel;
class Vormerker;
} // namespace dao
class JournalSchreiber;

// The run's surface, holding rows back while `an` (saves are queued); a
// record's mark follows its row.
class Aufschub : public KonvertierungsOberflaeche {
public:
    explicit Aufschub(KonvertierungsOberflaeche& ui) : m_ui(ui) {}
    bool an = false;

    void zeileBeginnen() override;
    void zelleSetzen(ErgebnisSpalte spalte, std::string_view text) override;
    void hinweiseSetzen(const Hinweise& h) override;
    void datensatzFehlgeschlagen(long datensatz, const QString& grund) override;
    void fortschritt(long n) override;
    // Only after a question, when the rows up to the one asked about are shown.
    void kontoRotMarkieren() override { m_ui.kontoRotMarkieren(); }
    void datensaetzeMelden(const QString& kopf, const std::vector<long>& nummern, int style) override {
        m_ui.datensaetzeMelden(kopf, nummern, style);
    }
    bool frage(const QString& text, int style) override { return m_ui.frage(text, style); }
    void meldung(const QString& text, int style) override { m_ui.meldung(text, style); }
    void fehlerAufgetreten(const Fehler& f) override { m_ui.fehlerAufgetreten(f); }
    void gesamt(long n) override { m_ui.gesamt(n); }
    bool abbruchGewuenscht() override { return m_ui.abbruchGewuenscht(); }

    size_t stand() const { return m_log.size(); }
    // Hands on what was held back, up to `bis`.
    void abspielen(size_t bis);
    void alleAbspielen() { abspielen(m_log.size()); }
    void verwerfen();

private:
    enum class Art { Zeile, Zelle, Fortschritt, Hinweis, Markierung };
    struct Eintrag {
        Art art;
        long zahl;
        QString text;
        QByteArray bytes;
    };
    KonvertierungsOberflaeche& m_ui;
    std::vector<Eintrag> m_log;
    size_t m_gespielt = 0;
    long m_zeilenGezeigt = 0; // rows handed on: row i belongs to record i
};

class Speicher : public SchrittBegleiter {
public:
    // `index`: the fields' positions by role (negative: no such field,
    // `indexFehler` says why). `stapelGroesse`: records per commit.
    // `journal` (may be null): where each batch is recorded before it is committed.
    Speicher(Schritte& schritte, Aufschub& aufschub, dao::Database& db, dao::Recordset& rs, int stapelGroesse,
             const int index[FeldRollenAnzahl], const QString indexFehler[FeldRollenAnzahl],
             const KonvertierungsAuftrag& auftrag, JournalSchreiber* journal);
    ~Speicher() override;
    Speicher(const Speicher&) = delete;
    Speicher& operator=(const Speicher&) = delete;

    // The values to write (UTF-8); nullopt where a target keeps its value.
    struct Ziele {
        std::optional<std::string_view> iban, bic, bankname;
    };
    // Edits and saves the current record, number `nummer`; false when a failure ends the run.
    bool speichern(long nummer, const Ziele& ziele);
    // After each record: what is held back is shown once nothing is queued.
    void nachDatensatz();
    // Before a question: the queue is sent and the rows held back are shown;
    // false when the send ended the run.
    bool vorFrage() override;
    // The engine may drop the open batch after a failure: its records are lost.
    void stapelPruefen() override;
    // Sends the queued saves; false when the run ends.
    bool senden();
    // At the end of the table: the queue sent, the last batch committed, the
    // records of a batch that was not committed named. False when the run ends.
    bool abschliessen();
    // The run ends early at record `datensatznummer`: the record it really
    // ended at (a send may end it earlier); what was queued and never sent
    // is named when the connection is gone; the open batch is committed, and
    // `verloren` says whether a batch could not be committed in this run.
    long abbrechen(long datensatznummer, bool& verloren);

private:
    // A queued save: the record's number and where its row ends among the rows held back.
    struct Vormerkung {
        long nummer;
        size_t logStand;
    };
    bool sendenOderEinzeln(const std::vector<Vormerkung>& liste);
    // A save that reached the table; commits the batch when it is full. False when the run ends.
    bool gespeichert(long nummer);
    // Commits the open batch: to the journal first, then on the user's database.
    void festschreiben();
    // The key and old values of the record about to be saved, for the journal.
    void vormerken(long nummer, const Ziele& ziele);
    void verloreneUebernehmen();
    void verloreneNennen(const std::vector<long>& verloren);

    Schritte& m_s;
    Aufschub& m_aufschub;
    dao::Database& m_db;
    dao::Recordset& m_rs;
    dao::Vormerker* m_vormerker; // m_rs, where it queues saves
    std::unique_ptr<dao::Stapel> m_stapel;
    JournalSchreiber* m_journal;
    const int* m_index;
    const QString* m_indexFehler;
    const KonvertierungsAuftrag& m_a;
    std::vector<Vormerkung> m_vorgemerkt;
    bool m_sendet = false;
    long m_abbruchBei = 0;         // the record at which a send ended the run
    bool m_stapelVerloren = false; // a batch could not be committed
    QString m_texte[3];            // the queued save's values, as the queue takes them
};
