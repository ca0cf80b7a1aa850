#pragma once
// Every setting the program reads or writes: its key, section and default, in
// one table. The application name is the same for all of them.
#include "platform/konstanten.h"

#include <QString>

namespace einstellung {

struct Schluessel {
    QString name;
    QString abschnitt;
    QString standard;
};

// Application name under which the store files every setting.
inline const QString& Programm = konst::ProgrammTitel;
inline const QString Abschnitt = QStringLiteral("Settings");

// Placement of the main window in twips. A missing size takes the largest the screen allows.
inline const Schluessel MainLeft{QStringLiteral("MainLeft"), Abschnitt, QStringLiteral("0")};
// The left edge is written under this spelling; the store matches names without
// regard to letter case, so it lands in the entry read as "MainLeft".
inline const Schluessel MainLeftSchreiben{QStringLiteral("Mainleft"), Abschnitt, QStringLiteral("0")};
inline const Schluessel MainTop{QStringLiteral("MainTop"), Abschnitt, QStringLiteral("0")};
inline const Schluessel MainWidth{QStringLiteral("MainWidth"), Abschnitt, QStringLiteral("65000")};
inline const Schluessel MainHeight{QStringLiteral("MainHeight"), Abschnitt, QStringLiteral("65000")};
// Theme of the command bar: a number 0..3 or a theme's name; 3 is green.
inline const Schluessel Ribbon{QStringLiteral("Ribbon"), Abschnitt, QStringLiteral("3")};
// Date (dd.mm.yyyy) of the last bank code update.
inline const Schluessel LastUpdate{QStringLiteral("LastUpdate"), Abschnitt, QString()};
// Whole address (http or https) the bank code list is downloaded from.
inline const Schluessel UpdateAdresse{QStringLiteral("UpdateAdresse"), Abschnitt,
                                      QStringLiteral("http://www.tarvo-software.de/wp-content/uploads/BLZ/BLZ.csv")};
// Seconds the download may go without receiving anything before it is given up.
inline const Schluessel UpdateZeitlimit{QStringLiteral("UpdateZeitlimit"), Abschnitt, QStringLiteral("30")};
// Seconds the whole download may take, however steadily data arrives.
inline const Schluessel UpdateGesamtzeitlimit{QStringLiteral("UpdateGesamtzeitlimit"), Abschnitt,
                                              QStringLiteral("300")};
// Megabytes the downloaded list may have (a bank code list has about 3).
inline const Schluessel UpdateHoechstgroesse{QStringLiteral("UpdateHoechstgroesse"), Abschnitt, QStringLiteral("50")};

// Write runs the journal keeps, so that they can be undone; older ones are removed.
inline const Schluessel JournalLaeufe{QStringLiteral("JournalLaeufe"), Abschnitt, QStringLiteral("20")};
// The journal file; empty: Journal.db in the data folder.
inline const Schluessel JournalDatei{QStringLiteral("JournalDatei"), Abschnitt, QString()};

// Password of the program database. Its default is the password the shipped
// database is built with; this is the one place it is written down. Never log or show it.
inline const Schluessel DatenbankPasswort{QStringLiteral("DatenbankPasswort"), Abschnitt,
                                          QStringLiteral("qzk$Tolu417$")};

// The maker's web site, opened from the about window.
inline const Schluessel Webseite{QStringLiteral("Webseite"), Abschnitt, QStringLiteral("https://www.tarvo-software.de")};
// The maker's contact address: recipient of the contact message.
inline const Schluessel Empfaenger{QStringLiteral("Empfaenger"), Abschnitt, QString()};
// The maker's SMTP server for the contact message: host name, port (empty:
// 587, submission with STARTTLS; 465: TLS from the start) and the mail
// account that logs in. No message can be sent while server or recipient is empty.
inline const Schluessel SmtpServer{QStringLiteral("SmtpServer"), Abschnitt, QString()};
inline const Schluessel SmtpPort{QStringLiteral("SmtpPort"), Abschnitt, QString()};
inline const Schluessel SmtpBenutzer{QStringLiteral("SmtpBenutzer"), Abschnitt, QString()};
// Password of that mail account. Never log or show it.
inline const Schluessel SmtpPasswort{QStringLiteral("SmtpPasswort"), Abschnitt,
                                     QStringLiteral("tbr904162kontaktdienst")};
// "1" lets the password go to a server that offers no TLS; otherwise that
// is allowed only for a server on this machine.
inline const Schluessel SmtpOhneVerschluesselung{QStringLiteral("SmtpOhneVerschluesselung"), Abschnitt,
                                                 QStringLiteral("0")};

} // namespace einstellung
