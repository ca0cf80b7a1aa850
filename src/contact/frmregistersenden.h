#pragma once
// The contact message window: the user writes to the maker (company, contact
// person, e-mail address, subject, message) and sends it with "Senden". The
// message goes out through the mail component that the start routine owns
// and the context lends; a block of collected information (user, computer,
// date and time, program, revision) is appended to the text.
//
// Sending runs in the background with a wait indicator; the window goes on
// when the result is there: thanks and close when the server took the
// message, otherwise the reason, and the window stays open with all input.
#include <QList>
#include <QWidget>
#include <functional>

class AnwendungsKontext;
class QLabel;
class MailVersand;
class SevCommand;
class SevText;
class SevWaitBar;

class frmRegisterSenden : public QWidget {
    Q_OBJECT
public:
    // klientbereich: the main window's client area it is placed over (none: the screen's middle).
    explicit frmRegisterSenden(AnwendungsKontext& kontext, const QWidget* klientbereich = nullptr);

    // Places the window, fills the contact person with the user's name and
    // shows it; on the open window too (the other fields keep their text).
    void Aufruf();

    // The five fields by index: 0 company, 1 contact person, 2 subject,
    // 3 message, 4 e-mail address (the screen shows 4 before 2 and 3).
    SevText* txtDaten(int index) const { return m_txtDaten.value(index); }
    SevCommand* cmdSenden() const { return m_cmdSenden; }
    SevWaitBar* Warten() const { return m_warten; }
    bool sendetGerade() const { return m_sendet; }
    // What the window says while a message is on its way (hidden otherwise).
    QLabel* lblVersand() const { return m_lblVersand; }
    // The program is to end: the window says it will once the message is sent.
    void beendenNachVersand();
    // `text` as an e-mail address of the form local@domain (blanks around it
    // dropped; international letters allowed), or empty when it is none.
    static QString AdresseGeprueft(const QString& text);

    // The collected information block, every line ending in CR LF.
    QString InformationenSammeln() const;
    // The title: the recipient when one is set up, otherwise that sending is not set up.
    QString Titel() const;
    // The settings that sending needs and that are empty.
    QStringList FehlendeEinstellungen() const;

    // The component as the program creates it, before any message.
    static void KomponenteEinrichten(MailVersand& mail);

Q_SIGNALS:
    // A send has ended, its messages shown (sent or not).
    void versandBeendet();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void cmdSenden_Click();
    // Sends the message; `weiter` learns whether the server took it.
    void NachrichtVersenden(std::function<void(bool versendet)> weiter);
    void sperren(bool sendet);

    AnwendungsKontext& m_kontext;
    const QWidget* m_klientbereich;
    QList<SevText*> m_txtDaten;
    SevCommand* m_cmdSenden;
    SevWaitBar* m_warten;
    QLabel* m_lblVersand;
    bool m_sendet = false;
};
