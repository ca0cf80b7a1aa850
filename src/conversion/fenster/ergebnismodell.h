#pragma once
// The rows of the result list: one row per record of a run, five columns
// (BLZ, Konto, Bankname, BIC, IBAN) and the red mark of column "Konto".
//
// A run may add a million rows, so the rows are kept compact: bank code,
// account and IBAN as UTF-8 in large blocks, bank name and BIC as numbers of
// a table of distinct texts (a run sees a few thousand banks), about 70 bytes
// a row. Rows are added to the store at once but shown to the views only when
// published (veroeffentlichen), so a run does not pay for a view update per row.
#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include <memory>
#include <vector>

class ErgebnisModell : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ErgebnisModell(QObject* parent = nullptr);
    ~ErgebnisModell() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Removes every row.
    void leeren();
    // A new row with empty cells; the cells of the row begun last are set with zelleSetzen.
    void zeileBeginnen();
    void zelleSetzen(int spalte, const QString& text);
    // Column "Konto" of the row begun last turns red.
    void kontoRotMarkieren();
    // Shows the rows added since the last call to the views.
    void veroeffentlichen();

    // Every row added, published or not.
    int zeilenGesamt() const { return m_anzahl; }
    QString text(int zeile, int spalte) const;
    bool rot(int zeile) const;
    // Bytes held for the rows (for the benchmark's memory figure).
    qint64 speicherBytes() const;

private:
    struct Zeile {
        quint32 block = 0;
        quint32 versatz = 0;
        quint32 laenge[3] = {0, 0, 0}; // UTF-8 bytes of BLZ, Konto, IBAN, one after the other
        quint32 bankname = 0;
        quint32 bic = 0;
        bool rot = false;
    };
    static constexpr int ZeilenJeBlock = 1 << 14;
    static constexpr qsizetype TextBlockGroesse = 1 << 20;

    Zeile& zeile(int i) { return m_zeilen[size_t(i) / ZeilenJeBlock][size_t(i) % ZeilenJeBlock]; }
    const Zeile& zeile(int i) const { return m_zeilen[size_t(i) / ZeilenJeBlock][size_t(i) % ZeilenJeBlock]; }
    void offeneZeileAblegen();
    quint32 eintragen(const QString& text);

    std::vector<std::unique_ptr<Zeile[]>> m_zeilen;
    std::vector<QByteArray> m_texte;
    QStringList m_verschieden{QString()}; // index 0: the empty text
    QHash<QString, quint32> m_nummern;
    int m_anzahl = 0;
    int m_sichtbar = 0;

    // The row begun last, until the next one begins.
    bool m_offen = false;
    QString m_offeneTexte[3];
};
