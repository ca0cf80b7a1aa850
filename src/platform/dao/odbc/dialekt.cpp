// The dialects of the servers behind ODBC.
#include "dialekt.h"

#include "verbindung.h"
#include "werte.h"

namespace dao::odbc {

bool Dialekt::fehlerBeendetTransaktion(Verbindung&) const {
    return false;
}
void Dialekt::sitzungEinrichten(Verbindung&, bool) const {}
bool Dialekt::mehrzeiligerSchluessel(SQLSMALLINT) const {
    return false;
}
QString Dialekt::mehrzeiligText(const MehrzeiligTeile&, SQLULEN) const {
    return QString();
}

namespace {

// `m` copies of a row of parameters, joined by `trenner`.
QString wiederholt(const QString& zeile, SQLULEN m, const QString& trenner) {
    QString text;
    text.reserve(qsizetype(m) * (zeile.size() + trenner.size()));
    for (SQLULEN r = 0; r < m; ++r) {
        if (r)
            text += trenner;
        text += zeile;
    }
    return text;
}

class PostgreSql : public Dialekt {
public:
    QString standardSchemaAbfrage() const override { return QStringLiteral("SELECT current_schema()"); }

    bool nurAnweisungZurueck() const override { return true; }

    // psqlODBC undoes just a failed statement unless the data source asks it
    // to roll back the whole transaction (Protocol=7.4-1) or to do nothing,
    // which leaves the transaction unusable (7.4-0). The server is asked
    // once: the transaction's number before and after a failing statement.
    // Any doubt counts as "does not survive".
    bool fehlerBeendetTransaktion(Verbindung& v) const override {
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
        return !(danach && nachher == vorher);
    }

    // A multi-row send joins its records to the table by the key. For a
    // table the server has no statistics of yet (one just loaded, say), or
    // a small one, the planner takes a hash join over every row of the table
    // in every statement; a writing session finds each row by the key's
    // index instead. The session runs only the program's own statements:
    // the table read whole, and saves by key.
    void sitzungEinrichten(Verbindung& v, bool schreibend) const override {
        if (!schreibend)
            return;
        v.direkt(QStringLiteral("SET enable_hashjoin = off"));
        v.direkt(QStringLiteral("SET enable_mergejoin = off"));
    }

    bool mehrzeiligerSchluessel(SQLSMALLINT t) const override {
        return istGanzzahlTyp(t) || t == SQL_VARCHAR || t == SQL_WVARCHAR || t == SQL_LONGVARCHAR ||
               t == SQL_WLONGVARCHAR;
    }

    // UPDATE ... FROM (VALUES ...): PostgreSQL would parse and plan each
    // record of a parameter array on its own. A whole-number key is compared
    // as such, so that the server finds each row by its index.
    QString mehrzeiligText(const MehrzeiligTeile& teile, SQLULEN m) const override {
        QStringList setzen, spalten, wo, platz;
        for (const QString& n : teile.felder) {
            setzen << n + QStringLiteral("=v.") + n;
            spalten << n;
            platz << QStringLiteral("?");
        }
        for (qsizetype k = 0; k < teile.schluessel.size(); ++k) {
            const QString& n = teile.schluessel[k];
            spalten << n;
            wo << QStringLiteral("t.") + n + QStringLiteral("=v.") + n;
            platz << (teile.ganzzahlig[k] ? QStringLiteral("CAST(? AS bigint)") : QStringLiteral("?"));
        }
        const QString zeile = QLatin1Char('(') + platz.join(QLatin1Char(',')) + QLatin1Char(')');
        return QStringLiteral("UPDATE %1 AS t SET %2 FROM (VALUES %3) AS v(%4) WHERE %5")
            .arg(teile.tabelle, setzen.join(QLatin1Char(',')), wiederholt(zeile, m, QStringLiteral(",")),
                 spalten.join(QLatin1Char(',')), wo.join(QStringLiteral(" AND ")));
    }
};

class MariaDb : public Dialekt {
public:
    // MariaDB and MySQL outside strict mode cut a text too long for its
    // column and report success: a writing session refuses it instead, as
    // the other servers do, so the record fails and keeps its old value.
    void sitzungEinrichten(Verbindung& v, bool schreibend) const override {
        if (schreibend)
            v.direkt(QStringLiteral(
                "SET SESSION sql_mode = TRIM(BOTH ',' FROM CONCAT(@@SESSION.sql_mode, ',STRICT_ALL_TABLES'))"));
    }

