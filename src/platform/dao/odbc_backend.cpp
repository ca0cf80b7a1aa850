// ODBC sources through the unixODBC driver manager, on its C API (wide
// functions: SQLWCHAR is UTF-16 there, as in QString).
//
// Reading and writing share one connection. A recordset streams its SELECT
// on its own statement handle; Edit/AddNew + Update run prepared statements
// on other handles of the same connection, so the writes see what the
// program has done so far and no second login is needed. psqlODBC would
// normally pull the whole result into memory; the connection asks it for a
// server-side cursor fetched in blocks (UseDeclareFetch), so memory stays flat
// for tables of any size.
//
// Transactions: the connection runs with autocommit off and the layer decides
// when to commit. Inside BeginTrans/CommitTrans the program decides (a long
// run batches its writes that way). Outside, every Update is committed at
// once. A failed Update only undoes itself (psqlODBC wraps each statement in
// a savepoint), so the records saved before stay saved. The open cursor
// survives a commit when the driver keeps cursors over a commit
// (SQL_CB_PRESERVE, psqlODBC declares them WITH HOLD); otherwise a write
// outside a transaction waits for its commit until no recordset is open.
#include "odbc_backend.h"

#include "fehlernummern.h"
#include "gepuffert.h"
#include "vormerker.h"

#include <QHash>
#include <QVector>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <vector>

namespace dao::odbc {
namespace {

// Rows psqlODBC fetches per round trip from its server-side cursor.
constexpr int AbrufBlock = 1000;

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC with UTF-16 SQLWCHAR expected");

SQLWCHAR* w(const QString& s) {
    return reinterpret_cast<SQLWCHAR*>(const_cast<ushort*>(s.utf16()));
}
QString ausW(const SQLWCHAR* p, qsizetype n) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(p), n);
}

// The engine's German text first, the driver's own messages after it.
QString grundtext(int nummer) {
    return Beschreibung(nummer);
}

struct Diagnose {
    QString sqlState;
    QString text;
    int nativ = 0;
};

// The diagnostic records of a handle; the first record that is not a warning decides.
QVector<Diagnose> diagnosen(SQLSMALLINT typ, SQLHANDLE h) {
    QVector<Diagnose> liste;
    if (!h)
        return liste;
    for (SQLSMALLINT i = 1; i <= 20; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER nativ = 0;
        std::vector<SQLWCHAR> text(2048);
        SQLSMALLINT laenge = 0;
        const SQLRETURN rc = SQLGetDiagRecW(typ, h, i, state, &nativ, text.data(), SQLSMALLINT(text.size()), &laenge);
        if (!SQL_SUCCEEDED(rc))
            break;
        liste.append({ausW(state, 5), ausW(text.data(), qMin<qsizetype>(laenge, text.size() - 1)).trimmed(), int(nativ)});
    }
    return liste;
}

// What the driver says went wrong: the deciding SQLSTATE and all messages.
struct Befund {
    QString sqlState;
    QString text;
    int nativ = 0; // the server's own number for the deciding record
};
Befund befundAus(SQLSMALLINT typ, SQLHANDLE h) {
    Befund b;
    const QVector<Diagnose> liste = diagnosen(typ, h);
    QStringList texte;
    for (const Diagnose& d : liste) {
        if (b.sqlState.isEmpty() && !d.sqlState.startsWith(QLatin1String("01"))) {
            b.sqlState = d.sqlState;
            b.nativ = d.nativ;
        }
        texte << QStringLiteral("[%1] %2").arg(d.sqlState, d.text);
    }
    if (b.sqlState.isEmpty() && !liste.isEmpty()) {
        b.sqlState = liste.first().sqlState;
        b.nativ = liste.first().nativ;
    }
    b.text = texte.join(QLatin1Char(' '));
    return b;
}

// The connection is gone: SQLSTATE class 08, a server that ends the session
// (PostgreSQL 57P0x), or a driver that says so under a general state
// (MariaDB's client errors 2006 and 2013, psqlODBC's texts).
bool verbindungWeg(const Befund& b) {
    if (b.sqlState.startsWith(QLatin1String("08")) || b.sqlState.startsWith(QLatin1String("57P0")))
        return true;
    if (b.nativ == 2006 || b.nativ == 2013)
        return true;
    for (const char* wort : {"server closed the connection", "connection to the server was lost",
                             "no connection to the server", "could not send query", "terminating connection",
                             "lost connection", "server has gone away", "connection lost"})
        if (b.text.contains(QLatin1String(wort), Qt::CaseInsensitive))
            return true;
    return false;
}

// The server rolled back the whole open transaction, not just the statement:
// a deadlock victim (SQLSTATE 40001, MariaDB 1213), or a savepoint that no
// longer exists because the transaction it belonged to is gone (MariaDB 1305).
// Only for servers that do not undo a failed statement alone (psqlODBC does,
// in a savepoint of its own, so its transaction survives a deadlock).
bool transaktionWeg(const Befund& b) {
    return b.sqlState == QLatin1String("40001") || b.sqlState == QLatin1String("40P01") || b.nativ == 1213 ||
           b.nativ == 1305 ||
           (b.text.contains(QLatin1String("SAVEPOINT"), Qt::CaseInsensitive) &&
            b.text.contains(QLatin1String("does not exist"), Qt::CaseInsensitive));
}

// A statement that reported success with a warning that a value was cut
// (SQLSTATE 01004): the value is not what was written.
bool abgeschnitten(SQLSMALLINT typ, SQLHANDLE h) {
    for (const Diagnose& d : diagnosen(typ, h))
        if (d.sqlState == QLatin1String("01004"))
            return true;
    return false;
}

// A column of a table as the driver describes it.
struct Spalte {
    QString name;
    SQLSMALLINT sqlTyp = SQL_WVARCHAR;
    SQLULEN groesse = 0;
    SQLSMALLINT nachkomma = 0;
};

enum class Abruf { Ganzzahl, Gleitkomma, Dezimal, Bit, Text, Binaer };

Abruf abrufFuer(const Spalte& sp) {
    switch (sp.sqlTyp) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        return Abruf::Ganzzahl;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return Abruf::Gleitkomma;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return Abruf::Dezimal;
    case SQL_BIT:
        return Abruf::Bit;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return Abruf::Binaer;
    default:
        return Abruf::Text; // characters, dates and times (as the driver writes them), GUIDs, ...
    }
}

bool istGanzzahlTyp(SQLSMALLINT t) {
    return t == SQL_TINYINT || t == SQL_SMALLINT || t == SQL_INTEGER || t == SQL_BIGINT;
}
bool istZeichenTyp(SQLSMALLINT t) {
    return t == SQL_CHAR || t == SQL_VARCHAR || t == SQL_LONGVARCHAR || t == SQL_WCHAR || t == SQL_WVARCHAR ||
           t == SQL_WLONGVARCHAR;
}

struct Verbindung {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool verbunden = false;
    bool nurLesen = false;
    QString passwort; // only to keep it out of messages
    QChar quote = QLatin1Char('"');
    bool quoten = true;
    QString suchEscape;
    QString standardSchema;
    bool cursorUeberlebtCommit = false;
    bool cursorUeberlebtRollback = false;
    bool statementRollback = false; // the driver undoes a failed statement, and only that (psqlODBC)
    bool fehlerBeendetTransaktion = false; // it does not: a failed statement ends or spoils the transaction

    // Whether a transaction of the program is open. The server may end it on
    // its own (a deadlock, a lost connection): fehler() notes that.
    mutable bool nutzerTransaktion = false;
    // The connection was lost: every later call fails, a commit too (a
    // driver may report success for a commit on a dead connection).
    mutable bool abgerissen = false;
    int ausstehend = 0; // writes outside a transaction not yet committed
    std::vector<SQLHSTMT*> cursor;        // the statement slots of the open recordsets
    QHash<QString, SQLHSTMT> vorbereitet; // prepared writes, by their SQL

