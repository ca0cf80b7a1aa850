#pragma once
// The mail component on libcurl. libcurl opens the connection and does the
// greeting, STARTTLS and the login (a connect-only transfer); the message
// then goes over that same connection as MAIL FROM, RCPT TO and DATA, and
// closing the connection sends QUIT. All talking to the server happens on a
// thread of the component's own; results come back as queued calls on the
// thread that made the component (the user-interface thread).
//
// Transport security: STARTTLS whenever the server offers it (port 465 speaks
// TLS from the start). The password goes out unencrypted only to this machine
// (localhost or a loopback address) or when that was allowed explicitly;
// otherwise a server without TLS is refused before anything is sent.
#include "mailversand.h"

#include <QObject>
#include <QThread>
#include <memory>

class SmtpMailVersand : public MailVersand {
public:
    SmtpMailVersand();
    ~SmtpMailVersand() override;

    void OpenConnection(Verbunden fertig) override;
    void Send(Gesendet fertig) override;
    void CloseConnection() override;
    bool laeuft() const override { return m_offen > 0; }

    // Connects to `hostPort` ("127.0.0.1:2525") instead of the address the
    // server name resolves to; the server name still decides the security
    // rules. Empty: the server name's own address. For tests and set-ups
    // behind a relay.
    void setVerbindungsziel(const QString& hostPort) { m_ziel = hostPort; }

    // True when `server` names this machine: "localhost" or a loopback address.
    static bool istLokal(const QString& server);
    static constexpr int StandardPort = 587;

    struct Sitzung; // the worker thread's connection

private:
    QThread m_thread;
    QObject* m_arbeiter = nullptr; // lives on m_thread
    QObject m_rueckmeldung;        // lives on the creating thread
    std::unique_ptr<Sitzung> m_sitzung;
    QString m_ziel;
    int m_offen = 0;
};
