/*
 * Builds the contact window: five text fields, a send button, and a wait bar with a status label
 * that stay hidden until a send starts. cmdSenden_Click runs a chain of checks: no send already
 * running, server and recipient settings present, a mail component lent by the context, required
 * fields filled, a usable e-mail address, and the user's confirmation. Only then does
 * NachrichtVersenden read the SMTP settings into the component, lock the window, open the
 * connection, fill in and send the mail, and in its callbacks unlock the window, report, run the
 * follow-up and emit versandBeendet. m_sendet is the state that cmdSenden_Click,
 * beendenNachVersand and closeEvent share: while it is set, clicks are ignored and the window
 * refuses to close. QPointer guards let the asynchronous callbacks do nothing further once the
 * window is gone.
 */
#include "frmregistersenden.h"

#include "app/anwendungskontext.h"
#include "app/moduserermitteln.h"
#include "forms/modfunktion.h"
#include "platform/controls/sevcommand.h"
#include "platform/controls/sevfortschritt.h"
#include "platform/controls/sevtext.h"
#include "platform/konstanten.h"
#include "platform/msgbox/msgbox.h"
#include "platform/settings/einstellungen.h"
#include "platform/smtp/mailversand.h"
#include "platform/widgets/einheiten.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QVersionNumber>

#ifndef KONTOFLUX_VERSION
// Used when the build passes no version; "0" parses to the single segment 0, so
// InformationenSammeln reports revision 0.
#define KONTOFLUX_VERSION "0"
#endif

namespace {
} // namespace

// Fixed defaults with priority 1 and SMTP authentication on; the subject set here is replaced by
// the Betreff field before each send in NachrichtVersenden.
void frmRegisterSenden::KomponenteEinrichten(MailVersand& mail) {
    mail.SetSenderName(QStringLiteral("Mister Register"));
    mail.SetSubject(QStringLiteral("Registrierung"));
    mail.SetPriority(1);
    mail.SetSmtpAuthentication(true);
}

frmRegisterSenden::frmRegisterSenden(AnwendungsKontext& kontext, const QWidget* klientbereich)
    : m_kontext(kontext), m_klientbereich(klientbereich) {
    // The title is read from the settings once here; Aufruf reads it again, so a recipient set up
    // later shows up when the window is called again.
    DialogRahmenSetzen(this, QStringLiteral("frmRegisterSenden"), Titel(), 6705, 5250);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    // One entry per field: caption, tooltip, maximum length, and the top and height passed to
    // TwipsRechteck; left and width are the same for all five.
    struct Feld {
        const char* caption;
        const char* hinweis;
        int maxLaenge;
        int oben;
        int hoehe;
    };
    // By index; the screen order is 0, 1, 4, 2, 3.
    const Feld felder[5] = {
        {"Firma", "Bitte tragen Sie Ihren Firmennamen ein!", 255, 195, 330},
        {"Ansprechperson", "Bitte tragen Sie hier den Ansprechpartner ein!", 255, 600, 330},
        {"Betreff", "Worum geht es?", 255, 1410, 330},
        {"Nachricht", "Ihre Nachricht?", 2500, 1860, 2835},
        {"Emailadresse", "Bitte tragen Sie die Emailadresse ein!", 255, 1005, 330},
    };
    // The fields are created in index order, so m_txtDaten[i] belongs to felder[i]; the screen
    // order comes from the "oben" values and the tab order set below.
    for (int i = 0; i < 5; ++i) {
        auto* t = new SevText(this);
        t->setObjectName(QStringLiteral("txtDaten_%1").arg(i));
        t->SetCaption(QString::fromUtf8(felder[i].caption));
        t->SetCaptionWidth(100);
        t->SetToolTip(QString::fromUtf8(felder[i].hinweis));
        // Only the message field (index 3) takes several lines, which matches its larger height
        // and its 2500-character limit.
        if (i == 3)
            t->SetMultiLine(true);
        t->SetMaxLength(felder[i].maxLaenge);
        t->setGeometry(TwipsRechteck(135, felder[i].oben, 6480, felder[i].hoehe));
        // Every other method addresses the fields by this index: 0 company, 1 contact person, 2
        // subject, 3 message, 4 address.
        m_txtDaten << t;
    }
    m_cmdSenden = new SevCommand(QStringLiteral("Senden"), this);
    m_cmdSenden->setObjectName(QStringLiteral("cmdSenden"));
    m_cmdSenden->setGeometry(TwipsRechteck(4785, 4785, 1815, 375));
    connect(m_cmdSenden, &SevCommand::clicked, this, &frmRegisterSenden::cmdSenden_Click);

    // Runs while the message is on its way.
    m_warten = new SevWaitBar(this);
    m_warten->setObjectName(QStringLiteral("Warten"));
    m_warten->SetCaption(QStringLiteral("Nachricht wird gesendet"));
    m_warten->setGeometry(TwipsRechteck(135, 4845, 1500, 255));
    // The wait bar and the label below appear only while sperren(true) is in force.
    m_warten->hide();
    m_lblVersand = new QLabel(this);
    m_lblVersand->setObjectName(QStringLiteral("lblVersand"));
    m_lblVersand->setGeometry(TwipsRechteck(1710, 4770, 2985, 405));
    m_lblVersand->setWordWrap(true);
    m_lblVersand->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_lblVersand->hide();

    // The tab order follows the screen rather than creation order: company, contact person,
    // address, subject, message, then the button.
    QWidget::setTabOrder(m_txtDaten[0], m_txtDaten[1]);
    QWidget::setTabOrder(m_txtDaten[1], m_txtDaten[4]);
    QWidget::setTabOrder(m_txtDaten[4], m_txtDaten[2]);
    QWidget::setTabOrder(m_txtDaten[2], m_txtDaten[3]);
    QWidget::setTabOrder(m_txtDaten[3], m_cmdSenden);
}

