/*
 * Keeps an SQLite file with one row per run (laeufe) and the run's saved records as binary blocks
 * (stapel). Each entry in a block is a varint record number, the key values, a flags byte, the old
 * values of the written targets and the new texts. JournalSchreiber gathers entries of one batch
 * in memory through vormerken, confirms them through gespeichert, sends large batches in parts
 * into one open transaction, and commits with festschreiben or rolls back with verwerfen.
 * JournalEintraege reads a run's blocks back, indexes entries by their encoded key bytes, and
 * finden decodes one entry on demand.
 */
#include "journal.h"

#include "platform/dao/dao.h"
#include "platform/dao/fehlernummern.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace {

// The type byte of a value.
enum Typ : quint8 { Null = 0, Ganz = 1, Real = 2, Text = 3, Bytes = 4, Sonst = 5 };
// The flags byte of an entry: bits 0-2 a target was written, bits 3-5 its old value was what was written.
constexpr int GleichVerschiebung = 3;
// Bytes of a batch kept in memory before they go to the journal's open transaction.
constexpr size_t TeilGroesse = size_t(4) << 20;

// Seven bits per byte, low bits first, the high bit set on every byte but the last: 300 becomes
// 0xAC 0x02.
template <typename Ziel> void varint(Ziel& z, quint64 v) {
    while (v >= 0x80) {
        z.push_back(char(quint8(v) | 0x80));
        v >>= 7;
    }
    z.push_back(char(v));
}

// Length-prefixed bytes: the count as varint, then the bytes unchanged; Leser::text reads the same
// layout for texts and byte values.
template <typename Ziel> void text(Ziel& z, std::string_view t) {
    varint(z, t.size());
    z.append(t);
}

// Reads a block back; a block that ends early or says nonsense is damaged.
class Leser {
public:
    // Holds pointers into b without copying, so b must live and stay unchanged while the reader is
    // in use.
    explicit Leser(const QByteArray& b) : m_p(b.constData()), m_anfang(b.constData()), m_ende(b.constData() + b.size()) {}
    bool ende() const { return m_p >= m_ende; }
    size_t stand() const { return size_t(m_p - m_anfang); }
    void setzen(size_t stand) { m_p = m_anfang + stand; }
    // Reads at most ten bytes (shifts 0 to 63 in steps of 7); a tenth byte that still has its high
    // bit set counts as damage.
    quint64 varint() {
        quint64 v = 0;
        for (int schiebe = 0; schiebe < 64; schiebe += 7) {
            const quint8 b = byte();
            v |= quint64(b & 0x7F) << schiebe;
            if (!(b & 0x80))
                return v;
        }
        beschaedigt();
    }
    // Every read passes through this bounds check, so a truncated block throws instead of reading
    // past its end.
    quint8 byte() {
        if (m_p >= m_ende)
            beschaedigt();
        return quint8(*m_p++);
    }
    // Returns a view into the block itself, valid as long as the block lives; a length longer than
    // the rest of the block counts as damage.
    std::string_view text() {
        const quint64 n = varint();
        if (n > quint64(m_ende - m_p))
            beschaedigt();
        const std::string_view t(m_p, size_t(n));
        m_p += n;
        return t;
    }
    QVariant wert() {
        switch (byte()) {
        case Null: return QVariant();
        case Ganz: {
            const quint64 z = varint();
            // Undoes the zigzag form WertAnhaengen wrote, (z >> 1) ^ -(z & 1): 3 gives 1 ^ -1 =
            // -2, 4 gives 2.
            return QVariant(qlonglong((z >> 1) ^ (~(z & 1) + 1)));
        }
        case Real: {
            // The eight bytes are copied as they lie in memory, the same way WertAnhaengen
            // appended them.
            const std::string_view t = roh(sizeof(double));
            double d;
            std::memcpy(&d, t.data(), sizeof d);
            return QVariant(d);
        }
        case Text: {
            const std::string_view t = text();
            return QVariant(QString::fromUtf8(t.data(), qsizetype(t.size())));
        }
        case Bytes: {
            const std::string_view t = text();
            return QVariant(QByteArray(t.data(), qsizetype(t.size())));
        }
        case Sonst: {
            // The stored type id is handed to QVariant::convert, which turns the text back into
            // the date, time or other type that WertAnhaengen wrote under its default case.
            const int typ = int(varint());
            const std::string_view t = text();
            QVariant v(QString::fromUtf8(t.data(), qsizetype(t.size())));
            v.convert(QMetaType(typ));
            return v;
        }
        // Any other type byte is damage; beschaedigt never returns, so no value is needed after
        // the switch.
        default: beschaedigt();
        }
    }
    // Skips a value, giving its bytes.
    std::string_view wertBytes() {
        // Walks a value exactly as wert does without decoding it; the returned bytes include the
        // type byte, which is what lets JournalEintraege compare keys as raw bytes.
        const char* a = m_p;
        switch (byte()) {
        case Null: break;
        case Ganz: varint(); break;
        case Real: roh(sizeof(double)); break;
        case Text:
        case Bytes: text(); break;
        case Sonst:
            varint();
            text();
            break;
        default: beschaedigt();
        }
        return std::string_view(a, size_t(m_p - a));
    }

private:
    // Fixed-size raw bytes, used for doubles; too few left in the block counts as damage.
    std::string_view roh(size_t n) {
        if (n > size_t(m_ende - m_p))
            beschaedigt();
        const std::string_view t(m_p, n);
        m_p += n;
        return t;
    }
    // Every malformed block ends in this one Fehler, whatever byte was wrong.
    [[noreturn]] static void beschaedigt() {
        throw Fehler(dao::nr::Allgemein, QStringLiteral("Das Journal ist beschädigt."));
    }
    const char* m_p;
    const char* m_anfang;
    const char* m_ende;
};

