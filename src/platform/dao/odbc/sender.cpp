// Sending the queued saves of a recordset.
#include "sender.h"

#include "dialekt.h"

#include <algorithm>

namespace dao::odbc {

void Sender::anhaengen(const QVector<int>& felder, const QString& sql, Vormerkung v) {
    m_vSql = sql;
    m_vFelder = felder;
    m_vorgemerkt.push_back(std::move(v));
}

void Sender::schliessen() {
    m_vorgemerkt.clear();
    if (m_array) {
        m_v->freigeben(m_array);
        m_array = SQL_NULL_HSTMT;
    }
    mehrzeiligFreigeben();
}

void Sender::mehrzeiligFreigeben() {
    for (SQLHSTMT h : std::as_const(m_mehrzeilig))
        m_v->freigeben(h);
    m_mehrzeilig.clear();
}

// A send goes as multi-row UPDATE statements where the dialect has them,
// otherwise as one statement with a parameter array, inside a savepoint:
// when any record fails, or the driver cannot take arrays, the savepoint is
// rolled back and nothing of the queue is saved.
bool Sender::senden() {
    const SQLULEN n = SQLULEN(m_vorgemerkt.size());
    m_gespeichert = 0;
    if (n == 0)
        return true;
    if (!m_mehrzeiligAus && m_v->nutzerTransaktion && !m_arrayAus && mehrzeiligMoeglich()) {
        const Gesendet g = mehrzeiligSenden(n);
        if (g != Gesendet::NichtMoeglich)
            return g == Gesendet::Alle;
    }
    // psqlODBC undoes a failed statement by itself, with a savepoint of its
    // own that would take ours with it; elsewhere the send gets one.
    const bool eigener = !m_v->dialekt->nurAnweisungZurueck();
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

void Sender::textSpalte(ParameterSpalte& ps, SQLUSMALLINT nr, const Spalte& sp, SQLULEN n,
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
    const SQLULEN groesse =
        istZeichenTyp(sp.sqlTyp) || sp.groesse == 0 ? SQLULEN(breite - 1 > 0 ? breite - 1 : 1) : sp.groesse;
    m_v->pruefen(SQLBindParameter(m_array, nr, SQL_PARAM_INPUT, SQL_C_WCHAR, sp.sqlTyp, groesse, sp.nachkomma,
                                  ps.text.data(), SQLLEN(breite) * SQLLEN(sizeof(SQLWCHAR)), ps.laenge.data()),
                 SQL_HANDLE_STMT, m_array);
}

bool Sender::arraySenden(SQLULEN n) {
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
            m_v->pruefen(SQLBindParameter(h, nr, SQL_PARAM_INPUT, SQL_C_SBIGINT, sp.sqlTyp, sp.groesse, sp.nachkomma,
                                          ps.zahl.data(), 0, ps.laenge.data()),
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

// A server parses and plans every statement of a parameter array on its
// own (PostgreSQL), or the driver sends them one by one (MariaDB); where
// the dialect has a multi-row UPDATE, a send goes instead as statements of
// up to ZeilenJeAnweisung records each, joined with the list of their
// values. The texts go to character columns, converted as in a single save
// (a text too long for its column fails the statement); a whole-number key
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
bool Sender::mehrzeiligMoeglich() const {
    for (int k : m_info.schluessel)
        if (!m_v->dialekt->mehrzeiligerSchluessel(m_info.spalten[k].sqlTyp))
            return false;
    return !m_info.schluessel.isEmpty();
}

QString Sender::mehrzeiligText(SQLULEN m) const {
    MehrzeiligTeile teile;
    teile.tabelle = m_v->tabelle(m_info.schema, m_info.name);
    for (int f : m_vFelder) {
        teile.felder << m_v->q(m_info.spalten[f].name);
        teile.zeichen << m_info.spalten[f].groesse;
    }
    for (int k : m_info.schluessel) {
        teile.schluessel << m_v->q(m_info.spalten[k].name);
        teile.ganzzahlig << istGanzzahlTyp(m_info.spalten[k].sqlTyp);
    }
    return m_v->dialekt->mehrzeiligText(teile, m);
}

// A failed send whose failure reaches beyond its own records (the
// connection is gone, or the server rolled back the transaction) is
// raised: saving its records one by one would not help.
void Sender::weiterreichendWerfen(SQLHSTMT h) {
    const Befund b = befundAus(SQL_HANDLE_STMT, h);
    if (m_v->weiterreichend(b)) {
        SQLFreeStmt(h, SQL_CLOSE);
        SQLSetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, SQLPOINTER(1), 0);
        SQLSetStmtAttr(h, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
        SQLSetStmtAttr(h, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
        m_v->werfen(b);
    }
}

// A send goes in statements of ZeilenJeAnweisung records; its rest goes in
// one statement of the next power of two, filled up with its last record
// again (a rest of 68 records in a statement of 128 places, say). Sends end
// early wherever a row must be shown (a record that is not processed, a
// question): each size is prepared once and kept, where a statement of the
// rest's own size would be prepared anew for nearly every send. A row
// matched twice is changed once, by the same values.
Sender::Gesendet Sender::mehrzeiligSenden(SQLULEN n) {
    // The kept statements belong to the fields of the queue they were made for.
    if (m_mehrzeiligSql != m_vSql)
        mehrzeiligFreigeben();
    m_mehrzeiligSql = m_vSql;
    for (SQLULEN ab = 0; ab < n;) {
        const SQLULEN m = qMin(ZeilenJeAnweisung, n - ab);
        SQLULEN plaetze = 1;
        while (plaetze < m)
            plaetze *= 2;
        plaetze = qMin(plaetze, ZeilenJeAnweisung);
        SQLHSTMT h = m_mehrzeilig.value(plaetze, SQL_NULL_HSTMT);
        try {
            if (!h) {
                h = m_v->neueAnweisung();
                if (!SQL_SUCCEEDED(SQLPrepareW(h, w(mehrzeiligText(plaetze)), SQL_NTS))) {
                    m_v->freigeben(h);
                    if (ab > 0) {
                        m_gespeichert = int(ab);
                        return Gesendet::Fehlgeschlagen;
                    }
                    m_mehrzeiligAus = true;
                    return Gesendet::NichtMoeglich;
                }
                m_mehrzeilig.insert(plaetze, h);
            }
        } catch (const Fehler&) {
            m_gespeichert = int(ab);
            return ab > 0 ? Gesendet::Fehlgeschlagen : Gesendet::NichtMoeglich;
        }
        const Gesendet g = mehrzeiligAusfuehren(h, ab, m, plaetze);
        if (g == Gesendet::NichtMoeglich && ab == 0 && !m_mehrzeiligGelungen) {
            m_mehrzeiligAus = true;
            return Gesendet::NichtMoeglich;
        }
        if (g != Gesendet::Alle) {
            m_gespeichert = int(ab);
            return Gesendet::Fehlgeschlagen;
        }
        m_mehrzeiligGelungen = true;
        ab += m;
    }
    return Gesendet::Alle;
}

Sender::Gesendet Sender::mehrzeiligAusfuehren(SQLHSTMT h, SQLULEN ab, SQLULEN m, SQLULEN plaetze) {
    SQLFreeStmt(h, SQL_RESET_PARAMS);
    const qsizetype breite = m_vFelder.size() + m_info.schluessel.size();
    std::vector<Parameter> parameter(size_t(breite) * plaetze); // no reallocation: the driver keeps pointers
    SQLUSMALLINT nr = 1;
    try {
        for (SQLULEN r = 0; r < plaetze; ++r) {
            const Vormerkung& v = m_vorgemerkt[ab + qMin(r, m - 1)];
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
    // A value cut to fit its column was not written as it is: as in a
    // parameter array, the statement's records count as not saved.
    SQLLEN geaendert = 0;
    const bool gut = SQL_SUCCEEDED(SQLRowCount(h, &geaendert)) && SQLULEN(geaendert) == m &&
                     !(rc == SQL_SUCCESS_WITH_INFO && abgeschnitten(SQL_HANDLE_STMT, h));
    SQLFreeStmt(h, SQL_CLOSE);
    if (geaendert > 0)
        m_v->geschrieben();
    return gut ? Gesendet::Alle : Gesendet::Fehlgeschlagen;
}

} // namespace dao::odbc
