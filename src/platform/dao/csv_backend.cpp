/*
 * Presents one CSV file as a database with a single table named after the file, read front to back
 * and rewritten only inside a transaction. AufbauLesen scans the whole file once for its encoding,
 * separator, column names, record count, size and change time, and CsvDatenbank keeps that result
 * and hands a copy to every CsvRecordset it opens. A recordset reads one record at a time through
 * Leser and keeps saved cells per record in m_gesetzt. Inside a transaction, every record it
 * passes is written to a temporary file beside the original. CommitTrans renames that file over
 * the original, but only once the run has reached the end and the original's size and change time
 * still match the scan.
 */
#include "csv_backend.h"

#include "fehlernummern.h"
#include "platform/utf8pruefer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dao::csv {

namespace {

// One MiB: the size of each read, the size of each copy in beginnen, and the fill level at which
// the output buffer is written out.
constexpr size_t Block = 1 << 20;

[[noreturn]] void keinCsv(const QString& pfad, const QString& warum) {
    throw Fehler(nr::UnbekanntesFormat, QStringLiteral("Die Datei %1 lässt sich nicht als CSV-Datei lesen: %2")
                                            .arg(QDir::toNativeSeparators(pfad), warum));
}

// Turns an errno value into a message: full disk and missing rights get their own German text, and
// any other error gets the system's text in the local 8-bit encoding.
QString Systemfehler(int fehler) {
    if (fehler == ENOSPC || fehler == EDQUOT)
        return QStringLiteral("Der Datenträger ist voll.");
    if (fehler == EACCES || fehler == EPERM || fehler == EROFS)
        return QStringLiteral("Keine Berechtigung zum Schreiben in diesem Ordner.");
    return QString::fromLocal8Bit(std::strerror(fehler));
}

// Windows-1252's characters 0x80 to 0x9F (0: not assigned).
constexpr char16_t Cp1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0};

// Code points below 0x800 take two UTF-8 bytes and the rest take three. For example, 0xE4 gives
// U+00E4, which is C3 A4, and 0x80 gives U+20AC, which is E2 82 AC.
void Cp1252NachUtf8(std::string_view ein, std::string& aus) {
    aus.clear();
    for (const char c : ein) {
        const unsigned char b = static_cast<unsigned char>(c);
        char16_t z = b;
        if (b < 0x80) {
            aus.push_back(c);
            continue;
        }
        if (b < 0xA0)
            z = Cp1252[b - 0x80] ? Cp1252[b - 0x80] : char16_t(b);
        if (z < 0x800) {
            aus.push_back(char(0xC0 | (z >> 6)));
        } else {
            aus.push_back(char(0xE0 | (z >> 12)));
            aus.push_back(char(0x80 | ((z >> 6) & 0x3F)));
        }
        aus.push_back(char(0x80 | (z & 0x3F)));
    }
}

// False when the text holds a character Windows-1252 does not have.
bool Utf8NachCp1252(std::string_view ein, std::string& aus) {
    // QString holds UTF-16 units, so a character outside the BMP arrives as two surrogate units;
    // neither is in the table, so the function returns false.
    aus.clear();
    const QString text = QString::fromUtf8(ein.data(), qsizetype(ein.size()));
    for (const QChar q : text) {
        const char16_t z = q.unicode();
        // Below 0x80 and from 0xA0 to 0xFF, the code point and the Windows-1252 byte are the same.
        if (z < 0x80 || (z >= 0xA0 && z <= 0xFF)) {
            aus.push_back(char(z));
            continue;
        }
        // -1 means not found; otherwise b is the byte whose table entry equals z.
        int b = -1;
        for (int i = 0; i < 32; ++i)
            if (Cp1252[i] == z)
                b = 0x80 + i;
        if (b < 0)
            return false;
        aus.push_back(char(b));
    }
    return true;
}


enum class Kodierung { Utf8, Windows1252 };

// What the look at the whole file found.
struct Aufbau {
    Kodierung kodierung = Kodierung::Utf8;
    // Either 3 for a UTF-8 mark or 0 for none; readers skip this many bytes before the header.
    size_t bom = 0; // bytes of the byte-order mark
    char trenner = ';';
    // Counts the non-empty lines after the header; empty lines are not counted.
    long datensaetze = 0;
    QStringList namen;
    qint64 groesse = 0;
    // Together with groesse, festschreiben compares this against the file at commit to see whether
    // another program changed it.
    qint64 geaendert = 0; // nanoseconds of the last change
};

// Splits a record's bytes at the separator outside quotes: the cells' spans.
void Zerlegen(std::string_view roh, char trenner, std::vector<std::pair<size_t, size_t>>& zellen) {
    // Each quote flips the quoted state, so a doubled quote leaves it unchanged. Spans are [begin,
    // end) offsets that include any quotes. There is always at least one cell, and n separators
    // give n+1 cells: a;"b;c";d gives three.
    zellen.clear();
    bool inAnf = false;
    size_t anfang = 0;
    for (size_t i = 0; i < roh.size(); ++i) {
        const char c = roh[i];
        if (c == '"')
            inAnf = !inAnf;
        else if (c == trenner && !inAnf) {
            zellen.emplace_back(anfang, i);
            anfang = i + 1;
        }
    }
    zellen.emplace_back(anfang, roh.size());
}

