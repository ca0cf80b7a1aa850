/*
 * A table model for conversion results, built for many rows. Rows live in blocks of ZeilenJeBlock
 * Zeile entries. BLZ, Konto and IBAN are kept as UTF-8 bytes packed into shared text blocks, each
 * row holding a block number, an offset and three lengths. Bankname, BIC and the hint are stored
 * as numbers into m_verschieden, where number 0 is the empty text. The run adds to the last row
 * (zeileBeginnen, zelleSetzen, kontoRotMarkieren, hinweiseSetzen), whose three texts wait in
 * m_offeneTexte until the next row begins. Views see rows only once veroeffentlichen has moved
 * m_sichtbar up to m_anzahl. In hint-only mode the view rows are the first m_hinweisSichtbar
 * entries of the sorted m_hinweisZeilen.
 */
#include "ergebnismodell.h"

#include "conversion/konvertierung.h"

#include <QColor>

#include <algorithm>

namespace {
// Index into the three texts kept as UTF-8, or -1 for the interned columns.
int textIndex(int spalte) {
    switch (spalte) {
    case int(ErgebnisSpalte::BLZ): return 0;
    case int(ErgebnisSpalte::Konto): return 1;
    case int(ErgebnisSpalte::IBAN): return 2;
    default: return -1;
    }
}

QString AlsText(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}
} // namespace

ErgebnisModell::ErgebnisModell(QObject* parent) : QAbstractTableModel(parent) {
    // Maps the empty text to 0, matching entry 0 of m_verschieden, so empty bank names, BICs and
    // hints share that number.
    m_nummern.insert(QString(), 0);
}

ErgebnisModell::~ErgebnisModell() = default;

int ErgebnisModell::rowCount(const QModelIndex& parent) const {
    // Only published rows are counted: all of them, or in hint-only mode just the published rows
    // that have hints.
    return parent.isValid() ? 0 : (m_nurHinweise ? m_hinweisSichtbar : m_sichtbar);
}

int ErgebnisModell::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ErgebnisSpaltenAnzahl;
}

QVariant ErgebnisModell::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ErgebnisSpaltenAnzahl)
        return ErgebnisSpaltenNamen[section];
    return QVariant();
}

QVariant ErgebnisModell::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() < 0 || index.column() >= ErgebnisSpaltenAnzahl)
        return QVariant();
    const int nr = zeileImSpeicher(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: return text(nr, index.column());
    case Qt::ForegroundRole:
        if (index.column() == int(ErgebnisSpalte::Konto) && rot(nr))
            return QColor(255, 0, 0); // colour value 255
        return QVariant();
    default: return QVariant();
    }
}

// The reverse of the view mapping: it gives the view row of stored row nr, or -1 when nr is
// unpublished or not shown. With hint rows {2, 5, 9}, all three visible, nr 5 gives 1 and nr 4
// gives -1. The binary search depends on the visible part of the list being sorted, which
// hinweisZeileAufnehmen and veroeffentlichen keep true.
int ErgebnisModell::sichtbareZeile(int nr) const {
    if (nr < 0 || nr >= m_sichtbar)
        return -1;
    if (!m_nurHinweise)
        return nr;
    const auto ende = m_hinweisZeilen.begin() + m_hinweisSichtbar;
    const auto it = std::lower_bound(m_hinweisZeilen.begin(), ende, nr);
    return it != ende && *it == nr ? int(it - m_hinweisZeilen.begin()) : -1;
}

