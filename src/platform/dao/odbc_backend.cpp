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
// a savepoint, InnoDB undoes a failed statement), so the records saved
// before stay saved. The open cursor
// survives a commit when the driver keeps cursors over a commit
// (SQL_CB_PRESERVE, psqlODBC declares them WITH HOLD); otherwise a write
// outside a transaction waits for its commit until no recordset is open.
//
// The parts: odbc/verbindung (the connection, its transactions and the
// driver's diagnostics), odbc/werte (reading and binding values),
// odbc/recordset (tables and their recordsets), odbc/sender (queued saves
// sent as multi-row statements or parameter arrays) and odbc/dialekt (what
// differs between the servers, chosen at connect).
#include "odbc_backend.h"

#include "odbc/dialekt.h"
#include "odbc/recordset.h"
#include "odbc/verbindung.h"
#include "odbc/werte.h"

namespace dao::odbc {
namespace {

// Rows psqlODBC fetches per round trip from its server-side cursor.
constexpr int AbrufBlock = 1000;
// The flag of the MariaDB and MySQL drivers' OPTION that makes an UPDATE
// count the rows it found, not only those whose values it changed: a record
// saved again with the values it has must not count as deleted.
constexpr qulonglong ZeilenGefunden = 2;

[[noreturn]] void nichtGefunden(const QString& was) {
    GepufferterRecordset::nichtGefunden(was);
}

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
// says otherwise, MariaDB's driver for the count of rows found (OPTION, the
// flag added to a number the string gives). Drivers ignore attributes they
// do not know.
QString verbindungsText(QString connect, QString* passwort) {
    static const QString angehaengt = QStringLiteral(";UID=;PWD=;");
    if (connect.endsWith(angehaengt, Qt::CaseInsensitive))
        connect.chop(angehaengt.size());
    QStringList behalten;
    bool abrufGesetzt = false, blockGesetzt = false, optionGesetzt = false;
    for (const QString& attribut : VerbindungsAttribute(connect)) {
        if (attribut.trimmed().isEmpty())
            continue;
        const QString schluessel = AttributSchluessel(attribut);
        const QString wert = AttributWert(attribut);
        if (schluessel == QLatin1String("PWD") || schluessel == QLatin1String("PASSWORD"))
            *passwort = wert;
        abrufGesetzt = abrufGesetzt || schluessel == QLatin1String("USEDECLAREFETCH");
        blockGesetzt = blockGesetzt || schluessel == QLatin1String("FETCH");
        if (schluessel == QLatin1String("OPTION")) {
            optionGesetzt = true;
            bool zahl = false;
            const qulonglong flags = wert.trimmed().toULongLong(&zahl);
            if (zahl) {
                behalten << QStringLiteral("OPTION=%1").arg(flags | ZeilenGefunden);
                continue;
            }
        }
        behalten << attribut;
    }
    if (!abrufGesetzt)
        behalten << QStringLiteral("UseDeclareFetch=1");
    if (!blockGesetzt)
        behalten << QStringLiteral("Fetch=%1").arg(AbrufBlock);
    if (!optionGesetzt)
        behalten << QStringLiteral("OPTION=%1").arg(ZeilenGefunden);
    return behalten.join(QLatin1Char(';'));
}

// The schema in which unqualified names are found, where the server tells it.
QString standardSchemaLesen(const VerbPtr& v) {
    const QString sql = v->dialekt->standardSchemaAbfrage();
    if (sql.isEmpty())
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
    v->dialekt = dialektFuer(v->infoText(SQL_DBMS_NAME));
    v->standardSchema = standardSchemaLesen(v);
    // The probe rolls back its transaction: the session's set-up comes after
    // it, and the layer's commit below keeps it.
    if (!readOnly)
        v->fehlerBeendetTransaktion = v->dialekt->fehlerBeendetTransaktion(*v);
    v->dialekt->sitzungEinrichten(*v, !readOnly);
    v->ruhepunkt();
    return std::make_unique<OdbcDatabase>(std::move(v));
}

} // namespace dao::odbc