// A cell's text: the quotes around it gone, doubled quotes single.
std::string_view Entquoten(std::string_view zelle, std::string& puffer) {
    // Only a cell that begins with a quote is changed. The result is either a view of the input or
    // a view of puffer, and callers tell which by comparing data pointers. For example, "a""b"
    // becomes a"b.
    if (zelle.size() < 2 || zelle.front() != '"')
        return zelle;
    puffer.clear();
    // The closing quote is dropped only if it is there, so a cell missing its closing quote keeps
    // the rest of its text.
    const std::string_view innen = zelle.substr(1, zelle.size() - (zelle.back() == '"' ? 2 : 1));
    for (size_t i = 0; i < innen.size(); ++i) {
        puffer.push_back(innen[i]);
        if (innen[i] == '"' && i + 1 < innen.size() && innen[i + 1] == '"')
            ++i;
    }
    return puffer;
}

bool StatLesen(int fd, qint64& groesse, qint64& geaendert) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    groesse = qint64(st.st_size);
    // Nanoseconds since the epoch, from the POSIX st_mtim field.
    geaendert = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

// Reads records: the bytes of each up to its line end (outside quotes), and the line end itself.
class Leser {
public:
    // m_p and m_n bound the unread part of the buffer, and m_position is the file offset of the
    // next unread byte.
    explicit Leser(const QString& pfad) : m_datei(pfad) {}
    bool oeffnen() { return m_datei.open(QIODevice::ReadOnly); }
    QFile& datei() { return m_datei; }
    void ueberspringen(qint64 n) {
        // Seeking makes the buffered bytes stale, so they are dropped and the next call reads
        // again.
        m_datei.seek(n);
        m_position = n;
        m_p = m_n = 0;
    }
    // The next line; false at the end of the file.
    bool zeile(std::string& roh, std::string& ende, qint64& anfang) {
        roh.clear();
        ende.clear();
        // anfang is the file offset of the record's first byte; beginnen copies the file up to the
        // current record's offset.
        anfang = m_position;
        // inAnf lives across buffer refills, so a quoted line end in a field that spans two reads
        // is still kept inside the record.
        bool inAnf = false, etwas = false;
        for (;;) {
            if (m_p == m_n && !fuellen())
                return etwas;
            etwas = true;
            size_t i = m_p;
            for (; i < m_n; ++i) {
                const char c = m_puffer[i];
                if (c == '"')
                    inAnf = !inAnf;
                else if (c == '\n' && !inAnf)
                    break;
            }
            roh.append(m_puffer.data() + m_p, i - m_p);
            m_position += qint64(i - m_p);
            m_p = i;
            if (i < m_n) {
                ++m_p;
                ++m_position;
                // A CR just before the LF belongs to the line end, not to the record, so CRLF and
                // LF files each keep their own style when rewritten.
                if (!roh.empty() && roh.back() == '\r') {
                    roh.pop_back();
                    ende = "\r\n";
                } else {
                    ende = "\n";
                }
                return true;
            }
        }
    }

private:
    bool fuellen() {
        if (m_puffer.size() < Block)
            m_puffer.resize(Block);
        const qint64 n = m_datei.read(m_puffer.data(), qint64(Block));
        // A read error throws. End of file returns false, which zeile treats as the end of the
        // last line.
        if (n < 0)
            throw Fehler(nr::DatenbankBeschaedigt,
                         QStringLiteral("Die Datei %1 lässt sich nicht weiterlesen: %2")
                             .arg(QDir::toNativeSeparators(m_datei.fileName()), m_datei.errorString()));
        m_p = 0;
        m_n = size_t(n);
        return n > 0;
    }
    QFile m_datei;
    std::string m_puffer;
    size_t m_p = 0, m_n = 0;
    qint64 m_position = 0;
};

