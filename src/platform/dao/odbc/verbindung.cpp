// The ODBC connection: diagnostics, the layer's transactions, statements.
#include "verbindung.h"

#include "dialekt.h"

namespace dao::odbc {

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
        liste.append(
            {ausW(state, 5), ausW(text.data(), qMin<qsizetype>(laenge, text.size() - 1)).trimmed(), int(nativ)});
    }
    return liste;
}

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

Verbindung::Verbindung() = default;
Verbindung::~Verbindung() {
    schliessen();
}

bool Verbindung::transaktionVerloren(const Befund& b) const {
    return nutzerTransaktion && !dialekt->nurAnweisungZurueck() && transaktionWeg(b);
}

bool Verbindung::weiterreichend(const Befund& b) const {
    return verbindungWeg(b) || transaktionVerloren(b);
}

void Verbindung::werfen(const Befund& b, int nummer) const {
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
    } else if (transaktionVerloren(b)) {
        nutzerTransaktion = false;
        f.SetWeite(Fehler::Reichweite::Transaktion);
    }
    throw f;
}

void Verbindung::transaktionBeenden(bool festschreiben) {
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

bool Verbindung::direkt(const QString& sql, bool werfen) {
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

QString Verbindung::muster(const QString& name) const {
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

SQLHSTMT Verbindung::vorbereiten(const QString& sql) {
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

QString Verbindung::infoText(SQLUSMALLINT art) const {
    SQLWCHAR puffer[256] = {};
    SQLSMALLINT laenge = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(dbc, art, puffer, sizeof(puffer), &laenge)))
        return QString();
    return ausW(puffer, qMin<qsizetype>(laenge / qsizetype(sizeof(SQLWCHAR)), 255));
}

void Verbindung::schliessen() {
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

} // namespace dao::odbc