    ~Verbindung() { schliessen(); }

    [[noreturn]] void fehler(SQLSMALLINT typ, SQLHANDLE h, int nummer = 0) const { werfen(befundAus(typ, h), nummer); }

    // Raises what the driver said; a lost connection or a transaction the
    // server rolled back is noted first, so that nothing is committed on
    // their account afterwards.
    [[noreturn]] void werfen(const Befund& b, int nummer = 0) const {
        if (nummer == 0)
            nummer = NummerAusSqlState(b.sqlState);
        QString text = grundtext(nummer);
        if (!b.text.isEmpty())
            text += QLatin1Char(' ') + b.text;
        Fehler f(nummer, PasswortVerbergen(text, passwort));
        if (verbindungWeg(b)) {
            abgerissen = true;
            nutzerTransaktion = false;
            f.SetWeite(Fehler::Reichweite::Verbindung);
        } else if (nutzerTransaktion && !statementRollback && transaktionWeg(b)) {
            nutzerTransaktion = false;
            f.SetWeite(Fehler::Reichweite::Transaktion);
        }
        throw f;
    }

    [[noreturn]] void verbindungAbgerissen() const {
        Fehler f(nr::OdbcAufrufFehlgeschlagen,
                 grundtext(nr::OdbcAufrufFehlgeschlagen) + QStringLiteral(" Die Verbindung zur Datenbank ist abgerissen."));
        f.SetWeite(Fehler::Reichweite::Verbindung);
        throw f;
    }

    void pruefen(SQLRETURN rc, SQLSMALLINT typ, SQLHANDLE h) const {
        if (!SQL_SUCCEEDED(rc))
            fehler(typ, h);
    }

    void pruefeOffen() const {
        if (!verbunden)
            throw Fehler(nr::ObjektUngueltig, QStringLiteral("Objekt ungültig oder nicht mehr festgelegt."));
        if (abgerissen)
            verbindungAbgerissen();
    }

    SQLHSTMT neueAnweisung() {
        pruefeOffen();
        SQLHSTMT h = SQL_NULL_HSTMT;
        const SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h);
        if (!SQL_SUCCEEDED(rc))
            fehler(SQL_HANDLE_DBC, dbc);
        return h;
    }

    // Frees a statement, unless the disconnect has freed it already.
    void freigeben(SQLHSTMT h) {
        if (h && verbunden)
            SQLFreeHandle(SQL_HANDLE_STMT, h);
    }

    // A commit that fails leaves nothing of the transaction behind: it is
    // rolled back, unless that would close a reading cursor (the servers
    // that keep cursors over a commit end a failed commit's transaction
    // themselves; a rollback is what their driver managers close cursors on).
    void transaktionBeenden(bool festschreiben) {
        pruefeOffen();
        const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc, festschreiben ? SQL_COMMIT : SQL_ROLLBACK);
        ausstehend = 0;
        if (SQL_SUCCEEDED(rc))
            return;
        try {
            fehler(SQL_HANDLE_DBC, dbc);
        } catch (...) {
            if (festschreiben && (cursor.empty() || cursorUeberlebtRollback))
                SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
            throw;
        }
    }

    // Ends the layer's own transaction when nothing needs it any more: no
    // transaction of the program and no recordset reading.
    void ruhepunkt() {
        if (verbunden && !abgerissen && !nutzerTransaktion && cursor.empty())
            transaktionBeenden(true);
    }

    // A write outside a transaction of the program succeeded: it is
    // committed at once, unless that would close a reading cursor; then it
    // waits until the last recordset closes. Batches are the program's
    // business (a transaction of its own, dao::Stapel).
    void geschrieben() {
        if (nutzerTransaktion)
            return;
        ++ausstehend;
        if (cursor.empty() || cursorUeberlebtCommit)
            transaktionBeenden(true);
    }

    // Runs fixed SQL of the program's own; false when it fails, or the
    // failure raised with the driver's messages.
    bool direkt(const QString& sql, bool werfen = false) {
        SQLHSTMT h = neueAnweisung();
        const SQLRETURN rc = SQLExecDirectW(h, w(sql), SQL_NTS);
        const bool gut = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
        if (!gut && werfen) {
            try {
                fehler(SQL_HANDLE_STMT, h);
            } catch (...) {
                SQLFreeHandle(SQL_HANDLE_STMT, h);
                throw;
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, h);
        return gut;
    }

    QString q(const QString& name) const { return quoten ? BezeichnerQuoten(name, quote) : name; }
    QString tabelle(const QString& schema, const QString& name) const {
        return schema.isEmpty() ? q(name) : q(schema) + QLatin1Char('.') + q(name);
    }
    // A name as a search pattern of the catalog functions: '_' and '%' stand for themselves.
    QString muster(const QString& name) const {
        if (suchEscape.isEmpty())
            return name;
        QString m;
        for (const QChar c : name) {
            if (c == QLatin1Char('_') || c == QLatin1Char('%') || QString(c) == suchEscape)
                m += suchEscape;
            m += c;
        }
        return m;
    }

    SQLHSTMT vorbereiten(const QString& sql) {
        auto it = vorbereitet.constFind(sql);
        if (it != vorbereitet.constEnd())
            return it.value();
        SQLHSTMT h = neueAnweisung();
        const SQLRETURN rc = SQLPrepareW(h, w(sql), SQL_NTS);
        if (!SQL_SUCCEEDED(rc)) {
            try {
                fehler(SQL_HANDLE_STMT, h);
            } catch (...) {
                SQLFreeHandle(SQL_HANDLE_STMT, h);
                throw;
            }
        }
        vorbereitet.insert(sql, h);
        return h;
    }

    QString infoText(SQLUSMALLINT art) const {
        SQLWCHAR puffer[256] = {};
        SQLSMALLINT laenge = 0;
        if (!SQL_SUCCEEDED(SQLGetInfoW(dbc, art, puffer, sizeof(puffer), &laenge)))
            return QString();
        return ausW(puffer, qMin<qsizetype>(laenge / qsizetype(sizeof(SQLWCHAR)), 255));
    }

    void cursorOeffnen(SQLHSTMT* slot) { cursor.push_back(slot); }
    void cursorSchliessen(SQLHSTMT* slot) {
        if (*slot && verbunden)
            SQLFreeHandle(SQL_HANDLE_STMT, *slot);
        *slot = SQL_NULL_HSTMT;
        std::erase(cursor, slot);
    }

    void schliessen() {
        if (verbunden) {
            // Cursors first: a commit would make the server keep their rest.
            while (!cursor.empty())
                cursorSchliessen(cursor.back());
            for (SQLHSTMT h : std::as_const(vorbereitet))
                SQLFreeHandle(SQL_HANDLE_STMT, h);
            vorbereitet.clear();
            // A transaction of the program that was not committed is undone;
            // the layer's own pending batch is kept.
            SQLEndTran(SQL_HANDLE_DBC, dbc, nutzerTransaktion ? SQL_ROLLBACK : SQL_COMMIT);
            nutzerTransaktion = false;
            ausstehend = 0;
            SQLDisconnect(dbc);
            verbunden = false;
        }
        if (dbc) {
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
            dbc = SQL_NULL_HDBC;
        }
        if (env) {
            SQLFreeHandle(SQL_HANDLE_ENV, env);
            env = SQL_NULL_HENV;
        }
    }
};
using VerbPtr = std::shared_ptr<Verbindung>;

// A statement handle freed on every way out.
class Anweisung {
public:
    explicit Anweisung(VerbPtr v) : m_v(std::move(v)), m_h(m_v->neueAnweisung()) {}
    ~Anweisung() { m_v->freigeben(m_h); }
    Anweisung(const Anweisung&) = delete;
    Anweisung& operator=(const Anweisung&) = delete;
    SQLHSTMT get() const { return m_h; }
    SQLHSTMT loesen() { return std::exchange(m_h, SQLHSTMT{}); }
    void pruefen(SQLRETURN rc) const { m_v->pruefen(rc, SQL_HANDLE_STMT, m_h); }

private:
    VerbPtr m_v;
    SQLHSTMT m_h;
};