// The whole file once: encoding, separator, header, number of records.
Aufbau AufbauLesen(const QString& pfad) {
    Leser l(pfad);
    // Opens its own reader; the recordsets each open the file again later.
    if (!l.oeffnen())
        throw Fehler(nr::DateiNichtGefunden, QStringLiteral("Die Datei %1 lässt sich nicht öffnen: %2")
                                                 .arg(QDir::toNativeSeparators(pfad), l.datei().errorString()));
    Aufbau a;
    // Size and change time are taken at scan time, and festschreiben later compares the file
    // against them.
    StatLesen(l.datei().handle(), a.groesse, a.geaendert);
    // peek does not move the read position, so ueberspringen then sets the start after the
    // byte-order mark, or at 0 if there is none.
    const QByteArray anfang = l.datei().peek(4);
    if (anfang.startsWith("\xEF\xBB\xBF"))
        a.bom = 3;
    else if (anfang.startsWith("\xFF\xFE") || anfang.startsWith("\xFE\xFF"))
        keinCsv(pfad, QStringLiteral("Sie ist in UTF-16 gespeichert. Speichern Sie sie als CSV in UTF-8 oder "
                                     "Windows-1252."));
    l.ueberspringen(qint64(a.bom));
    Utf8Pruefer utf8;
    std::string roh, ende, kopf;
    qint64 pos = 0;
    bool erste = true;
    long zeile = 0;
    while (l.zeile(roh, ende, pos)) {
        ++zeile;
        // A NUL byte marks the file as binary, and the error names the line where it was found.
        if (roh.find('\0') != std::string::npos)
            keinCsv(pfad, QStringLiteral("Zeile %1 enthält Binärdaten; das ist keine Textdatei.").arg(zeile));
        // Only the record's bytes are checked as UTF-8, not the line ends. If the whole file
        // passes, or it has a UTF-8 mark, it is read as UTF-8; otherwise as Windows-1252.
        utf8.weiter(roh.data(), qsizetype(roh.size()));
        if (erste) {
            kopf = roh;
            erste = false;
        } else if (!roh.empty()) {
            ++a.datensaetze;
        }
    }
    // No line at all, not even a header, so the file is rejected as empty.
    if (erste)
        keinCsv(pfad, QStringLiteral("Die Datei ist leer."));
    a.kodierung = a.bom || utf8.gueltig() ? Kodierung::Utf8 : Kodierung::Windows1252;
    // The separator the header line has most of, outside quotes; ";" first.
    int anzahl[3] = {0, 0, 0};
    const char trenner[3] = {';', ',', '\t'};
    bool inAnf = false;
    for (const char c : kopf) {
        if (c == '"')
            inAnf = !inAnf;
        // Quoted separators don't count, so a header like "a;b",c counts one comma and no
        // semicolons.
        for (int i = 0; i < 3 && !inAnf; ++i)
            anzahl[i] += c == trenner[i];
    }
    int beste = 0;
    // Only a strictly higher count replaces the current choice, so ties go to the semicolon first,
    // then the comma. For example, a,b;c,d has two commas against one semicolon, so the comma
    // wins.
    for (int i = 1; i < 3; ++i)
        if (anzahl[i] > anzahl[beste])
            beste = i;
    if (anzahl[beste] == 0)
        keinCsv(pfad, QStringLiteral("Zeile 1 (die Kopfzeile) enthält kein Trennzeichen (Semikolon, Komma oder "
                                     "Tabulator)."));
    a.trenner = trenner[beste];
    std::vector<std::pair<size_t, size_t>> zellen;
    Zerlegen(kopf, a.trenner, zellen);
    std::string puffer, utf8Text;
    for (size_t i = 0; i < zellen.size(); ++i) {
        // The names are unquoted, decoded to UTF-8 where needed, trimmed, and then checked: an
        // empty name or a name that matches an earlier one regardless of case makes the file
        // unreadable.
        std::string_view name = Entquoten(std::string_view(kopf).substr(zellen[i].first, zellen[i].second - zellen[i].first), puffer);
        if (a.kodierung == Kodierung::Windows1252) {
            Cp1252NachUtf8(name, utf8Text);
            name = utf8Text;
        }
        const QString n = QString::fromUtf8(name.data(), qsizetype(name.size())).trimmed();
        if (n.isEmpty())
            keinCsv(pfad, QStringLiteral("In Zeile 1 hat Spalte %1 keinen Namen.").arg(i + 1));
        for (const QString& vorher : std::as_const(a.namen))
            if (vorher.compare(n, Qt::CaseInsensitive) == 0)
                keinCsv(pfad, QStringLiteral("In Zeile 1 kommt der Spaltenname „%1“ zweimal vor.").arg(n));
        a.namen << n;
    }
    return a;
}

class CsvDatenbank;

// A file descriptor that is closed at the end of its scope.
struct Fd {
    // -1 means no descriptor. The destructor closes only a valid descriptor, so each early exit in
    // festschreiben closes what it opened.
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

class CsvRecordset : public Recordset {
public:
    CsvRecordset(CsvDatenbank* db, const QString& pfad, Aufbau aufbau, bool schreibbar)
        : m_db(db), m_pfad(pfad), m_a(std::move(aufbau)), m_leser(pfad), m_schreibbar(schreibbar) {
        if (!m_leser.oeffnen())
            throw Fehler(nr::DateiNichtGefunden, QStringLiteral("Die Datei %1 lässt sich nicht öffnen.")
                                                     .arg(QDir::toNativeSeparators(pfad)));
        // This reader starts after the byte-order mark, drops the header line and then reads the
        // first record, so a new recordset already stands on record 1 or at the end.
        m_leser.ueberspringen(qint64(m_a.bom));
        std::string kopf, ende;
        qint64 pos = 0;
        m_leser.zeile(kopf, ende, pos);
        m_werte.resize(size_t(m_a.namen.size()));
        lesen();
    }
    ~CsvRecordset() override;