QString ErgebnisModell::text(int nr, int spalte) const {
    if (nr < 0 || nr >= m_anzahl || spalte < 0 || spalte >= ErgebnisSpaltenAnzahl)
        return QString();
    const int t = textIndex(spalte);
    // The open last row has not been packed yet, so its BLZ, Konto and IBAN come from
    // m_offeneTexte, while its interned columns already sit in the Zeile.
    if (m_offen && nr == m_anzahl - 1) {
        if (t >= 0)
            return AlsText(m_offeneTexte[t]);
    }
    const Zeile& z = zeile(nr);
    if (spalte == int(ErgebnisSpalte::Hinweis))
        return m_verschieden.at(z.hinweis);
    if (t < 0)
        return m_verschieden.at(spalte == int(ErgebnisSpalte::Bankname) ? z.bankname : z.bic);
    if (m_offen && nr == m_anzahl - 1)
        return QString();
    // The texts are stored one after another, so an offset is versatz plus the lengths before it;
    // with versatz 100 and lengths 8, 10 and 22, the IBAN starts at byte 118 and is 22 bytes long.
    qsizetype pos = z.versatz;
    for (int i = 0; i < t; ++i)
        pos += z.laenge[i];
    return QString::fromUtf8(m_texte[z.block].constData() + pos, z.laenge[t]);
}

bool ErgebnisModell::rot(int nr) const {
    return nr >= 0 && nr < m_anzahl && zeile(nr).rot;
}

void ErgebnisModell::leeren() {
    beginResetModel();
    m_zeilen.clear();
    m_texte.clear();
    // The lookup tables go back to their start state, holding only the empty text as number 0, so
    // numbers handed out after the reset begin again at 1.
    m_verschieden = QStringList{QString()};
    m_nummern.clear();
    m_nummern.insert(QString(), 0);
    m_anzahl = 0;
    m_sichtbar = 0;
    m_hinweisZeilen.clear();
    m_hinweisSichtbar = 0;
    m_hinweiseUngeordnet = false;
    m_zaehler = hinweis::Zaehler();
    m_offen = false;
    for (std::string& t : m_offeneTexte)
        t.clear();
    m_bytesNummern.clear();
    endResetModel();
}

void ErgebnisModell::zeileBeginnen() {
    // The previous row's texts are packed before a new row opens, because m_offeneTexte holds only
    // one row.
    offeneZeileAblegen();
    // A new block is added only when m_anzahl has reached the number of rows the existing blocks
    // can hold.
    if (size_t(m_anzahl) / ZeilenJeBlock >= m_zeilen.size())
        m_zeilen.push_back(std::make_unique<Zeile[]>(ZeilenJeBlock));
    zeile(m_anzahl) = Zeile{};
    // The row counts at once, but views learn of it only through veroeffentlichen.
    ++m_anzahl;
    m_offen = true;
}

void ErgebnisModell::zelleSetzen(int spalte, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    zelleSetzen(spalte, std::string_view(utf8.constData(), size_t(utf8.size())));
}

void ErgebnisModell::zelleSetzen(int spalte, std::string_view text) {
    // Only the last row takes cells, and the hint column is refused here because hints enter only
    // through hinweiseSetzen and fehlerMarkieren.
    if (m_anzahl == 0 || spalte < 0 || spalte >= ErgebnisSpaltenAnzahl || spalte == int(ErgebnisSpalte::Hinweis))
        return;
    const int t = textIndex(spalte);
    const int nr = m_anzahl - 1;
    if (t >= 0 && m_offen) {
        m_offeneTexte[t].assign(text);
    } else if (t < 0) {
        Zeile& z = zeile(nr);
        (spalte == int(ErgebnisSpalte::Bankname) ? z.bankname : z.bic) = eintragenBytes(text);
    } else {
        return; // the row is stored already; the run sets cells of the row begun last only
    }
    // A change event goes out only when the row is already visible, for example because it was
    // published before it was finished.
    if (const int v = sichtbareZeile(nr); v >= 0)
        Q_EMIT dataChanged(index(v, spalte), index(v, spalte));
}

// Marks the Konto of the last row red, and notifies views of that column's foreground role only
// when the row is visible.
void ErgebnisModell::kontoRotMarkieren() {
    if (m_anzahl == 0)
        return;
    const int nr = m_anzahl - 1;
    zeile(nr).rot = true;
    if (const int v = sichtbareZeile(nr); v >= 0)
        Q_EMIT dataChanged(index(v, int(ErgebnisSpalte::Konto)), index(v, int(ErgebnisSpalte::Konto)), {Qt::ForegroundRole});
}

