/*
 * Implements the shared parts of the engine layer. Field passes each call on to its recordset by
 * index. Recordset's default byte access goes through Value and AlsText, and its byte save goes
 * through TexteSpeichern. OpenDatabase picks a backend from the connect string and the file.
 * GepufferterRecordset keeps the values of an Edit or AddNew in m_puffer, with m_gesetzt marking
 * which fields were set. Update turns them into an INSERT or UPDATE text that is cached by mode
 * and field list, runs it through the backend's ausfuehren, and copies saved values into the
 * current row. Calls go AddNew or Edit, then SetValue, then Update; MoveNext drops a pending edit.
 */
#include "dao.h"

#include "fehlernummern.h"
#include "csv_backend.h"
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

std::string_view Recordset::TextBytes(int index, bool* istNull) {
    const QVariant v = Value(index);
    const bool null = IstNull(v);
    if (istNull)
        *istNull = null;
    // A negative index that Value let through gives an empty view and never indexes m_textBytes.
    if (index < 0)
        return {};
    if (m_textBytes.size() <= size_t(index))
        m_textBytes.resize(size_t(index) + 1);
    // The same text asked again keeps its bytes where they are: a view
    // handed out before stays valid.
    QByteArray& puffer = m_textBytes[size_t(index)];
    // A Null becomes an empty array, so the view is empty and only *istNull tells it apart from an
    // empty text.
    QByteArray neu = null ? QByteArray() : AlsText(v).toUtf8();
    if (neu != puffer)
        puffer = std::move(neu);
    return std::string_view(puffer.constData(), size_t(puffer.size()));
}

// At most 8 fields are taken; more gives false, so the caller takes the general way. The QStrings
// live in this frame because each TextZuweisung only points at its text, and TexteSpeichern
// finishes before they go.
bool Recordset::BytesSpeichern(std::span<const ByteZuweisung> werte) {
    QString texte[8];
    TextZuweisung zuweisungen[8];
    if (werte.size() > 8)
        return false;
    for (size_t i = 0; i < werte.size(); ++i) {
        texte[i] = QString::fromUtf8(werte[i].utf8.data(), qsizetype(werte[i].utf8.size()));
        zuweisungen[i] = {werte[i].feld, &texte[i]};
    }
    return TexteSpeichern(std::span(zuweisungen, werte.size()));
}

// Valid indexes run from 0 to FieldCount()-1; with 5 fields, index 5 throws error
// ElementNichtGefunden.
Field Recordset::Fields(int index) {
    if (index < 0 || index >= FieldCount())
        throw Fehler(nr::ElementNichtGefunden, QStringLiteral("Element in dieser Auflistung nicht gefunden."));
    return Field(this, index);
}

std::unique_ptr<Database> DBEngine::OpenDatabase(const QString& name, int options, bool readOnly,
                                                 const QString& connect) {
    Q_UNUSED(options);
    // The order of the checks decides the backend: an ODBC prefix first, then a password marker,
    // then a text file by name and content, and otherwise SQLite.
    if (connect.startsWith(QStringLiteral("ODBC;"), Qt::CaseInsensitive))
        return odbc::oeffnen(connect, readOnly);
    // ";pwd=..." (letter case ignored) marks a password-protected file.
    const QString pwdMarke = QStringLiteral(";pwd=");
    const qsizetype pos = connect.indexOf(pwdMarke, 0, Qt::CaseInsensitive);
    if (pos >= 0) {
        // The value ends at the next ';' like every entry of a connect string.
        const qsizetype anfang = pos + pwdMarke.size();
        const qsizetype ende = connect.indexOf(QLatin1Char(';'), anfang);
        // For example, ";PWD=abc;x=1" gives pos 0, anfang 5, ende 8 and the password "abc";
        // ";pwd=abc" has no later ';', so mid runs to the end.
        const QString passwort = connect.mid(anfang, ende < 0 ? -1 : ende - anfang);
        return sqlcipher::oeffnen(name, readOnly, passwort);
    }
    if (csv::IstCsv(name))
        return csv::oeffnen(name, readOnly);
    return sqlite::oeffnen(name, readOnly);
}

