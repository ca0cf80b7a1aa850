#include "dao.h"

#include "fehlernummern.h"
#include "odbc_backend.h"
#include "sqlite_backend.h"

#include <QRegularExpression>

#include <cmath>

namespace dao {

QString Field::Name() const {
    return m_rs->FieldName(m_index);
}
QVariant Field::Value() const {
    return m_rs->Value(m_index);
}
void Field::SetValue(const QVariant& wert) {
    m_rs->SetValue(m_index, wert);
}

Field Recordset::Fields(int index) {
    if (index < 0 || index >= FieldCount())
        throw Fehler(nr::ElementNichtGefunden, QStringLiteral("Element in dieser Auflistung nicht gefunden."));
    return Field(this, index);
}

std::unique_ptr<Database> DBEngine::OpenDatabase(const QString& name, int options, bool readOnly,
                                                 const QString& connect) {
    Q_UNUSED(options);
    if (connect.startsWith(QStringLiteral("ODBC;"), Qt::CaseInsensitive))
        return odbc::oeffnen(connect, readOnly);
    // ";pwd=..." (letter case ignored) marks a password-protected file.
    const QString pwdMarke = QStringLiteral(";pwd=");
    const qsizetype pos = connect.indexOf(pwdMarke, 0, Qt::CaseInsensitive);
    if (pos >= 0) {
        // The value ends at the next ';' like every entry of a connect string.
        const qsizetype anfang = pos + pwdMarke.size();
        const qsizetype ende = connect.indexOf(QLatin1Char(';'), anfang);
        const QString passwort = connect.mid(anfang, ende < 0 ? -1 : ende - anfang);
        return sqlcipher::oeffnen(name, readOnly, passwort);
    }
    return sqlite::oeffnen(name, readOnly);
}

QString AlsText(const QVariant& wert) {
    if (IstNull(wert))
        throw Fehler(94, QStringLiteral("Unzulässige Verwendung von Null"));
    switch (wert.typeId()) {
    case QMetaType::QString: return *static_cast<const QString*>(wert.constData());
    case QMetaType::Double: {
        const double d = wert.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::QByteArray: return QString::fromUtf8(wert.toByteArray());
    default: return wert.toString();
    }
}

QString PasswortVerbergen(QString text, const QString& passwort) {
    static const QRegularExpression attribut(QStringLiteral("\\b(PWD|PASSWORD)\\s*=\\s*(\\{[^}]*\\}?|[^;]*)"),
                                             QRegularExpression::CaseInsensitiveOption);
    text.replace(attribut, QStringLiteral("\\1=***"));
    if (!passwort.isEmpty())
        text.replace(passwort, QStringLiteral("***"));
    return text;
}

QString BezeichnerQuoten(const QString& name, QChar zeichen) {
    QString innen = name;
    innen.replace(zeichen, QString(2, zeichen));
    return zeichen + innen + zeichen;
}

} // namespace dao
