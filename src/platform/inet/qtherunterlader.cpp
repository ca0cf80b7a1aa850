#include "qtherunterlader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QSslError>
#include <QStringList>
#include <QTimer>

#include <zlib.h>

namespace {

// The most a reply may hold in memory before it is read: the rest waits in
// the network, so a fast or endless answer cannot grow the program.
constexpr qint64 LesePuffer = 1 << 16;

bool statusErfolg(int status) {
    return status >= 200 && status <= 299;
}

// Decodes a gzip or zlib body as it arrives, in pieces of a fixed size, so a
// small compressed body that unpacks to gigabytes never sits in memory whole.
class Entpacker {
public:
    enum Ausgang { Weiter, Beschaedigt, Angehalten };
    Entpacker() { m_bereit = inflateInit2(&m_z, 32 + MAX_WBITS) == Z_OK; } // 32: gzip or zlib header
    ~Entpacker() {
        if (m_bereit)
            inflateEnd(&m_z);
    }
    Entpacker(const Entpacker&) = delete;
    Entpacker& operator=(const Entpacker&) = delete;

    // Hands the decoded bytes of `eingabe` to `ausgabe`, which stops the decoding by returning false.
    template <typename Ausgabe> Ausgang weiter(const QByteArray& eingabe, Ausgabe&& ausgabe) {
        if (!m_bereit)
            return Beschaedigt;
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(eingabe.constData()));
        m_z.avail_in = uInt(eingabe.size());
        for (;;) {
            if (m_ende) {
                if (m_z.avail_in == 0)
                    return Weiter;
                // Another gzip member follows the first.
                if (inflateReset(&m_z) != Z_OK)
                    return Beschaedigt;
                m_ende = false;
            }
            m_z.next_out = reinterpret_cast<Bytef*>(m_puffer);
            m_z.avail_out = sizeof m_puffer;
            const int r = inflate(&m_z, Z_NO_FLUSH);
            if (r == Z_STREAM_END)
                m_ende = true;
            else if (r != Z_OK && r != Z_BUF_ERROR)
                return Beschaedigt;
            const qsizetype n = qsizetype(sizeof m_puffer - m_z.avail_out);
            if (n > 0 && !ausgabe(m_puffer, n))
                return Angehalten;
            if (!m_ende && (n == 0 || (m_z.avail_in == 0 && m_z.avail_out > 0)))
                return Weiter; // all input taken: more has to come
        }
    }
    // Whether the compressed data came to its proper end.
    bool vollstaendig() const { return m_ende; }

private:
    z_stream m_z{};
    bool m_bereit = false;
    bool m_ende = false;
    char m_puffer[1 << 16];
};

} // namespace

struct QtHerunterlader::Netz {
    QObject kontext; // receiver of the posted calls: gone with the client, so nothing posted runs after it
};

struct QtHerunterlader::Lauf {
    enum class Grenze { Keine, Stille, Gesamt };
    QString host;
    Grenzen grenzen;
    Fortschritt fortschritt;
    Fertig fertig;
    std::unique_ptr<QSaveFile> datei;
    std::unique_ptr<Entpacker> entpacker;
    // Each transfer has a manager of its own, dropped with it: aborting a
    // reply alone leaves its connection open (it would read on until the
    // answer ends); the manager takes its connections with it.
    QPointer<QNetworkAccessManager> manager;
    QPointer<QNetworkReply> antwort;
    QPointer<QTimer> uhr;       // silence
    QPointer<QTimer> gesamtUhr; // the whole transfer
    qint64 roh = 0;             // bytes of the body as sent, before decompression
    qint64 empfangen = 0;       // bytes of the body as saved
    bool kodierungGeprueft = false;
    Grenze grenze = Grenze::Keine;
    QStringList zertifikatFehler;

    // Disconnects and releases the reply, its manager and the timers, and
    // drops what was written unless it was committed. The objects are deleted
    // later, as this may run inside one of their own signals.
    void aufraeumen() {
        for (const QPointer<QTimer>& u : {uhr, gesamtUhr}) {
            if (u) {
                u->stop();
                QObject::disconnect(u, nullptr, nullptr, nullptr);
                u->deleteLater();
            }
        }
        if (antwort) {
            QObject::disconnect(antwort, nullptr, nullptr, nullptr);
            antwort->abort();
            antwort->deleteLater();
        }
        if (manager)
            manager->deleteLater();
        entpacker.reset();
        if (datei) {
            datei->cancelWriting();
            datei.reset(); // an uncommitted save file removes its temporary file
        }
    }
};

QtHerunterlader::QtHerunterlader() = default;

QtHerunterlader::~QtHerunterlader() {
    abbrechen();
}

bool QtHerunterlader::laeuft() const {
    return m_lauf != nullptr;
}

