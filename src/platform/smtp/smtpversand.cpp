/*
 * Sends one mail over SMTP through libcurl, with every network step on a worker thread.
 * OpenConnection and Send copy the settings on the calling thread, raise the pending count and
 * post a lambda to the worker object. CloseConnection only posts a close. All three go to the same
 * thread, so they run in the order they were called, and a Send after OpenConnection uses the
 * connection that call opened. Only the worker touches the Sitzung, which holds the curl handle
 * and the received bytes not yet parsed. Each result comes back as a second queued lambda on the
 * creating thread; it lowers the pending count, sets the last message and calls the callback.
 */
#include "smtpversand.h"

#include "nachricht.h"

#include <QDateTime>
#include <QHostAddress>
#include <QUuid>
#include <curl/curl.h>
#include <poll.h>

namespace {
// Limits in seconds. Connecting gets 20 s. Each wait for the server gets 60 s, both as libcurl's
// own timeouts and as each poll in Sitzung::warten (60 s = 60000 ms).
constexpr int VerbindenSekunden = 20;
constexpr int AntwortSekunden = 60;

// One reply of the server: its code and its text (all lines, without CRLF).
struct Antwort {
    int code = -1; // -1: no reply (connection lost or timed out)
    QString text;
};
} // namespace

// Used only by the worker thread, and by the destructor of SmtpMailVersand once that thread has
// stopped. curl is null whenever no connection is open, and Send checks exactly that.
struct SmtpMailVersand::Sitzung {
    CURL* curl = nullptr;
    QByteArray puffer; // received bytes not yet part of a reply

    ~Sitzung() { schliessen(); }

    // With no connection open it only clears the buffer, so it serves both before a new connection
    // and after a failed one.
    void schliessen() {
        if (curl) {
            curl_easy_cleanup(curl); // says QUIT on a connection that is still up
            curl = nullptr;
        }
        puffer.clear();
    }

    // Waits until the connection's socket is ready for ereignis (POLLIN or POLLOUT), for at most
    // AntwortSekunden. It returns false when libcurl has no active socket, on a timeout (poll
    // returns 0) or on a poll error (-1), and callers treat false as a lost connection.
    bool warten(short ereignis) {
        curl_socket_t sock = CURL_SOCKET_BAD;
        if (curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &sock) != CURLE_OK || sock == CURL_SOCKET_BAD)
            return false;
        pollfd p{static_cast<int>(sock), ereignis, 0};
        return ::poll(&p, 1, AntwortSekunden * 1000) > 0;
    }

    // Keeps calling curl_easy_send until all of daten has gone, adding the n bytes each call took
    // to gesendet; CURLE_AGAIN waits until the socket takes more. Example: 10000 bytes taken as
    // 4096, then AGAIN, then 5904 end the loop with true. Any other error, or a wait that runs
    // out, gives false.
    bool senden(const QByteArray& daten) {
        qsizetype gesendet = 0;
        while (gesendet < daten.size()) {
            size_t n = 0;
            const CURLcode rc = curl_easy_send(curl, daten.constData() + gesendet,
                                               static_cast<size_t>(daten.size() - gesendet), &n);
            if (rc == CURLE_AGAIN) {
                if (!warten(POLLOUT))
                    return false;
                continue;
            }
            if (rc != CURLE_OK)
                return false;
            gesendet += static_cast<qsizetype>(n);
        }
        return true;
    }

    // Returns the next whole reply, reading more from the connection until the buffer holds one.
    // Each pass rescans the buffer from its start, so the lines of an unfinished multi-line reply
    // are parsed again together with the rest. Example: "250-a\r\n250 b\r\n" gives code 250 and
    // text "250-a 250 b", with the codes kept in the text. Bytes after the reply's last CRLF stay
    // in puffer for the next call. The code is -1 when the server closes, errs or stays silent
    // past the wait.
    Antwort antwort() {
        Antwort a;
        for (;;) {
            // A reply ends with the line whose code is followed by a blank (or nothing).
            qsizetype anfang = 0;
            QStringList zeilen;
            for (;;) {
                const qsizetype ende = puffer.indexOf("\r\n", anfang);
                if (ende < 0)
                    break;
                const QByteArray zeile = puffer.mid(anfang, ende - anfang);
                anfang = ende + 2;
                zeilen << QString::fromUtf8(zeile);
                // A line shorter than four bytes, or one without '-' after the code, ends the
                // reply; only that last line sets the code.
                if (zeile.size() < 4 || zeile.at(3) != '-') {
                    bool ok = false;
                    // A final line that does not start with three digits gives code 0, which fails
                    // every step's check in Send.
                    a.code = zeile.left(3).toInt(&ok);
                    if (!ok)
                        a.code = 0;
                    a.text = zeilen.join(QLatin1Char(' '));
                    puffer.remove(0, anfang);
                    return a;
                }
            }
            // Up to 4096 bytes per read; one reply may take several reads.
            char block[4096];
            size_t n = 0;
            const CURLcode rc = curl_easy_recv(curl, block, sizeof block, &n);
            if (rc == CURLE_AGAIN) {
                if (!warten(POLLIN))
                    return Antwort{};
                continue;
            }
            // CURLE_OK with n == 0 means the server has closed the connection.
            if (rc != CURLE_OK || n == 0)
                return Antwort{};
            puffer.append(block, static_cast<qsizetype>(n));
        }
    }
};