    // Whole-number keys only: a text key would be compared in the
    // connection's collation, which need not be the column's.
    bool mehrzeiligerSchluessel(SQLSMALLINT t) const override { return istGanzzahlTyp(t); }

    // The records as a derived table of one SELECT per record, joined to the
    // table by its key. STRAIGHT_JOIN keeps the records first, so that each
    // row is found by the key's index, never by a scan of the table. A text
    // is cast to one character more than its column holds: the derived
    // table's rows stay narrow (a parameter alone would make it a table of
    // long texts in every statement), and a text too long for the column is
    // still too long after the cast, so the save fails as it should. InnoDB
    // undoes a failed statement whole (a text too long fails it in the
    // session's strict mode); the connector counts the rows found, not only
    // those whose values changed.
    QString mehrzeiligText(const MehrzeiligTeile& teile, SQLULEN m) const override {
        QStringList erste, weitere, setzen, wo;
        for (qsizetype f = 0; f < teile.felder.size(); ++f) {
            const QString& n = teile.felder[f];
            const SQLULEN zeichen = teile.zeichen.value(f);
            const QString platz = zeichen > 0 && zeichen < 16000
                                      ? QStringLiteral("CAST(? AS CHAR(%1))").arg(zeichen + 1)
                                      : QStringLiteral("?");
            erste << platz + QStringLiteral(" AS ") + n;
            weitere << platz;
            setzen << QStringLiteral("t.") + n + QStringLiteral("=v.") + n;
        }
        for (qsizetype k = 0; k < teile.schluessel.size(); ++k) {
            const QString& n = teile.schluessel[k];
            const QString platz = teile.ganzzahlig[k] ? QStringLiteral("CAST(? AS SIGNED)") : QStringLiteral("?");
            erste << platz + QStringLiteral(" AS ") + n;
            weitere << platz;
            wo << QStringLiteral("t.") + n + QStringLiteral("=v.") + n;
        }
        QString werte = QStringLiteral("SELECT ") + erste.join(QLatin1Char(','));
        if (m > 1)
            werte +=
                QStringLiteral(" UNION ALL ") + wiederholt(QStringLiteral("SELECT ") + weitere.join(QLatin1Char(',')),
                                                           m - 1, QStringLiteral(" UNION ALL "));
        return QStringLiteral("UPDATE (%1) AS v STRAIGHT_JOIN %2 AS t ON %3 SET %4")
            .arg(werte, teile.tabelle, wo.join(QStringLiteral(" AND ")), setzen.join(QLatin1Char(',')));
    }
};

// Any other server: the general ways only; a default schema where the
// server's own function is known.
class Allgemein : public Dialekt {
public:
    explicit Allgemein(QString schemaAbfrage) : m_schemaAbfrage(std::move(schemaAbfrage)) {}
    QString standardSchemaAbfrage() const override { return m_schemaAbfrage; }

private:
    QString m_schemaAbfrage;
};

} // namespace

std::unique_ptr<const Dialekt> dialektFuer(const QString& dbmsName) {
    if (dbmsName.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive))
        return std::make_unique<PostgreSql>();
    if (dbmsName.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive) ||
        dbmsName.contains(QLatin1String("MySQL"), Qt::CaseInsensitive))
        return std::make_unique<MariaDb>();
    if (dbmsName.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive))
        return std::make_unique<Allgemein>(QStringLiteral("SELECT SCHEMA_NAME()"));
    return std::make_unique<Allgemein>(QString());
}

} // namespace dao::odbc