bool QtHerunterlader::herunterladen(const QUrl& adresse, const QString& zieldatei, const Grenzen& grenzen,
                                    Fortschritt fortschritt, Fertig fertig) {
    if (m_lauf)
        return false;
    if (!m_netz)
        m_netz = std::make_unique<Netz>();
    m_lauf = std::make_unique<Lauf>();
    Lauf* lauf = m_lauf.get();
    lauf->host = adresse.host();
    lauf->grenzen = grenzen;
    if (lauf->grenzen.stilleSekunden <= 0)
        lauf->grenzen.stilleSekunden = Grenzen().stilleSekunden;
    if (lauf->grenzen.gesamtSekunden <= 0)
        lauf->grenzen.gesamtSekunden = Grenzen().gesamtSekunden;
    if (lauf->grenzen.hoechstBytes <= 0)
        lauf->grenzen.hoechstBytes = Grenzen().hoechstBytes;
    lauf->fortschritt = std::move(fortschritt);
    lauf->fertig = std::move(fertig);

    // A failure found before anything is sent is reported from the event loop
    // too, so the caller never gets its answer inside its own call.
    auto spaeterMelden = [this, lauf](Ergebnis e) {
        QTimer::singleShot(0, &m_netz->kontext, [this, lauf, e] {
            if (m_lauf.get() == lauf)
                beenden(e);
        });
        return true;
    };

    const QString scheme = adresse.scheme().toLower();
    if (!adresse.isValid() || adresse.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        Ergebnis e;
        e.art = Ergebnis::Adresse;
        e.beschreibung = QStringLiteral("„%1“ ist keine gültige http- oder https-Adresse.")
                             .arg(adresse.toDisplayString());
        return spaeterMelden(e);
    }

    lauf->datei = std::make_unique<QSaveFile>(zieldatei);
    lauf->datei->setDirectWriteFallback(false);
    if (!lauf->datei->open(QIODevice::WriteOnly)) {
        Ergebnis e;
        e.art = Ergebnis::Datei;
        e.beschreibung = QStringLiteral("Die Datei „%1“ kann nicht angelegt werden: %2")
                             .arg(zieldatei, lauf->datei->errorString());
        return spaeterMelden(e);
    }

    QNetworkRequest anfrage(adresse);
    // Asked for by name, a compressed body comes as sent: its length can be
    // compared with the one announced, and the decoder below sees whether it
    // ends properly.
    anfrage.setRawHeader("Accept-Encoding", "gzip");
    // Owned by the client too: what is not deleted yet when the client goes, goes with it.
    lauf->manager = new QNetworkAccessManager(&m_netz->kontext);
    lauf->antwort = lauf->manager->get(anfrage);
    QNetworkReply* antwort = lauf->antwort;
    antwort->setReadBufferSize(LesePuffer);

    // The silence limit counts from the request and anew from every piece
    // that arrives: a slow but moving transfer goes on, a silent one ends.
    // The overall limit counts from the request alone.
    const auto uhrStellen = [this, lauf](int sekunden, Lauf::Grenze grenze) {
        auto* uhr = new QTimer(&m_netz->kontext);
        uhr->setSingleShot(true);
        uhr->setInterval(sekunden * 1000);
        QObject::connect(uhr, &QTimer::timeout, &m_netz->kontext, [this, lauf, grenze] {
            if (m_lauf.get() != lauf || !lauf->antwort)
                return;
            lauf->grenze = grenze;
            lauf->antwort->abort(); // ends in finished
        });
        uhr->start();
        return uhr;
    };
    lauf->uhr = uhrStellen(lauf->grenzen.stilleSekunden, Lauf::Grenze::Stille);
    lauf->gesamtUhr = uhrStellen(lauf->grenzen.gesamtSekunden, Lauf::Grenze::Gesamt);

    QObject::connect(antwort, &QNetworkReply::sslErrors, &m_netz->kontext, [lauf](const QList<QSslError>& fehler) {
        for (const QSslError& f : fehler)
            lauf->zertifikatFehler << f.errorString();
    });
    QObject::connect(antwort, &QNetworkReply::readyRead, &m_netz->kontext, [this] { datenLesen(); });
    QObject::connect(antwort, &QNetworkReply::finished, &m_netz->kontext, [this] { antwortFertig(); });
    return true;
}

