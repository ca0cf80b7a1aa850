#include "qtherunterlader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

struct QtHerunterlader::Netz {
    QObject kontext; // receiver of the posted calls: gone with the client, so nothing posted runs after it
    QNetworkAccessManager manager;
};

struct QtHerunterlader::Lauf {
    QString host;
    int zeitlimit = 0;
    Fortschritt fortschritt;
    Fertig fertig;
    std::unique_ptr<QSaveFile> datei;
    QPointer<QNetworkReply> antwort;
    QPointer<QTimer> uhr;
    qint64 empfangen = 0;
    bool zeitlimitErreicht = false;

    // Disconnects and releases the reply and the timer, and drops what was
    // written unless it was committed. The objects are deleted later: this
    // may run inside one of their own signals.
    void aufraeumen() {
        if (uhr) {
            uhr->stop();
            QObject::disconnect(uhr, nullptr, nullptr, nullptr);
            uhr->deleteLater();
        }
        if (antwort) {
            QObject::disconnect(antwort, nullptr, nullptr, nullptr);
            if (antwort->isRunning())
                antwort->abort();
            antwort->deleteLater();
        }
        if (datei) {
            datei->cancelWriting();
            datei.reset(); // an uncommitted save file removes its temporary file
        }
    }
};

namespace {
bool statusErfolg(int status) {
    return status >= 200 && status <= 299;
}
} // namespace

QtHerunterlader::QtHerunterlader() = default;

QtHerunterlader::~QtHerunterlader() {
    abbrechen();
}

bool QtHerunterlader::laeuft() const {
    return m_lauf != nullptr;
}

bool QtHerunterlader::herunterladen(const QUrl& adresse, const QString& zieldatei, int zeitlimitSekunden,
                                    Fortschritt fortschritt, Fertig fertig) {
    if (m_lauf)
        return false;
    if (!m_netz)
        m_netz = std::make_unique<Netz>();
    m_lauf = std::make_unique<Lauf>();
    Lauf* lauf = m_lauf.get();
    lauf->host = adresse.host();
    lauf->zeitlimit = zeitlimitSekunden > 0 ? zeitlimitSekunden : 30;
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
    lauf->antwort = m_netz->manager.get(anfrage);
    QNetworkReply* antwort = lauf->antwort;

    // The time-out counts from the request and anew from every piece that
    // arrives: a slow but moving transfer goes on, a silent one ends.
    lauf->uhr = new QTimer;
    lauf->uhr->setSingleShot(true);
    lauf->uhr->setInterval(lauf->zeitlimit * 1000);
    QObject::connect(lauf->uhr, &QTimer::timeout, &m_netz->kontext, [this, lauf] {
        if (m_lauf.get() != lauf || !lauf->antwort)
            return;
        lauf->zeitlimitErreicht = true;
        lauf->antwort->abort(); // ends in finished
    });
    lauf->uhr->start();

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
    const QByteArray stueck = lauf.antwort->readAll();
    // The body of an error status is no list: it is read and dropped.
    const int status = lauf.antwort->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!statusErfolg(status) || stueck.isEmpty())
        return;
    lauf.empfangen += stueck.size();
    if (lauf.datei->write(stueck) != stueck.size()) {
        Ergebnis e;
        e.art = Ergebnis::Datei;
        e.bytes = lauf.empfangen;
        e.httpStatus = status;
        e.beschreibung = QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: %2")
                             .arg(lauf.datei->fileName(), lauf.datei->errorString());
        beenden(e);
        return;
    }
    if (lauf.fortschritt) {
        const QVariant laenge = lauf.antwort->header(QNetworkRequest::ContentLengthHeader);
        lauf.fortschritt(lauf.empfangen, laenge.isValid() ? laenge.toLongLong() : -1);
    }
}

void QtHerunterlader::antwortFertig() {
    if (!m_lauf || !m_lauf->antwort)
        return;
    if (m_lauf->antwort->isOpen())
        datenLesen(); // what is still buffered
    if (!m_lauf)
        return; // writing it failed and has been reported
    Lauf& lauf = *m_lauf;
    QNetworkReply* antwort = lauf.antwort;
    Ergebnis e;
    e.httpStatus = antwort->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    e.bytes = lauf.empfangen;
    const QString& host = lauf.host;

    if (lauf.zeitlimitErreicht) {
        e.art = Ergebnis::Zeitlimit;
        e.beschreibung = QStringLiteral("Der Server „%1“ hat %2 Sekunden lang nichts gesendet; der Download wurde "
                                        "abgebrochen.")
                             .arg(host)
                             .arg(lauf.zeitlimit);
    } else if (e.httpStatus != 0 && !statusErfolg(e.httpStatus)) {
        e.art = Ergebnis::HttpStatus;
        const QString grund = antwort->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
        e.beschreibung = QStringLiteral("Der Server „%1“ hat mit dem Status %2%3 geantwortet.")
                             .arg(host)
                             .arg(e.httpStatus)
                             .arg(grund.isEmpty() ? QString() : QLatin1Char(' ') + grund);
    } else if (antwort->error() != QNetworkReply::NoError) {
        e.art = Ergebnis::Verbindung;
        switch (antwort->error()) {
        case QNetworkReply::HostNotFoundError:
            e.beschreibung = QStringLiteral("Der Server „%1“ wurde nicht gefunden. Bitte prüfen Sie die "
                                            "Internetverbindung und die Adresse.")
                                 .arg(host);
            break;
        case QNetworkReply::ConnectionRefusedError:
            e.beschreibung = QStringLiteral("Der Server „%1“ hat die Verbindung abgelehnt.").arg(host);
            break;
        case QNetworkReply::TimeoutError:
            e.art = Ergebnis::Zeitlimit;
            e.beschreibung = QStringLiteral("Die Verbindung zum Server „%1“ hat das Zeitlimit überschritten.").arg(host);
            break;
        case QNetworkReply::RemoteHostClosedError:
            if (e.httpStatus != 0) {
                e.art = Ergebnis::Unvollstaendig;
                e.beschreibung = QStringLiteral("Die Übertragung ist unvollständig: Der Server „%1“ hat die "
                                                "Verbindung vorzeitig getrennt (%2 Bytes empfangen).")
                                     .arg(host)
                                     .arg(e.bytes);
            } else {
                e.beschreibung =
                    QStringLiteral("Der Server „%1“ hat die Verbindung ohne Antwort getrennt.").arg(host);
            }
            break;
        case QNetworkReply::SslHandshakeFailedError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        default:
            e.beschreibung = QStringLiteral("Die Verbindung zum Server „%1“ ist fehlgeschlagen: %2")
                                 .arg(host, antwort->errorString());
            break;
        }
    } else {
        // A body shorter than its announced length is a cut transfer. The
        // length is that of the encoded body, so it is only compared when
        // the body came without a content encoding.
        const QVariant laenge = antwort->header(QNetworkRequest::ContentLengthHeader);
        const QByteArray kodierung = antwort->rawHeader("Content-Encoding").trimmed().toLower();
        const bool vergleichbar = kodierung.isEmpty() || kodierung == "identity";
        if (vergleichbar && laenge.isValid() && laenge.toLongLong() != lauf.empfangen) {
            e.art = Ergebnis::Unvollstaendig;
            e.beschreibung = QStringLiteral("Die Übertragung ist unvollständig: %1 von %2 Bytes sind angekommen.")
                                 .arg(lauf.empfangen)
                                 .arg(laenge.toLongLong());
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
