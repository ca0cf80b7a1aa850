#include "modexport.h"

#include "moddatensystem.h"
#include "platform/dao/dao.h"
#include "platform/utf8pruefer.h"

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

constexpr qsizetype HoechsteZeilenlaenge = qsizetype(4) << 20;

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
                        m_ohneUmbruch = true;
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
            // A line of a bank code list has some 200 characters: a far longer one is no list, and is not kept whole.
            if (zeile.size() > HoechsteZeilenlaenge)
                throw Fehler(3000, QStringLiteral("Die Zeile ist länger als %1 MB; die Datei ist keine "
                                                  "Bankleitzahlenliste.")
                                       .arg(HoechsteZeilenlaenge >> 20));
            if (i < rest) {
                m_nachCr = anfang[i] == '\r';
                ++m_pos;
                m_offen = false;
                return true;
            }
            m_offen = true;
        }
    }

    // Whether the last line returned ended at the end of the input, without a line break.
    bool ohneUmbruch() const { return m_ohneUmbruch; }

private:
    QIODevice& m_geraet;
    QByteArray m_puffer;
    qsizetype m_pos = 0;
    bool m_nachCr = false;
    bool m_offen = false; // text read since the last line end
    bool m_ohneUmbruch = false;
};

// The Bundesbank's fixed-width fields: bank code, feature, name, postcode,
// place, short name, PAN, BIC, check method, record number, change code,
// deletion, successor; the extended file adds the IBAN rule.
const int FesteBreiten[] = {8, 1, 58, 5, 35, 27, 5, 11, 2, 6, 1, 1, 8, 6};

// The names of the columns as the user knows them from the Bundesbank's file.
const char* const FeldNamen[] = {"Bankleitzahl", "Merkmal", "Bezeichnung", "PLZ", "Ort", "Kurzbezeichnung", "PAN",
                                 "BIC", "Prüfzifferberechnungsmethode", "Datensatznummer", "Änderungskennzeichen",
                                 "Bankleitzahllöschung", "Nachfolgebankleitzahl", "IBAN-Regel"};
constexpr int FeldAnzahl = int(sizeof FesteBreiten / sizeof FesteBreiten[0]);

// The widths count characters: a fixed-width file in UTF-8 has longer lines in bytes.
QVector<QVariant> feldFest(const QByteArray& zeile, Zeichensatz zeichensatz) {
    const QString text = ListenText(zeile, zeichensatz, ListenFormat::BundesbankFest);
    if (text.size() < 168)
        throw Fehler(3000, QStringLiteral("Die Zeile hat nicht das feste Format der Bankleitzahlendatei "
                                          "(168 oder 174 Zeichen), sondern %1 Zeichen.")
                               .arg(text.size()));
    QVector<QVariant> felder;
    qsizetype pos = 0;
    for (int breite : FesteBreiten) {
        if (pos >= text.size())
            break;
        const QString feld = text.mid(pos, breite).trimmed();
        felder.append(feld.isEmpty() ? QVariant() : QVariant(feld));
        pos += breite;
    }
    return felder;
}

QVector<QVariant> felderHersteller(const QByteArray& zeile, Zeichensatz zeichensatz) {
    QVector<QVariant> felder;
    if (zeile.isEmpty())
        return felder;
    for (const QByteArray& teil : zeile.split(';'))
        felder.append(teil.isEmpty() ? QVariant()
                                     : QVariant(ListenText(teil, zeichensatz, ListenFormat::Hersteller)));
    return felder;
}

