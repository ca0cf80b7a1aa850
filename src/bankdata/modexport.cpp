#include "modexport.h"

#include "moddatensystem.h"
#include "platform/dao/dao.h"

#include <QFile>
#include <QIODevice>
#include <QVector>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F (five codes unassigned, kept as C1).
const char16_t Cp1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                             0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                             0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                             0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t latin9(unsigned char c) {
    switch (c) {
    case 0xA4: return 0x20AC;
    case 0xA6: return 0x0160;
    case 0xA8: return 0x0161;
    case 0xB4: return 0x017D;
    case 0xB8: return 0x017E;
    case 0xBC: return 0x0152;
    case 0xBD: return 0x0153;
    case 0xBE: return 0x0178;
    default: return c;
    }
}

// Reads a device line by line in large blocks. A line ends at CR, CR LF or
// LF; the end of the input ends the last line, and a line end right before
// the end starts no further, empty line.
class ZeilenLeser {
public:
    explicit ZeilenLeser(QIODevice& geraet) : m_geraet(geraet) {}

    bool naechste(QByteArray& zeile) {
        zeile.clear();
        for (;;) {
            if (m_pos >= m_puffer.size()) {
                m_puffer = m_geraet.read(1 << 16);
                m_pos = 0;
                if (m_puffer.isEmpty()) {
                    const auto* datei = qobject_cast<const QFileDevice*>(&m_geraet);
                    if (datei && datei->error() != QFileDevice::NoError)
                        throw Fehler(3000, QStringLiteral("Die Datei konnte nicht gelesen werden: %1")
                                               .arg(datei->errorString()));
                    if (m_offen) {
                        m_offen = false;
                        return true;
                    }
                    return false;
                }
            }
            if (m_nachCr) {
                m_nachCr = false;
                if (m_puffer[m_pos] == '\n')
                    ++m_pos;
                continue;
            }
            const char* anfang = m_puffer.constData() + m_pos;
            const qsizetype rest = m_puffer.size() - m_pos;
            qsizetype i = 0;
            while (i < rest && anfang[i] != '\r' && anfang[i] != '\n')
                ++i;
            zeile.append(anfang, i);
            m_pos += i;
            if (i < rest) {
                m_nachCr = anfang[i] == '\r';
                ++m_pos;
                m_offen = false;
                return true;
            }
            m_offen = true;
        }
    }

private:
    QIODevice& m_geraet;
    QByteArray m_puffer;
    qsizetype m_pos = 0;
    bool m_nachCr = false;
    bool m_offen = false; // text read since the last line end
};

// The Bundesbank's fixed-width fields: bank code, feature, name, postcode,
// place, short name, PAN, BIC, check method, record number, change code,
// deletion, successor; the extended file adds the IBAN rule.
const int FesteBreiten[] = {8, 1, 58, 5, 35, 27, 5, 11, 2, 6, 1, 1, 8, 6};

QVector<QVariant> feldFest(const QByteArray& zeile) {
    if (zeile.size() < 168)
        throw Fehler(3000, QStringLiteral("Die Zeile hat nicht das feste Format der Bankleitzahlendatei "
                                          "(168 oder 174 Zeichen), sondern %1 Zeichen.")
                               .arg(zeile.size()));
    QVector<QVariant> felder;
    qsizetype pos = 0;
    for (int breite : FesteBreiten) {
        if (pos >= zeile.size())
            break;
        const QString text = Latin9ZuText(zeile.mid(pos, breite)).trimmed();
        felder.append(text.isEmpty() ? QVariant() : QVariant(text));
        pos += breite;
    }
    return felder;
}

QVector<QVariant> felderHersteller(const QByteArray& zeile) {
    QVector<QVariant> felder;
    if (zeile.isEmpty())
        return felder;
    for (const QByteArray& teil : zeile.split(';'))
        felder.append(teil.isEmpty() ? QVariant() : QVariant(Windows1252ZuText(teil)));
    return felder;
}