namespace {

// Turns a failed connect into a German message for the user. The common libcurl codes each get
// their own text. Any other code shows libcurl's error buffer, or libcurl's text for the code when
// that buffer is empty; the buffer is zeroed before the transfer.
QString verbindungsFehler(CURLcode rc, const char* puffer, const QString& server, int port) {
    const QString ziel = QStringLiteral("„%1“ (Port %2)").arg(server).arg(port);
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST: return QStringLiteral("Der Mailserver „%1“ wurde nicht gefunden.").arg(server);
    case CURLE_COULDNT_CONNECT: return QStringLiteral("Der Mailserver %1 ist nicht erreichbar.").arg(ziel);
    case CURLE_OPERATION_TIMEDOUT: return QStringLiteral("Der Mailserver %1 antwortet nicht.").arg(ziel);
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("Der Mailserver hat die Anmeldung abgelehnt. Bitte prüfen Sie Benutzer und Kennwort.");
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("Der Mailserver %1 bietet keine verschlüsselte Verbindung an. "
                              "Das Kennwort wird unverschlüsselt nur an diesen Rechner gesendet.")
            .arg(ziel);
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("Das Zertifikat des Mailservers %1 ist nicht vertrauenswürdig.").arg(ziel);
    default: break;
    }
    const QString grund = QString::fromUtf8(puffer).trimmed();
    return QStringLiteral("Die Verbindung zum Mailserver %1 ist fehlgeschlagen: %2")
        .arg(ziel, grund.isEmpty() ? QString::fromUtf8(curl_easy_strerror(rc)) : grund);
}

QString domainVon(const QString& adresse) {
    const qsizetype at = adresse.lastIndexOf(QLatin1Char('@'));
    return at < 0 ? QStringLiteral("kontoflux.localhost") : adresse.mid(at + 1);
}

} // namespace

// curl_global_init runs before any easy handle exists. The worker QObject has no parent so that it
// can move to m_thread, and it is deleted there through deleteLater when the thread finishes.
SmtpMailVersand::SmtpMailVersand() : m_sitzung(std::make_unique<Sitzung>()) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_arbeiter = new QObject;
    m_arbeiter->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_arbeiter, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("Mailversand"));
    m_thread.start();
}

// The thread is stopped and waited for first, so no worker lambda can still be using the session
// when it is destroyed.
SmtpMailVersand::~SmtpMailVersand() {
    m_thread.quit();
    m_thread.wait();
    // The worker has stopped: its connection is ours to close now.
    m_sitzung.reset();
    // Comes last, after the session's easy handle has been cleaned up.
    curl_global_cleanup();
}

