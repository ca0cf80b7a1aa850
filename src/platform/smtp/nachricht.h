#pragma once
// Builds the bytes of one e-mail (RFC 5322 with MIME) from the component's
// fields. Every header is made safe here: control characters of a field (a
// CR or LF typed into a subject, say) become blanks, so no field can end a
// header or start a new one; text that is not plain ASCII goes into encoded
// words (RFC 2047); the body is UTF-8 in quoted-printable, so long lines and
// umlauts arrive whole through any server.
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace smtp {

struct Kopf {
    QString envelopeAbsender;  // the logged-in account: From address and MAIL FROM
    QString anzeigeName;       // display name in From (the contact person or the sender name)
    QString antwortAdresse;    // the writer's own address: Reply-To (left out when not an address)
    QString antwortName;       // display name for Reply-To
    QString empfaenger;        // To
    QString firma;             // Organization (left out when empty)
    QString betreff;           // Subject
    QDateTime datum;           // Date
    QString nachrichtenId;     // Message-ID without the angle brackets
};

// The address in the form a header and the envelope take (IDN domain as ACE),
// or an empty text when `adresse` is not one plain address (blanks around it
// are dropped).
QString AdresseBereinigt(const QString& adresse);

// A field's text for a header: every control character becomes a blank.
QString KopfTextBereinigt(const QString& text);

// `name: wert` with `wert` as plain text or encoded words, folded below 78 columns where needed.
QByteArray TextKopf(const QByteArray& name, const QString& wert);
// `name: "Anzeige" <adresse>` (or just `<adresse>`).
QByteArray AdressKopf(const QByteArray& name, const QString& anzeige, const QString& adresse);

// Body text as quoted-printable UTF-8 with CRLF line ends, lines <= 76 characters.
// A text without a final line end gets none here.
QByteArray QuotedPrintable(const QString& text);

// The whole message, headers and body, lines ending in CRLF; not yet dot-stuffed.
QByteArray NachrichtZusammensetzen(const Kopf& kopf, const QString& text);

// The message as the DATA command sends it: a leading dot doubled on every line, ended by CRLF . CRLF.
QByteArray DatenBlock(const QByteArray& nachricht);

} // namespace smtp
