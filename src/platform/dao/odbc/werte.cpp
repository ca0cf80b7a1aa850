// Reading and binding values on the ODBC C API.
#include "werte.h"

#include <cmath>

namespace dao::odbc {

// Sorts a column by how wertLesen fetches it. Any SQL type not listed, such as SQL_NUMERIC's
// neighbours DATE or GUID, falls to Text, so the driver's own text form is returned.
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

// Reads in pieces. Each SQL_SUCCESS_WITH_INFO means the driver cut the value at the buffer and has
// more, so the loop calls again and appends. A first SQL_NO_DATA gives an empty string and true.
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
        // A Null leaves *rcAus untouched. Callers start it at SQL_SUCCESS, so a false with a
        // succeeding code means Null.
        if (ind == SQL_NULL_DATA)
            return false;
        // The buffer length is passed in bytes, and the driver ends each piece with a terminator,
        // so 511 characters fit. For a 1200-character value, ind is 2400 bytes, then 1378, then
        // 356. That gives pieces of 511, 511 and 178 characters.
        const qsizetype platz = qsizetype(sizeof(puffer) / sizeof(SQLWCHAR)) - 1;
        qsizetype n = platz;
        if (ind != SQL_NO_TOTAL && ind / qsizetype(sizeof(SQLWCHAR)) < platz)
            n = ind / qsizetype(sizeof(SQLWCHAR));
        ergebnis->append(ausW(puffer, n));
        if (rc == SQL_SUCCESS)
            return true;
    }
}

// Every failed call breaks out of the switch to the v.fehler call at the end, which raises with
// the driver's messages. Fixed-size C types pass buffer length 0, because the driver knows their
// size.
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
        // textLesen's false covers a Null and a failure alike; the return code tells them apart.
        if (!textLesen(h, spalte, &t, &rc)) {
            if (!SQL_SUCCEEDED(rc))
                break;
            return QVariant();
        }
        // Whole-number text becomes a qlonglong. Anything else that parses becomes a double, and
        // anything else again stays text. For example, "42" gives 42, and "12.50" fails toLongLong
        // and gives 12.5.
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
            // Binary pieces carry no terminator, so a full buffer is all data. For a 10000-byte
            // value, ind is 10000, then 5904, then 1808, giving pieces of 4096, 4096 and 1808
            // bytes.
            const qsizetype n =
                (ind == SQL_NO_TOTAL || ind > SQLLEN(sizeof(puffer))) ? qsizetype(sizeof(puffer)) : qsizetype(ind);
            b.append(puffer, n);
            if (rc == SQL_SUCCESS)
                return QVariant(b);
        }
        break;
    }
    }
    // Reached only through a break after a failed SQLGetData.
    v.fehler(SQL_HANDLE_STMT, h);
}

namespace {

// Bool and every integer type bind as SQL_C_SBIGINT. Double and Float are left to binden's own
// tests.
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

} // namespace

// The value is copied into p, so the pointer handed to SQLBindParameter stays valid until
// execution. p.ind carries either SQL_NULL_DATA or the length in bytes.
void binden(const Verbindung& v, SQLHSTMT h, SQLUSMALLINT nr, const Spalte& sp, const QVariant& wert, Parameter& p) {
    SQLSMALLINT cTyp = SQL_C_WCHAR;
    SQLPOINTER zeiger = nullptr;
    SQLLEN puffer = 0;
    SQLULEN groesse = sp.groesse;
    const int typ = wert.typeId();
    if (IstNull(wert)) {
        p.ind = SQL_NULL_DATA;
        // A column size of 0 is raised to 1 for a Null.
        if (groesse == 0)
            groesse = 1;
    } else if (istZahl(wert) || ((typ == QMetaType::Double || typ == QMetaType::Float) && istGanzzahlTyp(sp.sqlTyp) &&
                                 std::isfinite(wert.toDouble()) && std::fabs(wert.toDouble()) < 9.2e18)) {
        // A fraction written to a whole-number column is rounded, as the engine always did.
        p.ganz =
            (typ == QMetaType::Double || typ == QMetaType::Float) ? std::llround(wert.toDouble()) : wert.toLongLong();
        // A Double reaches here only for a whole-number column, when finite and below 9.2e18 in
        // magnitude, so llround cannot overflow qint64. For example, 2.5 bound to an INTEGER
        // column is rounded to 3.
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
        // An empty array binds with length 0 but column size 1.
        puffer = p.ind = SQLLEN(p.bytes.size());
        groesse = qMax<SQLULEN>(1, SQLULEN(p.bytes.size()));
    } else {
        p.text = wert.toString();
        // QString's own UTF-16 storage is bound directly, no terminator needed, because the length
        // goes in p.ind. For example, "Müller" is 6 characters, so 12 bytes.
        zeiger = const_cast<ushort*>(p.text.utf16());
        puffer = p.ind = SQLLEN(p.text.size() * qsizetype(sizeof(SQLWCHAR)));
        // The text's own length, so that the server, not the driver, decides
        // whether it fits (a text too long must fail, not be cut).
        if (istZeichenTyp(sp.sqlTyp) || groesse == 0)
            groesse = qMax<SQLULEN>(1, SQLULEN(p.text.size()));
    }
    const SQLRETURN rc =
        SQLBindParameter(h, nr, SQL_PARAM_INPUT, cTyp, sp.sqlTyp, groesse, sp.nachkomma, zeiger, puffer, &p.ind);
    // A failed binding is raised with the statement's diagnostics.
    if (!SQL_SUCCEEDED(rc))
        v.fehler(SQL_HANDLE_STMT, h);
}

} // namespace dao::odbc
