// The recordset of an ODBC source.
#include "recordset.h"

#include <algorithm>

namespace dao::odbc {

// Every table of the source as the driver lists it: all schemas, all types, the driver's order.
QVector<TabellenEintrag> tabellenListe(const VerbPtr& v) {
    // Lists every table with the schema and table patterns both "%", with no catalog and no type
    // filter. It reads columns 2, 3 and 4 of the ODBC result (TABLE_SCHEM, TABLE_NAME, TABLE_TYPE)
    // as text, keeping the driver's order.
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
    // The fetch loop stops at the first result that is neither success nor success with info.
    // SQL_NO_DATA is the normal end, and any other result goes to a.pruefen.
    if (rc != SQL_NO_DATA)
        a.pruefen(rc);
    return liste;
}

// Name of a table in the list: unqualified in the default schema (or where
// the source has no schemas), "schema.table" elsewhere.
QString anzeigeName(const Verbindung& v, const TabellenEintrag& e) {
    // With default schema "public", the entry public/kunden shows as "kunden" and lager/kunden
    // shows as "lager.kunden". An entry without a schema always shows bare.
    if (e.schema.isEmpty() || e.schema == v.standardSchema)
        return e.name;
    return e.schema + QLatin1Char('.') + e.name;
}

TabellenInfo tabelleLesen(const VerbPtr& v, const QString& gesucht) {
    // Find the table: a name as listed by TableDefs, then "schema.table" for
    // any schema, then the same ignoring letter case.
    const QVector<TabellenEintrag> liste = tabellenListe(v);
    const TabellenEintrag* treffer = nullptr;
    // Round 0 compares case-sensitively and round 1 ignores case. Within a round the display name
    // is tried first, then "schema.table" for any schema. For example, "public.kunden" in default
    // schema public misses as "kunden" but hits in the second loop, while "KUNDEN" hits only in
    // round 1.
    for (int runde = 0; runde < 2 && !treffer; ++runde) {
        const Qt::CaseSensitivity cs = runde == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
        for (const TabellenEintrag& e : liste)
            if (anzeigeName(*v, e).compare(gesucht, cs) == 0) {
                // Points into `liste`, which lives until the function returns, so `treffer` stays
                // valid for the key lookup below.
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
        // An empty schema is passed as null, so the column search then has no schema restriction.
        a.pruefen(SQLColumnsW(a.get(), nullptr, 0, info.schema.isEmpty() ? nullptr : w(schemaMuster),
                              info.schema.isEmpty() ? 0 : SQL_NTS, w(nameMuster), SQL_NTS, w(alle), SQL_NTS));
        SQLRETURN rc;
        while ((rc = SQLFetch(a.get())) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
            // Patterns may match more than the one table; keep only its columns.
            const QString schema = wertLesen(*v, a.get(), 2, Abruf::Text).toString();
            const QString name = wertLesen(*v, a.get(), 3, Abruf::Text).toString();
            // SQLColumns takes search patterns, so rows of other tables can arrive here. The
            // schema is checked only where the table has one.
            if (name != info.name || (!info.schema.isEmpty() && schema != info.schema))
                continue;
            Spalte sp;
            sp.name = wertLesen(*v, a.get(), 4, Abruf::Text).toString();
            // These are columns 5, 7 and 9 (DATA_TYPE, COLUMN_SIZE, DECIMAL_DIGITS). A negative
            // size is clamped to 0.
            sp.sqlTyp = SQLSMALLINT(wertLesen(*v, a.get(), 5, Abruf::Ganzzahl).toInt());
            sp.groesse = SQLULEN(qMax<qlonglong>(0, wertLesen(*v, a.get(), 7, Abruf::Ganzzahl).toLongLong()));
            sp.nachkomma = SQLSMALLINT(wertLesen(*v, a.get(), 9, Abruf::Ganzzahl).toInt());
            info.spalten.append(sp);
        }
        if (rc != SQL_NO_DATA)
            a.pruefen(rc);
    }
    // A table that is listed but whose columns the driver does not return counts as not found,
    // with the same 3078 as an unknown name.
    if (info.spalten.isEmpty())
        throw Fehler(nr::TabelleNichtGefunden,
                     QStringLiteral("Die Eingabetabelle oder -abfrage '%1' wurde nicht gefunden.").arg(gesucht));

    // Only a table with a primary key can be updated: the key finds the row again.
    // Views are read-only, even where the server could update them.
    if (!treffer->typ.contains(QLatin1String("VIEW"), Qt::CaseInsensitive)) {
        Anweisung a(v);
        a.pruefen(SQLPrimaryKeysW(a.get(), nullptr, 0, info.schema.isEmpty() ? nullptr : w(info.schema),
                                  info.schema.isEmpty() ? 0 : SQL_NTS, w(info.name), SQL_NTS));
        // Each key column becomes a pair (KEY_SEQ, column index), and sorting the pairs orders
        // them by key sequence. For example, b with sequence 2 at index 3 and a with sequence 1 at
        // index 0 give {2,3} and {1,0}. Sorted, they yield the key [0,3]. A key name not among the
        // columns is skipped.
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

// The recordset is updatable only if the caller asks for it and the table has a primary key.
// m_zeile and m_schluessel are sized before the first holen, which writes into them by index. If
// that first fetch fails, Close releases the cursor before the exception leaves the constructor.
OdbcRecordset::OdbcRecordset(VerbPtr v, TabellenInfo info, bool aktualisierbar)
    : m_v(std::move(v)), m_info(std::move(info)) {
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
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2").arg(teile.join(QLatin1Char(',')), m_v->tabelle(m_info.schema, m_info.name));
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

// Close can throw through the connection; a destructor must not let that escape.
OdbcRecordset::~OdbcRecordset() {
    try {
        Close();
    } catch (...) {
    }
}

bool OdbcRecordset::TexteVormerken(std::span<const TextZuweisung> werte) {
    // Returning false leaves the record to the caller's other way of saving. That happens when the
    // sender is off, when there is no user transaction, when the typed save cannot be taken, or
    // when no field is written.
    if (m_sender.aus() || !m_v->nutzerTransaktion || !texteOrdnen(werte) || m_felder.isEmpty())
        return false;
    for (const QVariant& k : std::as_const(m_schluessel))
        if (IstNull(k) || (k.typeId() != QMetaType::QString && k.typeId() != QMetaType::LongLong))
            return false;
    const QString& sql = aenderungsText();
    if (!m_sender.nimmt(m_felder, sql))
        return false;
    Vormerkung v;
    v.texte.reserve(m_felder.size());
    // The texts are copied because m_texte only points at the caller's strings.
    for (const QString* t : m_texte)
        v.texte.append(*t);
    v.schluessel = m_schluessel;
    m_sender.anhaengen(m_felder, sql, std::move(v));
    return true;
}

// Queueing needs an updatable recordset, a sender that is on, and a source where a failed
// statement leaves the transaction usable.
bool OdbcRecordset::KannVormerken() const {
    return m_aktualisierbar && !m_sender.aus() && !m_v->fehlerBeendetTransaktion;
}

// Replays one queued record on its own, with the sender's fields and UPDATE text. If no row
// changed, the record no longer exists and 3167 is raised.
void OdbcRecordset::VorgemerktEinzeln(int i) {
    const Vormerkung& v = m_sender.vormerkung(i);
    const QVector<int>& felder = m_sender.felder();
    QVector<QVariant> werte(m_namen.size());
    for (qsizetype k = 0; k < felder.size(); ++k)
        werte[felder[k]] = v.texte[k];
    if (ausfuehren(m_sender.sql(), Modus::Bearbeiten, felder, werte, v.schluessel) == 0)
        datensatzGeloescht();
}

void OdbcRecordset::Close() {
    // m_eof and the cancelled edit are set before the cursor check, so a recordset without a
    // cursor is also left at its end.
    m_eof = true;
    CancelUpdate();
    m_sender.schliessen();
    if (!m_sel)
        return;
    m_v->cursorSchliessen(&m_sel);
    m_v->ruhepunkt();
}

// Unlike RecordCount, which counts only the rows fetched so far, this asks the server for COUNT(*)
// of the whole table.
long OdbcRecordset::Gesamtzahl() {
    pruefeOffen();
    Anweisung a(m_v);
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(m_v->tabelle(m_info.schema, m_info.name));
    a.pruefen(SQLExecDirectW(a.get(), w(sql), SQL_NTS));
    const SQLRETURN rc = SQLFetch(a.get());
    if (!SQL_SUCCEEDED(rc))
        a.pruefen(rc);
    return long(wertLesen(*m_v, a.get(), 1, Abruf::Ganzzahl).toLongLong());
}

void OdbcRecordset::holen() {
    // m_eof is set first, so the recordset reads as at its end whatever verbindungAbgerissen does.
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
    // ODBC columns are numbered from 1. The key values are then copied out of the row by their
    // column index.
    for (int i = 0; i < m_info.spalten.size(); ++i)
        m_zeile[i] = wertLesen(*m_v, m_sel, SQLUSMALLINT(i + 1), m_abruf[i]);
    for (int k = 0; k < m_info.schluessel.size(); ++k)
        m_schluessel[k] = m_zeile[m_info.schluessel[k]];
    m_eof = false;
    // m_anzahl grows by one per fetched row, so RecordCount rises as the cursor moves.
    ++m_anzahl;
}

long OdbcRecordset::ausfuehren(const QString& sql, Modus modus, const QVector<int>& felder,
                               const QVector<QVariant>& werte, const QVector<QVariant>& schluessel) {
    SQLHSTMT h = m_v->vorbereiten(sql);
    // This clears any parameter bindings left on the handle that vorbereiten returns.
    SQLFreeStmt(h, SQL_RESET_PARAMS);
    // With felder {1,4} and two key columns, an edit binds 4 parameters: values 1 and 4 as 1 and
    // 2, then the keys as 3 and 4. A new record binds no key values.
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
    // SQL_NO_DATA, which ODBC returns for a searched UPDATE that finds no row, is not a failure;
    // it counts as 0 rows below. On a failure the handle is closed before the exception is passed
    // on.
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
        throw Fehler(nr::FeldZuKlein,
                     PasswortVerbergen(grundtext(nr::FeldZuKlein) + QLatin1Char(' ') + b.text, m_v->passwort));
    }
    SQLLEN geaendert = 0;
    if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(SQLRowCount(h, &geaendert)))
        geaendert = 0;
    SQLFreeStmt(h, SQL_CLOSE);
    // The connection is told of a write only when at least one row changed.
    if (geaendert > 0)
        m_v->geschrieben();
    return long(geaendert);
}

} // namespace dao::odbc