    // m_anzahl is the number of the current record, counting from 1, because lesen counts each
    // record as it is read; Gesamtzahl gives the total from the scan.
    long RecordCount() const override { return m_anzahl; }
    bool Eof() const override { return m_eof; }
    long Gesamtzahl() override { return m_a.datensaetze; }
    void MoveNext() override {
        if (m_eof)
            throw Fehler(nr::KeinAktuellerDatensatz, Beschreibung(nr::KeinAktuellerDatensatz));
        // The current record is written out before the next one is read, so a run with MoveNext
        // calls up to the end writes every record to the new file.
        ausgeben();
        lesen();
    }
    int FieldCount() const override { return int(m_a.namen.size()); }
    QString FieldName(int index) const override {
        pruefen(index);
        return m_a.namen[index];
    }
    int FieldIndex(const QString& name) const override {
        for (int i = 0; i < m_a.namen.size(); ++i)
            if (m_a.namen[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        throw Fehler(nr::ElementNichtGefunden, Beschreibung(nr::ElementNichtGefunden));
    }
    QVariant Value(int index) const override {
        bool null = false;
        // The const_cast is needed because text may fill the per-column cache m_werte.
        const std::string_view t = const_cast<CsvRecordset*>(this)->text(index, &null);
        return null ? QVariant() : QVariant(QString::fromUtf8(t.data(), qsizetype(t.size())));
    }
    std::string_view TextBytes(int index, bool* istNull) override { return text(index, istNull); }

    QStringList SchluesselFelder() const override { return {QStringLiteral("Datensatz")}; }
    QVector<QVariant> SchluesselWerte() const override {
        // The only key is the record's position in the file, the same number as RecordCount.
        return m_eof ? QVector<QVariant>() : QVector<QVariant>{QVariant(qlonglong(m_anzahl))};
    }

    bool BytesSpeichern(std::span<const ByteZuweisung> werte) override {
        vorSpeichern();
        // Every field and encoding is checked before any cell is set, so a failing value leaves
        // the record unchanged.
        for (const ByteZuweisung& w : werte) {
            pruefen(w.feld);
            pruefeKodierung(w.utf8);
        }
        for (const ByteZuweisung& w : werte)
            setzen(w.feld, w.utf8, false);
        return true;
    }
    bool TexteSpeichern(std::span<const TextZuweisung> werte) override {
        // The UTF-8 copies are all made before any view of them is taken, and they outlive the
        // BytesSpeichern call that reads those views.
        std::vector<QByteArray> utf8;
        std::vector<ByteZuweisung> b;
        for (const TextZuweisung& t : werte)
            utf8.push_back(t.text->toUtf8());
        for (size_t i = 0; i < werte.size(); ++i)
            b.push_back({werte[i].feld, std::string_view(utf8[i].constData(), size_t(utf8[i].size()))});
        return BytesSpeichern(b);
    }

    void AddNew() override { throw Fehler(nr::NurLesen, QStringLiteral("Einer CSV-Datei werden keine Datensätze angefügt.")); }
    void Edit() override {
        if (m_eof)
            throw Fehler(nr::KeinAktuellerDatensatz, Beschreibung(nr::KeinAktuellerDatensatz));
        m_bearbeiten = true;
        // Staged values from an earlier Edit that was never updated are dropped.
        m_neu.clear();
    }
    void SetValue(int index, const QVariant& wert) override {
        if (!m_bearbeiten)
            throw Fehler(nr::UpdateOhneEdit, Beschreibung(nr::UpdateOhneEdit));
        pruefen(index);
        // Bytes (WertGenau's answer) are a cell as it stands in the file.
        if (wert.typeId() == QMetaType::QByteArray) {
            // Bytes are taken as they stand and skip the encoding check, so they go back to the
            // file as they were.
            m_neu.push_back({index, false, wert.toByteArray(), true});
            return;
        }
        m_neu.push_back({index, IstNull(wert), IstNull(wert) ? QByteArray() : AlsText(wert).toUtf8()});
        // The encoding is checked here, so a value that can't be stored fails at SetValue, not at
        // Update.
        if (!m_neu.back().null)
            pruefeKodierung(std::string_view(m_neu.back().utf8.constData(), size_t(m_neu.back().utf8.size())));
    }
    QVariant WertGenau(int index) const override {
        pruefen(index);
        const size_t i = size_t(index);
        // Once a cell is set, or at the end of the file, the file's bytes are not the current
        // value, so the decoded value is returned instead.
        if (m_eof || (i < m_gesetzt.size() && m_gesetzt[i].gesetzt))
            return Value(index);
        if (i >= m_zellen.size())
            return QVariant();
        // The span includes any quotes. Passing this byte array back to SetValue marks the cell as
        // raw, and ausgeben then writes the same bytes again.
        return QVariant(QByteArray(m_roh.data() + m_zellen[i].first, qsizetype(m_zellen[i].second - m_zellen[i].first)));
    }
    void Update() override {
        if (!m_bearbeiten)
            throw Fehler(nr::UpdateOhneEdit, Beschreibung(nr::UpdateOhneEdit));
        // If this throws, the edit stays open and its staged values are kept.
        vorSpeichern();
        // Values are applied in the order they were set, so a later SetValue on the same field
        // wins.
        for (const Neu& n : m_neu)
            setzen(n.feld, std::string_view(n.utf8.constData(), size_t(n.utf8.size())), n.null, n.roh);
        m_bearbeiten = false;
        m_neu.clear();
    }
    void CancelUpdate() override {
        m_bearbeiten = false;
        m_neu.clear();
    }
    void Close() override;

    // The transaction of the database: the new file is begun, committed, dropped.
    void beginnen();
    void festschreiben();
    void verwerfen();

private:
    // A value staged by SetValue and applied only by Update.
    struct Neu {
        int feld;
        bool null;
        QByteArray utf8;
        bool roh = false;
    };
    // A saved cell of the current record. It is cleared when the next record is read, if anything
    // was set.
    struct Gesetzt {
        bool gesetzt = false;
        bool null = false;
        bool roh = false; // the cell's bytes as they stand in the file
        std::string utf8;
    };

    void pruefen(int index) const {
        if (index < 0 || index >= m_a.namen.size())
            throw Fehler(nr::ElementNichtGefunden, Beschreibung(nr::ElementNichtGefunden));
    }
    // A record with more cells than the header is not processed.
    void pruefeBreite() const {
        // A record with fewer cells than the header is allowed; text treats its missing cells as
        // Null.
        if (qsizetype(m_zellen.size()) > m_a.namen.size())
            throw Fehler(nr::Allgemein, QStringLiteral("Die Zeile hat %1 Felder, die Kopfzeile nur %2.")
                                            .arg(m_zellen.size())
                                            .arg(m_a.namen.size()));
    }
    void pruefeKodierung(std::string_view utf8) {
        if (m_a.kodierung == Kodierung::Windows1252 && !Utf8NachCp1252(utf8, m_kodiert))
            throw Fehler(nr::Typumwandlung,
                         QStringLiteral("„%1“ lässt sich in der Kodierung der Datei (Windows-1252) nicht speichern.")
                             .arg(QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))));
    }
    // Writing needs a current record, a writable recordset, an open output file from beginnen and
    // a record no wider than the header.
    void vorSpeichern() {
        if (m_eof)
            throw Fehler(nr::KeinAktuellerDatensatz, Beschreibung(nr::KeinAktuellerDatensatz));
        if (!m_schreibbar)
            throw Fehler(nr::NurLesen, Beschreibung(nr::NurLesen));
        if (m_ausgabe.fd < 0)
            throw Fehler(nr::KeineTransaktion, QStringLiteral("Eine CSV-Datei wird nur in einer Transaktion geschrieben."));
        pruefeBreite();
    }
    void setzen(int feld, std::string_view utf8, bool null, bool roh = false) {
        Gesetzt& g = m_gesetzt[size_t(feld)];
        g.gesetzt = true;
        g.null = null;
        g.roh = roh;
        g.utf8.assign(utf8);
        // m_geaendert makes ausgeben rebuild the line instead of copying it, and makes lesen reset
        // m_gesetzt for the next record.
        m_werteGueltig[size_t(feld)] = false;
        m_geaendert = true;
    }