// Reads one column of the current row of a result as text (any length).
bool textLesen(SQLHSTMT h, SQLUSMALLINT spalte, QString* ergebnis, SQLRETURN* rcAus) {
    ergebnis->clear();
    SQLWCHAR puffer[512];
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(h, spalte, SQL_C_WCHAR, puffer, sizeof(puffer), &ind);
        if (rc == SQL_NO_DATA)
            return true;
        if (!SQL_SUCCEEDED(rc)) {
            *rcAus = rc;
            return false;
        }
        if (ind == SQL_NULL_DATA)
            return false;
        const qsizetype platz = qsizetype(sizeof(puffer) / sizeof(SQLWCHAR)) - 1;
        qsizetype n = platz;
        if (ind != SQL_NO_TOTAL && ind / qsizetype(sizeof(SQLWCHAR)) < platz)
            n = ind / qsizetype(sizeof(SQLWCHAR));
        ergebnis->append(ausW(puffer, n));
        if (rc == SQL_SUCCESS)
            return true;
    }
}

QVariant wertLesen(const Verbindung& v, SQLHSTMT h, SQLUSMALLINT spalte, Abruf abruf) {
    SQLLEN ind = 0;
    SQLRETURN rc = SQL_SUCCESS;
    switch (abruf) {
    case Abruf::Ganzzahl: {
        SQLBIGINT n = 0;
        rc = SQLGetData(h, spalte, SQL_C_SBIGINT, &n, 0, &ind);
        if (!SQL_SUCCEEDED(rc))
            break;
        return ind == SQL_NULL_DATA ? QVariant() : QVariant(qlonglong(n));
    }
    case Abruf::Gleitkomma: {
        double d = 0;
        rc = SQLGetData(h, spalte, SQL_C_DOUBLE, &d, 0, &ind);
        if (!SQL_SUCCEEDED(rc))
            break;
        return ind == SQL_NULL_DATA ? QVariant() : QVariant(d);
    }
    case Abruf::Bit: {
        unsigned char b = 0;
        rc = SQLGetData(h, spalte, SQL_C_BIT, &b, 0, &ind);
        if (!SQL_SUCCEEDED(rc))
            break;
        return ind == SQL_NULL_DATA ? QVariant() : QVariant(b != 0);
    }
    case Abruf::Dezimal: {
        // As text, so that whole numbers of any precision keep every digit.
        QString t;
        if (!textLesen(h, spalte, &t, &rc)) {
            if (!SQL_SUCCEEDED(rc))
                break;
            return QVariant();
        }
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        if (ok)
            return QVariant(n);
        const double d = t.toDouble(&ok);
        return ok ? QVariant(d) : QVariant(t);
    }
    case Abruf::Text: {
        QString t;
        if (!textLesen(h, spalte, &t, &rc)) {
            if (!SQL_SUCCEEDED(rc))
                break;
            return QVariant();
        }
        return QVariant(t);
    }
    case Abruf::Binaer: {
        QByteArray b;
        char puffer[4096];
        for (;;) {
            rc = SQLGetData(h, spalte, SQL_C_BINARY, puffer, sizeof(puffer), &ind);
            if (rc == SQL_NO_DATA)
                return QVariant(b);
            if (!SQL_SUCCEEDED(rc))
                break;
            if (ind == SQL_NULL_DATA)
                return QVariant();
            const qsizetype n =
                (ind == SQL_NO_TOTAL || ind > SQLLEN(sizeof(puffer))) ? qsizetype(sizeof(puffer)) : qsizetype(ind);
            b.append(puffer, n);
            if (rc == SQL_SUCCESS)
                return QVariant(b);
        }
        break;
    }
    }
    v.fehler(SQL_HANDLE_STMT, h);
}

// A value bound to a parameter; lives until the statement has run.
struct Parameter {
    qint64 ganz = 0;
    double gleit = 0;
    QString text;
    QByteArray bytes;
    SQLLEN ind = 0;
};