QString AlsText(const QVariant& wert) {
    if (IstNull(wert))
        throw fehler::Mit(fehler::UngueltigeNullVerwendung);
    switch (wert.typeId()) {
    case QMetaType::QString: return *static_cast<const QString*>(wert.constData());
    case QMetaType::Double: {
        const double d = wert.toDouble();
        // A whole number below 1e15 prints without a fraction (42.0 gives "42"). Anything else,
        // including NaN and infinity, uses up to 15 significant digits (0.1 gives "0.1", 1e20
        // gives "1e+20").
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::QByteArray: return QString::fromUtf8(wert.toByteArray());
    default: return wert.toString();
    }
}

QString PasswortVerbergen(QString text, const QString& passwort) {
    // The value is either a braced part, where a missing closing brace lets it run to the end, or
    // everything up to the next ';'. \1 keeps the key as written, so "Pwd={a;b};X=1" becomes
    // "Pwd=***;X=1".
    static const QRegularExpression attribut(QStringLiteral("\\b(PWD|PASSWORD)\\s*=\\s*(\\{[^}]*\\}?|[^;]*)"),
                                             QRegularExpression::CaseInsensitiveOption);
    text.replace(attribut, QStringLiteral("\\1=***"));
    // The literal password is replaced case-sensitively wherever it stands; an empty one is
    // skipped.
    if (!passwort.isEmpty())
        text.replace(passwort, QStringLiteral("***"));
    return text;
}

QStringList VerbindungsAttribute(const QString& text) {
    QStringList teile;
    QString aktuell;
    bool inKlammer = false;
    // Braces do not nest: the first '}' ends the braced part. Braces stay in the piece, and empty
    // pieces are kept, so "A=1;;B={x;y}" gives "A=1", "" and "B={x;y}". A trailing ';' adds an
    // empty last entry.
    for (const QChar c : text) {
        if (c == QLatin1Char('{'))
            inKlammer = true;
        else if (c == QLatin1Char('}'))
            inKlammer = false;
        if (c == QLatin1Char(';') && !inKlammer) {
            teile << aktuell;
            aktuell.clear();
        } else {
            aktuell += c;
        }
    }
    teile << aktuell;
    return teile;
}

QString AttributSchluessel(const QString& attribut) {
    // The key is the text before the first '=', or the whole text when there is none; " pwd = x"
    // gives "PWD".
    return attribut.section(QLatin1Char('='), 0, 0).trimmed().toUpper();
}
QString AttributWert(const QString& attribut) {
    // The value is split at the first '=' only, so "A=b=c" gives "b=c". Braces are stripped only
    // when both ends have one. Without '=' the result is a null QString.
    const qsizetype pos = attribut.indexOf(QLatin1Char('='));
    if (pos < 0)
        return QString();
    QString wert = attribut.mid(pos + 1).trimmed();
    if (wert.startsWith(QLatin1Char('{')) && wert.endsWith(QLatin1Char('}')))
        wert = wert.mid(1, wert.size() - 2);
    return wert;
}

QString BezeichnerQuoten(const QString& name, QChar zeichen) {
    QString innen = name;
    // For example, my"col becomes "my""col".
    innen.replace(zeichen, QString(2, zeichen));
    return zeichen + innen + zeichen;
}

} // namespace dao

// ---- the shared recordset -------------------------------------------------

#include "gepuffert.h"