    // A field of the current record as UTF-8.
    std::string_view text(int index, bool* istNull) {
        // First the wide-record rule, then saved values, then missing cells, then the cache, and
        // only then decoding from m_roh.
        pruefen(index);
        if (m_eof)
            throw Fehler(nr::KeinAktuellerDatensatz, Beschreibung(nr::KeinAktuellerDatensatz));
        // A record too wide fails its first read; the ones after it read
        // empty, so the record is named once, for that reason.
        if (qsizetype(m_zellen.size()) > m_a.namen.size()) {
            // std::exchange returns the old flag, so only the first read of a wide record throws;
            // lesen clears the flag for each new record.
            if (!std::exchange(m_breiteGemeldet, true))
                pruefeBreite();
            if (istNull)
                *istNull = false;
            return {};
        }
        const size_t i = size_t(index);
        const Gesetzt& g = m_gesetzt[i];
        if (g.gesetzt && !g.roh) {
            if (istNull)
                *istNull = g.null;
            return g.utf8;
        }
        if (g.gesetzt) {
            if (istNull)
                *istNull = false;
            // A raw cell holds the file's bytes, so it is decoded like a cell read from m_roh.
            return zelleLesen(g.utf8, m_werte[i]);
        }
        // A cell the short record does not have is Null.
        if (i >= m_zellen.size()) {
            if (istNull)
                *istNull = true;
            return {};
        }
        if (istNull)
            *istNull = false;
        if (m_werteGueltig[i])
            return m_werte[i];
        const std::string_view t =
            zelleLesen(std::string_view(m_roh).substr(m_zellen[i].first, m_zellen[i].second - m_zellen[i].first), m_werte[i]);
        // A view into m_roh is not cached; it is cheap to build again. Only a copy in m_werte[i]
        // stays valid until the next record.
        m_werteGueltig[i] = t.data() == m_werte[i].data();
        return t;
    }
    // A cell's text as UTF-8: the file's own bytes where they are that, else in `puffer`.
    std::string_view zelleLesen(std::string_view zelle, std::string& puffer) {
        // A UTF-8 cell that needs no unquoting is returned as a view into the source. Otherwise
        // the text is copied into puffer, because m_entquotet is shared by all cells and would be
        // overwritten by the next call.
        const std::string_view t = Entquoten(zelle, m_entquotet);
        if (m_a.kodierung == Kodierung::Utf8 && t.data() != m_entquotet.data())
            return t;
        if (m_a.kodierung == Kodierung::Windows1252)
            Cp1252NachUtf8(t, puffer);
        else
            puffer.assign(t);
        return puffer;
    }

