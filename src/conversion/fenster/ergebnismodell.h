#pragma once
// The rows of the result list: one row per record of a run, six columns
// (BLZ, Konto, Bankname, BIC, IBAN, Hinweis) and the red mark of column "Konto".
//
// A run may add a million rows, so the rows are kept compact: bank code,
// account and IBAN as UTF-8 in large blocks, bank name and BIC as numbers of
// a table of distinct texts (a run sees a few thousand banks; hint texts are as few), about 80 bytes
// a row. Rows are added to the store at once but shown to the views only when
// published (veroeffentlichen), so a run does not pay for a view update per row.
#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include "conversion/hinweise.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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
    void zelleSetzen(int spalte, std::string_view utf8);
    // Column "Konto" of the row begun last turns red.
    void kontoRotMarkieren();
    // The hints of the row begun last.
    void hinweiseSetzen(const Hinweise& hinweise);
    // Row `nr` (in the order added) was not processed or not saved: its
    // "Hinweis" cell names `grund` first and it counts as a row with a hint
    // of its own kind. Marks any row, also one shown long ago.
    void fehlerMarkieren(int nr, const QString& grund);
    // Shows the rows added since the last call to the views.
    void veroeffentlichen();

    // Only rows with hints are shown (the rows added stay, the view changes).
    void setNurHinweise(bool nur);
    bool nurHinweise() const { return m_nurHinweise; }
    // Rows with hints, counted per kind, over every row added.
    const hinweis::Zaehler& hinweisZaehler() const { return m_zaehler; }

    // Every row added, published or not. text and rot count
    // rows in the order added; zeileImSpeicher turns a row of the views into that.
    int zeilenGesamt() const { return m_anzahl; }
    int zeileImSpeicher(int sichtbareZeile) const {
        return m_nurHinweise ? m_hinweisZeilen[size_t(sichtbareZeile)] : sichtbareZeile;
    }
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
        quint32 hinweis = 0; // the text, numbered as bank name and BIC are
        quint16 arten = 0;   // the hints' kinds (hinweis::Art)
        bool rot = false;
    };
    static constexpr int ZeilenJeBlock = 1 << 14;
    static constexpr qsizetype TextBlockGroesse = 1 << 20;

    Zeile& zeile(int i) { return m_zeilen[size_t(i) / ZeilenJeBlock][size_t(i) % ZeilenJeBlock]; }
    const Zeile& zeile(int i) const { return m_zeilen[size_t(i) / ZeilenJeBlock][size_t(i) % ZeilenJeBlock]; }
    void offeneZeileAblegen();
    // Row `nr` joins the rows with hints; views that show it learn of it now.
    void hinweisZeileAufnehmen(int nr);
    quint32 eintragen(const QString& text);
    quint32 eintragenBytes(std::string_view utf8);
    // Lookup of interned texts by their bytes, without making a key per lookup.
    struct BytesHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, quint32, BytesHash, std::equal_to<>> m_bytesNummern;
    // The row of the views showing row `nr` of the store, -1 when none does.
    int sichtbareZeile(int nr) const;

    std::vector<std::unique_ptr<Zeile[]>> m_zeilen;
    std::vector<QByteArray> m_texte;
    QStringList m_verschieden{QString()}; // index 0: the empty text
    QHash<QString, quint32> m_nummern;
    int m_anzahl = 0;
    int m_sichtbar = 0; // rows of the store published to the views

    // Rows with hints, in the order added; the first m_hinweisSichtbar are published.
    std::vector<int> m_hinweisZeilen;
    int m_hinweisSichtbar = 0;
    // Rows marked after later rows had hints: appended out of order, put in
    // order in one go when published.
    bool m_hinweiseUngeordnet = false;
    bool m_nurHinweise = false;
    hinweis::Zaehler m_zaehler;

    // The row begun last, until the next one begins.
    bool m_offen = false;
    std::string m_offeneTexte[3]; // BLZ, Konto, IBAN of the row begun last, UTF-8
};