// A value made only of blanks counts as missing, because each value is trimmed first; the list
// holds the settings' names, at most two, and is empty when both are set.
QStringList frmRegisterSenden::FehlendeEinstellungen() const {
    QStringList fehlt;
    const EinstellungsSpeicher& s = m_kontext.einstellungen();
    if (s.lesen(einstellung::SmtpServer).trimmed().isEmpty())
        fehlt << einstellung::SmtpServer.name;
    if (s.lesen(einstellung::Empfaenger).trimmed().isEmpty())
        fehlt << einstellung::Empfaenger.name;
    return fehlt;
}

// The recipient is trimmed, so a recipient made only of blanks gives the "not set up" title, which
// matches what FehlendeEinstellungen reports.
QString frmRegisterSenden::Titel() const {
    const QString empfaenger = m_kontext.einstellungen().lesen(einstellung::Empfaenger).trimmed();
    if (empfaenger.isEmpty())
        return QStringLiteral("Ihre Nachricht (Versand nicht eingerichtet)");
    return QStringLiteral("Ihre Nachricht wird an \"") + empfaenger + QStringLiteral("\" gesendet");
}

// Each call overwrites the contact person with the current user's name, including on a window that
// is already open; the other fields keep what was typed.
void frmRegisterSenden::Aufruf() {
    FormularEinrichten(this, m_klientbereich);
    setWindowTitle(Titel());
    m_txtDaten[1]->SetText(UserErmitteln());
    showNormal();
    raise();
    activateWindow();
}