    // Reads the next record (empty lines are no records: they are passed on as they are).
    void lesen() {
        // Each empty line's line end is written straight to the output, so empty lines keep their
        // place in the new file.
        for (;;) {
            if (!m_leser.zeile(m_roh, m_ende, m_anfang)) {
                m_eof = true;
                return;
            }
            if (!m_roh.empty())
                break;
            schreiben(m_ende);
        }
        ++m_anzahl;
        m_breiteGemeldet = false;
        Zerlegen(m_roh, m_a.trenner, m_zellen);
        m_werteGueltig.assign(m_werte.size(), false);
        // Resetting m_gesetzt only after a change, or when its size doesn't match, skips the work
        // for records nobody touched; on the first record its empty size forces the reset.
        if (m_geaendert || m_gesetzt.size() != m_werte.size()) {
            m_gesetzt.assign(m_werte.size(), Gesetzt{});
            m_geaendert = false;
        }
    }

    // The current record into the new file: as it was, or with the saved cells.
    void ausgeben() {
        // Without a transaction, nothing is written.
        if (m_ausgabe.fd < 0)
            return;
        if (!m_geaendert) {
            schreiben(m_roh);
            schreiben(m_ende);
            return;
        }
        // Cells saved beyond a short record's end make it longer; cells set
        // to Null at its end make it shorter (Null is a cell it does not have).
        size_t zellen = m_zellen.size();
        for (size_t i = 0; i < m_gesetzt.size(); ++i)
            if (m_gesetzt[i].gesetzt && !m_gesetzt[i].null)
                zellen = std::max(zellen, i + 1);
        while (zellen > 1 && zellen <= m_gesetzt.size() && m_gesetzt[zellen - 1].gesetzt && m_gesetzt[zellen - 1].null)
            --zellen;
        std::string& zeile = m_zeile;
        zeile.clear();
        for (size_t i = 0; i < zellen; ++i) {
            if (i)
                zeile.push_back(m_a.trenner);
            const Gesetzt* g = i < m_gesetzt.size() && m_gesetzt[i].gesetzt ? &m_gesetzt[i] : nullptr;
            // A cell not set keeps its original bytes, and a cell beyond a short record's end
            // stays empty.
            if (!g) {
                if (i < m_zellen.size())
                    zeile.append(m_roh, m_zellen[i].first, m_zellen[i].second - m_zellen[i].first);
                continue;
            }
            if (g->null)
                continue;
            std::string_view wert = g->utf8;
            // Every non-raw value was checked with pruefeKodierung before it was set, so this
            // conversion finds each character.
            if (m_a.kodierung == Kodierung::Windows1252 && !g->roh) {
                Utf8NachCp1252(wert, m_kodiert);
                wert = m_kodiert;
            }
            // A cell's own bytes go back as they are (an undo).
            if (g->roh) {
                zeile.append(g->utf8);
                continue;
            }
            // Quoted only when the value needs it.
            if (wert.find_first_of(std::string{m_a.trenner, '"', '\r', '\n'}) == std::string_view::npos) {
                zeile.append(wert);
                continue;
            }
            zeile.push_back('"');
            for (const char c : wert) {
                if (c == '"')
                    zeile.push_back('"');
                zeile.push_back(c);
            }
            zeile.push_back('"');
        }
        schreiben(zeile);
        schreiben(m_ende);
    }

    void schreiben(std::string_view bytes) {
        if (m_ausgabe.fd < 0)
            return;
        m_puffer.append(bytes);
        // Bytes are collected and written a block at a time.
        if (m_puffer.size() >= Block)
            leeren();
    }
    void leeren() {
        size_t ab = 0;
        while (ab < m_puffer.size()) {
            // write may write only part of the buffer, so the loop goes on from the last byte
            // written; an interrupted call is retried.
            const ssize_t n = ::write(m_ausgabe.fd, m_puffer.data() + ab, m_puffer.size() - ab);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                schreibfehler(errno);
            }
            ab += size_t(n);
        }
        m_puffer.clear();
    }
    [[noreturn]] void schreibfehler(int fehler) {
        // The message is made first, then the temporary file is removed, so the original file
        // stays as it was.
        const QString grund = Systemfehler(fehler);
        verwerfen();
        throw Fehler(fehler == ENOSPC ? nr::Allgemein : nr::ZugriffVerweigert,
                     QStringLiteral("Die neue Fassung von %1 lässt sich nicht schreiben: %2 Die Datei bleibt "
                                    "unverändert.")
                         .arg(QDir::toNativeSeparators(m_pfad), grund));
    }

    CsvDatenbank* m_db;
    QString m_pfad;
    Aufbau m_a;
    Leser m_leser;
    bool m_schreibbar;
    // m_roh and m_ende hold the current record and its line end; m_puffer holds output not yet
    // written; the rest are reused scratch buffers.
    std::string m_roh, m_ende, m_zeile, m_entquotet, m_kodiert, m_puffer;
    std::vector<std::pair<size_t, size_t>> m_zellen;
    // m_werte and m_werteGueltig are the per-column decoded text and whether it is current; both
    // have one entry per header column.
    std::vector<std::string> m_werte;
    std::vector<bool> m_werteGueltig;
    std::vector<Gesetzt> m_gesetzt;
    bool m_geaendert = false;
    bool m_breiteGemeldet = false; // the record's width has failed a read
    std::vector<Neu> m_neu;
    bool m_bearbeiten = false;
    bool m_eof = false;
    long m_anzahl = 0;
    qint64 m_anfang = 0; // where the current record begins in the file
    // A descriptor of 0 or more means a transaction is writing; it is the temporary file from
    // beginnen.
    Fd m_ausgabe;
    // The temporary file's path, removed by verwerfen until a rename takes the file.
    std::string m_ausgabePfad;
};