namespace dao {

// Each helper throws and never returns; FieldIndex relies on this after its loop.
void GepufferterRecordset::nichtGefunden(const QString& was) {
    throw Fehler(nr::ElementNichtGefunden, QStringLiteral("Element '%1' in dieser Auflistung nicht gefunden.").arg(was));
}
void GepufferterRecordset::nurLesen() {
    throw Fehler(nr::NurLesen, Beschreibung(nr::NurLesen));
}
void GepufferterRecordset::keinDatensatz() {
    throw Fehler(nr::KeinAktuellerDatensatz, Beschreibung(nr::KeinAktuellerDatensatz));
}
void GepufferterRecordset::ohneEdit() {
    throw Fehler(nr::UpdateOhneEdit, Beschreibung(nr::UpdateOhneEdit));
}
void GepufferterRecordset::objektUngueltig() {
    throw Fehler(nr::ObjektUngueltig, Beschreibung(nr::ObjektUngueltig));
}
void GepufferterRecordset::datensatzGeloescht() {
    throw Fehler(nr::DatensatzGeloescht, Beschreibung(nr::DatensatzGeloescht));
}

void GepufferterRecordset::MoveNext() {
    pruefeOffen();
    if (m_eof)
        keinDatensatz();
    // A pending Edit or AddNew is dropped unsaved. Its buffer is cleared by the next beginnen.
    m_modus = Modus::Keiner;
    holen();
}

QString GepufferterRecordset::FieldName(int index) const {
    pruefeIndex(index);
    return m_namen[index];
}

int GepufferterRecordset::FieldIndex(const QString& name) const {
    // Among names that differ only in letter case, the first one wins.
    for (int i = 0; i < m_namen.size(); ++i)
        if (m_namen[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    nichtGefunden(name);
}

QVariant GepufferterRecordset::Value(int index) const {
    pruefeIndex(index);
    // During an edit a set field reads its buffered value. In AddNew an unset field reads Null
    // without needing a current row.
    if (m_modus != Modus::Keiner && m_gesetzt.value(index))
        return m_puffer[index];
    if (m_modus == Modus::Neu)
        return QVariant();
    pruefeOffen();
    if (m_eof)
        keinDatensatz();
    return zeilenwert(index);
}

void GepufferterRecordset::SetValue(int index, const QVariant& wert) {
    pruefeIndex(index);
    if (!m_aktualisierbar)
        nurLesen();
    if (m_modus == Modus::Keiner)
        ohneEdit();
    // umwandeln may throw before the field is marked, so a value that fails to convert leaves the
    // field unset.
    m_puffer[index] = umwandeln(index, wert);
    m_gesetzt[index] = true;
}

void GepufferterRecordset::AddNew() {
    pruefeOffen();
    if (!m_aktualisierbar)
        nurLesen();
    beginnen(Modus::Neu);
}

void GepufferterRecordset::Edit() {
    pruefeOffen();
    if (!m_aktualisierbar)
        nurLesen();
    if (m_eof)
        keinDatensatz();
    beginnen(Modus::Bearbeiten);
    // Update finds the record by this key, not by whatever m_schluessel holds when Update runs.
    m_editSchluessel = m_schluessel;
}

void GepufferterRecordset::beginnen(Modus modus) {
    m_modus = modus;
    const qsizetype n = m_namen.size();
    // On the first edit, or when the field count has changed, the vectors are made anew at the
    // field count.
    if (m_puffer.size() != n) {
        m_puffer = QVector<QVariant>(n);
        m_gesetzt = QVector<bool>(n, false);
        return;
    }
    // Only the fields set for the last record hold anything.
    for (qsizetype i = 0; i < n; ++i)
        if (m_gesetzt[i]) {
            m_puffer[i] = QVariant();
            m_gesetzt[i] = false;
        }
}

const QString& GepufferterRecordset::schreibText(const QVector<int>& felder) {
    // The result is a reference to m_letzterText and stays as it is until a call with another mode
    // or field list. The empty check forces the first build.
    if (!m_letzterText.isEmpty() && m_letzterModus == m_modus && m_letzteFelder == felder)
        return m_letzterText;
    const QString tabelle = zielTabelle();
    QString sql;
    if (m_modus == Modus::Neu) {
        if (felder.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(tabelle);
        } else {
            QStringList namen, platz;
            for (int i : felder) {
                namen << bezeichner(m_namen[i]);
                platz << QStringLiteral("?");
            }
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(tabelle, namen.join(QLatin1Char(',')), platz.join(QLatin1Char(',')));
        }
    } else {
        // Placeholders come in this order: the set fields first, then the key columns, and values
        // must be bound the same way. Neither caller reaches here in edit mode with an empty field
        // list.
        QStringList setzen, wo;
        for (int i : felder)
            setzen << bezeichner(m_namen[i]) + QStringLiteral("=?");
        for (const QString& k : std::as_const(m_schluesselNamen))
            wo << bezeichner(k) + QStringLiteral("=?");
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                  .arg(tabelle, setzen.join(QLatin1Char(',')), wo.join(QStringLiteral(" AND ")));
    }
    m_letzterModus = m_modus;
    m_letzteFelder = felder;
    m_letzterText = sql;
    return m_letzterText;
}

bool GepufferterRecordset::texteOrdnen(std::span<const TextZuweisung> werte) {
    // Where Edit would fail, the general way fails as it always did.
    if (!geoeffnet() || !m_aktualisierbar || m_eof || m_modus != Modus::Keiner)
        return false;
    // Fields in the table's order, as Update collects them; a field named
    // twice, or a text the column would convert, takes the general way.
    m_felder.clear();
    m_texte.clear();
    for (const TextZuweisung& w : werte) {
        if (w.feld < 0 || w.feld >= m_namen.size() || !textUnveraendert(w.feld, *w.text))
            return false;
        qsizetype pos = 0;
        // Insertion keeps m_felder ascending and m_texte parallel to it; fields 3 then 1 give
        // [1,3] with their texts swapped.
        while (pos < m_felder.size() && m_felder[pos] < w.feld)
            ++pos;
        if (pos < m_felder.size() && m_felder[pos] == w.feld)
            return false;
        m_felder.insert(pos, w.feld);
        m_texte.insert(m_texte.begin() + pos, w.text);
    }
    return true;
}

const QString& GepufferterRecordset::aenderungsText() {
    // The mode is set to Bearbeiten only for the build, so an UPDATE is built and it shares
    // schreibText's cache with Update. It goes back to Keiner because no Edit is open.
    m_modus = Modus::Bearbeiten;
    const QString& sql = schreibText(m_felder);
    m_modus = Modus::Keiner;
    return sql;
}

bool GepufferterRecordset::TexteSpeichern(std::span<const TextZuweisung> werte) {
    if (!texteOrdnen(werte))
        return false;
    if (m_felder.isEmpty())
        return true; // an Edit saved without a change
    const QString& sql = aenderungsText();
    // The current record's key is used directly, since no Edit recorded one. Zero changed rows
    // means the record is gone, and the throw comes before the row is touched.
    const long geaendert = texteAusfuehren(sql, m_felder, m_texte.data(), m_schluessel);
    if (geaendert == 0)
        datensatzGeloescht();
    // The current record shows what was saved until the next move.
    for (qsizetype i = 0; i < m_felder.size(); ++i)
        zeileSetzen(m_felder[i], *m_texte[size_t(i)]);
    return true;
}

void GepufferterRecordset::Update() {
    pruefeOffen();
    if (!m_aktualisierbar)
        nurLesen();
    if (m_modus == Modus::Keiner)
        ohneEdit();
    // Fields are gathered in ascending index order. An AddNew with none set still inserts DEFAULT
    // VALUES.
    m_felder.clear(); // kept between records: no allocation per save
    for (int i = 0; i < m_gesetzt.size(); ++i)
        if (m_gesetzt[i])
            m_felder.append(i);
    if (m_modus == Modus::Bearbeiten && m_felder.isEmpty()) {
        m_modus = Modus::Keiner;
        return;
    }
    const QString& sql = schreibText(m_felder);
    // When ausfuehren or datensatzGeloescht throws, m_modus is not reset, so the edit or new
    // record stays open with its values. A new record does not change the current row.
    const long geaendert = ausfuehren(sql, m_modus, m_felder, m_puffer, m_editSchluessel);
    if (m_modus == Modus::Bearbeiten) {
        if (geaendert == 0)
            datensatzGeloescht();
        // The current record shows what was saved until the next move.
        for (int i : std::as_const(m_felder))
            zeileSetzen(i, m_puffer[i]);
    }
    m_modus = Modus::Keiner;
}

} // namespace dao