bool istZahl(const QVariant& wert) {
    switch (wert.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

void binden(const Verbindung& v, SQLHSTMT h, SQLUSMALLINT nr, const Spalte& sp, const QVariant& wert, Parameter& p) {
    SQLSMALLINT cTyp = SQL_C_WCHAR;
    SQLPOINTER zeiger = nullptr;
    SQLLEN puffer = 0;
    SQLULEN groesse = sp.groesse;
    const int typ = wert.typeId();
    if (IstNull(wert)) {
        p.ind = SQL_NULL_DATA;
        if (groesse == 0)
            groesse = 1;
    } else if (istZahl(wert) || ((typ == QMetaType::Double || typ == QMetaType::Float) && istGanzzahlTyp(sp.sqlTyp) &&
                                 std::isfinite(wert.toDouble()) && std::fabs(wert.toDouble()) < 9.2e18)) {
        // A fraction written to a whole-number column is rounded, as the engine always did.
        p.ganz =
            (typ == QMetaType::Double || typ == QMetaType::Float) ? std::llround(wert.toDouble()) : wert.toLongLong();
        cTyp = SQL_C_SBIGINT;
        zeiger = &p.ganz;
    } else if (typ == QMetaType::Double || typ == QMetaType::Float) {
        p.gleit = wert.toDouble();
        cTyp = SQL_C_DOUBLE;
        zeiger = &p.gleit;
    } else if (typ == QMetaType::QByteArray) {
        p.bytes = wert.toByteArray();
        cTyp = SQL_C_BINARY;
        zeiger = p.bytes.data();
        puffer = p.ind = SQLLEN(p.bytes.size());
        groesse = qMax<SQLULEN>(1, SQLULEN(p.bytes.size()));
    } else {
        p.text = wert.toString();
        zeiger = const_cast<ushort*>(p.text.utf16());
        puffer = p.ind = SQLLEN(p.text.size() * qsizetype(sizeof(SQLWCHAR)));
        // The text's own length, so that the server, not the driver, decides
        // whether it fits (a text too long must fail, not be cut).
        if (istZeichenTyp(sp.sqlTyp) || groesse == 0)
            groesse = qMax<SQLULEN>(1, SQLULEN(p.text.size()));
    }
    const SQLRETURN rc =
        SQLBindParameter(h, nr, SQL_PARAM_INPUT, cTyp, sp.sqlTyp, groesse, sp.nachkomma, zeiger, puffer, &p.ind);
    if (!SQL_SUCCEEDED(rc))
        v.fehler(SQL_HANDLE_STMT, h);
}

[[noreturn]] void nichtGefunden(const QString& was) {
    GepufferterRecordset::nichtGefunden(was);
}

struct TabellenEintrag {
    QString schema;
    QString name;
    QString typ;
};

// Every table of the source as the driver lists it: all schemas, all types, the driver's order.
QVector<TabellenEintrag> tabellenListe(const VerbPtr& v) {
    QVector<TabellenEintrag> liste;
    Anweisung a(v);
    const QString alle = QStringLiteral("%");
    a.pruefen(SQLTablesW(a.get(), nullptr, 0, w(alle), SQL_NTS, w(alle), SQL_NTS, nullptr, 0));
    SQLRETURN rc;
    while ((rc = SQLFetch(a.get())) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
        TabellenEintrag e;
        e.schema = wertLesen(*v, a.get(), 2, Abruf::Text).toString();
        e.name = wertLesen(*v, a.get(), 3, Abruf::Text).toString();
        e.typ = wertLesen(*v, a.get(), 4, Abruf::Text).toString();
        liste.append(e);
    }
    if (rc != SQL_NO_DATA)
        a.pruefen(rc);
    return liste;
}

// Name of a table in the list: unqualified in the default schema (or where
// the source has no schemas), "schema.table" elsewhere.
QString anzeigeName(const Verbindung& v, const TabellenEintrag& e) {
    if (e.schema.isEmpty() || e.schema == v.standardSchema)
        return e.name;
    return e.schema + QLatin1Char('.') + e.name;
}

struct TabellenInfo {
    QString schema;
    QString name;
    QVector<Spalte> spalten;
    QVector<int> schluessel; // indexes of the primary key columns, in key order
    bool aktualisierbar = false;
};

TabellenInfo tabelleLesen(const VerbPtr& v, const QString& gesucht) {
    // Find the table: a name as listed by TableDefs, then "schema.table" for
    // any schema, then the same ignoring letter case.
    const QVector<TabellenEintrag> liste = tabellenListe(v);
    const TabellenEintrag* treffer = nullptr;
    for (int runde = 0; runde < 2 && !treffer; ++runde) {
        const Qt::CaseSensitivity cs = runde == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
        for (const TabellenEintrag& e : liste)
            if (anzeigeName(*v, e).compare(gesucht, cs) == 0) {
                treffer = &e;
                break;
            }
        if (!treffer)
            for (const TabellenEintrag& e : liste)
                if (!e.schema.isEmpty() && (e.schema + QLatin1Char('.') + e.name).compare(gesucht, cs) == 0) {
                    treffer = &e;
                    break;
                }
    }
    if (!treffer)
        throw Fehler(nr::TabelleNichtGefunden,
                     QStringLiteral("Die Eingabetabelle oder -abfrage '%1' wurde nicht gefunden.").arg(gesucht));

    TabellenInfo info;
    info.schema = treffer->schema;
    info.name = treffer->name;
    {
        Anweisung a(v);
        const QString schemaMuster = v->muster(info.schema);
        const QString nameMuster = v->muster(info.name);
        const QString alle = QStringLiteral("%");
        a.pruefen(SQLColumnsW(a.get(), nullptr, 0, info.schema.isEmpty() ? nullptr : w(schemaMuster),
                              info.schema.isEmpty() ? 0 : SQL_NTS, w(nameMuster), SQL_NTS, w(alle), SQL_NTS));
        SQLRETURN rc;
        while ((rc = SQLFetch(a.get())) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
            // Patterns may match more than the one table; keep only its columns.
            const QString schema = wertLesen(*v, a.get(), 2, Abruf::Text).toString();
            const QString name = wertLesen(*v, a.get(), 3, Abruf::Text).toString();
            if (name != info.name || (!info.schema.isEmpty() && schema != info.schema))
                continue;
            Spalte sp;
            sp.name = wertLesen(*v, a.get(), 4, Abruf::Text).toString();
            sp.sqlTyp = SQLSMALLINT(wertLesen(*v, a.get(), 5, Abruf::Ganzzahl).toInt());
            sp.groesse = SQLULEN(qMax<qlonglong>(0, wertLesen(*v, a.get(), 7, Abruf::Ganzzahl).toLongLong()));
            sp.nachkomma = SQLSMALLINT(wertLesen(*v, a.get(), 9, Abruf::Ganzzahl).toInt());
            info.spalten.append(sp);
        }
        if (rc != SQL_NO_DATA)
            a.pruefen(rc);
    }
    if (info.spalten.isEmpty())
        throw Fehler(nr::TabelleNichtGefunden,
                     QStringLiteral("Die Eingabetabelle oder -abfrage '%1' wurde nicht gefunden.").arg(gesucht));

    // Only a table with a primary key can be updated: the key finds the row again.
    // Views are read-only, even where the server could update them.
    if (!treffer->typ.contains(QLatin1String("VIEW"), Qt::CaseInsensitive)) {
        Anweisung a(v);
        a.pruefen(SQLPrimaryKeysW(a.get(), nullptr, 0, info.schema.isEmpty() ? nullptr : w(info.schema),
                                  info.schema.isEmpty() ? 0 : SQL_NTS, w(info.name), SQL_NTS));
        QVector<QPair<int, int>> schluessel;
        SQLRETURN rc;
        while ((rc = SQLFetch(a.get())) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
            const QString spalte = wertLesen(*v, a.get(), 4, Abruf::Text).toString();
            const int folge = wertLesen(*v, a.get(), 5, Abruf::Ganzzahl).toInt();
            for (int i = 0; i < info.spalten.size(); ++i)
                if (info.spalten[i].name == spalte)
                    schluessel.append({folge, i});
        }
        if (rc != SQL_NO_DATA)
            a.pruefen(rc);
        std::sort(schluessel.begin(), schluessel.end());
        for (const auto& s : std::as_const(schluessel))
            info.schluessel.append(s.second);
        info.aktualisierbar = !info.schluessel.isEmpty();
    }
    return info;
}

class OdbcRecordset : public GepufferterRecordset, public Vormerker {
public:
    OdbcRecordset(VerbPtr v, TabellenInfo info, bool aktualisierbar) : m_v(std::move(v)), m_info(std::move(info)) {
        m_aktualisierbar = aktualisierbar && m_info.aktualisierbar;
        for (const Spalte& sp : std::as_const(m_info.spalten)) {
            m_abruf.append(abrufFuer(sp));
            m_namen << sp.name;
        }
        for (int k : std::as_const(m_info.schluessel))
            m_schluesselNamen << m_info.spalten[k].name;
        m_zeile = QVector<QVariant>(m_namen.size());
        m_schluessel = QVector<QVariant>(m_schluesselNamen.size());
        QStringList teile;
        for (const Spalte& sp : std::as_const(m_info.spalten))
            teile << m_v->q(sp.name);
        const QString sql = QStringLiteral("SELECT %1 FROM %2")
                                .arg(teile.join(QLatin1Char(',')), m_v->tabelle(m_info.schema, m_info.name));
        Anweisung a(m_v);
        a.pruefen(SQLExecDirectW(a.get(), w(sql), SQL_NTS));
        m_sel = a.loesen();
        m_v->cursorOeffnen(&m_sel);
        try {
            holen();
        } catch (...) {
            Close();
            throw;
        }
    }
    OdbcRecordset(const OdbcRecordset&) = delete;
    OdbcRecordset& operator=(const OdbcRecordset&) = delete;
    ~OdbcRecordset() override {
        try {
            Close();
        } catch (...) {
        }
    }

    // ---- queued saves: one parameter array per send ----

    bool TexteVormerken(std::span<const TextZuweisung> werte) override {
        if (m_arrayAus || !m_v->nutzerTransaktion || !texteOrdnen(werte) || m_felder.isEmpty())
            return false;
        for (const QVariant& k : std::as_const(m_schluessel))
            if (IstNull(k) || (k.typeId() != QMetaType::QString && k.typeId() != QMetaType::LongLong))
                return false;
        const QString& sql = aenderungsText();
        if (!m_vorgemerkt.empty() && (m_felder != m_vFelder || sql != m_vSql))
            return false;
        m_vSql = sql;
        m_vFelder = m_felder;
        Vormerkung v;
        v.texte.reserve(m_felder.size());
        for (const QString* t : m_texte)
            v.texte.append(*t);
        v.schluessel = m_schluessel;
        m_vorgemerkt.push_back(std::move(v));
        return true;
    }
    bool KannVormerken() const override {
        return m_aktualisierbar && !m_arrayAus && !m_v->fehlerBeendetTransaktion;
    }
    void VorgemerktLeeren() override {
        m_vorgemerkt.clear();
        m_gespeichert = 0;
    }

    void VorgemerktEinzeln(int i) override {
        const Vormerkung& v = m_vorgemerkt.at(size_t(i));
        QVector<QVariant> werte(m_namen.size());
        for (qsizetype k = 0; k < m_vFelder.size(); ++k)
            werte[m_vFelder[k]] = v.texte[k];
        if (ausfuehren(m_vSql, Modus::Bearbeiten, m_vFelder, werte, v.schluessel) == 0)
            datensatzGeloescht();
    }

    // Sends the queue as one statement with a parameter array, inside a
    // savepoint: when any record fails, or the driver cannot take arrays,
    // the savepoint is rolled back and nothing of the queue is saved.
    int VorgemerktGespeichert() const override { return m_gespeichert; }
    bool VorgemerktSenden() override {
        const SQLULEN n = SQLULEN(m_vorgemerkt.size());
        m_gespeichert = 0;
        if (n == 0)
            return true;
        // psqlODBC undoes a failed statement by itself, with a savepoint of
        // its own that would take ours with it; elsewhere the send gets one.
        const bool eigener = !m_v->statementRollback;
        if (!eigener && !m_mehrzeiligAus && m_v->nutzerTransaktion && !m_arrayAus && mehrzeiligMoeglich()) {
            const Gesendet g = mehrzeiligSenden(n);
            if (g != Gesendet::NichtMoeglich)
                return g == Gesendet::Alle;
        }
        if (m_arrayAus || !m_v->nutzerTransaktion ||
            (eigener && !m_v->direkt(QStringLiteral("SAVEPOINT kontoflux_stapel")))) {
            m_arrayAus = true;
            return false;
        }
        const bool gut = arraySenden(n);
        if (eigener)
            m_v->direkt(gut ? QStringLiteral("RELEASE SAVEPOINT kontoflux_stapel")
                            : QStringLiteral("ROLLBACK TO SAVEPOINT kontoflux_stapel"),
                        true);
        return gut;
    }

    void Close() override {
        m_eof = true;
        CancelUpdate();
        m_vorgemerkt.clear();
        if (m_array) {
            m_v->freigeben(m_array);
            m_array = SQL_NULL_HSTMT;
        }
        if (m_mehrzeilig) {
            m_v->freigeben(m_mehrzeilig);
            m_mehrzeilig = SQL_NULL_HSTMT;
        }
        if (!m_sel)
            return;
        m_v->cursorSchliessen(&m_sel);
        m_v->ruhepunkt();
    }

    long Gesamtzahl() override {
        pruefeOffen();
        Anweisung a(m_v);
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(m_v->tabelle(m_info.schema, m_info.name));
        a.pruefen(SQLExecDirectW(a.get(), w(sql), SQL_NTS));
        const SQLRETURN rc = SQLFetch(a.get());
        if (!SQL_SUCCEEDED(rc))
            a.pruefen(rc);
        return long(wertLesen(*m_v, a.get(), 1, Abruf::Ganzzahl).toLongLong());
    }

protected:
    bool geoeffnet() const override { return m_sel && m_v->verbunden; }

    void holen() override {
        if (m_v->abgerissen) {
            m_eof = true;
            m_v->verbindungAbgerissen();
        }
        const SQLRETURN rc = SQLFetch(m_sel);
        if (rc == SQL_NO_DATA) {
            m_eof = true;
            return;
        }
        if (!SQL_SUCCEEDED(rc)) {
            m_eof = true;
            m_v->fehler(SQL_HANDLE_STMT, m_sel);
        }
        for (int i = 0; i < m_info.spalten.size(); ++i)
            m_zeile[i] = wertLesen(*m_v, m_sel, SQLUSMALLINT(i + 1), m_abruf[i]);
        for (int k = 0; k < m_info.schluessel.size(); ++k)
            m_schluessel[k] = m_zeile[m_info.schluessel[k]];
        m_eof = false;
        ++m_anzahl;
    }

    QString bezeichner(const QString& name) const override { return m_v->q(name); }
    QString zielTabelle() const override { return m_v->tabelle(m_info.schema, m_info.name); }

    long ausfuehren(const QString& sql, Modus modus, const QVector<int>& felder, const QVector<QVariant>& werte,
                    const QVector<QVariant>& schluessel) override {
        SQLHSTMT h = m_v->vorbereiten(sql);
        SQLFreeStmt(h, SQL_RESET_PARAMS);
        const qsizetype anzahl = felder.size() + (modus == Modus::Bearbeiten ? schluessel.size() : 0);
        std::vector<Parameter> parameter(static_cast<size_t>(anzahl)); // no reallocation: the driver keeps pointers
        SQLUSMALLINT p = 1;
        for (int i : felder) {
            binden(*m_v, h, p, m_info.spalten[i], werte[i], parameter[p - 1]);
            ++p;
        }
        if (modus == Modus::Bearbeiten)
            for (int k = 0; k < schluessel.size(); ++k) {
                binden(*m_v, h, p, m_info.spalten[m_info.schluessel[k]], schluessel[k], parameter[p - 1]);
                ++p;
            }
        const SQLRETURN rc = SQLExecute(h);
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
            try {
                m_v->fehler(SQL_HANDLE_STMT, h);
            } catch (...) {
                SQLFreeStmt(h, SQL_CLOSE);
                throw;
            }
        }
        // A value cut to fit its column was not written as it is: the save failed.
        if (rc == SQL_SUCCESS_WITH_INFO && abgeschnitten(SQL_HANDLE_STMT, h)) {
            const Befund b = befundAus(SQL_HANDLE_STMT, h);
            SQLFreeStmt(h, SQL_CLOSE);
            throw Fehler(nr::FeldZuKlein, PasswortVerbergen(grundtext(nr::FeldZuKlein) + QLatin1Char(' ') + b.text,
                                                            m_v->passwort));
        }
        SQLLEN geaendert = 0;
        if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(SQLRowCount(h, &geaendert)))
            geaendert = 0;
        SQLFreeStmt(h, SQL_CLOSE);
        if (geaendert > 0)
            m_v->geschrieben();
        return long(geaendert);
    }

    // Text columns take a text as the general save binds it.
    bool textUnveraendert(int index, const QString&) const override {
        return istZeichenTyp(m_info.spalten[index].sqlTyp);
    }

private:
    // A column of parameters: texts as UTF-16 in rows of equal width, or whole numbers.
    struct ParameterSpalte {
        std::vector<SQLWCHAR> text;
        std::vector<SQLBIGINT> zahl;
        std::vector<SQLLEN> laenge;
    };

    void textSpalte(ParameterSpalte& ps, SQLUSMALLINT nr, const Spalte& sp, SQLULEN n,
                    const std::function<const QString&(size_t)>& wert) {
        qsizetype breite = 1;
        for (size_t r = 0; r < n; ++r)
            breite = qMax(breite, wert(r).size() + 1);
        ps.text.assign(size_t(breite) * n, 0);
        ps.laenge.resize(n);
        for (size_t r = 0; r < n; ++r) {
            const QString& t = wert(r);
            std::copy_n(reinterpret_cast<const SQLWCHAR*>(t.utf16()), t.size(), ps.text.data() + r * size_t(breite));
            ps.laenge[r] = SQLLEN(t.size() * qsizetype(sizeof(SQLWCHAR)));
        }
        // As for a single save: the longest text's length, so that the server decides whether it fits.
        const SQLULEN groesse = istZeichenTyp(sp.sqlTyp) || sp.groesse == 0 ? SQLULEN(breite - 1 > 0 ? breite - 1 : 1)
                                                                             : sp.groesse;
        m_v->pruefen(SQLBindParameter(m_array, nr, SQL_PARAM_INPUT, SQL_C_WCHAR, sp.sqlTyp, groesse, sp.nachkomma,
                                      ps.text.data(), SQLLEN(breite) * SQLLEN(sizeof(SQLWCHAR)), ps.laenge.data()),
                     SQL_HANDLE_STMT, m_array);
    }

    bool arraySenden(SQLULEN n) {
        if (!m_array || m_arraySql != m_vSql) {
            if (m_array)
                m_v->freigeben(m_array);
            m_array = m_v->neueAnweisung();
            m_arraySql = m_vSql;
            if (!SQL_SUCCEEDED(SQLPrepareW(m_array, w(m_vSql), SQL_NTS))) {
                m_arrayAus = true;
                return false;
            }
        }
        SQLHSTMT h = m_array;
        SQLFreeStmt(h, SQL_RESET_PARAMS);
        std::vector<SQLUSMALLINT> status(n, SQL_PARAM_UNUSED);
        SQLULEN bearbeitet = 0;
        if (!SQL_SUCCEEDED(SQLSetStmtAttr(h, SQL_ATTR_PARAM_BIND_TYPE, SQLPOINTER(SQL_PARAM_BIND_BY_COLUMN), 0)) ||
            !SQL_SUCCEEDED(SQLSetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, SQLPOINTER(n), 0)) ||
            !SQL_SUCCEEDED(SQLSetStmtAttr(h, SQL_ATTR_PARAM_STATUS_PTR, status.data(), 0)) ||
            !SQL_SUCCEEDED(SQLSetStmtAttr(h, SQL_ATTR_PARAMS_PROCESSED_PTR, &bearbeitet, 0))) {
            m_arrayAus = true; // a driver without parameter arrays saves record by record
            return false;
        }
        std::vector<ParameterSpalte> spalten(size_t(m_vFelder.size() + m_info.schluessel.size()));
        SQLUSMALLINT nr = 1;
        for (qsizetype k = 0; k < m_vFelder.size(); ++k, ++nr)
            textSpalte(spalten[size_t(nr - 1)], nr, m_info.spalten[m_vFelder[k]], n,
                       [&](size_t r) -> const QString& { return m_vorgemerkt[r].texte[k]; });
        for (qsizetype k = 0; k < m_info.schluessel.size(); ++k, ++nr) {
            const Spalte& sp = m_info.spalten[m_info.schluessel[k]];
            ParameterSpalte& ps = spalten[size_t(nr - 1)];
            const int typ = m_vorgemerkt[0].schluessel[k].typeId();
            for (size_t r = 1; r < n; ++r)
                if (m_vorgemerkt[r].schluessel[k].typeId() != typ)
                    return false;
            if (typ == QMetaType::LongLong) {
                ps.zahl.resize(n);
                ps.laenge.assign(n, 0);
                for (size_t r = 0; r < n; ++r)
                    ps.zahl[r] = m_vorgemerkt[r].schluessel[k].toLongLong();
                m_v->pruefen(SQLBindParameter(h, nr, SQL_PARAM_INPUT, SQL_C_SBIGINT, sp.sqlTyp, sp.groesse,
                                              sp.nachkomma, ps.zahl.data(), 0, ps.laenge.data()),
                             SQL_HANDLE_STMT, h);
            } else {
                textSpalte(ps, nr, sp, n, [&](size_t r) -> const QString& {
                    return *static_cast<const QString*>(m_vorgemerkt[r].schluessel[k].constData());
                });
            }
        }
        const SQLRETURN rc = SQLExecute(h);
        if (!SQL_SUCCEEDED(rc))
            weiterreichendWerfen(h);
        bool gut = SQL_SUCCEEDED(rc) && bearbeitet == n && !abgeschnitten(SQL_HANDLE_STMT, h);
        for (size_t r = 0; gut && r < n; ++r)
            gut = status[r] == SQL_PARAM_SUCCESS || status[r] == SQL_PARAM_SUCCESS_WITH_INFO;
        // Every record must have been found again: one row changed each. A
        // driver counts the array as a whole, or each set in a result of its
        // own (SQL_PARC_BATCH): the counts are added up.
        SQLLEN geaendert = 0, summe = 0;
        if (gut) {
            gut = SQL_SUCCEEDED(SQLRowCount(h, &geaendert));
            summe = geaendert;
            SQLRETURN weitere;
            while (gut && SQL_SUCCEEDED(weitere = SQLMoreResults(h))) {
                gut = SQL_SUCCEEDED(SQLRowCount(h, &geaendert));
                summe += geaendert;
            }
            gut = gut && SQLULEN(summe) == n;
        }
        SQLFreeStmt(h, SQL_CLOSE);
        SQLSetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, SQLPOINTER(1), 0);
        SQLSetStmtAttr(h, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
        SQLSetStmtAttr(h, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
        return gut;
    }

    struct Vormerkung {
        QVector<QString> texte;
        QVector<QVariant> schluessel;
    };

    // Records per UPDATE of a multi-row send: enough that the server plans
    // once for many rows, few enough that it finds each row by its key.
    static constexpr SQLULEN ZeilenJeAnweisung = 100;
    enum class Gesendet { Alle, Fehlgeschlagen, NichtMoeglich };

    // PostgreSQL parses and plans every statement of a parameter array on
    // its own; a send goes instead as UPDATE statements of up to
    // ZeilenJeAnweisung records each, joined with the list of their values.
    // The texts go to character columns, converted as in a single save (a
    // text too long for its column fails the statement); a whole-number key
    // is compared as such, so the server finds each row by its index. Each
    // statement must change exactly its records; when one fails, the server
    // has undone it, the records of the statements before it stay saved
    // (VorgemerktGespeichert) and the run saves the others one by one. A
    // statement that changed fewer rows than it has records counts as not
    // saved: its records are saved again one by one, and the missing one
    // fails there. NichtMoeglich for a key of another kind, or when the
    // server does not take the statement at all (a syntax or type error on
    // the first one, SQLSTATE class 42): the send and all later ones take the
    // parameter array.
    bool mehrzeiligMoeglich() const {
        for (int k : m_info.schluessel) {
            const SQLSMALLINT t = m_info.spalten[k].sqlTyp;
            if (!istGanzzahlTyp(t) && t != SQL_VARCHAR && t != SQL_WVARCHAR && t != SQL_LONGVARCHAR &&
                t != SQL_WLONGVARCHAR)
                return false;
        }
        return !m_info.schluessel.isEmpty();
    }

    QString mehrzeiligText(SQLULEN m) const {
        const QString tabelle = zielTabelle();
        QStringList setzen, spalten, wo, platz;
        for (int f : m_vFelder) {
            const QString n = bezeichner(m_namen[f]);
            setzen << n + QStringLiteral("=v.") + n;
            spalten << n;
            platz << QStringLiteral("?");
        }
        for (int k : m_info.schluessel) {
            const QString n = bezeichner(m_namen[k]);
            spalten << n;
            wo << QStringLiteral("t.") + n + QStringLiteral("=v.") + n;
            platz << (istGanzzahlTyp(m_info.spalten[k].sqlTyp) ? QStringLiteral("CAST(? AS bigint)")
                                                               : QStringLiteral("?"));
        }
        const QString zeile = QLatin1Char('(') + platz.join(QLatin1Char(',')) + QLatin1Char(')');
        QString werte;
        werte.reserve(qsizetype(m) * (zeile.size() + 1));
        for (SQLULEN r = 0; r < m; ++r) {
            if (r)
                werte += QLatin1Char(',');
            werte += zeile;
        }
        return QStringLiteral("UPDATE %1 AS t SET %2 FROM (VALUES %3) AS v(%4) WHERE %5")
            .arg(tabelle, setzen.join(QLatin1Char(',')), werte, spalten.join(QLatin1Char(',')),
                 wo.join(QStringLiteral(" AND ")));
    }

    // A failed send whose failure reaches beyond its own records (the
    // connection is gone, or the server rolled back the transaction) is
    // raised: saving its records one by one would not help.
    void weiterreichendWerfen(SQLHSTMT h) {
        const Befund b = befundAus(SQL_HANDLE_STMT, h);
        if (verbindungWeg(b) || (m_v->nutzerTransaktion && !m_v->statementRollback && transaktionWeg(b))) {
            SQLFreeStmt(h, SQL_CLOSE);
            SQLSetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, SQLPOINTER(1), 0);
            SQLSetStmtAttr(h, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
            SQLSetStmtAttr(h, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
            m_v->werfen(b);
        }
    }

    Gesendet mehrzeiligSenden(SQLULEN n) {
        // The kept statement belongs to the fields of the queue it was made for.
        if (m_mehrzeilig && m_mehrzeiligSql != m_vSql) {
            m_v->freigeben(m_mehrzeilig);
            m_mehrzeilig = SQL_NULL_HSTMT;
        }
        m_mehrzeiligSql = m_vSql;
        for (SQLULEN ab = 0; ab < n; ab += ZeilenJeAnweisung) {
            const SQLULEN m = qMin(ZeilenJeAnweisung, n - ab);
            SQLHSTMT h = SQL_NULL_HSTMT;
            try {
                // The full size is kept prepared; the rest of a send is prepared for its one use.
                if (m == ZeilenJeAnweisung && m_mehrzeilig) {
                    h = m_mehrzeilig;
                } else {
                    h = m_v->neueAnweisung();
                    if (!SQL_SUCCEEDED(SQLPrepareW(h, w(mehrzeiligText(m)), SQL_NTS))) {
                        m_v->freigeben(h);
                        if (ab > 0)
                            return Gesendet::Fehlgeschlagen;
                        m_mehrzeiligAus = true;
                        return Gesendet::NichtMoeglich;
                    }
                    if (m == ZeilenJeAnweisung)
                        m_mehrzeilig = h;
                }
            } catch (const Fehler&) {
                return ab > 0 ? Gesendet::Fehlgeschlagen : Gesendet::NichtMoeglich;
            }
            Gesendet g = Gesendet::Fehlgeschlagen;
            try {
                g = mehrzeiligAusfuehren(h, ab, m);
            } catch (...) {
                if (h != m_mehrzeilig)
                    m_v->freigeben(h);
                throw;
            }
            if (h != m_mehrzeilig)
                m_v->freigeben(h);
            if (g == Gesendet::NichtMoeglich && ab == 0 && !m_mehrzeiligGelungen) {
                m_mehrzeiligAus = true;
                return Gesendet::NichtMoeglich;
            }
            if (g != Gesendet::Alle) {
                m_gespeichert = int(ab);
                return Gesendet::Fehlgeschlagen;
            }
            m_mehrzeiligGelungen = true;
        }
        return Gesendet::Alle;
    }

    Gesendet mehrzeiligAusfuehren(SQLHSTMT h, SQLULEN ab, SQLULEN m) {
        SQLFreeStmt(h, SQL_RESET_PARAMS);
        const qsizetype breite = m_vFelder.size() + m_info.schluessel.size();
        std::vector<Parameter> parameter(size_t(breite) * m); // no reallocation: the driver keeps pointers
        SQLUSMALLINT nr = 1;
        try {
            for (SQLULEN r = 0; r < m; ++r) {
                const Vormerkung& v = m_vorgemerkt[ab + r];
                for (qsizetype k = 0; k < m_vFelder.size(); ++k, ++nr)
                    binden(*m_v, h, nr, m_info.spalten[m_vFelder[k]], v.texte[k], parameter[nr - 1]);
                for (qsizetype k = 0; k < m_info.schluessel.size(); ++k, ++nr)
                    binden(*m_v, h, nr, m_info.spalten[m_info.schluessel[k]], v.schluessel[k], parameter[nr - 1]);
            }
        } catch (const Fehler&) {
            return Gesendet::Fehlgeschlagen;
        }
        const SQLRETURN rc = SQLExecute(h);
        if (!SQL_SUCCEEDED(rc)) {
            weiterreichendWerfen(h);
            const bool nichtGenommen = befundAus(SQL_HANDLE_STMT, h).sqlState.startsWith(QLatin1String("42"));
            SQLFreeStmt(h, SQL_CLOSE);
            return nichtGenommen ? Gesendet::NichtMoeglich : Gesendet::Fehlgeschlagen;
        }
        SQLLEN geaendert = 0;
        const bool gut = SQL_SUCCEEDED(SQLRowCount(h, &geaendert)) && SQLULEN(geaendert) == m;
        SQLFreeStmt(h, SQL_CLOSE);
        if (geaendert > 0)
            m_v->geschrieben();
        return gut ? Gesendet::Alle : Gesendet::Fehlgeschlagen;
    }

    VerbPtr m_v;
    TabellenInfo m_info;
    QVector<Abruf> m_abruf;
    SQLHSTMT m_sel = SQL_NULL_HSTMT;
    std::vector<Vormerkung> m_vorgemerkt;
    QVector<int> m_vFelder;
    QString m_vSql;
    SQLHSTMT m_array = SQL_NULL_HSTMT;
    QString m_arraySql;
    bool m_arrayAus = false; // the driver or the server cannot take parameter arrays or savepoints
    SQLHSTMT m_mehrzeilig = SQL_NULL_HSTMT; // the prepared multi-row UPDATE of ZeilenJeAnweisung records
    QString m_mehrzeiligSql;                // the single save's text of the queue it was made for
    bool m_mehrzeiligAus = false;           // the server cannot take it
    bool m_mehrzeiligGelungen = false;      // a multi-row statement has been saved before
    int m_gespeichert = 0;                  // records of the last failed send saved all the same
};

class OdbcDatabase : public Database {
public:
    explicit OdbcDatabase(VerbPtr v) : m_v(std::move(v)) {}
    ~OdbcDatabase() override { Close(); }

    QStringList TableDefs() override {
        m_v->pruefeOffen();
        QStringList namen;
        for (const TabellenEintrag& e : tabellenListe(m_v))
            namen << anzeigeName(*m_v, e);
        m_v->ruhepunkt();
        return namen;
    }

    std::unique_ptr<QueryDef> QueryDefs(const QString& name) override {
        m_v->pruefeOffen();
        nichtGefunden(name); // an ODBC source has no saved queries of ours
    }

    std::unique_ptr<Recordset> OpenRecordset(const QString& tabelle, int type, int) override {
        m_v->pruefeOffen();
        try {
            TabellenInfo info = tabelleLesen(m_v, tabelle);
            return std::make_unique<OdbcRecordset>(m_v, std::move(info), type == dbOpenDynaset && !m_v->nurLesen);
        } catch (const Fehler&) {
            m_v->ruhepunkt();
            throw;
        }
    }

    void BeginTrans() override {
        m_v->pruefeOffen();
        if (m_v->nutzerTransaktion)
            throw Fehler(nr::Allgemein, QStringLiteral("Es ist bereits eine Transaktion geöffnet."));
        // What the layer has kept so far belongs to no transaction of the
        // program. (Without pending writes, a commit that would close open
        // cursors is not worth it: the reads may join the transaction.)
        if (m_v->ausstehend > 0 || m_v->cursor.empty() || m_v->cursorUeberlebtCommit)
            m_v->transaktionBeenden(true);
        m_v->nutzerTransaktion = true;
    }
    void CommitTrans() override { beenden(true); }
    void Rollback() override { beenden(false); }
    bool InTransaction() const override { return m_v->verbunden && m_v->nutzerTransaktion; }
    bool FehlerBeendetTransaktion() const override { return m_v->fehlerBeendetTransaktion; }

    void Close() override { m_v->schliessen(); }
    bool IsOpen() const override { return m_v->verbunden; }

private:
    void beenden(bool festschreiben) {
        m_v->pruefeOffen();
        if (!m_v->nutzerTransaktion)
            throw Fehler(nr::KeineTransaktion,
                         QStringLiteral("Sie haben versucht, eine Transaktion zu beenden, ohne sie zu beginnen."));
        m_v->nutzerTransaktion = false;
        m_v->transaktionBeenden(festschreiben);
    }

    VerbPtr m_v;
};


// Prepares the connection string for the driver: the empty ";UID=;PWD=;"
// that the field listing appends is dropped (psqlODBC would take an empty
// PWD= over the password stored in the DSN); empty attributes the user typed
// stay. psqlODBC is asked for a cursor fetched in blocks unless the string
// says otherwise. Drivers ignore attributes they do not know.
QString verbindungsText(QString connect, QString* passwort) {
    static const QString angehaengt = QStringLiteral(";UID=;PWD=;");
    if (connect.endsWith(angehaengt, Qt::CaseInsensitive))
        connect.chop(angehaengt.size());
    QStringList behalten;
    bool abrufGesetzt = false, blockGesetzt = false;
    for (const QString& attribut : VerbindungsAttribute(connect)) {
        if (attribut.trimmed().isEmpty())
            continue;
        const QString schluessel = AttributSchluessel(attribut);
        const QString wert = AttributWert(attribut);
        if (schluessel == QLatin1String("PWD") || schluessel == QLatin1String("PASSWORD"))
            *passwort = wert;
        abrufGesetzt = abrufGesetzt || schluessel == QLatin1String("USEDECLAREFETCH");
        blockGesetzt = blockGesetzt || schluessel == QLatin1String("FETCH");
        behalten << attribut;
    }
    if (!abrufGesetzt)
        behalten << QStringLiteral("UseDeclareFetch=1");
    if (!blockGesetzt)
        behalten << QStringLiteral("Fetch=%1").arg(AbrufBlock);
    return behalten.join(QLatin1Char(';'));
}

// The server refused the login: SQLSTATE class 28, or a driver that reports
// a missing or refused password under a general connection state (psqlODBC:
// 08001 "fe_sendauth: no password supplied").
bool anmeldungAbgelehnt(const Befund& b) {
    if (b.sqlState.startsWith(QLatin1String("28")))
        return true;
    for (const char* wort : {"password", "authentication", "login failed", "access denied"})
        if (b.text.contains(QLatin1String(wort), Qt::CaseInsensitive))
            return true;
    return false;
}

// The schema in which unqualified names are found, where the server tells it.
QString standardSchemaLesen(const VerbPtr& v) {
    const QString dbms = v->infoText(SQL_DBMS_NAME);
    QString sql;
    if (dbms.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive))
        sql = QStringLiteral("SELECT current_schema()");
    else if (dbms.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive))
        sql = QStringLiteral("SELECT SCHEMA_NAME()");
    else
        return QString();
    Anweisung a(v);
    a.pruefen(SQLExecDirectW(a.get(), w(sql), SQL_NTS));
    QString schema;
    const SQLRETURN rc = SQLFetch(a.get());
    if (SQL_SUCCEEDED(rc))
        schema = wertLesen(*v, a.get(), 1, Abruf::Text).toString();
    return schema;
}

} // namespace