void ErgebnisModell::hinweiseSetzen(const Hinweise& hinweise) {
    if (m_anzahl == 0)
        return;
    const int nr = m_anzahl - 1;
    Zeile& z = zeile(nr);
    if (z.arten != 0 || hinweise.arten == 0)
        return; // a record gets its hints once
    z.arten = quint16(hinweise.arten);
    z.hinweis = eintragen(hinweise.text);
    // The counter adds the new kinds of hint, and the row joins the hint list.
    m_zaehler.zaehlen(hinweise.arten);
    hinweisZeileAufnehmen(nr);
}

void ErgebnisModell::hinweisZeileAufnehmen(int nr) {
    // A row marked after later rows had hints is put in order when published.
    if (!m_hinweisZeilen.empty() && m_hinweisZeilen.back() > nr)
        m_hinweiseUngeordnet = true;
    m_hinweisZeilen.push_back(nr);
    if (nr >= m_sichtbar)
        return; // shown when published
    // The row is shown already (published with a question, or marked late): the views learn of its hints now.
    if (m_nurHinweise) {
        if (m_hinweiseUngeordnet)
            return; // joins the filtered rows in its place when published
        // While the list is in order the new entry is its last one, so the view gains exactly one
        // row at the end.
        const int v = int(m_hinweisZeilen.size()) - 1;
        beginInsertRows(QModelIndex(), v, v);
        m_hinweisSichtbar = v + 1;
        endInsertRows();
    } else {
        // The visible hint count grows only while the list is in order; otherwise veroeffentlichen
        // recomputes it after sorting.
        if (!m_hinweiseUngeordnet)
            m_hinweisSichtbar = int(m_hinweisZeilen.size());
        const int spalte = int(ErgebnisSpalte::Hinweis);
        Q_EMIT dataChanged(index(nr, spalte), index(nr, spalte));
    }
}

// Unlike the setters above, this can mark any stored row. The new hint text combines the old one
// with the reason, and the counter moves the row from its old kinds to its new ones.
void ErgebnisModell::fehlerMarkieren(int nr, const QString& grund) {
    if (nr < 0 || nr >= m_anzahl)
        return;
    Zeile& z = zeile(nr);
    const quint32 vorher = z.arten;
    if (vorher & hinweis::NichtVerarbeitet)
        return; // a record is marked once
    const quint32 nachher = vorher | hinweis::NichtVerarbeitet;
    z.hinweis = eintragen(hinweis::MitFehler(m_verschieden.at(z.hinweis), grund));
    z.arten = quint16(nachher);
    m_zaehler.nachzaehlen(vorher, nachher);
    const int spalte = int(ErgebnisSpalte::Hinweis);
    // A row that had hints is already in the list, so only its cell changes; a row without hints
    // is added to the list.
    if (vorher != 0) {
        if (const int v = sichtbareZeile(nr); v >= 0)
            Q_EMIT dataChanged(index(v, spalte), index(v, spalte));
        return;
    }
    hinweisZeileAufnehmen(nr);
}