QVector<QVariant> felderCsv(const QByteArray& zeile, Zeichensatz zeichensatz) {
    QVector<QVariant> felder;
    if (zeile.isEmpty())
        return felder;
    QByteArray feld;
    bool inAnfuehrung = false;
    for (qsizetype i = 0; i <= zeile.size(); ++i) {
        if (i == zeile.size() || (!inAnfuehrung && zeile[i] == ';')) {
            const QString text = ListenText(feld, zeichensatz, ListenFormat::BundesbankCsv);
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


const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");

bool ziffern(const QString& text) {
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool bicForm(const QString& bic) {
    if (bic.size() != 8 && bic.size() != 11)
        return false;
    for (int i = 0; i < bic.size(); ++i) {
        const QChar c = bic[i];
        const bool buchstabe = c >= u'A' && c <= u'Z';
        if (i < 6 ? !buchstabe : !(buchstabe || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

} // namespace

Zeichensatz ZeichensatzErkennen(QIODevice& quelle) {
    if (quelle.peek(3) == Bom)
        return Zeichensatz::Utf8;
    if (quelle.isSequential())
        return Zeichensatz::AchtBit;
    const qint64 start = quelle.pos();
    Utf8Pruefer pruefer;
    QByteArray block;
    for (;;) {
        block = quelle.read(1 << 16);
        if (block.isEmpty())
            break;
        pruefer.weiter(block.constData(), block.size());
        if (!pruefer.gueltig() && pruefer.mehrbyte())
            break; // no need to read on
    }
    quelle.seek(start);
    return pruefer.gueltig() && pruefer.mehrbyte() ? Zeichensatz::Utf8 : Zeichensatz::AchtBit;
}

QString ListenText(const QByteArray& bytes, Zeichensatz zeichensatz, ListenFormat format) {
    if (zeichensatz == Zeichensatz::Utf8)
        return QString::fromUtf8(bytes);
    return format == ListenFormat::BundesbankFest ? Latin9ZuText(bytes) : Windows1252ZuText(bytes);
}

QString BLZSatzPruefen(const ListenAufbau& aufbau, const QVector<QVariant>& felder) {
    if (felder.isEmpty())
        return QStringLiteral("Die Zeile ist leer.");
    if (felder.size() > FeldAnzahl)
        return QStringLiteral("Die Zeile hat %1 Felder, die Tabelle BLZ nur %2 Spalten.")
            .arg(felder.size())
            .arg(FeldAnzahl);
    if (aufbau.format != ListenFormat::BundesbankFest && felder.size() != aufbau.kopfFelder)
        return QStringLiteral("Die Zeile hat %1 Felder, die Kopfzeile %2; die Liste ist unvollständig oder "
                              "beschädigt.")
            .arg(felder.size())
            .arg(aufbau.kopfFelder);
    if (felder.size() < 3)
        return QStringLiteral("Die Zeile hat nur %1 Felder; ein Datensatz hat mindestens Bankleitzahl, Merkmal und "
                              "Bezeichnung.")
            .arg(felder.size());
    const auto text = [&](int i) { return i < felder.size() ? felder[i].toString() : QString(); };
    const QString blz = text(0);
    if (blz.size() != 8 || !ziffern(blz))
        return QStringLiteral("Die Zeile beginnt nicht mit einer Bankleitzahl aus acht Ziffern.");
    if (text(1) != QLatin1String("1") && text(1) != QLatin1String("2"))
        return QStringLiteral("Das Merkmal ist „%1“, nicht 1 oder 2.").arg(text(1).left(20));
    for (int i = 0; i < felder.size(); ++i) {
        const QString feld = text(i);
        if (feld.size() > FesteBreiten[i])
            return QStringLiteral("Das Feld „%1“ ist %2 Zeichen lang; erlaubt sind höchstens %3.")
                .arg(QString::fromUtf8(FeldNamen[i]))
                .arg(feld.size())
                .arg(FesteBreiten[i]);
        for (QChar c : feld)
            if (c < u' ' || (c >= u'\x7F' && c <= u'\x9F'))
                return QStringLiteral("Das Feld „%1“ enthält Steuerzeichen; die Zeile ist kein Text.")
                    .arg(QString::fromUtf8(FeldNamen[i]));
    }
    if (text(2).trimmed().isEmpty())
        return QStringLiteral("Die Bezeichnung der Bank fehlt.");
    const QString bic = text(7);
    if (!bic.isEmpty() && !bicForm(bic))
        return QStringLiteral("„%1“ ist kein BIC.").arg(bic);
    return QString();
}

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
    qsizetype zeichen = ersteZeile.size();
    if (zeichen > 168 && zeichen != 174) // in UTF-8 longer in bytes than in characters
        zeichen = QString::fromUtf8(ersteZeile).size();
    if (zeichen == 168 || zeichen == 174) {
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

QVector<QVariant> BLZZeileZerlegen(ListenFormat format, const QByteArray& zeile, Zeichensatz zeichensatz) {
    switch (format) {
    case ListenFormat::BundesbankFest: return feldFest(zeile, zeichensatz);
    case ListenFormat::BundesbankCsv: return felderCsv(zeile, zeichensatz);
    case ListenFormat::Hersteller: break;
    }
    return felderHersteller(zeile, zeichensatz);
}

bool BLZListeLesen(QIODevice& quelle, const std::function<void(int, const QVector<QVariant>&)>& datensatz,
                   BLZImportFehler& fehler, ListenAufbau* aufbau) {
    int zeilenNr = 0;
    bool liestZeile = false; // a failure of the reader belongs to the line after zeilenNr
    ListenAufbau eigenerAufbau;
    ListenAufbau& a = aufbau ? *aufbau : eigenerAufbau;
    a = ListenAufbau();
    try {
        a.zeichensatz = ZeichensatzErkennen(quelle);
        ZeilenLeser zeilenLeser(quelle);
        const auto naechste = [&](QByteArray& z) {
            liestZeile = true;
            const bool da = zeilenLeser.naechste(z);
            liestZeile = false;
            return da;
        };
        QByteArray zeile;
        if (!naechste(zeile)) {
            fehler = {0, QStringLiteral("Die Datei ist leer.")};
            return false;
        }
        if (zeile.startsWith(Bom))
            zeile.remove(0, Bom.size());
        zeilenNr = 1;
        a.kopf = zeile;
        a.letzteZeile = 1;
        a.letzteZeileOffen = zeilenLeser.ohneUmbruch();
        // The second line is read ahead: it tells a Bundesbank CSV from a list of the same header.
        QByteArray vorgelesen;
        const bool hatZweite = naechste(vorgelesen);
        a.format = ListenFormatErkennen(a.kopf, vorgelesen);
        const Zeichensatz zeichensatz = a.zeichensatz;
        switch (a.format) {
        case ListenFormat::BundesbankFest: a.kopfFelder = 0; break;
        case ListenFormat::BundesbankCsv: a.kopfFelder = int(felderCsv(a.kopf, zeichensatz).size()); break;
        case ListenFormat::Hersteller: a.kopfFelder = int(a.kopf.count(';') + 1); break;
        }

        if (a.format == ListenFormat::BundesbankFest)
            datensatz(zeilenNr, feldFest(a.kopf, zeichensatz)); // no header: the first line is a record
        bool ersteDaten = hatZweite;
        while (ersteDaten || naechste(zeile)) {
            if (ersteDaten) {
                zeile = vorgelesen;
                ersteDaten = false;
            }
            ++zeilenNr;
            a.letzteZeile = zeilenNr;
            a.letzteZeileOffen = zeilenLeser.ohneUmbruch();
            // The maker's list stores an empty line as an empty record; the Bundesbank's formats pass over it.
            if (zeile.isEmpty() && a.format != ListenFormat::Hersteller)
                continue;
            datensatz(zeilenNr, BLZZeileZerlegen(a.format, zeile, zeichensatz));
        }
        return true;
    } catch (const Fehler& f) {
        fehler = {liestZeile ? zeilenNr + 1 : zeilenNr, f.Description()};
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