void QtHerunterlader::datenLesen() {
    if (!m_lauf || !m_lauf->antwort)
        return;
    Lauf& lauf = *m_lauf;
    if (lauf.uhr)
        lauf.uhr->start();
    QNetworkReply& antwort = *lauf.antwort;
    const QByteArray stueck = antwort.readAll(); // no more than the read buffer holds
    // The body of an error status is no list: it is read and dropped.
    const int status = antwort.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!statusErfolg(status) || stueck.isEmpty())
        return;

    Ergebnis e; // stays a success unless a piece fails
    e.art = Ergebnis::Erfolg;
    e.httpStatus = status;
    if (!lauf.kodierungGeprueft) {
        lauf.kodierungGeprueft = true;
        const QByteArray kodierung = antwort.rawHeader("Content-Encoding").trimmed().toLower();
        const QVariant laenge = antwort.header(QNetworkRequest::ContentLengthHeader);
        if (kodierung == "gzip" || kodierung == "x-gzip" || kodierung == "deflate") {
            lauf.entpacker = std::make_unique<Entpacker>();
        } else if (!kodierung.isEmpty() && kodierung != "identity") {
            e.art = Ergebnis::Verbindung;
            e.beschreibung = QStringLiteral("Der Server „%1“ sendet die Liste in einer unbekannten Kodierung (%2).")
                                 .arg(lauf.host, QString::fromLatin1(kodierung));
            beenden(e);
            return;
        } else if (laenge.isValid() && laenge.toLongLong() > lauf.grenzen.hoechstBytes) {
            e.art = Ergebnis::ZuGross;
        }
    }

    lauf.roh += stueck.size();
    const auto schreiben = [&lauf, &e](const char* daten, qsizetype n) {
        if (lauf.empfangen + n > lauf.grenzen.hoechstBytes) {
            e.art = Ergebnis::ZuGross;
            return false;
        }
        if (lauf.datei->write(daten, n) != n) {
            e.art = Ergebnis::Datei;
            return false;
        }
        lauf.empfangen += n;
        return true;
    };
    if (e.art != Ergebnis::ZuGross) {
        if (lauf.entpacker) {
            if (lauf.entpacker->weiter(stueck, schreiben) == Entpacker::Beschaedigt) {
                e.art = Ergebnis::Unvollstaendig;
                e.beschreibung = QStringLiteral("Die komprimierte Liste von „%1“ ist beschädigt.").arg(lauf.host);
            }
        } else {
            schreiben(stueck.constData(), stueck.size());
        }
    }
    if (e.art == Ergebnis::ZuGross) {
        const qint64 mb = lauf.grenzen.hoechstBytes / (1024 * 1024);
        e.beschreibung = mb > 0 ? QStringLiteral("Die Liste ist größer als %1 MB; der Download wurde abgebrochen.").arg(mb)
                                : QStringLiteral("Die Liste ist größer als %1 Bytes; der Download wurde abgebrochen.")
                                      .arg(lauf.grenzen.hoechstBytes);
    } else if (e.art == Ergebnis::Datei) {
        e.beschreibung = QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: %2")
                             .arg(lauf.datei->fileName(), lauf.datei->errorString());
    }
    if (!e.ok()) {
        e.bytes = lauf.empfangen;
        beenden(e);
        return;
    }
    if (lauf.fortschritt) {
        const QVariant laenge = antwort.header(QNetworkRequest::ContentLengthHeader);
        lauf.fortschritt(lauf.empfangen, laenge.isValid() && !lauf.entpacker ? laenge.toLongLong() : -1);
    }
}

namespace {

// The reason of a failed connection in the user's words.
QString verbindungsGrund(QNetworkReply& antwort, const QString& host, const QStringList& zertifikatFehler) {
    switch (antwort.error()) {
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Der Server „%1“ wurde nicht gefunden. Bitte prüfen Sie die Internetverbindung und die "
                              "Adresse.")
            .arg(host);
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Der Server „%1“ hat die Verbindung abgelehnt.").arg(host);
    case QNetworkReply::TimeoutError:
        return QStringLiteral("Die Verbindung zum Server „%1“ hat das Zeitlimit überschritten.").arg(host);
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("Der Server „%1“ hat zu viele Weiterleitungen gesendet; die Liste wurde nicht erreicht.")
            .arg(host);
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("Der Server „%1“ leitet auf eine unverschlüsselte Adresse weiter; der Download folgt "
                              "dem nicht.")
            .arg(host);
    case QNetworkReply::SslHandshakeFailedError:
        return zertifikatFehler.isEmpty()
                   ? QStringLiteral("Die verschlüsselte Verbindung zum Server „%1“ ist nicht zustande gekommen.").arg(host)
                   : QStringLiteral("Das Zertifikat des Servers „%1“ wird nicht anerkannt: %2")
                         .arg(host, zertifikatFehler.join(QStringLiteral(" ")));
    default: break;
    }
    QString text = antwort.errorString().trimmed();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return QStringLiteral("Die Verbindung zum Server „%1“ ist fehlgeschlagen (%2).").arg(host, text);
}

} // namespace