class CsvDatenbank : public Database {
public:
    // The file is scanned once, at open, and a format error throws here.
    CsvDatenbank(const QString& pfad, bool readOnly) : m_pfad(pfad), m_readOnly(readOnly), m_aufbau(AufbauLesen(pfad)) {}
    ~CsvDatenbank() override = default;

    QStringList TableDefs() override { return {tabelle()}; }
    std::unique_ptr<QueryDef> QueryDefs(const QString&) override {
        throw Fehler(nr::ElementNichtGefunden, Beschreibung(nr::ElementNichtGefunden));
    }
    std::unique_ptr<Recordset> OpenRecordset(const QString& name, int type, int) override {
        if (!m_offen)
            throw Fehler(nr::ObjektUngueltig, Beschreibung(nr::ObjektUngueltig));
        if (name.compare(tabelle(), Qt::CaseInsensitive) != 0)
            throw Fehler(nr::TabelleNichtGefunden,
                         QStringLiteral("Die Tabelle '%1' gibt es in der CSV-Datei nicht; sie heißt '%2'.")
                             .arg(name, tabelle()));
        // Only a dynaset opened without readOnly can be written, and only the last dynaset opened
        // is tracked for transactions.
        auto rs = std::make_unique<CsvRecordset>(this, m_pfad, m_aufbau, type == dbOpenDynaset && !m_readOnly);
        if (type == dbOpenDynaset)
            m_rs = rs.get();
        return rs;
    }
    void BeginTrans() override {
        // A second BeginTrans does nothing, so transactions don't nest.
        if (m_inTransaktion)
            return;
        if (m_rs)
            m_rs->beginnen();
        m_inTransaktion = true;
    }
    void CommitTrans() override {
        if (!m_inTransaktion)
            throw Fehler(nr::KeineTransaktion, Beschreibung(nr::KeineTransaktion));
        // The flag is cleared before commit, so a failing commit leaves no transaction open.
        m_inTransaktion = false;
        if (m_rs)
            m_rs->festschreiben();
    }
    void Rollback() override {
        m_inTransaktion = false;
        if (m_rs)
            m_rs->verwerfen();
    }
    bool InTransaction() const override { return m_inTransaktion; }
    // A CSV file is saved only as a whole.
    bool NurGanzSpeichern() const override { return true; }
    void Close() override {
        m_offen = false;
        m_rs = nullptr;
    }
    bool IsOpen() const override { return m_offen; }

    // Recordsets call this when they close or are destroyed, so the database keeps no pointer to a
    // recordset that is gone.
    void recordsetGeht(CsvRecordset* rs) {
        if (m_rs == rs)
            m_rs = nullptr;
    }

private:
    // The table name is the file name without its last extension: konten.2024.csv gives
    // konten.2024.
    QString tabelle() const { return QFileInfo(m_pfad).completeBaseName(); }

    QString m_pfad;
    bool m_readOnly;
    Aufbau m_aufbau;
    CsvRecordset* m_rs = nullptr;
    bool m_inTransaktion = false;
    bool m_offen = true;
};

CsvRecordset::~CsvRecordset() {
    // A transaction still open when the recordset goes is dropped, and the original stays as it
    // was.
    verwerfen();
    if (m_db)
        m_db->recordsetGeht(this);
}

void CsvRecordset::Close() {
    verwerfen();
    m_eof = true;
    if (m_db)
        m_db->recordsetGeht(this);
    // Clearing m_db means the destructor won't call the database again.
    m_db = nullptr;
}

// The new file begins with everything before the current record, as it is.
void CsvRecordset::beginnen() {
    // A read-only recordset never writes, and a second call keeps the file already begun.
    if (!m_schreibbar || m_ausgabe.fd >= 0)
        return;
    const QFileInfo info(m_pfad);
    // The temporary file is hidden in the same folder as the original, so the rename at commit
    // stays on one file system; mkstemp replaces the six X with a unique name.
    std::string vorlage = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                            QStringLiteral(".kontoflux-XXXXXX"))
                              .toStdString();
    m_ausgabe.fd = ::mkstemp(vorlage.data());
    if (m_ausgabe.fd < 0)
        throw Fehler(nr::ZugriffVerweigert, QStringLiteral("Neben %1 lässt sich keine neue Fassung anlegen: %2 Die "
                                                           "Datei bleibt unverändert.")
                                                .arg(QDir::toNativeSeparators(m_pfad), Systemfehler(errno)));
    m_ausgabePfad = vorlage;
    // Everything up to the current record, from the original.
    QFile quelle(m_pfad);
    if (!quelle.open(QIODevice::ReadOnly))
        schreibfehler(EIO);
    // Everything before m_anfang is the byte-order mark, the header, records already passed and
    // empty lines, all as they stand. At the end of the file, the whole file is copied.
    const qint64 bis = m_eof ? quelle.size() : m_anfang;
    qint64 kopiert = 0;
    std::string block(Block, '\0');
    while (kopiert < bis) {
        const qint64 n = quelle.read(block.data(), qMin<qint64>(qint64(Block), bis - kopiert));
        if (n <= 0)
            schreibfehler(EIO);
        schreiben(std::string_view(block.data(), size_t(n)));
        kopiert += n;
    }
}

