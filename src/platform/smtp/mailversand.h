#pragma once
// The SMTP mail component the contact message borrows: a set of message
// fields and login values, and three operations that talk to the server:
//
//   OpenConnection  -> Boolean        connect, greet, STARTTLS, log in
//   Send            -> signed number  one message on the open connection
//   CloseConnection                   say goodbye and hang up
//
// The operations run off the calling thread, one after the other in the order
// they were called; each reports its result through its callback on the
// thread that called it (the user-interface thread), never by throwing.
// After a result, LastMessage() holds the text that explains it: German when
// the component itself failed, the server's own reply when the server refused.
//
// The field setters only keep values; each operation works on a copy of the
// values as they are when it is called, so changing a field later does not
// change a running operation.
#include <QString>
#include <functional>

class MailVersand {
public:
    using Verbunden = std::function<void(bool geoeffnet)>;
    // >= 0: the server took the message (its reply code); < 0: it was not sent.
    using Gesendet = std::function<void(int ergebnis)>;

    virtual ~MailVersand() = default;

    // Server and login. Port 0 means the component's default (587, submission).
    void SetServerName(const QString& wert) { m_server = wert; }
    QString ServerName() const { return m_server; }
    void SetServerPort(int wert) { m_port = wert; }
    int ServerPort() const { return m_port; }
    void SetLoginUser(const QString& wert) { m_benutzer = wert; }
    QString LoginUser() const { return m_benutzer; }
    // Kept for the next login only; there is no getter, so it cannot be shown.
    void SetLoginPassword(const QString& wert) { m_passwort = wert; }
    // Log in when the server asks for it (on unless switched off).
    void SetSmtpAuthentication(bool an) { m_anmelden = an; }
    bool SmtpAuthentication() const { return m_anmelden; }
    // Send the password over a connection without TLS to a server other than
    // this machine. Off by default: such a login is refused.
    void SetUnverschluesseltErlaubt(bool an) { m_unverschluesselt = an; }
    bool UnverschluesseltErlaubt() const { return m_unverschluesselt; }

    // The message.
    void SetRecipientAddress(const QString& wert) { m_empfaenger = wert; }
    QString RecipientAddress() const { return m_empfaenger; }
    // The writer's own address: replies go there (Reply-To).
    void SetSenderAddress(const QString& wert) { m_absenderAdresse = wert; }
    QString SenderAddress() const { return m_absenderAdresse; }
    // Display name of the sender when no contact person is set.
    void SetSenderName(const QString& wert) { m_absenderName = wert; }
    QString SenderName() const { return m_absenderName; }
    void SetCompany(const QString& wert) { m_firma = wert; }
    QString Company() const { return m_firma; }
    void SetContactPerson(const QString& wert) { m_ansprechperson = wert; }
    QString ContactPerson() const { return m_ansprechperson; }
    void SetSubject(const QString& wert) { m_betreff = wert; }
    QString Subject() const { return m_betreff; }
    void SetMessageText(const QString& wert) { m_text = wert; }
    QString MessageText() const { return m_text; }
    // 1 (the default) is kept as set; the component writes no priority header.
    void SetPriority(int wert) { m_prioritaet = wert; }
    int Priority() const { return m_prioritaet; }

    // The text of the last result.
    QString LastMessage() const { return m_letzteMeldung; }

    virtual void OpenConnection(Verbunden fertig) = 0;
    virtual void Send(Gesendet fertig) = 0;
    // Hangs up; nothing to report. Safe to call without an open connection.
    virtual void CloseConnection() = 0;
    // True while an operation has not yet reported back.
    virtual bool laeuft() const = 0;

protected:
    // What one operation needs, copied when it is called.
    struct Werte {
        QString server;
        int port = 0;
        QString benutzer;
        QString passwort;
        bool anmelden = true;
        bool unverschluesselt = false;
        QString empfaenger;
        QString absenderAdresse;
        QString absenderName;
        QString firma;
        QString ansprechperson;
        QString betreff;
        QString text;
    };
    Werte werte() const {
        return Werte{m_server,     m_port,       m_benutzer,        m_passwort,     m_anmelden,
                     m_unverschluesselt, m_empfaenger, m_absenderAdresse, m_absenderName, m_firma,
                     m_ansprechperson, m_betreff, m_text};
    }
    void setLastMessage(const QString& text) { m_letzteMeldung = text; }

private:
    QString m_server;
    int m_port = 0;
    QString m_benutzer;
    QString m_passwort;
    bool m_anmelden = true;
    bool m_unverschluesselt = false;
    QString m_empfaenger;
    QString m_absenderAdresse;
    QString m_absenderName;
    QString m_firma;
    QString m_ansprechperson;
    QString m_betreff;
    QString m_text;
    int m_prioritaet = 1;
    QString m_letzteMeldung;
};