// The program line uses the main window's title when a client area is known and its window has a
// title, and konst::FensterTitel otherwise. The revision is the last version segment: "3.2.17"
// gives 17, and a string that does not parse gives no segments and therefore 0. The block ends
// with an empty line, so the sender line that NachrichtVersenden appends follows it directly.
QString frmRegisterSenden::InformationenSammeln() const {
    const QLocale deutsch(QLocale::German, QLocale::Germany);
    const QString datum = deutsch.toString(QDateTime::currentDateTime(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    QString programm = konst::FensterTitel;
    if (m_klientbereich && !m_klientbereich->window()->windowTitle().isEmpty())
        programm = m_klientbereich->window()->windowTitle();
    const QList<int> teile = QVersionNumber::fromString(QStringLiteral(KONTOFLUX_VERSION)).segments();
    const int revision = teile.isEmpty() ? 0 : teile.last();
    return QStringLiteral("Folgende Informationen wurden gesammelt: ") + konst::CRLF +
           QStringLiteral("Anwender  : ") + UserErmitteln() + konst::CRLF +
           QStringLiteral("Computer  : ") + ComputerErmitteln() + konst::CRLF +
           QStringLiteral("Datum     : ") + datum + konst::CRLF +
           konst::CRLF +
           QStringLiteral("Programm  : ") + programm + konst::CRLF +
           QStringLiteral("Version   : ") + QString::number(revision) + konst::CRLF +
           konst::CRLF;
}

void frmRegisterSenden::cmdSenden_Click() {
    // A second click while a message is on its way is ignored, even though sperren has already
    // disabled the button.
    if (m_sendet)
        return;
    // Without server and recipient nothing can go out: say so before the user fills anything in.
    const QStringList fehlt = FehlendeEinstellungen();
    // The message names the missing settings joined by ", ", and names the mail component only
    // when both settings are present but the context lends no component.
    if (!fehlt.isEmpty() || !m_kontext.mail()) {
        m_kontext.MsgBox(QStringLiteral("Der Nachrichtenversand ist auf diesem Rechner nicht eingerichtet.") + konst::CRLF +
                             QStringLiteral("In den Einstellungen des Programms fehlt: ") +
                             (fehlt.isEmpty() ? QStringLiteral("die Mailkomponente") : fehlt.join(QStringLiteral(", "))),
                         vb::OKOnly + vb::Exclamation, konst::MeldungsTitel);
        return;
    }
    QList<QWidget*> felder;
    for (SevText* t : m_txtDaten)
        felder << t;
    // A true result ends the click without sending; every field is passed as a plain widget.
    if (PflichtfelderPruefen(m_kontext.meldungen(), felder))
        return;
    // The address is how the maker answers: one that cannot be used is refused here, not dropped in silence.
    SevText* adresse = m_txtDaten[4];
    // This check runs after the required-field check, so an empty address is caught there first;
    // here the field is coloured, explained and focused so that it can be corrected.
    if (AdresseGeprueft(adresse->Text()).isEmpty()) {
        adresse->SetBackColor(formular::MarkierFarbe);
        m_kontext.MsgBox(QStringLiteral("Die Emailadresse „%1“ ist keine gültige Adresse.").arg(adresse->Text().trimmed()) +
                             konst::CRLF + QStringLiteral("Bitte tragen Sie eine Adresse der Form name@domain ein, damit wir "
                                                   "Ihnen antworten können."),
                         vb::OKOnly + vb::Exclamation, konst::MeldungsTitel);
        adresse->SetFocus();
        adresse->Click();
        return;
    }
    // Answering No leaves everything as typed and sends nothing.
    if (m_kontext.MsgBox(QStringLiteral("Nachricht jetzt senden?"), vb::YesNo + vb::Question, konst::MeldungsTitel) ==
        vb::No)
        return;
    // The follow-up acts only on success, because the failure paths in NachrichtVersenden have
    // already shown their reason. By the time it runs, sperren(false) has cleared m_sendet, so the
    // close() call passes closeEvent.
    QPointer<frmRegisterSenden> selbst(this);
    NachrichtVersenden([selbst](bool versendet) {
        if (!selbst || !versendet)
            return;
        selbst->m_kontext.MsgBox(QStringLiteral("Vielen Dank für Ihre Nachricht!") + konst::CRLF +
                                     QStringLiteral("Ich werde mich mit Ihnen in Verbindung setzten!"),
                                 vb::OKOnly + vb::Information, konst::MeldungsTitel);
        selbst->close();
    });
}

// This method expects m_kontext.mail() to be non-null, which cmdSenden_Click has checked. The
// information block is built here, so its date is the moment of sending.
void frmRegisterSenden::NachrichtVersenden(std::function<void(bool)> weiter) {
    const QString block = InformationenSammeln();
    MailVersand* mail = m_kontext.mail();
    const EinstellungsSpeicher& s = m_kontext.einstellungen();
    mail->SetServerName(s.lesen(einstellung::SmtpServer).trimmed());
    mail->SetServerPort(s.lesenZahl(einstellung::SmtpPort));
    mail->SetLoginUser(s.lesen(einstellung::SmtpBenutzer).trimmed());
    mail->SetLoginPassword(s.lesen(einstellung::SmtpPasswort));
    // Unencrypted transport is allowed only when the trimmed setting is exactly "1"; any other
    // value, including an empty one, leaves it off.
    mail->SetUnverschluesseltErlaubt(s.lesen(einstellung::SmtpOhneVerschluesselung).trimmed() == QLatin1String("1"));
    const QString empfaenger = s.lesen(einstellung::Empfaenger).trimmed();

    // The window is locked before connecting, because the field texts are read only later, in the
    // connection callback, and must not change in between.
    sperren(true);
    QPointer<frmRegisterSenden> selbst(this);
    // The window's follow-up runs first, then the send counts as ended.
    weiter = [selbst, weiter](bool versendet) {
        weiter(versendet);
        if (selbst)
            Q_EMIT selbst->versandBeendet();
    };
    mail->OpenConnection([selbst, mail, block, empfaenger, weiter](bool geoeffnet) {
        // When the window was destroyed while the connection was opening, the connection is closed
        // and neither the follow-up nor the signal runs.
        if (!selbst) {
            mail->CloseConnection();
            return;
        }
        // A failed connection unlocks the window, shows the component's last message, and hands
        // false to the follow-up.
        if (!geoeffnet) {
            selbst->sperren(false);
            selbst->m_kontext.MsgBox(QStringLiteral("Die Verbindung zum Mailserver konnte nicht hergestellt werden.") +
                                         konst::CRLF + mail->LastMessage(),
                                     vb::OKOnly + vb::Exclamation, konst::MeldungsTitel);
            weiter(false);
            return;
        }
        // The writer's address as checked: Reply-To where the mail can carry it (the
        // component leaves out what a header cannot take), and always in the body.
        const QString adresse = AdresseGeprueft(selbst->m_txtDaten[4]->Text());
        mail->SetRecipientAddress(empfaenger);
        mail->SetSenderAddress(adresse);
        mail->SetCompany(selbst->m_txtDaten[0]->Text());
        mail->SetSubject(selbst->m_txtDaten[2]->Text());
        mail->SetMessageText(selbst->m_txtDaten[3]->Text());
        // The body becomes the user's text, a line break, the information block, and a line with
        // the checked sender address.
        mail->SetMessageText(mail->MessageText() + konst::CRLF + block + QStringLiteral("Absender  : ") + adresse + konst::CRLF);
        mail->SetContactPerson(selbst->m_txtDaten[1]->Text());
        // The connection is closed before the window is checked, so it is closed even when the
        // window is already gone. A negative result means the send failed.
        mail->Send([selbst, mail, weiter](int ergebnis) {
            mail->CloseConnection();
            if (!selbst)
                return;
            selbst->sperren(false);
            if (ergebnis < 0) {
                // Not sent: the reason, and the window stays open with everything typed.
                selbst->m_kontext.MsgBox(mail->LastMessage(), vb::OKOnly + vb::Information, konst::MeldungsTitel);
                weiter(false);
                return;
            }
            weiter(true);
        });
    });
}

// The label text is reset on every call, which replaces any wording set by beendenNachVersand or
// closeEvent; the label is hidden again when the lock is lifted.
void frmRegisterSenden::sperren(bool sendet) {
    m_sendet = sendet;
    for (SevText* t : m_txtDaten)
        t->setEnabled(!sendet);
    m_cmdSenden->setEnabled(!sendet);
    m_warten->setVisible(sendet);
    m_lblVersand->setText(QStringLiteral("Die Nachricht wird gesendet …"));
    m_lblVersand->setVisible(sendet);
    if (sendet)
        m_warten->Start();
    else
        m_warten->Stop();
}

// Does nothing unless a send is running. It only changes the label and brings the window forward;
// ending the program is left to the caller, for example after versandBeendet.
void frmRegisterSenden::beendenNachVersand() {
    if (!m_sendet)
        return;
    m_lblVersand->setText(QStringLiteral("Die Nachricht wird noch gesendet. Das Programm wird danach beendet."));
    m_lblVersand->setAccessibleDescription(m_lblVersand->text());
    showNormal();
    raise();
}

QString frmRegisterSenden::AdresseGeprueft(const QString& text) {
    // local@domain: one '@', both sides non-empty, no blank, no control
    // character and nothing that would make it a name, a list or a route
    // ("Name <a@b>", "a@b, c@d"); the domain has a dot between labels.
    const QString a = text.trimmed();
    const qsizetype at = a.indexOf(QLatin1Char('@'));
    // at is -1 when there is no '@' and 0 for a leading one, and both are refused; a second '@'
    // makes lastIndexOf differ, and a trailing '@' leaves the domain empty.
    if (at <= 0 || at != a.lastIndexOf(QLatin1Char('@')) || at == a.size() - 1)
        return QString();
    for (const QChar c : a) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            QStringLiteral("<>()[],;:\\\"").contains(c))
            return QString();
    }
    const QString lokal = a.left(at);
    const QString domain = a.mid(at + 1);
    // Only the local part's dots are checked here; the domain's dots are covered by the
    // empty-label test below.
    if (lokal.startsWith(QLatin1Char('.')) || lokal.endsWith(QLatin1Char('.')) || lokal.contains(QStringLiteral("..")))
        return QString();
    const QStringList teile = domain.split(QLatin1Char('.'));
    // A domain without a dot splits into one part and is refused.
    if (teile.size() < 2)
        return QString();
    for (const QString& teil : teile)
        if (teil.isEmpty() || teil.startsWith(QLatin1Char('-')) || teil.endsWith(QLatin1Char('-')))
            return QString();
    return a;
}

void frmRegisterSenden::closeEvent(QCloseEvent* event) {
    // A message on its way is finished first; the transfer is bounded in time.
    if (m_sendet) {
        m_lblVersand->setText(QStringLiteral("Die Nachricht wird noch gesendet. Das Fenster kann danach geschlossen "
                                             "werden."));
        m_lblVersand->setAccessibleDescription(m_lblVersand->text());
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
