#pragma once
// The database engine layer: one interface for the program database (an
// SQLCipher file protected by a password), the user's SQLite files and, later,
// ODBC sources. It offers the operations the program needs in the engine's
// own terms (OpenDatabase, TableDefs, QueryDefs, OpenRecordset, MoveNext,
// Fields, AddNew/Edit/Update, Close).
//
// Failures are thrown as Fehler with the engine's error number (see
// fehlernummern.h). Values are QVariant; an invalid QVariant is Null.
// Identifiers are always quoted and values always bound: no text of a user
// ever becomes SQL.
#include "platform/fehler.h"

#include <QByteArray>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace dao {

inline constexpr int dbOpenDynaset = 2;
inline constexpr int dbOpenSnapshot = 4;
inline constexpr int dbFailOnError = 128;
inline constexpr int dbSeeChanges = 512;
inline constexpr int dbUpdateRegular = 1;

class Recordset;

// One field of a recordset's current record.
class Field {
public:
    Field(Recordset* rs, int index) : m_rs(rs), m_index(index) {}
    QString Name() const;
    QVariant Value() const;
    void SetValue(const QVariant& wert);

private:
    Recordset* m_rs;
    int m_index;
};

class Recordset {
public:
    virtual ~Recordset() = default;
    // Number of records visited so far; below 1 right after opening exactly when empty.
    virtual long RecordCount() const = 0;
    virtual bool Eof() const = 0;
    virtual void MoveNext() = 0;
    // Number of records of the table behind the recordset, counted by the
    // database (for a progress display); -1 when the backend cannot tell.
    virtual long Gesamtzahl() { return -1; }

    virtual int FieldCount() const = 0;
    virtual QString FieldName(int index) const = 0;
    // Index of a field by name (letter case ignored); error 3265 when there is none.
    virtual int FieldIndex(const QString& name) const = 0;
    virtual QVariant Value(int index) const = 0;
    // A field's value as a save gives it back exactly (SetValue): Value's
    // answer, but for a text file the cell's own bytes (quotes included).
    virtual QVariant WertGenau(int index) const { return Value(index); }
    // Sets a field of the record being edited or added; converted to the
    // column's type when the record is saved or at once (error 3421 when it can't be).
    virtual void SetValue(int index, const QVariant& wert) = 0;

    // For a long run over the table that uses a few of its fields: from
    // here on only `felder` (indexes) are read, every other field reads as
    // Null. Called right after opening, before the first MoveNext; a backend
    // may ignore it.
    virtual void FelderBeschraenken(const QVector<int>& felder) { Q_UNUSED(felder); }

    // Whether a field can be written at all: false for a column that the
    // database computes itself (SQLite's GENERATED ALWAYS AS); setting one
    // fails with error 3164.
    virtual bool FeldBeschreibbar(int index) const {
        Q_UNUSED(index);
        return true;
    }

    // A typed save for a long run: what Edit, SetValue(feld, *text) for each
    // and Update do, in one call, with the same statement. False when this
    // recordset cannot take the texts that way (a column that converts them,
    // say): nothing is done then, and the caller takes the general way. A
    // failure of the save itself is raised as Update raises it.
    struct TextZuweisung {
        int feld;
        const QString* text;
    };
    virtual bool TexteSpeichern(std::span<const TextZuweisung> werte) {
        Q_UNUSED(werte);
        return false;
    }

    // For a long run that reads and writes texts without making a QString
    // of each. TextBytes: a field of the current record as UTF-8, valid until
    // the next MoveNext or save (asked again, the same field gives the same
    // bytes); a Null reads as empty with *istNull set, any other value as
    // AlsText gives it.
    // BytesSpeichern: TexteSpeichern with UTF-8 texts.
    virtual std::string_view TextBytes(int index, bool* istNull);
    struct ByteZuweisung {
        int feld;
        std::string_view utf8;
    };
    virtual bool BytesSpeichern(std::span<const ByteZuweisung> werte);