// psqlODBC undoes just a failed statement unless the data source asks it to
// roll back the whole transaction (Protocol=7.4-1) or to do nothing, which
// leaves the transaction unusable (7.4-0). The server is asked once: the
// transaction's number before and after a failing statement. Any doubt
// counts as "does not survive".
bool transaktionUeberlebtFehler(Verbindung& v) {
    auto wert = [&](const QString& sql, QString* ergebnis) {
        SQLHSTMT h = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, v.dbc, &h)))
            return false;
        SQLRETURN rc = SQL_SUCCESS;
        const bool gut = SQL_SUCCEEDED(SQLExecDirectW(h, w(sql), SQL_NTS)) && SQL_SUCCEEDED(SQLFetch(h)) &&
                         textLesen(h, 1, ergebnis, &rc);
        SQLFreeHandle(SQL_HANDLE_STMT, h);
        return gut;
    };
    QString vorher, nachher;
    const bool begonnen = wert(QStringLiteral("SELECT txid_current()"), &vorher) && !vorher.isEmpty();
    if (begonnen)
        v.direkt(QStringLiteral("SELECT 1/0"));
    const bool danach = begonnen && wert(QStringLiteral("SELECT txid_current_if_assigned()"), &nachher);
    SQLEndTran(SQL_HANDLE_DBC, v.dbc, SQL_ROLLBACK);
    return danach && nachher == vorher;
}