QVector<QVariant> felderCsv(const QByteArray& zeile) {
    QVector<QVariant> felder;
    if (zeile.isEmpty())
        return felder;
    QByteArray feld;
    bool inAnfuehrung = false;
    for (qsizetype i = 0; i <= zeile.size(); ++i) {
        if (i == zeile.size() || (!inAnfuehrung && zeile[i] == ';')) {
            const QString text = Windows1252ZuText(feld);
            felder.append(text.isEmpty() ? QVariant() : QVariant(text));
            feld.clear();
            continue;
        }
        const char c = zeile[i];
        if (c == '"') {
            if (inAnfuehrung && i + 1 < zeile.size() && zeile[i + 1] == '"') {
                feld.append('"');
                ++i;
            } else {
                inAnfuehrung = !inAnfuehrung;
            }
        } else {
            feld.append(c);
        }
    }
    return felder;
}

} // namespace

QString Windows1252ZuText(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* ziel = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        ziel[i] = QChar(c >= 0x80 && c <= 0x9F ? Cp1252[c - 0x80] : char16_t(c));
    }
    return text;
}

QString Latin9ZuText(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* ziel = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        ziel[i] = QChar(latin9(static_cast<unsigned char>(bytes[i])));
    return text;
}

// How the formats are told apart, from the first lines:
// - the Bundesbank CSV starts with its header "Bankleitzahl";"Merkmal";...
//   and holds its values in double quotes. A header of the same names
//   without quotes is taken for it only when the first record is quoted:
//   the maker's list may well use the same names, and stays read raw;
// - the Bundesbank's fixed-width file has no header: its first line is 168
//   (or, with the IBAN rule, 174) characters of a record, eight digits of bank
//   code followed by the feature 1 or 2;
// - everything else is read as the maker's list, whose first line is a header
//   of any content.
ListenFormat ListenFormatErkennen(const QByteArray& ersteZeile, const QByteArray& zweiteZeile) {
    if (ersteZeile.startsWith("\"Bankleitzahl\";\"Merkmal\";"))
        return ListenFormat::BundesbankCsv;
    if (ersteZeile.startsWith("Bankleitzahl;Merkmal;") && zweiteZeile.startsWith('"'))
        return ListenFormat::BundesbankCsv;
    if (ersteZeile.size() == 168 || ersteZeile.size() == 174) {
        bool ziffern = true;
        for (int i = 0; i < 8; ++i)
            ziffern = ziffern && ersteZeile[i] >= '0' && ersteZeile[i] <= '9';
        if (ziffern && (ersteZeile[8] == '1' || ersteZeile[8] == '2'))
            return ListenFormat::BundesbankFest;
    }
    return ListenFormat::Hersteller;
}

QString BLZImportFehler::meldung() const {
    return zeile > 0 ? QStringLiteral("Zeile %1: %2").arg(zeile).arg(text) : text;
}

QVector<QVariant> BLZZeileZerlegen(ListenFormat format, const QByteArray& zeile) {
    switch (format) {
    case ListenFormat::BundesbankFest: return feldFest(zeile);
    case ListenFormat::BundesbankCsv: return felderCsv(zeile);
    case ListenFormat::Hersteller: break;
    }
    return felderHersteller(zeile);
}

bool BLZListeLesen(QIODevice& quelle, const std::function<void(int, const QVector<QVariant>&)>& datensatz,
                   BLZImportFehler& fehler) {
    int zeilenNr = 1;
    try {
        ZeilenLeser leser(quelle);
        QByteArray zeile;
        if (!leser.naechste(zeile)) {
            fehler = {0, QStringLiteral("Die Datei ist leer.")};
            return false;
        }
        // The second line is read ahead: it tells a Bundesbank CSV from a list of the same header.
        const QByteArray kopf = zeile;
        QByteArray vorgelesen;
        const bool hatZweite = leser.naechste(vorgelesen);
        const ListenFormat format = ListenFormatErkennen(kopf, vorgelesen);

        if (format == ListenFormat::BundesbankFest)
            datensatz(zeilenNr, feldFest(kopf)); // no header: the first line is a record
        bool ersteDaten = hatZweite;
        while (ersteDaten || leser.naechste(zeile)) {
            if (ersteDaten) {
                zeile = vorgelesen;
                ersteDaten = false;
            }
            ++zeilenNr;
            // The maker's list stores an empty line as an empty record; the Bundesbank's formats pass over it.
            if (zeile.isEmpty() && format != ListenFormat::Hersteller)
                continue;
            datensatz(zeilenNr, BLZZeileZerlegen(format, zeile));
        }
        return true;
    } catch (const Fehler& f) {
        fehler = {zeilenNr, f.Description()};
        return false;
    }
}