// Lists go into text columns as compact JSON arrays of strings.
QString json(const QStringList& liste) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(liste)).toJson(QJsonDocument::Compact));
}
// Text that is no JSON array gives an empty list; an element that is no string becomes an empty
// string.
QStringList ausJson(const QString& text) {
    QStringList liste;
    for (const QJsonValue& v : QJsonDocument::fromJson(text.toUtf8()).array())
        liste << v.toString();
    return liste;
}

QString spalte(sqlite3_stmt* s, int i) {
    // Uses sqlite's byte count, so the text needs no terminating zero; a NULL column has zero
    // bytes and gives an empty string.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
}

// Local time as text; every writer and laufLesen use this one format, so QDateTime::fromString
// parses back what was stored.
constexpr const char* Zeitformat = "yyyy-MM-dd HH:mm:ss";

// A prepared statement, finalized at the end of its scope.
class Anweisung {
public:
    // A failed prepare leaves a null statement; callers test it through operator bool and report
    // through Journal::fehler, which reads the error from the connection.
    Anweisung(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_s, nullptr) != SQLITE_OK)
            m_s = nullptr;
    }
    // sqlite3_finalize does nothing for a null statement, so a failed prepare needs no special
    // case here.
    ~Anweisung() { sqlite3_finalize(m_s); }
    sqlite3_stmt* get() const { return m_s; }
    explicit operator bool() const { return m_s != nullptr; }
    void text(int i, const QString& t) {
        const QByteArray b = t.toUtf8();
        // SQLITE_TRANSIENT makes sqlite copy the bytes, needed because b is destroyed when this
        // method returns.
        sqlite3_bind_text(m_s, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }

private:
    sqlite3_stmt* m_s = nullptr;
};

// laufLesen reads these columns by index in this order, so both change together; the trailing
// space lets callers append WHERE or ORDER BY.
constexpr const char* LaufSpalten =
    "SELECT nr, zeit, art, quelle, tabelle, felder, schluessel, datensaetze, rueckgaengig FROM laeufe ";

JournalLauf laufLesen(sqlite3_stmt* s) {
    JournalLauf l;
    l.nr = long(sqlite3_column_int64(s, 0));
    l.zeit = QDateTime::fromString(spalte(s, 1), QString::fromLatin1(Zeitformat));
    l.art = QuellArt(sqlite3_column_int(s, 2));
    l.quelle = spalte(s, 3);
    l.tabelle = spalte(s, 4);
    // felder holds one string per FeldRolle in enum order, as laufAnlegen wrote them; a shorter
    // list leaves the remaining roles as they are, extra elements are ignored.
    const QStringList felder = ausJson(spalte(s, 5));
    for (int i = 0; i < FeldRollenAnzahl && i < felder.size(); ++i)
        l.felder[FeldRolle(i)] = felder[i];
    l.schluessel = ausJson(spalte(s, 6));
    l.datensaetze = long(sqlite3_column_int64(s, 7));
    // rueckgaengig stays unset while the run has not been undone.
    if (sqlite3_column_type(s, 8) != SQLITE_NULL)
        l.rueckgaengig = QDateTime::fromString(spalte(s, 8), QString::fromLatin1(Zeitformat));
    return l;
}

} // namespace

