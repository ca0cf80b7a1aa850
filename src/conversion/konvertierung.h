#pragma once
// The conversion run: walks every record of the chosen table, reads bank code
// and account number, looks up bank name and BIC, builds the IBAN, reports one
// result row per record and, unless testing, writes the ticked target fields.
// It draws nothing and asks nothing itself: the caller (the conversion window,
// the command-line tool, a test) answers through KonvertierungsOberflaeche.
#include "platform/fehler.h"
#include "quelle.h"

#include <QString>

#include <string_view>
#include <vector>

class Bankverzeichnis;
class Programmdatenbank;
struct Hinweise;

// The six columns of a result row, in the order the result list shows them.
// "Hinweis" holds the row's data-quality hints (hinweise.h), set with hinweiseSetzen.
enum class ErgebnisSpalte { BLZ = 0, Konto = 1, Bankname = 2, BIC = 3, IBAN = 4, Hinweis = 5 };
// The five field roles of the field boxes: two source fields, then the three targets.
// The two orders differ (column 2 is the bank name, role 2 the IBAN): being two
// types, one cannot be passed where the other is meant.
enum class FeldRolle { BLZ = 0, Konto = 1, IBAN = 2, BIC = 3, Bankname = 4 };
inline constexpr int ErgebnisSpaltenAnzahl = 6;
// The columns' headings, as the result list and its CSV export show them.
inline const QString ErgebnisSpaltenNamen[ErgebnisSpaltenAnzahl] = {
    QStringLiteral("BLZ"), QStringLiteral("Konto"), QStringLiteral("Bankname"),
    QStringLiteral("BIC"), QStringLiteral("IBAN"),  QStringLiteral("Hinweis")};
inline constexpr int FeldRollenAnzahl = 5;

// A field name for each role.
class FeldZuordnung {
public:
    QString& operator[](FeldRolle rolle) { return m_namen[int(rolle)]; }
    const QString& operator[](FeldRolle rolle) const { return m_namen[int(rolle)]; }

private:
    QString m_namen[FeldRollenAnzahl];
};

struct KonvertierungsAuftrag {
    Quelle quelle;
    QString tabelle; // as listed; a leading "dbo." is removed unless the table has that very name
    FeldZuordnung felder;
    // Records saved per transaction on the user's database (0: StapelGroesse's
    // choice, quelle.h); every saved record is committed whichever way the
    // run ends, or named as not processed.
    int stapelGroesse = 0;
    // Data-quality hints per row (hinweiseSetzen); false only to measure what they cost.
    bool hinweise = true;
    // Only test (nothing is written), or write.
    bool testen = true;
    // The targets a write run writes: IBAN, BIC, bank name. A record is
    // edited and saved even with none of them.
    bool ziele[3] = {true, true, true};
    // The surface answers every question No (go on) without showing it: the
    // run then need not send its queued saves before a question.
    bool ohneNachfrage = false;
    // The journal file (journal.h) a write run records its saves in, so that
    // it can be undone; empty: no journal. Without a journal that can be
    // opened, a write run does not start.
    QString journal;
    // Runs the journal keeps; older ones are removed after a run.
    int journalLaeufe = 20;
    bool zielSchreiben(FeldRolle ziel) const { return ziele[int(ziel) - int(FeldRolle::IBAN)]; }
    void setZielSchreiben(FeldRolle ziel, bool an) { ziele[int(ziel) - int(FeldRolle::IBAN)] = an; }
};

class KonvertierungsOberflaeche {
public:
    virtual ~KonvertierungsOberflaeche() = default;
    // A new result row; the cells start empty.
    virtual void zeileBeginnen() = 0;
    // Sets a cell of the row begun last; the text is UTF-8, valid during the call.
    virtual void zelleSetzen(ErgebnisSpalte spalte, std::string_view text) = 0;
    // Column "Konto" of the row begun last turns red.
    virtual void kontoRotMarkieren() = 0;
    // The data-quality hints of the row begun last (column "Hinweis"), given
    // once for each record with bank code and account; valid during the call.
    virtual void hinweiseSetzen(const Hinweise&) {}
    // A Yes/No question; true when the user answers Yes (= abort).
    virtual bool frage(const QString& text, int style) = 0;
    // A message with an OK button: the report and the key message.
    virtual void meldung(const QString& text, int style) = 0;
    // The engine's failure behind the question or message that follows: its
    // number and description, for a front end that shows or logs them.
    virtual void fehlerAufgetreten(const Fehler&) {}
    // Called after every record with the number of records visited.
    virtual void fortschritt(long) {}
    // Once the table is open: the number of its records, -1 when unknown.
    virtual void gesamt(long) {}
    // Asked after every record: true ends the run as a Yes to an abort
    // question does; records saved so far stay saved.
    virtual bool abbruchGewuenscht() { return false; }
    // Record `datensatz` (its row is the run's row number datensatz - 1) was
    // not processed, or its save did not reach the table; `grund` says why
    // ("Nicht gespeichert: …"). Comes once the row has been begun: for a
    // record of a batch that was lost, after the row was shown as it was.
    virtual void datensatzFehlgeschlagen(long datensatz, const QString& grund) {
        Q_UNUSED(datensatz);
        Q_UNUSED(grund);
    }
    // The report that names records: `kopf`, then a line "Datensatz N" for
    // each number (ascending, each once). One message by default; a front
    // end may shorten a long list or write it out line by line.
    virtual void datensaetzeMelden(const QString& kopf, const std::vector<long>& nummern, int style);
};

// "Datensatz N" and a line break for each number; past `hoechstens` lines
// (when not negative) a last line "… und N weitere".
QString DatensatzListenText(const std::vector<long>& nummern, long hoechstens = -1);

// How a run ended.
struct KonvertierungsErgebnis {
    enum Art { Bericht, Abgebrochen } art = Bericht;
    long datensaetze = 0;              // records visited
    long nichtVerarbeitet = 0;         // records listed as not processed
    bool quelleNichtGeoeffnet = false; // the database or table could not be opened
    long gesamt = -1;                  // records of the table, -1 when unknown
    // A run that ended early: the records from number datensaetze + 1 on
    // were not processed; -1 when the table's size is unknown.
    long nichtBesucht() const { return art == Abgebrochen && gesamt >= 0 ? qMax(0L, gesamt - datensaetze) : -1; }
};

// Bank names and BICs come from `banken`, read before the run; a directory
// without a table fails every lookup. The run itself never touches the
// program database, so it may run on a thread of its own.
KonvertierungsErgebnis KonvertierungAusfuehren(const KonvertierungsAuftrag& auftrag, const Bankverzeichnis& banken,
                                               KonvertierungsOberflaeche& ui);
// The same, with the directory read from `programmdatenbank` first (a closed one fails every lookup).
KonvertierungsErgebnis KonvertierungAusfuehren(const KonvertierungsAuftrag& auftrag,
                                               const Programmdatenbank& programmdatenbank,
                                               KonvertierungsOberflaeche& ui);
