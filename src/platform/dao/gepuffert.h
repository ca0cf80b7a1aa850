#pragma once
// What the recordsets of the SQLite and the ODBC backend share: the column
// names, the current row, the edit buffer of AddNew/Edit, the INSERT and
// UPDATE text that saves it, and the engine's error texts. A backend fetches
// rows, converts and binds values, runs the statement and quotes names.
#include "dao.h"

#include <QVector>

#include <vector>

namespace dao {

class GepufferterRecordset : public Recordset {
public:
    long RecordCount() const override { return m_anzahl; }
    bool Eof() const override { return m_eof; }
    void MoveNext() override;

    int FieldCount() const override { return int(m_namen.size()); }
    QString FieldName(int index) const override;
    int FieldIndex(const QString& name) const override;
    QVariant Value(int index) const override;
    void SetValue(int index, const QVariant& wert) override;

    void AddNew() override;
    void Edit() override;
    void Update() override;
    void CancelUpdate() override { m_modus = Modus::Keiner; }
    bool TexteSpeichern(std::span<const TextZuweisung> werte) override;
    QStringList SchluesselFelder() const override { return m_aktualisierbar ? m_schluesselNamen : QStringList(); }
    QVector<QVariant> SchluesselWerte() const override {
        return m_aktualisierbar && !m_eof ? m_schluessel : QVector<QVariant>();
    }

    [[noreturn]] static void nichtGefunden(const QString& was);
    [[noreturn]] static void nurLesen();
    [[noreturn]] static void keinDatensatz();
    [[noreturn]] static void ohneEdit();
    [[noreturn]] static void objektUngueltig();
    [[noreturn]] static void datensatzGeloescht();

protected:
    enum class Modus { Keiner, Bearbeiten, Neu };

    // Whether the result and its connection are still open.
    virtual bool geoeffnet() const = 0;
    // Fetches the next row into m_zeile and m_schluessel, counting it in
    // m_anzahl, or sets m_eof at the end.
    virtual void holen() = 0;
    // A value as the column takes it, or a failure (3421 type, 3163 length);
    // backends that leave this to the server keep the value.
    virtual QVariant umwandeln(int index, const QVariant& wert) const {
        Q_UNUSED(index);
        return wert;
    }
    virtual QString bezeichner(const QString& name) const = 0; // quoted for SQL
    virtual QString zielTabelle() const = 0;                   // quoted, with its schema
    // Runs `sql` with the buffered values of `felder` bound in order and, for
    // an UPDATE, the key values after them; returns the number of rows changed.
    virtual long ausfuehren(const QString& sql, Modus modus, const QVector<int>& felder,
                            const QVector<QVariant>& werte, const QVector<QVariant>& schluessel) = 0;
    // Whether a text goes to the field as it is (no conversion, no failure):
    // the typed save is taken only then.
    virtual bool textUnveraendert(int index, const QString& text) const {
        Q_UNUSED(index);
        Q_UNUSED(text);
        return false;
    }
    // The current record's value of a field (the record is there, the
    // field exists): a backend that keeps its rows in a form of its own
    // makes the value here.
    virtual QVariant zeilenwert(int index) const { return m_zeile[index]; }
    // A saved value the current record shows until the next move.
    virtual void zeileSetzen(int index, const QVariant& wert) { m_zeile[index] = wert; }
    // Whether an AddNew or Edit is open.
    bool inBearbeitung() const { return m_modus != Modus::Keiner; }

    // The UPDATE of the typed save: texts[i] bound for felder[i], then the key values.
    virtual long texteAusfuehren(const QString& sql, const QVector<int>& felder, const QString* const* texte,
                                 const QVector<QVariant>& schluessel) {
        QVector<QVariant> werte(m_namen.size());
        for (qsizetype i = 0; i < felder.size(); ++i)
            werte[felder[i]] = *texte[i];
        return ausfuehren(sql, Modus::Bearbeiten, felder, werte, schluessel);
    }

    void pruefeOffen() const {
        if (!geoeffnet())
            objektUngueltig();
    }

    // The typed save's fields in the table's order (m_felder) with their
    // texts (m_texte); false where the typed save cannot be taken.
    bool texteOrdnen(std::span<const TextZuweisung> werte);
    // The UPDATE text for the fields of m_felder.
    const QString& aenderungsText();

    QVector<int> m_felder;
    std::vector<const QString*> m_texte; // the typed save's texts, in field order

    // Filled by the backend.
    QStringList m_namen;             // the columns, in the table's order
    QStringList m_schluesselNamen;   // the columns that find a row again (UPDATE ... WHERE)
    bool m_aktualisierbar = false;
    bool m_eof = true;
    long m_anzahl = 0;
    QVector<QVariant> m_zeile;      // the current row
    QVector<QVariant> m_schluessel; // its key values

private:
    void pruefeIndex(int index) const {
        if (index < 0 || index >= m_namen.size())
            nichtGefunden(QString::number(index));
    }
    void beginnen(Modus modus);
    const QString& schreibText(const QVector<int>& felder);

    Modus m_modus = Modus::Keiner;
    QVector<QVariant> m_puffer;
    QVector<bool> m_gesetzt;
    QVector<QVariant> m_editSchluessel;
    // The text of the last save: a run writes the same fields record after record.
    Modus m_letzterModus = Modus::Keiner;
    QVector<int> m_letzteFelder;
    QString m_letzterText;
};

} // namespace dao