void QtHerunterlader::antwortFertig() {
    if (!m_lauf || !m_lauf->antwort)
        return;
    while (m_lauf && m_lauf->antwort && m_lauf->antwort->bytesAvailable() > 0)
        datenLesen(); // what is still buffered
    if (!m_lauf)
        return; // writing it failed and has been reported
    Lauf& lauf = *m_lauf;
    QNetworkReply* antwort = lauf.antwort;
    Ergebnis e;
    e.httpStatus = antwort->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    e.bytes = lauf.empfangen;
    const QString& host = lauf.host;
    // After a redirect the failing server may be another one than the first.
    const QString ziel = antwort->url().host().isEmpty() ? host : antwort->url().host();
    const QNetworkReply::NetworkError fehler = antwort->error();

    if (lauf.grenze == Lauf::Grenze::Stille) {
        e.art = Ergebnis::Zeitlimit;
        e.beschreibung = QStringLiteral("Der Server „%1“ hat %2 Sekunden lang nichts gesendet; der Download wurde "
                                        "abgebrochen.")
                             .arg(host)
                             .arg(lauf.grenzen.stilleSekunden);
    } else if (lauf.grenze == Lauf::Grenze::Gesamt) {
        e.art = Ergebnis::Zeitlimit;
        e.beschreibung = QStringLiteral("Der Server „%1“ hat die Liste nicht innerhalb von %2 Sekunden vollständig "
                                        "gesendet; der Download wurde abgebrochen.")
                             .arg(host)
                             .arg(lauf.grenzen.gesamtSekunden);
    } else if (fehler == QNetworkReply::RemoteHostClosedError && e.httpStatus != 0) {
        e.art = Ergebnis::Unvollstaendig;
        e.beschreibung = QStringLiteral("Die Übertragung ist unvollständig: Der Server „%1“ hat die Verbindung "
                                        "vorzeitig getrennt (%2 Bytes empfangen).")
                             .arg(host)
                             .arg(lauf.roh);
    } else if (fehler != QNetworkReply::NoError && fehler < QNetworkReply::ContentAccessDenied) {
        // The connection failed, also after a redirect (whose status would mislead).
        e.art = fehler == QNetworkReply::TimeoutError ? Ergebnis::Zeitlimit : Ergebnis::Verbindung;
        e.beschreibung = fehler == QNetworkReply::RemoteHostClosedError
                             ? QStringLiteral("Der Server „%1“ hat die Verbindung ohne Antwort getrennt.").arg(ziel)
                             : verbindungsGrund(*antwort, ziel, lauf.zertifikatFehler);
    } else if (e.httpStatus != 0 && !statusErfolg(e.httpStatus)) {
        e.art = Ergebnis::HttpStatus;
        const QString grund = antwort->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
        e.beschreibung = QStringLiteral("Der Server „%1“ hat mit dem Status %2%3 geantwortet.")
                             .arg(host)
                             .arg(e.httpStatus)
                             .arg(grund.isEmpty() ? QString() : QLatin1Char(' ') + grund);
    } else if (fehler != QNetworkReply::NoError) {
        e.art = Ergebnis::Verbindung;
        e.beschreibung = verbindungsGrund(*antwort, ziel, lauf.zertifikatFehler);
    } else {
        // The body as sent is compared with its announced length, compressed
        // or not; a compressed body must also come to its proper end.
        const QVariant laenge = antwort->header(QNetworkRequest::ContentLengthHeader);
        if (laenge.isValid() && laenge.toLongLong() != lauf.roh) {
            e.art = Ergebnis::Unvollstaendig;
            e.beschreibung = QStringLiteral("Die Übertragung ist unvollständig: %1 von %2 Bytes sind angekommen.")
                                 .arg(lauf.roh)
                                 .arg(laenge.toLongLong());
        } else if (lauf.entpacker && !lauf.entpacker->vollstaendig()) {
            e.art = Ergebnis::Unvollstaendig;
            e.beschreibung = QStringLiteral("Die Übertragung ist unvollständig: Die komprimierte Liste endet vorzeitig "
                                            "(%1 Bytes empfangen).")
                                 .arg(lauf.roh);
        } else if (!lauf.datei->commit()) {
            e.art = Ergebnis::Datei;
            e.beschreibung = QStringLiteral("Die Datei „%1“ kann nicht gespeichert werden: %2")
                                 .arg(lauf.datei->fileName(), lauf.datei->errorString());
        } else {
            lauf.datei.reset();
            e.art = Ergebnis::Erfolg;
        }
    }
    beenden(e);
}

void QtHerunterlader::beenden(Ergebnis ergebnis) {
    std::unique_ptr<Lauf> lauf = std::move(m_lauf);
    if (!lauf)
        return;
    lauf->aufraeumen();
    // Called last, with the client free again: the caller may start anew from here.
    if (lauf->fertig)
        lauf->fertig(ergebnis);
}

void QtHerunterlader::abbrechen() {
    std::unique_ptr<Lauf> lauf = std::move(m_lauf);
    if (lauf)
        lauf->aufraeumen();
}