    // What finds the current record again for a save: the key's columns
    // (SQLite's rowid, or the primary key) and their values in the current
    // record. Empty for a recordset that cannot save.
    virtual QStringList SchluesselFelder() const { return {}; }
    virtual QVector<QVariant> SchluesselWerte() const { return {}; }

    virtual void AddNew() = 0;
    virtual void Edit() = 0;
    virtual void Update() = 0;
    virtual void CancelUpdate() = 0;
    virtual void Close() = 0;

protected:
    // TextBytes' answers by field, for a recordset without a faster way.
    std::vector<QByteArray> m_textBytes;

public:
    Field Fields(int index);
    Field Fields(const QString& name) { return Field(this, FieldIndex(name)); }
    QVariant Value(const QString& name) const { return Value(FieldIndex(name)); }
    void SetValue(const QString& name, const QVariant& wert) { SetValue(FieldIndex(name), wert); }
};

class QueryDef {
public:
    virtual ~QueryDef() = default;
    virtual QString Name() const = 0;
    // Binds a named parameter for the next open or execute; 3265 if the query has none of that name.
    virtual void SetParameter(const QString& name, const QVariant& wert) = 0;
    virtual std::unique_ptr<Recordset> OpenRecordset(int type = dbOpenSnapshot) = 0;
    // Runs an action query: done in full, or an error and no change.
    virtual void Execute(int options = dbFailOnError) = 0;
    virtual void Close() = 0;
};

class Database {
public:
    virtual ~Database() = default;
    // Names of every table of the database, system and linked tables too.
    virtual QStringList TableDefs() = 0;
    // A saved query of the database; 3265 when there is none of that name.
    virtual std::unique_ptr<QueryDef> QueryDefs(const QString& name) = 0;
    // Opens a table by name: dbOpenDynaset (updatable) or dbOpenSnapshot (read only).
    virtual std::unique_ptr<Recordset> OpenRecordset(const QString& tabelle, int type = dbOpenDynaset,
                                                     int options = 0) = 0;
    virtual void BeginTrans() = 0;
    virtual void CommitTrans() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() const = 0;
    // Whether a failing statement takes the open transaction with it (the
    // server or driver rolls it all back, or leaves it unusable).
    virtual bool FehlerBeendetTransaktion() const { return false; }
    // Whether the database takes its saves only as a whole: one transaction
    // for a run over a table, committed once the table has been read to its
    // end (a text file that is rewritten). A commit before that fails.
    virtual bool NurGanzSpeichern() const { return false; }
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
};

// Opens a database:
//  - name = path of a database file, connect empty: a plain SQLite file;
//  - connect ";pwd=<password>": a password-protected (SQLCipher) file;
//  - connect "ODBC;...": an ODBC source (name empty).
// options 0 = shared; readOnly opens without write access.
class DBEngine {
public:
    static std::unique_ptr<Database> OpenDatabase(const QString& name, int options = 0, bool readOnly = false,
                                                  const QString& connect = QString());
};

// A transaction that rolls back unless committed.
class Transaktion {
public:
    explicit Transaktion(Database& db) : m_db(db) {
        m_db.BeginTrans();
        m_offen = true;
    }
    ~Transaktion() {
        if (m_offen) {
            try {
                m_db.Rollback();
            } catch (...) {
            }
        }
    }
    void commit() {
        m_db.CommitTrans();
        m_offen = false;
    }
    Transaktion(const Transaktion&) = delete;
    Transaktion& operator=(const Transaktion&) = delete;

private:
    Database& m_db;
    bool m_offen = false;
};