// The new file replaces the original once it is complete and on the disk,
// unless another program changed the original meanwhile: then it stays
// beside it, and the failure says where.
void CsvRecordset::festschreiben() {
    if (m_ausgabe.fd < 0)
        return;
    // A run that stopped early would leave the records after the current one out of the new file,
    // so it is dropped.
    if (!m_eof) {
        verwerfen();
        throw Fehler(nr::Allgemein, QStringLiteral("Der Lauf endete vor dem Ende der Datei; %1 bleibt unverändert.")
                                        .arg(QDir::toNativeSeparators(m_pfad)));
    }
    leeren();
    // The data must be on the disk before the rename, or a crash could leave an incomplete file
    // under the original's name.
    if (::fsync(m_ausgabe.fd) != 0)
        schreibfehler(errno);
    const QByteArray ziel = QFile::encodeName(m_pfad);
    Fd original;
    original.fd = ::open(ziel.constData(), O_RDONLY | O_CLOEXEC);
    qint64 groesse = -1, geaendert = -1;
    struct stat st {};
    if (original.fd < 0 || !StatLesen(original.fd, groesse, geaendert) || ::fstat(original.fd, &st) != 0)
        schreibfehler(errno ? errno : EIO);
    // A change in size or change time since the scan means another program wrote to the original.
    if (groesse != m_a.groesse || geaendert != m_a.geaendert) {
        // Kept beside the original under a name of its own.
        const QFileInfo info(m_pfad);
        QString beiseite;
        // The first free name wins: konten.csv gives konten.konvertiert.csv, then
        // konten.konvertiert-2.csv, and so on.
        for (int n = 1;; ++n) {
            beiseite = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                       (n == 1 ? QStringLiteral(".konvertiert.") : QStringLiteral(".konvertiert-%1.").arg(n)) +
                       info.suffix();
            if (!QFileInfo::exists(beiseite))
                break;
        }
        ::fchmod(m_ausgabe.fd, st.st_mode & 07777);
        const bool gerettet = ::rename(m_ausgabePfad.c_str(), QFile::encodeName(beiseite).constData()) == 0;
        if (!gerettet)
            ::unlink(m_ausgabePfad.c_str());
        ::close(m_ausgabe.fd);
        m_ausgabe.fd = -1;
        m_ausgabePfad.clear();
        throw Fehler(nr::Allgemein,
                     QStringLiteral("Die Datei %1 wurde während des Laufs von einem anderen Programm geändert und "
                                    "deshalb nicht ersetzt.")
                             .arg(QDir::toNativeSeparators(m_pfad)) +
                         (gerettet ? QStringLiteral(" Das Ergebnis steht in %1.").arg(QDir::toNativeSeparators(beiseite))
                                   : QString()));
    }
    // The original's rights and owner go to the new file.
    if (::fchmod(m_ausgabe.fd, st.st_mode & 07777) != 0)
        schreibfehler(errno);
    // EPERM is ignored because a user who is not an administrator may not give a file to another
    // owner; the new file then stays the user's own.
    if (::fchown(m_ausgabe.fd, st.st_uid, st.st_gid) != 0 && errno != EPERM)
        schreibfehler(errno);
    // On one file system, rename replaces the original in a single step, so readers see either the
    // old file or the new one.
    if (::rename(m_ausgabePfad.c_str(), ziel.constData()) != 0)
        schreibfehler(errno);
    m_ausgabePfad.clear();
    ::close(m_ausgabe.fd);
    m_ausgabe.fd = -1;
    // The rename itself on the disk.
    Fd ordner;
    // Syncing the folder writes its entry for the rename to the disk.
    ordner.fd = ::open(QFile::encodeName(QFileInfo(m_pfad).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (ordner.fd >= 0)
        ::fsync(ordner.fd);
}

void CsvRecordset::verwerfen() {
    // Can be called more than once: it does nothing once the descriptor and path are cleared.
    m_puffer.clear();
    if (m_ausgabe.fd >= 0) {
        ::close(m_ausgabe.fd);
        m_ausgabe.fd = -1;
    }
    if (!m_ausgabePfad.empty()) {
        ::unlink(m_ausgabePfad.c_str());
        m_ausgabePfad.clear();
    }
}

} // namespace

bool IstCsv(const QString& pfad) {
    // Only .csv and .txt files, in any case, are taken.
    const QString endung = QFileInfo(pfad).suffix().toLower();
    if (endung != QLatin1String("csv") && endung != QLatin1String("txt"))
        return false;
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly))
        return true; // the CSV reader says why it cannot be read
    // A SQLite database begins with this text, so such a file goes to the SQLite backend even if
    // its name ends in .csv.
    return !f.read(16).startsWith(QByteArrayLiteral("SQLite format 3"));
}

std::unique_ptr<Database> oeffnen(const QString& pfad, bool readOnly) {
    // The constructor scans the whole file, so an unreadable or malformed file throws here.
    return std::make_unique<CsvDatenbank>(pfad, readOnly);
}

} // namespace dao::csv