// The text a run is recorded under and matched by in letzterOffener: a file by its absolute path,
// so relative paths from different working directories give the same text; a connection string
// without empty attributes and without PWD or PASSWORD, so no password reaches the journal.
QString JournalQuelle(const Quelle& quelle) {
    switch (quelle.art) {
    case QuellArt::Datei: return QFileInfo(quelle.text).absoluteFilePath();
    case QuellArt::Odbc: return quelle.text;
    case QuellArt::Connect: {
        QStringList behalten;
        for (const QString& a : dao::VerbindungsAttribute(quelle.text)) {
            const QString s = dao::AttributSchluessel(a);
            if (!a.trimmed().isEmpty() && s != QLatin1String("PWD") && s != QLatin1String("PASSWORD"))
                behalten << a;
        }
        return behalten.join(QLatin1Char(';'));
    }
    }
    return quelle.text;
}

void JournalPuffer::wachsen(size_t mehr) {
    // Grows to the largest of double the room, what is needed now, and 64 KiB. Example: 100 bytes
    // used, 65536 room, 70000 more gives max(131072, 70100, 65536) = 131072; the used bytes are
    // copied over.
    const size_t platz = std::max({m_platz * 2, m_groesse + mehr, size_t(1) << 16});
    auto neu = std::make_unique<char[]>(platz);
    if (m_groesse)
        std::memcpy(neu.get(), m_p.get(), m_groesse);
    m_p = std::move(neu);
    m_platz = platz;
}

namespace {

// A value in the journal's form: a type byte, then the value. Null, whole
// numbers, reals, texts and bytes keep their type; a date or time is kept
// as its text with its type.
template <typename Ziel> void WertAnhaengen(Ziel& z, const QVariant& wert) {
    // Tested before the type, so a null of any type becomes the single Null byte.
    if (dao::IstNull(wert)) {
        z.push_back(char(Null));
        return;
    }
    switch (wert.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    // All these whole-number types share one encoding, so a key read once as Int and once as
    // LongLong yields the same bytes for the lookup in JournalEintraege.
    case QMetaType::Long: {
        const qint64 v = wert.toLongLong();
        z.push_back(char(Ganz));
        // Zigzag keeps small magnitudes of either sign short: -1 becomes 1, 1 becomes 2, -2
        // becomes 3.
        varint(z, (quint64(v) << 1) ^ quint64(v >> 63));
        return;
    }
    case QMetaType::Double:
    // A float is widened, so it reads back as a double.
    case QMetaType::Float: {
        const double d = wert.toDouble();
        z.push_back(char(Real));
        z.append(std::string_view(reinterpret_cast<const char*>(&d), sizeof d));
        return;
    }
    case QMetaType::QString: {
        const QByteArray b = static_cast<const QString*>(wert.constData())->toUtf8();
        z.push_back(char(Text));
        text(z, std::string_view(b.constData(), size_t(b.size())));
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray& b = *static_cast<const QByteArray*>(wert.constData());
        z.push_back(char(Bytes));
        text(z, std::string_view(b.constData(), size_t(b.size())));
        return;
    }
    default: {
        // Dates, times, unsigned 64-bit numbers, decimals: their text and their type.
        const QByteArray b = wert.toString().toUtf8();
        z.push_back(char(Sonst));
        varint(z, quint64(wert.typeId()));
        text(z, std::string_view(b.constData(), size_t(b.size())));
        return;
    }
    }
}

} // namespace

// ---------------------------------------------------------------- the file

