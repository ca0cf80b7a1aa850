#pragma once
// The ODBC connection and what its driver says: the handles, the layer's own
// transaction bookkeeping, the prepared writes, and the reading of diagnostic
// records into the engine's failures. Internal to the ODBC backend.
#include "platform/dao/dao.h"
#include "platform/dao/fehlernummern.h"

#include <QHash>
#include <QVector>

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <vector>

namespace dao::odbc {

class Dialekt;

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC with UTF-16 SQLWCHAR expected");

inline SQLWCHAR* w(const QString& s) {
    return reinterpret_cast<SQLWCHAR*>(const_cast<ushort*>(s.utf16()));
}
inline QString ausW(const SQLWCHAR* p, qsizetype n) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(p), n);
}

// The engine's German text first, the driver's own messages after it.
inline QString grundtext(int nummer) {
    return Beschreibung(nummer);
}

struct Diagnose {
    QString sqlState;
    QString text;
    int nativ = 0;
};

// The diagnostic records of a handle; the first record that is not a warning decides.
QVector<Diagnose> diagnosen(SQLSMALLINT typ, SQLHANDLE h);

// What the driver says went wrong: the deciding SQLSTATE and all messages.
struct Befund {
    QString sqlState;
    QString text;
    int nativ = 0; // the server's own number for the deciding record
};
Befund befundAus(SQLSMALLINT typ, SQLHANDLE h);

// The connection is gone: SQLSTATE class 08, a server that ends the session
// (PostgreSQL 57P0x), or a driver that says so under a general state
// (MariaDB's client errors 2006 and 2013, psqlODBC's texts).
bool verbindungWeg(const Befund& b);

// The server rolled back the whole open transaction, not just the statement:
// a deadlock victim (SQLSTATE 40001, MariaDB 1213), or a savepoint that no
// longer exists because the transaction it belonged to is gone (MariaDB 1305).
// Only for servers that do not undo a failed statement alone (psqlODBC does,
// in a savepoint of its own, so its transaction survives a deadlock).
bool transaktionWeg(const Befund& b);

// A statement that reported success with a warning that a value was cut
// (SQLSTATE 01004): the value is not what was written.
bool abgeschnitten(SQLSMALLINT typ, SQLHANDLE h);

// The server refused the login: SQLSTATE class 28, or a driver that reports
// a missing or refused password under a general connection state (psqlODBC:
// 08001 "fe_sendauth: no password supplied").
bool anmeldungAbgelehnt(const Befund& b);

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
    // What differs between servers, chosen at connect.
    std::unique_ptr<const Dialekt> dialekt;
    // A failed statement ends or spoils the open transaction (the dialect's
    // probe says so for this data source).
    bool fehlerBeendetTransaktion = false;

    // Whether a transaction of the program is open. The server may end it on
    // its own (a deadlock, a lost connection): fehler() notes that.
    mutable bool nutzerTransaktion = false;
    // The connection was lost: every later call fails, a commit too (a
    // driver may report success for a commit on a dead connection).
    mutable bool abgerissen = false;
    int ausstehend = 0;                   // writes outside a transaction not yet committed
    std::vector<SQLHSTMT*> cursor;        // the statement slots of the open recordsets
    QHash<QString, SQLHSTMT> vorbereitet; // prepared writes, by their SQL

    Verbindung();
    ~Verbindung();

    [[noreturn]] void fehler(SQLSMALLINT typ, SQLHANDLE h, int nummer = 0) const { werfen(befundAus(typ, h), nummer); }

    // Raises what the driver said; a lost connection or a transaction the
    // server rolled back is noted first, so that nothing is committed on
    // their account afterwards.
    [[noreturn]] void werfen(const Befund& b, int nummer = 0) const;
    // Whether a failure reaches beyond its statement: the connection is gone,
    // or the server rolled back the program's open transaction.
    bool weiterreichend(const Befund& b) const;
    // The server rolled back the program's open transaction, where the
    // driver does not keep it by undoing the failed statement alone.
    bool transaktionVerloren(const Befund& b) const;

    [[noreturn]] void verbindungAbgerissen() const {
        Fehler f(nr::OdbcAufrufFehlgeschlagen, grundtext(nr::OdbcAufrufFehlgeschlagen) +
                                                   QStringLiteral(" Die Verbindung zur Datenbank ist abgerissen."));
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
    void transaktionBeenden(bool festschreiben);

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
    bool direkt(const QString& sql, bool werfen = false);

    QString q(const QString& name) const { return quoten ? BezeichnerQuoten(name, quote) : name; }
    QString tabelle(const QString& schema, const QString& name) const {
        return schema.isEmpty() ? q(name) : q(schema) + QLatin1Char('.') + q(name);
    }
    // A name as a search pattern of the catalog functions: '_' and '%' stand for themselves.
    QString muster(const QString& name) const;

    SQLHSTMT vorbereiten(const QString& sql);

    QString infoText(SQLUSMALLINT art) const;

    void cursorOeffnen(SQLHSTMT* slot) { cursor.push_back(slot); }
    void cursorSchliessen(SQLHSTMT* slot) {
        if (*slot && verbunden)
            SQLFreeHandle(SQL_HANDLE_STMT, *slot);
        *slot = SQL_NULL_HSTMT;
        std::erase(cursor, slot);
    }

    void schliessen();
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

} // namespace dao::odbc