void ErgebnisModell::veroeffentlichen() {
    if (m_hinweiseUngeordnet) {
        m_hinweiseUngeordnet = false;
        if (m_nurHinweise)
            beginResetModel();
        // The list is sorted and the visible count recomputed as the number of entries below
        // m_sichtbar: sorted {1, 4, 7, 12} with m_sichtbar 10 gives 3. In hint-only mode the rows
        // move, so the model is reset around this step.
        std::sort(m_hinweisZeilen.begin(), m_hinweisZeilen.end());
        m_hinweisSichtbar =
            int(std::lower_bound(m_hinweisZeilen.begin(), m_hinweisZeilen.end(), m_sichtbar) - m_hinweisZeilen.begin());
        if (m_nurHinweise)
            endResetModel();
    }
    if (m_sichtbar == m_anzahl)
        return;
    const int hinweise = int(m_hinweisZeilen.size());
    // In hint-only mode only the new hint rows are inserted, but every stored row counts as
    // published, including the open one.
    if (m_nurHinweise) {
        if (hinweise > m_hinweisSichtbar) {
            beginInsertRows(QModelIndex(), m_hinweisSichtbar, hinweise - 1);
            m_hinweisSichtbar = hinweise;
            endInsertRows();
        }
        m_sichtbar = m_anzahl;
        return;
    }
    beginInsertRows(QModelIndex(), m_sichtbar, m_anzahl - 1);
    m_sichtbar = m_anzahl;
    // In full view every stored row is now shown, so every hint row is visible too.
    m_hinweisSichtbar = hinweise;
    endInsertRows();
}

// The row mapping changes completely between the two modes, so the model is reset instead of
// having rows moved.
void ErgebnisModell::setNurHinweise(bool nur) {
    if (nur == m_nurHinweise)
        return;
    beginResetModel();
    m_nurHinweise = nur;
    endResetModel();
}

quint32 ErgebnisModell::eintragenBytes(std::string_view text) {
    // Empty text is number 0 without a lookup. A new text is decoded once and remembered under its
    // bytes.
    if (text.empty())
        return 0;
    // Bank names and BICs repeat from row to row: found by their bytes, a
    // text is made only for a new one.
    if (const auto it = m_bytesNummern.find(text); it != m_bytesNummern.end())
        return it->second;
    const quint32 nr = eintragen(AlsText(text));
    m_bytesNummern.emplace(std::string(text), nr);
    return nr;
}

// A new text gets the next free number, which is the current size of m_verschieden; a repeated
// text gets its earlier number back.
quint32 ErgebnisModell::eintragen(const QString& text) {
    if (text.isEmpty())
        return 0;
    auto it = m_nummern.constFind(text);
    if (it != m_nummern.constEnd())
        return it.value();
    const quint32 nr = quint32(m_verschieden.size());
    m_verschieden.append(text);
    m_nummern.insert(text, nr);
    return nr;
}

void ErgebnisModell::offeneZeileAblegen() {
    if (!m_offen)
        return;
    m_offen = false;
    Zeile& z = zeile(m_anzahl - 1);
    // The texts come as UTF-8 and are kept so.
    qsizetype gesamt = 0;
    // The three lengths are recorded first; text() uses them later to find each text.
    for (int i = 0; i < 3; ++i) {
        z.laenge[i] = quint32(m_offeneTexte[i].size());
        gesamt += z.laenge[i];
    }
    // A row's texts stay in one block; a row too long for a block gets one of its own.
    if (m_texte.empty() || m_texte.back().size() + gesamt > m_texte.back().capacity()) {
        QByteArray block;
        block.reserve(qMax(TextBlockGroesse, gesamt));
        m_texte.push_back(std::move(block));
    }
    QByteArray& block = m_texte.back();
    // The block number and offset are taken before appending, because they must point at this
    // row's first byte.
    z.block = quint32(m_texte.size() - 1);
    z.versatz = quint32(block.size());
    for (int i = 0; i < 3; ++i) {
        block.append(m_offeneTexte[i].data(), qsizetype(m_offeneTexte[i].size()));
        m_offeneTexte[i].clear();
    }
}

qint64 ErgebnisModell::speicherBytes() const {
    // Counts the memory reserved rather than the memory used: whole row blocks, block capacities,
    // and two bytes per reserved character of each interned text.
    qint64 n = qint64(m_zeilen.size()) * ZeilenJeBlock * qint64(sizeof(Zeile));
    for (const QByteArray& b : m_texte)
        n += b.capacity();
    for (const QString& s : m_verschieden)
        n += s.capacity() * 2;
    return n;
}