Journal::Journal(const QString& pfad) : m_pfad(pfad) {
    // sqlite creates the file but not its folders, so they come first; neu is taken before opening
    // because opening creates the file.
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    const bool neu = !QFileInfo::exists(pfad);
    if (sqlite3_open_v2(QFile::encodeName(pfad).constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        // A failed open can still yield a handle that carries the message; it is closed here
        // because the destructor never runs for a constructor that throws.
        const QString grund = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
        sqlite3_close(m_db);
        m_db = nullptr;
        throw Fehler(dao::nr::DateiNichtGefunden,
                     QStringLiteral("Das Journal %1 kann nicht geöffnet werden: %2").arg(pfad, grund));
    }
    // The journal holds the customers' old data: for the user alone (its
    // -wal and -shm files take the same rights).
    if (neu)
        QFile::setPermissions(pfad, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    try {
        // Another connection's lock is waited for up to ten seconds before a statement fails as
        // busy.
        sqlite3_busy_timeout(m_db, 10000);
        // Space of removed runs is given back to the disk.
        ausfuehren("PRAGMA auto_vacuum=INCREMENTAL");
        // With WAL and synchronous FULL, each commit is on the disk before it returns.
        ausfuehren("PRAGMA journal_mode=WAL");
        ausfuehren("PRAGMA synchronous=FULL");
        // One string with several statements works because ausfuehren uses sqlite3_exec, which
        // runs them in turn; stapel has no key of its own, its rowid keeps the order of a run's
        // blocks.
        ausfuehren("CREATE TABLE IF NOT EXISTS laeufe (nr INTEGER PRIMARY KEY AUTOINCREMENT, zeit TEXT NOT NULL, "
                   "art INTEGER NOT NULL, quelle TEXT NOT NULL, tabelle TEXT NOT NULL, felder TEXT NOT NULL, "
                   "schluessel TEXT NOT NULL, datensaetze INTEGER NOT NULL DEFAULT 0, rueckgaengig TEXT);"
                   "CREATE TABLE IF NOT EXISTS stapel (lauf INTEGER NOT NULL, anzahl INTEGER NOT NULL, "
                   "daten BLOB NOT NULL);"
                   "CREATE INDEX IF NOT EXISTS stapel_lauf ON stapel (lauf)");
    } catch (...) {
        // Closed for the same reason as a failed open: the object is never finished.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

Journal::~Journal() {
    sqlite3_close(m_db);
}

// Never returns. The message reads "Das Journal <path> kann nicht <was>: <reason>", with a full
// disk given its own German reason instead of sqlite's text.
void Journal::fehler(const QString& was) const {
    const int code = sqlite3_errcode(m_db);
    QString grund = QString::fromUtf8(sqlite3_errmsg(m_db));
    if (code == SQLITE_FULL)
        grund = QStringLiteral("Der Datenträger ist voll.");
    throw Fehler(dao::nr::Allgemein, QStringLiteral("Das Journal %1 kann nicht %2: %3").arg(m_pfad, was, grund));
}

// Any failure of the statement is reported as a failure to write.
void Journal::ausfuehren(const char* sql) {
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fehler(QStringLiteral("geschrieben werden"));
}

void Journal::transaktionBeginnen() {
    // IMMEDIATE takes the write lock at once, so a busy journal fails here, after the busy
    // timeout, and not at the first write of a batch.
    ausfuehren("BEGIN IMMEDIATE");
}
void Journal::transaktionFestschreiben() {
    ausfuehren("COMMIT");
}
// Does nothing outside a transaction, so it may follow any failure, a failed BEGIN too; its own
// result is ignored because it runs while another error is being handled.
void Journal::transaktionZuruecknehmen() {
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

std::vector<JournalLauf> Journal::laeufe() const {
    std::vector<JournalLauf> liste;
    // Newest run first.
    Anweisung a(m_db, (std::string(LaufSpalten) + "ORDER BY nr DESC").c_str());
    if (!a)
        fehler(QStringLiteral("gelesen werden"));
    int rc;
    while ((rc = sqlite3_step(a.get())) == SQLITE_ROW)
        liste.push_back(laufLesen(a.get()));
    if (rc != SQLITE_DONE)
        fehler(QStringLiteral("gelesen werden"));
    return liste;
}

std::optional<JournalLauf> Journal::lauf(long nr) const {
    Anweisung a(m_db, (std::string(LaufSpalten) + "WHERE nr = ?").c_str());
    if (!a)
        fehler(QStringLiteral("gelesen werden"));
    // nr is the primary key, so at most one row matches.
    sqlite3_bind_int64(a.get(), 1, nr);
    return hoechstensEinLauf(a.get());
}

std::optional<JournalLauf> Journal::hoechstensEinLauf(sqlite3_stmt* abfrage) const {
    // Steps once; callers' queries return at most one row.
    const int rc = sqlite3_step(abfrage);
    if (rc == SQLITE_ROW)
        return laufLesen(abfrage);
    if (rc != SQLITE_DONE)
        fehler(QStringLiteral("gelesen werden"));
    return std::nullopt;
}

std::optional<JournalLauf> Journal::letzterOffener(const QString& quelle, QuellArt art, const QString& tabelle) const {
    // An empty quelle finds the newest run not undone in the whole journal; otherwise source text,
    // kind and table must all match, and the ?1..?3 parameters exist only in that form of the
    // query.
    const bool alle = quelle.isEmpty();
    Anweisung a(m_db, (std::string(LaufSpalten) + "WHERE rueckgaengig IS NULL" +
                       (alle ? "" : " AND quelle = ?1 AND art = ?2 AND tabelle = ?3") + " ORDER BY nr DESC LIMIT 1")
                          .c_str());
    if (!a)
        fehler(QStringLiteral("gelesen werden"));
    if (!alle) {
        a.text(1, quelle);
        sqlite3_bind_int(a.get(), 2, int(art));
        a.text(3, tabelle);
    }
    return hoechstensEinLauf(a.get());
}

// Stamps the current local time; an unknown nr changes no row and is not reported.
void Journal::rueckgaengigMarkieren(long nr) {
    Anweisung a(m_db, "UPDATE laeufe SET rueckgaengig = ? WHERE nr = ?");
    if (!a)
        fehler(QStringLiteral("geschrieben werden"));
    a.text(1, QDateTime::currentDateTime().toString(QString::fromLatin1(Zeitformat)));
    sqlite3_bind_int64(a.get(), 2, nr);
    if (sqlite3_step(a.get()) != SQLITE_DONE)
        fehler(QStringLiteral("geschrieben werden"));
}

void Journal::aufraeumen(int behalten) {
    Anweisung a(m_db, "SELECT nr FROM laeufe ORDER BY nr DESC LIMIT 1 OFFSET ?");
    if (!a)
        fehler(QStringLiteral("gelesen werden"));
    sqlite3_bind_int(a.get(), 1, qMax(1, behalten) - 1);
    if (sqlite3_step(a.get()) != SQLITE_ROW)
        return; // not more runs than are kept
    const qint64 aeltesterBehalten = sqlite3_column_int64(a.get(), 0);
    transaktionBeginnen();
    try {
        for (const char* sql : {"DELETE FROM stapel WHERE lauf < ?", "DELETE FROM laeufe WHERE nr < ?"}) {
            Anweisung d(m_db, sql);
            if (!d)
                fehler(QStringLiteral("geschrieben werden"));
            sqlite3_bind_int64(d.get(), 1, aeltesterBehalten);
            if (sqlite3_step(d.get()) != SQLITE_DONE)
                fehler(QStringLiteral("geschrieben werden"));
        }
        transaktionFestschreiben();
    } catch (...) {
        transaktionZuruecknehmen();
        throw;
    }
    // Gives freed pages back after the commit; its result is ignored because the deletion already
    // holds.
    sqlite3_exec(m_db, "PRAGMA incremental_vacuum", nullptr, nullptr, nullptr);
}

// Only the run's head: datensaetze starts at 0 and grows with stapelSchreiben, rueckgaengig stays
// NULL. The new autoincrement number identifies the run from here on.
long Journal::laufAnlegen(const JournalLauf& kopf) {
    Anweisung a(m_db, "INSERT INTO laeufe (zeit, art, quelle, tabelle, felder, schluessel) VALUES (?,?,?,?,?,?)");
    if (!a)
        fehler(QStringLiteral("geschrieben werden"));
    a.text(1, kopf.zeit.toString(QString::fromLatin1(Zeitformat)));
    sqlite3_bind_int(a.get(), 2, int(kopf.art));
    a.text(3, kopf.quelle);
    a.text(4, kopf.tabelle);
    QStringList felder;
    for (int i = 0; i < FeldRollenAnzahl; ++i)
        felder << kopf.felder[FeldRolle(i)];
    a.text(5, json(felder));
    a.text(6, json(kopf.schluessel));
    if (sqlite3_step(a.get()) != SQLITE_DONE)
        fehler(QStringLiteral("geschrieben werden"));
    return long(sqlite3_last_insert_rowid(m_db));
}

void Journal::stapelSchreiben(long lauf, std::string_view daten, long anzahl) {
    Anweisung a(m_db, "INSERT INTO stapel (lauf, anzahl, daten) VALUES (?,?,?)");
    Anweisung z(m_db, "UPDATE laeufe SET datensaetze = datensaetze + ? WHERE nr = ?");
    if (!a || !z)
        fehler(QStringLiteral("geschrieben werden"));
    sqlite3_bind_int64(a.get(), 1, lauf);
    sqlite3_bind_int64(a.get(), 2, anzahl);
    // SQLITE_STATIC lets sqlite use daten without copying, which holds because both statements are
    // stepped and finalized before this method returns.
    sqlite3_bind_blob64(a.get(), 3, daten.data(), sqlite3_uint64(daten.size()), SQLITE_STATIC);
    // Keeps datensaetze equal to the sum of the run's batch counts, which JournalEintraege uses to
    // reserve room.
    sqlite3_bind_int64(z.get(), 1, anzahl);
    sqlite3_bind_int64(z.get(), 2, lauf);
    if (sqlite3_step(a.get()) != SQLITE_DONE || sqlite3_step(z.get()) != SQLITE_DONE)
        fehler(QStringLiteral("geschrieben werden"));
}

std::vector<QByteArray> Journal::stapel(long lauf) const {
    std::vector<QByteArray> liste;
    // rowid order is insertion order, so blocks and their entries come back in the order written.
    Anweisung a(m_db, "SELECT daten FROM stapel WHERE lauf = ? ORDER BY rowid");
    if (!a)
        fehler(QStringLiteral("gelesen werden"));
    sqlite3_bind_int64(a.get(), 1, lauf);
    int rc;
    while ((rc = sqlite3_step(a.get())) == SQLITE_ROW)
        liste.emplace_back(static_cast<const char*>(sqlite3_column_blob(a.get(), 0)), sqlite3_column_bytes(a.get(), 0));
    if (rc != SQLITE_DONE)
        fehler(QStringLiteral("gelesen werden"));
    return liste;
}

// ---------------------------------------------------------------- writing a run

JournalSchreiber::JournalSchreiber(const QString& pfad, JournalLauf kopf, int behalten)
    : m_journal(pfad), m_kopf(std::move(kopf)), m_behalten(behalten) {}

JournalSchreiber::~JournalSchreiber() = default;

// The batch number ties entries to the batch they were collected for; a different number means the
// previous batch's entries are stale.
void JournalSchreiber::vormerken(long nummer, long stapel, const QVector<QVariant>& schluessel, const QVariant alt[3],
                                 const std::optional<std::string_view> neu[3]) {
    if (stapel != m_stapel) {
        // A new batch: what was collected for one that was rolled back goes.
        verwerfen();
        m_stapel = stapel;
    }
    quint8 flags = 0;
    for (int i = 0; i < 3; ++i)
        flags |= neu[i] ? quint8(1 << i) : 0;
    // Nothing enters m_offen either, so a later gespeichert for this number finds no entry and
    // counts nothing.
    if (!flags)
        return; // a record saved with no target written changes nothing
    // The entry goes where it belongs at once; a save that fails leaves a gap.
    const size_t anfang = m_daten.size();
    varint(m_daten, quint64(nummer));
    for (const QVariant& k : schluessel)
        WertAnhaengen(m_daten, k);
    const size_t flagsStand = m_daten.size();
    // A placeholder: the equal-value bits are only known after comparing the old values, so the
    // byte is filled in below.
    m_daten.push_back(0);
    for (int i = 0; i < 3; ++i) {
        if (!neu[i])
            continue;
        // An old value that is the text written (a run made again) takes no room.
        const QVariant& a = alt[i];
        // Only a QString old value is compared; any other type is always stored. Example: old text
        // equal to the new text sets bit 3+i and stores no value bytes.
        if (a.typeId() == QMetaType::QString &&
            QAnyStringView::equal(*static_cast<const QString*>(a.constData()),
                                  QUtf8StringView(neu[i]->data(), qsizetype(neu[i]->size())))) {
            flags |= quint8(1 << (i + GleichVerschiebung));
            continue;
        }
        WertAnhaengen(m_daten, a);
    }
    m_daten[flagsStand] = char(flags);
    for (int i = 0; i < 3; ++i)
        if (neu[i])
            text(m_daten, *neu[i]);
    // gespeichert walks m_offen in call order and takes record numbers to rise within a batch.
    m_offen.push_back({nummer, anfang, m_daten.size()});
}

// A report for another batch is ignored and reads as success. Example: open entries 4, 5 and 7
// with gespeichert(7) move 4 and 5 to the gaps and count 7.
bool JournalSchreiber::gespeichert(long nummer, long stapel) {
    if (stapel != m_stapel)
        return true;
    // Saves before it that were never reported failed: their entries go.
    while (m_kopfIndex < m_offen.size() && m_offen[m_kopfIndex].nummer < nummer)
        m_luecken.push_back(m_offen[m_kopfIndex++]);
    if (m_kopfIndex < m_offen.size() && m_offen[m_kopfIndex].nummer == nummer) {
        ++m_kopfIndex;
        ++m_anzahl;
    }
    if (m_kopfIndex == m_offen.size()) {
        m_offen.clear();
        m_kopfIndex = 0;
        // A batch as large as a whole file goes to the journal in parts, in
        // one transaction committed with the batch: memory stays small.
        if (m_daten.size() >= TeilGroesse && !m_fehler) {
            try {
                teilSchreiben();
            } catch (const Fehler& f) {
                m_fehler = f;
            }
        }
    }
    return !m_fehler;
}

// The entries saved so far into the journal's open transaction.
void JournalSchreiber::teilSchreiben() {
    // Gaps are cut from the back, so the offsets of earlier gaps stay valid as bytes are removed.
    for (auto it = m_luecken.rbegin(); it != m_luecken.rend(); ++it)
        m_daten.erase(it->anfang, it->ende - it->anfang);
    m_luecken.clear();
    if (!m_transaktion) {
        m_journal.transaktionBeginnen();
        m_transaktion = true;
        // The run's head is created inside the first transaction, so a run with no saved entry
        // leaves no row.
        if (m_kopf.nr == 0) {
            m_kopf.zeit = QDateTime::currentDateTime();
            m_kopf.nr = m_journal.laufAnlegen(m_kopf);
            m_nrNeu = true;
        }
    }
    // A part made only of gaps writes no block, yet the transaction stays open for the batch.
    if (m_anzahl > 0)
        m_journal.stapelSchreiben(m_kopf.nr, m_daten.ansicht(), m_anzahl);
    m_daten.clear();
    m_anzahl = 0;
}

// A stored part error is thrown after discarding the batch; a commit for another batch only
// discards; otherwise unreported entries become gaps, the rest is written and the transaction
// committed.
void JournalSchreiber::festschreiben(long stapel) {
    if (m_fehler) {
        const Fehler f = *m_fehler;
        verwerfen();
        throw f;
    }
    if (stapel != m_stapel) {
        verwerfen(); // what is collected belongs to a batch that was rolled back
        return;
    }
    // Entries of saves not reported (never sent, failed) are no part of the batch.
    m_luecken.insert(m_luecken.end(), m_offen.begin() + qsizetype(m_kopfIndex), m_offen.end());
    m_offen.clear();
    m_kopfIndex = 0;
    // No saved entry and no earlier part: nothing is written and no transaction was opened.
    if (m_anzahl == 0 && !m_transaktion) {
        verwerfen();
        return;
    }
    try {
        teilSchreiben();
        m_journal.transaktionFestschreiben();
        m_transaktion = false;
        // After the commit the run's head stays, even when a later batch is rolled back.
        m_nrNeu = false;
    } catch (...) {
        verwerfen();
        throw;
    }
    // No batch open: the next vormerken starts one.
    m_stapel = -1;
}

// A rollback also drops parts already written for the batch and, when it was entered in the same
// transaction, the run's head; resetting m_kopf.nr makes the next part create it again.
void JournalSchreiber::verwerfen() {
    if (m_transaktion) {
        m_journal.transaktionZuruecknehmen();
        m_transaktion = false;
        // The run's head went with the transaction it was entered in.
        if (m_nrNeu)
            m_kopf.nr = 0;
    }
    m_nrNeu = false;
    m_fehler.reset();
    m_offen.clear();
    m_luecken.clear();
    m_kopfIndex = 0;
    m_stapel = -1;
    m_daten.clear();
    m_anzahl = 0;
}

void JournalSchreiber::abschliessen() {
    // Old runs are only trimmed after a run that recorded something.
    if (m_kopf.nr == 0)
        return; // nothing was recorded, nothing removed
    try {
        m_journal.aufraeumen(m_behalten);
    } catch (const Fehler&) {
        // the older runs stay until the next run
    }
}

// ---------------------------------------------------------------- reading a run

JournalEintraege::JournalEintraege(const Journal& journal, const JournalLauf& lauf) : m_stapel(journal.stapel(lauf.nr)) {
    // One pass over all blocks builds the index; values are skipped, not decoded, and datensaetze
    // gives the number of entries to reserve for.
    const int schluesselSpalten = int(lauf.schluessel.size());
    m_orte.reserve(size_t(lauf.datensaetze));
    m_index.reserve(size_t(lauf.datensaetze));
    for (size_t s = 0; s < m_stapel.size(); ++s) {
        Leser l(m_stapel[s]);
        while (!l.ende()) {
            const long nummer = long(l.varint());
            const size_t anfang = l.stand();
            for (int k = 0; k < schluesselSpalten; ++k)
                l.wertBytes();
            // The key is the raw bytes of its values; the view points into m_stapel, which is not
            // resized afterwards. A key seen twice keeps the later entry in the index, while the
            // earlier one stays in m_orte and ends up in nichtGefunden.
            const std::string_view schluessel(m_stapel[s].constData() + anfang, l.stand() - anfang);
            // The offset of the flags byte, where finden resumes decoding.
            const size_t versatz = l.stand();
            const quint8 flags = l.byte();
            for (int i = 0; i < 3; ++i)
                if ((flags & (1 << i)) && !(flags & (1 << (i + GleichVerschiebung))))
                    l.wertBytes();
            for (int i = 0; i < 3; ++i)
                if (flags & (1 << i))
                    l.text();
            m_index[schluessel] = m_orte.size();
            m_orte.push_back({quint32(s), quint32(versatz), nummer, false});
        }
    }
}

bool JournalEintraege::finden(const QVector<QVariant>& schluessel, Eintrag& e) {
    // The searched key is encoded as WertAnhaengen wrote it, so the lookup compares bytes.
    m_suche.clear();
    for (const QVariant& k : schluessel)
        WertAnhaengen(m_suche, k);
    const auto it = m_index.find(std::string_view(m_suche));
    if (it == m_index.end())
        return false;
    Ort& ort = m_orte[it->second];
    // Marks the entry as reached, which nichtGefunden reads.
    ort.gefunden = true;
    Leser l(m_stapel[ort.stapel]);
    l.setzen(ort.versatz);
    e.nummer = ort.nummer;
    const quint8 flags = l.byte();
    // The low three bits, one per target written.
    e.geschrieben = flags & 7;
    for (int i = 0; i < 3; ++i) {
        e.alt[i] = QVariant();
        e.neu[i] = {};
        if ((flags & (1 << i)) && !(flags & (1 << (i + GleichVerschiebung))))
            e.alt[i] = l.wert();
    }
    for (int i = 0; i < 3; ++i)
        if (flags & (1 << i))
            e.neu[i] = l.text();
    // An old value that was the text written.
    for (int i = 0; i < 3; ++i)
        if (flags & (1 << (i + GleichVerschiebung)))
            e.alt[i] = QVariant(QString::fromUtf8(e.neu[i].data(), qsizetype(e.neu[i].size())));
    return true;
}

// The sorted record numbers of entries no call of finden reached.
std::vector<long> JournalEintraege::nichtGefunden() const {
    std::vector<long> liste;
    for (const Ort& o : m_orte)
        if (!o.gefunden)
            liste.push_back(o.nummer);
    std::sort(liste.begin(), liste.end());
    return liste;
}