std::unique_ptr<Database> oeffnen(const QString& connect, bool readOnly) {
    auto v = std::make_shared<Verbindung>();
    QString rest = connect;
    if (rest.startsWith(QLatin1String("ODBC;"), Qt::CaseInsensitive))
        rest = rest.mid(5);
    const QString text = verbindungsText(rest, &v->passwort);
    v->nurLesen = readOnly;

    const auto abbruch = [&v](SQLSMALLINT typ, SQLHANDLE h) {
        const Befund b = befundAus(typ, h);
        QString meldung = grundtext(nr::OdbcAufrufFehlgeschlagen);
        if (!b.text.isEmpty())
            meldung += QLatin1Char(' ') + b.text;
        Fehler f(nr::OdbcAufrufFehlgeschlagen, PasswortVerbergen(meldung, v->passwort));
        f.SetAnmeldungFehlt(v->passwort.isEmpty() && anmeldungAbgelehnt(b));
        throw f;
    };
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &v->env)))
        throw Fehler(nr::OdbcAufrufFehlgeschlagen,
                     QStringLiteral("ODBC-Aufruf fehlgeschlagen. Der ODBC-Treibermanager ist nicht verfügbar."));
    if (!SQL_SUCCEEDED(SQLSetEnvAttr(v->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
        abbruch(SQL_HANDLE_ENV, v->env);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, v->env, &v->dbc)))
        abbruch(SQL_HANDLE_ENV, v->env);
    SQLSetConnectAttr(v->dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(30)), 0);

    // No output buffer: the driver would echo the string, password included.
    const SQLRETURN rc = SQLDriverConnectW(v->dbc, nullptr, w(text), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (rc == SQL_NO_DATA)
        throw Fehler(nr::BenutzerAbbruch, QStringLiteral("Vorgang vom Benutzer abgebrochen."));
    if (!SQL_SUCCEEDED(rc))
        abbruch(SQL_HANDLE_DBC, v->dbc);
    v->verbunden = true;

    if (!SQL_SUCCEEDED(SQLSetConnectAttr(v->dbc, SQL_ATTR_AUTOCOMMIT,
                                         reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_AUTOCOMMIT_OFF)), 0)))
        v->fehler(SQL_HANDLE_DBC, v->dbc, nr::OdbcAufrufFehlgeschlagen);
    if (readOnly)
        SQLSetConnectAttr(v->dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_MODE_READ_ONLY)), 0);

    const QString quote = v->infoText(SQL_IDENTIFIER_QUOTE_CHAR).trimmed();
    v->quoten = !quote.isEmpty();
    if (v->quoten)
        v->quote = quote.at(0);
    v->suchEscape = v->infoText(SQL_SEARCH_PATTERN_ESCAPE);
    SQLUSMALLINT verhalten = 0;
    if (SQL_SUCCEEDED(SQLGetInfoW(v->dbc, SQL_CURSOR_COMMIT_BEHAVIOR, &verhalten, sizeof(verhalten), nullptr)))
        v->cursorUeberlebtCommit = verhalten == SQL_CB_PRESERVE;
    if (SQL_SUCCEEDED(SQLGetInfoW(v->dbc, SQL_CURSOR_ROLLBACK_BEHAVIOR, &verhalten, sizeof(verhalten), nullptr)))
        v->cursorUeberlebtRollback = verhalten == SQL_CB_PRESERVE;
    v->standardSchema = standardSchemaLesen(v);
    const QString dbms = v->infoText(SQL_DBMS_NAME);
    v->statementRollback = dbms.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive);
    // MariaDB and MySQL outside strict mode cut a text too long for its
    // column and report success: this session refuses it instead, as the
    // other servers do, so the record fails and keeps its old value.
    if (!readOnly &&
        (dbms.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive) ||
         dbms.contains(QLatin1String("MySQL"), Qt::CaseInsensitive)))
        v->direkt(QStringLiteral(
            "SET SESSION sql_mode = TRIM(BOTH ',' FROM CONCAT(@@SESSION.sql_mode, ',STRICT_ALL_TABLES'))"));
    if (v->statementRollback && !readOnly)
        v->fehlerBeendetTransaktion = !transaktionUeberlebtFehler(*v);
    v->ruhepunkt();
    return std::make_unique<OdbcDatabase>(std::move(v));
}

} // namespace dao::odbc