namespace {

// The progress range before the list's length is known: about the number of lines of a bank code list.
constexpr int FortschrittMaximum = 19350;

// Everything the import does with the program database: emptying BLZ and
// storing the rows of the list, in one transaction that a failure part way
// rolls back.
bool inBlzSchreiben(dao::Database* db, QIODevice& liste, Fortschritt* fortschritt, BLZImportFehler& fehler) {
    int maximum = FortschrittMaximum;
    if (!db) {
        fehler = {0, QStringLiteral("Die Programmdatenbank ist nicht geöffnet.")};
        return false;
    }
    const qsizetype spalten = BlzSpalten().size();
    try {
        dao::Transaktion transaktion(*db);
        {
            auto leeren = db->QueryDefs(QStringLiteral("qryBLZDeleteForUpdate"));
            leeren->Execute(dao::dbFailOnError);
            leeren->Close();
        }
        auto rs = db->OpenRecordset(QStringLiteral("BLZ"), dao::dbOpenDynaset);
        const auto speichern = [&](int zeilenNr, const QVector<QVariant>& felder) {
            if (felder.size() > spalten)
                throw Fehler(3000, QStringLiteral("Die Zeile hat %1 Felder, die Tabelle BLZ nur %2 Spalten.")
                                       .arg(felder.size())
                                       .arg(spalten));
            try {
                rs->AddNew();
                for (int i = 0; i < felder.size(); ++i)
                    rs->SetValue(i, felder[i]);
                rs->Update();
            } catch (const Fehler& f) {
                throw Fehler(f.Number(), QStringLiteral("Der Datensatz konnte nicht gespeichert werden (Fehler %1: %2).")
                                             .arg(f.Number())
                                             .arg(f.Description()));
            }
            if (fortschritt) {
                if (zeilenNr > maximum) {
                    maximum = zeilenNr;
                    fortschritt->setBereich(1, maximum);
                }
                fortschritt->setWert(zeilenNr);
            }
        };
        if (!BLZListeLesen(liste, speichern, fehler))
            return false;
        rs->Close();
        transaktion.commit();
        return true;
    } catch (const Fehler& f) {
        fehler = {0, QStringLiteral("Die Bankleitzahlen konnten nicht gespeichert werden (Fehler %1: %2).")
                         .arg(f.Number())
                         .arg(f.Description())};
        return false;
    }
}

} // namespace

bool BLZImportieren(const Programmdatenbank& programmdatenbank, const QString& pfad, Fortschritt* fortschritt,
                    BLZImportFehler* fehler) {
    if (fortschritt)
        fortschritt->setBereich(1, FortschrittMaximum);
    BLZImportFehler grund;
    bool ok = false;
    try {
        QFile datei(pfad);
        if (!datei.open(QIODevice::ReadOnly)) {
            grund = {0, QStringLiteral("Die Datei %1 kann nicht geöffnet werden: %2").arg(pfad, datei.errorString())};
        } else {
            ok = inBlzSchreiben(programmdatenbank.offen() ? &programmdatenbank.db() : nullptr, datei, fortschritt, grund);
        }
    } catch (const std::exception& e) {
        grund = {0, QStringLiteral("Unerwarteter Fehler: %1").arg(QString::fromLocal8Bit(e.what()))};
        ok = false;
    }
    if (fehler)
        *fehler = ok ? BLZImportFehler{} : grund;
    return ok;
}