// Batched commits for a long run of writes. The first write of a batch
// begins a transaction; the caller commits a full batch. Every saved write is
// remembered by a number of the caller's (a record number), so that a batch
// that could not be committed can be named: it is rolled back and its
// numbers become the lost ones. What is not committed when the guard ends is
// rolled back.
class Stapel {
public:
    // Where a failing statement takes the transaction with it, each write
    // is a batch of its own: a failure then loses nothing else.
    Stapel(Database& db, int groesse)
        : m_db(db), m_groesse(groesse < 1 || db.FehlerBeendetTransaktion() ? 1 : groesse) {}
    ~Stapel() {
        if (m_offen) {
            try {
                m_db.Rollback();
            } catch (...) {
            }
        }
    }
    Stapel(const Stapel&) = delete;
    Stapel& operator=(const Stapel&) = delete;

    // Before a write: begins the batch's transaction unless it is open.
    void vorSchreiben() {
        pruefen();
        if (m_offen)
            return;
        m_db.BeginTrans();
        m_offen = true;
        ++m_begonnen;
    }
    // Which batch is open: a number that changes with every transaction begun.
    long nummer() const { return m_begonnen; }
    // After a saved write: true when the batch is full.
    bool geschrieben(long nummer) {
        // Runs of numbers in a row take one entry: a batch of a whole file stays small.
        if (!m_nummern.empty() && m_nummern.back().second + 1 == nummer)
            ++m_nummern.back().second;
        else
            m_nummern.emplace_back(nummer, nummer);
        return ++m_anzahl >= m_groesse;
    }
    // Commits the batch. A commit that fails rolls the batch back, its
    // numbers become lost, and the failure is raised.
    void festschreiben() {
        pruefen();
        if (!m_offen)
            return;
        try {
            m_db.CommitTrans();
        } catch (...) {
            verwerfen();
            throw;
        }
        m_offen = false;
        m_nummern.clear();
        m_anzahl = 0;
    }
    // A failed write may make the engine roll back the whole transaction;
    // the batch is lost then. True when that has happened now.
    bool pruefen() {
        if (!m_offen || m_db.InTransaction())
            return false;
        m_offen = false;
        nummernVerlieren();
        return true;
    }
    bool offen() const { return m_offen; }
    // Writes the open batch can still take before it is full.
    qsizetype frei() const { return m_groesse - m_anzahl; }
    // The numbers of the writes that were saved but never committed, once.
    std::vector<long> verloreneNehmen() { return std::exchange(m_verloren, {}); }
    // Rolls the open batch back: its numbers become lost.
    void verwerfen() {
        m_offen = false;
        try {
            if (m_db.InTransaction())
                m_db.Rollback();
        } catch (...) {
        }
        nummernVerlieren();
    }

private:
    Database& m_db;
    qsizetype m_groesse;
    bool m_offen = false;
    long m_begonnen = 0;
    void nummernVerlieren() {
        for (const auto& [von, bis] : m_nummern)
            for (long n = von; n <= bis; ++n)
                m_verloren.push_back(n);
        m_nummern.clear();
        m_anzahl = 0;
    }
    std::vector<std::pair<long, long>> m_nummern; // the batch's writes, as runs from-to
    qsizetype m_anzahl = 0;
    std::vector<long> m_verloren;
};

// A value as text; a Null fails with error 94 (invalid use of Null).
QString AlsText(const QVariant& wert);
inline bool IstNull(const QVariant& wert) {
    return !wert.isValid() || wert.isNull();
}

// A text as it may be shown: the value of every PWD=/PASSWORD= attribute,
// and `passwort` itself wherever it stands, become "***".
QString PasswortVerbergen(QString text, const QString& passwort = QString());

// The attributes of an ODBC connection string, split at ';' outside of
// braces (empty ones included); an attribute's key in capitals; its value
// without the braces around it.
QStringList VerbindungsAttribute(const QString& text);
QString AttributSchluessel(const QString& attribut);
QString AttributWert(const QString& attribut);

// Quotes an identifier for SQL with the given quote character (doubling it inside).
QString BezeichnerQuoten(const QString& name, QChar zeichen = QLatin1Char('"'));

} // namespace dao
