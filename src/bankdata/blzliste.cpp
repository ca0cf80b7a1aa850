#include "blzliste.h"

#include "moddatensystem.h"
#include "modexport.h"
#include "platform/dao/dao.h"
#include "platform/fehler.h"
#include "platform/settings/einstellungen.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// Reads the lines of a file one at a time (line ends CR, CR LF or LF), in blocks.
class Zeilen {
public:
    explicit Zeilen(QFile& datei) : m_datei(datei) {}
    bool naechste(QByteArray& zeile) {
        zeile.clear();
        for (;;) {
            if (m_pos >= m_block.size()) {
                m_block = m_datei.read(1 << 16);
                m_pos = 0;
                if (m_block.isEmpty()) {
                    const bool offen = m_offen;
                    m_offen = false;
                    return offen;
                }
            }
            if (m_nachCr) {
                m_nachCr = false;
                if (m_block[m_pos] == '\n')
                    ++m_pos;
                continue;
            }
            qsizetype i = m_pos;
            while (i < m_block.size() && m_block[i] != '\r' && m_block[i] != '\n')
                ++i;
            zeile.append(m_block.constData() + m_pos, i - m_pos);
            if (i < m_block.size()) {
                m_nachCr = m_block[i] == '\r';
                m_pos = i + 1;
                m_offen = false;
                return true;
            }
            m_pos = i;
            m_offen = true;
        }
    }

private:
    QFile& m_datei;
    QByteArray m_block;
    qsizetype m_pos = 0;
    bool m_nachCr = false;
    bool m_offen = false; // text read since the last line end
};

bool achtZiffern(QByteArray feld) {
    feld = feld.trimmed();
    if (feld.size() == 10 && feld.startsWith('"') && feld.endsWith('"'))
        feld = feld.mid(1, 8);
    if (feld.size() != 8)
        return false;
    for (char c : feld)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Whether a data line of the given format starts with a bank code.
bool bankZeile(ListenFormat format, const QByteArray& zeile) {
    switch (format) {
    case ListenFormat::BundesbankFest: return zeile.size() >= 168 && achtZiffern(zeile.left(8));
    case ListenFormat::Hersteller:
    case ListenFormat::BundesbankCsv: break;
    }
    const qsizetype trenner = zeile.indexOf(';');
    return achtZiffern(trenner < 0 ? zeile : zeile.left(trenner));
}

} // namespace

QString BLZListePruefen(const QString& pfad) {
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly))
        return QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: %2")
            .arg(QFileInfo(pfad).fileName(), datei.errorString());
    Zeilen zeilen(datei);
    QByteArray erste;
    if (!zeilen.naechste(erste))
        return QStringLiteral("Die Datei ist leer.");
    // A web page (an error page of a server, a login page of a network) is no list.
    QByteArray anfang = erste;
    if (anfang.startsWith("\xEF\xBB\xBF"))
        anfang.remove(0, 3);
    anfang = anfang.trimmed();
    if (anfang.startsWith('<'))
        return QStringLiteral("Die Datei ist keine Bankleitzahlenliste, sondern eine Webseite.");
    QByteArray zweite;
    const bool hatZweite = zeilen.naechste(zweite);
    const ListenFormat format = ListenFormatErkennen(erste, zweite);
    // The fixed-width file has no header: its first line is a record already.
    bool gefunden = format == ListenFormat::BundesbankFest && bankZeile(format, erste);
    if (!gefunden && hatZweite) {
        QByteArray zeile = zweite;
        do {
            gefunden = bankZeile(format, zeile);
        } while (!gefunden && zeilen.naechste(zeile));
    }
    if (datei.error() != QFileDevice::NoError)
        return QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: %2")
            .arg(QFileInfo(pfad).fileName(), datei.errorString());
    if (!gefunden)
        return QStringLiteral("Die Datei enthält keine einzige Bankleitzahl; sie ist keine Bankleitzahlenliste.");
    return QString();
}

void InstallationVermerken(EinstellungsSpeicher& einstellungen, const QString& pfad, bool heruntergeladen) {
    if (heruntergeladen)
        QFile::remove(pfad);
    einstellungen.schreiben(einstellung::LastUpdate, QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
}

InstallErgebnis BLZListeInstallieren(const Programmdatenbank& programmdatenbank, const QString& pfad,
                                     Fortschritt* fortschritt) {
    InstallErgebnis e;
    e.grund = BLZListePruefen(pfad);
    if (!e.grund.isEmpty())
        return e;
    if (!programmdatenbank.offen()) {
        e.grund = QStringLiteral("Die Programmdatenbank ist nicht geöffnet.");
        return e;
    }
    BLZImportFehler fehler;
    if (!BLZImportieren(programmdatenbank, pfad, fortschritt, &fehler)) {
        // The import says which line failed and why; the table is as it was.
        e.grund = fehler.meldung() + QStringLiteral(" Die bisherigen Bankleitzahlen bleiben erhalten.");
        return e;
    }
    e.ok = true;
    return e;
}

QUrl BLZUpdateAdresse(const EinstellungsSpeicher& einstellungen) {
    QString text = einstellungen.lesen(einstellung::UpdateAdresse).trimmed();
    if (text.isEmpty())
        text = einstellung::UpdateAdresse.standard;
    return QUrl(text, QUrl::StrictMode);
}

int BankleitzahlenAnzahl(const Programmdatenbank& programmdatenbank) {
    if (!programmdatenbank.offen())
        return -1;
    try {
        auto rs = programmdatenbank.db().OpenRecordset(QStringLiteral("BLZ"), dao::dbOpenSnapshot);
        const int spalte = rs->FieldIndex(QStringLiteral("BLZ"));
        rs->FelderBeschraenken({spalte}); // only the bank code is counted
        QSet<QString> codes;
        while (!rs->Eof()) {
            const QVariant wert = rs->Value(spalte);
            if (!dao::IstNull(wert))
                codes.insert(wert.toString());
            rs->MoveNext();
        }
        rs->Close();
        return int(codes.size());
    } catch (const Fehler&) {
        return -1;
    } catch (const std::exception&) {
        return -1;
    }
}