bool SmtpMailVersand::istLokal(const QString& server) {
    const QString s = server.trimmed();
    if (s.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress adresse;
    QString ohneKlammern = s;
    if (ohneKlammern.startsWith(QLatin1Char('[')) && ohneKlammern.endsWith(QLatin1Char(']')))
        ohneKlammern = ohneKlammern.mid(1, ohneKlammern.size() - 2);
    return adresse.setAddress(ohneKlammern) && adresse.isLoopback();
}

// Connects, greets, upgrades to TLS and logs in, without sending a message. The settings and
// m_ziel are copied now, so later changes do not reach this connection. fertig receives true on
// success, and the text of either outcome becomes the last message.
void SmtpMailVersand::OpenConnection(Verbunden fertig) {
    const Werte w = werte();
    const QString ziel = m_ziel;
    Sitzung* sitzung = m_sitzung.get();
    // Raised here and lowered in the result lambda, both on the creating thread, so laeuft() stays
    // true until fertig has run.
    ++m_offen;
    QMetaObject::invokeMethod(m_arbeiter, [this, w, ziel, sitzung, fertig = std::move(fertig)]() mutable {
        // Any connection left open from before is closed (QUIT) before the new one is made.
        sitzung->schliessen();
        const QString server = w.server.trimmed();
        // A port of 0 or below means the standard port 587.
        const int port = w.port > 0 ? w.port : StandardPort;
        bool ok = false;
        QString meldung;
        if (server.isEmpty()) {
            meldung = QStringLiteral("Es ist kein Mailserver eingerichtet.");
        } else if (!(sitzung->curl = curl_easy_init())) {
            meldung = QStringLiteral("Die Mailkomponente konnte nicht gestartet werden.");
        } else {
            CURL* c = sitzung->curl;
            char fehler[CURL_ERROR_SIZE] = {};
            const bool mitTls = port == 465;
            QString host = server;
            if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
                host = QLatin1Char('[') + host + QLatin1Char(']');
            const QByteArray url = (mitTls ? QByteArrayLiteral("smtps://") : QByteArrayLiteral("smtp://")) +
                                   host.toUtf8() + ':' + QByteArray::number(port);
            curl_easy_setopt(c, CURLOPT_URL, url.constData());
            // Connect-only: curl_easy_perform stops after greeting, STARTTLS and login, and keeps
            // the connection open for curl_easy_send and curl_easy_recv.
            curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
            // libcurl's timeouts must not use signals, since this runs on a worker thread.
            curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(c, CURLOPT_ERRORBUFFER, fehler);
            curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(VerbindenSekunden));
            curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(AntwortSekunden));
            curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(AntwortSekunden));
            // Logs in only when login is switched on and a user name is set; an empty user sends
            // no credentials at all.
            const bool anmelden = w.anmelden && !w.benutzer.isEmpty();
            const QByteArray benutzer = w.benutzer.toUtf8();
            QByteArray passwort = w.passwort.toUtf8();
            if (anmelden) {
                curl_easy_setopt(c, CURLOPT_USERNAME, benutzer.constData());
                curl_easy_setopt(c, CURLOPT_PASSWORD, passwort.constData());
            }
            // STARTTLS whenever offered; required when a password would
            // otherwise leave this machine in clear text.
            const bool tlsPflicht = anmelden && !istLokal(server) && !w.unverschluesselt;
            // Example: a login to a remote server, with clear text not allowed, gives
            // CURLUSESSL_ALL, so perform fails with CURLE_USE_SSL_FAILED if the server offers no
            // STARTTLS. A login to "localhost", or no login at all, gives CURLUSESSL_TRY.
            curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(tlsPflicht ? CURLUSESSL_ALL : CURLUSESSL_TRY));
            curl_slist* umleitung = nullptr;
            if (!ziel.isEmpty()) {
                umleitung = curl_slist_append(nullptr, (QStringLiteral("::") + ziel).toUtf8().constData());
                curl_easy_setopt(c, CURLOPT_CONNECT_TO, umleitung);
            }
            // Blocks this worker thread until the connection is up or has failed, within the
            // timeouts set above.
            const CURLcode rc = curl_easy_perform(c);
            // libcurl has copied the login; the copy here is wiped.
            passwort.fill('\0');
            // The options that point at local buffers and at the list are cleared before those go
            // out of scope.
            curl_easy_setopt(c, CURLOPT_PASSWORD, nullptr);
            if (umleitung) {
                curl_easy_setopt(c, CURLOPT_CONNECT_TO, nullptr);
                curl_slist_free_all(umleitung);
            }
            curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
            if (rc == CURLE_OK) {
                ok = true;
                meldung = QStringLiteral("Verbindung zum Mailserver „%1“ geöffnet.").arg(server);
            } else {
                // On failure the handle is cleaned up, so curl is null and a following Send
                // reports that there is no connection.
                meldung = verbindungsFehler(rc, fehler, server, port);
                sitzung->schliessen();
            }
        }
        // Posted to m_rueckmeldung, which lives on the creating thread, so m_offen, setLastMessage
        // and fertig are only ever touched there.
        QMetaObject::invokeMethod(&m_rueckmeldung, [this, ok, meldung, fertig = std::move(fertig)] {
            --m_offen;
            setLastMessage(meldung);
            if (fertig)
                fertig(ok);
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

// Sends one message over the open connection. On success fertig receives the last reply code (e.g.
// 250). A rejecting reply gives its negative code (550 gives -550). No connection, an empty
// address, a broken connection or a silent server each give -1.
void SmtpMailVersand::Send(Gesendet fertig) {
    const Werte w = werte();
    Sitzung* sitzung = m_sitzung.get();
    ++m_offen;
    QMetaObject::invokeMethod(m_arbeiter, [this, w, sitzung, fertig = std::move(fertig)]() mutable {
        int ergebnis = -1;
        QString meldung;
        const QString empfaenger = smtp::AdresseBereinigt(w.empfaenger);
        // The envelope sender is the user name when it cleans to an address, otherwise the reply
        // address; if both are empty the send stops.
        QString absender = smtp::AdresseBereinigt(w.benutzer);
        const QString antwort = smtp::AdresseBereinigt(w.absenderAdresse);
        if (absender.isEmpty())
            absender = antwort;
        if (!sitzung->curl) {
            meldung = QStringLiteral("Es besteht keine Verbindung zum Mailserver.");
        } else if (empfaenger.isEmpty()) {
            meldung = QStringLiteral("Die Empfängeradresse „%1“ ist keine gültige E-Mail-Adresse.")
                          .arg(smtp::KopfTextBereinigt(w.empfaenger));
        } else if (absender.isEmpty()) {
            meldung = QStringLiteral("Es ist keine gültige Absenderadresse vorhanden.");
        } else {
            smtp::Kopf kopf;
            kopf.envelopeAbsender = absender;
            // The display name is the contact person unless that is blank, and then the sender's
            // name.
            kopf.anzeigeName = w.ansprechperson.trimmed().isEmpty() ? w.absenderName : w.ansprechperson;
            kopf.antwortAdresse = antwort;
            kopf.antwortName = w.ansprechperson;
            kopf.empfaenger = empfaenger;
            kopf.firma = w.firma;
            kopf.betreff = w.betreff;
            kopf.datum = QDateTime::currentDateTime();
            // A new UUID at the sender's domain on every call.
            kopf.nachrichtenId = QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('@') +
                                 domainVon(absender);
            const QByteArray daten = smtp::DatenBlock(smtp::NachrichtZusammensetzen(kopf, w.text));
            struct Schritt {
                QByteArray befehl;
                int erwartet; // first digit of a good reply
            };
            // Each step is one send followed by one reply, in SMTP's order. The go-ahead for DATA
            // is a 3xx reply; every other step needs 2xx.
            const Schritt schritte[] = {
                {"MAIL FROM:<" + absender.toLatin1() + ">\r\n", 2},
                {"RCPT TO:<" + empfaenger.toLatin1() + ">\r\n", 2},
                {"DATA\r\n", 3},
                {daten, 2},
            };
            // The first failure ends the loop. On success, ergebnis and meldung hold the reply to
            // the message data.
            for (const Schritt& s : schritte) {
                if (!sitzung->senden(s.befehl)) {
                    meldung = QStringLiteral("Die Verbindung zum Mailserver ist beim Senden abgebrochen.");
                    ergebnis = -1;
                    break;
                }
                const Antwort a = sitzung->antwort();
                if (a.code < 0) {
                    meldung = QStringLiteral("Der Mailserver hat nicht geantwortet; die Nachricht wurde nicht gesendet.");
                    ergebnis = -1;
                    break;
                }
                // a.code / 100 is the first digit: 250 / 100 = 2.
                if (a.code / 100 != s.erwartet) {
                    meldung = QStringLiteral("Der Mailserver hat die Nachricht abgelehnt: %1").arg(a.text);
                    // Reply code 0 (no digits) gives -1 rather than 0, so every failed send
                    // reports a negative result.
                    ergebnis = a.code > 0 ? -a.code : -1;
                    break;
                }
                ergebnis = a.code;
                meldung = a.text;
            }
        }
        QMetaObject::invokeMethod(&m_rueckmeldung, [this, ergebnis, meldung, fertig = std::move(fertig)] {
            --m_offen;
            setLastMessage(meldung);
            if (fertig)
                fertig(ergebnis);
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

// Queued behind any pending open or send, so it closes only after they are done. It does not count
// as pending and has no callback.
void SmtpMailVersand::CloseConnection() {
    Sitzung* sitzung = m_sitzung.get();
    QMetaObject::invokeMethod(m_arbeiter, [sitzung] { sitzung->schliessen(); }, Qt::QueuedConnection);
}
