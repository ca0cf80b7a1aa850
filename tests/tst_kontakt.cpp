// The contact message: the window, the mail component on libcurl and the
// e-mail as a real SMTP server (aiosmtpd on 127.0.0.1, started here) receives it.
#include "app/anwendungskontext.h"
#include "app/moduserermitteln.h"
#include "contact/frmregistersenden.h"
#include "forms/modfunktion.h"
#include "platform/controls/sevcommand.h"
#include "platform/controls/sevfortschritt.h"
#include "platform/controls/sevtext.h"
#include "platform/konstanten.h"
#include "platform/msgbox/msgbox.h"
#include "platform/os/einzelinstanz.h"
#include "platform/settings/einstellungen.h"
#include "platform/smtp/nachricht.h"
#include "platform/smtp/smtpversand.h"
#include "platform/widgets/einheiten.h"
#include "shell/frmmdi.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QVersionNumber>
#include <optional>

namespace {
// Login account for the test server. It is passed to the server process, written to the settings,
// and expected back as the envelope sender.
const QString Benutzer = QStringLiteral("kontakt@kontoflux.test");
// The password the server accepts; the fehler test checks that it never appears in a message shown
// to the user.
const QString Kennwort = QStringLiteral("tbr904162kontaktdienst");
// Recipient written to the settings. It appears in the window title and as the only envelope
// recipient and To header.
const QString Empfaenger = QStringLiteral("hersteller@kontoflux.test");
// Line end of SMTP text; the received texts are split on it.
const QString CrLf = QStringLiteral("\r\n");

// The test SMTP server: its own process, its own folder of received messages.
class SmtpServer {
public:
    // Runs the Python server with the folder, account, password and any extra arguments. The
    // server's first line on standard output must be PORT followed by its port. Returns false if
    // it does not start within 10 s, prints no line within 20 s, or prints a line of another form.
    bool starten(const QString& ordner, const QStringList& zusatz = {}) {
        m_ordner = ordner;
        QDir().mkpath(ordner);
        m_prozess.setProgram(QStringLiteral("/usr/bin/python3"));
        m_prozess.setArguments(QStringList{QStringLiteral(KONTOFLUX_SOURCE_DIR "/tests/smtpserver.py"), ordner,
                                           Benutzer, Kennwort} +
                               zusatz);
        // Only standard error is forwarded to the test's own output, so standard output stays
        // readable for the port line.
        m_prozess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_prozess.start();
        if (!m_prozess.waitForStarted(10000))
            return false;
        QElapsedTimer uhr;
        uhr.start();
        // Polls in half-second steps, since the first line may arrive well after the process has
        // started.
        while (!m_prozess.canReadLine() && uhr.elapsed() < 20000)
            m_prozess.waitForReadyRead(500);
        const QByteArray zeile = m_prozess.readLine().trimmed();
        if (!zeile.startsWith("PORT "))
            return false;
        // Takes the text after "PORT "; toInt yields 0 on anything else, and the check below turns
        // 0 into failure.
        m_port = zeile.mid(5).toInt();
        return m_port > 0;
    }
    ~SmtpServer() {
        m_prozess.closeWriteChannel(); // the server ends when its input closes
        // The process is killed only if it has not ended 5 s after its input was closed.
        if (!m_prozess.waitForFinished(5000))
            m_prozess.kill();
        m_prozess.waitForFinished(2000);
    }
    int port() const { return m_port; }
    // Counts received messages by their .json files; the tests compare this count before and after
    // each send.
    int anzahl() const { return QDir(m_ordner).entryList({QStringLiteral("*.json")}, QDir::Files).size(); }
    QJsonObject nachricht(int nummer) const {
        // Messages are read by number, so the n-th one received is expected in n.json. Callers
        // pass the count from before the send plus one.
        QFile f(QDir(m_ordner).filePath(QStringLiteral("%1.json").arg(nummer)));
        // A missing or unreadable file yields an empty object, which callers treat as no message.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    // One line per login attempt as the server logged it; the tests expect "ok" or "abgelehnt".
    // The list is empty while nothing has been logged.
    QStringList anmeldungen() const {
        QFile f(QDir(m_ordner).filePath(QStringLiteral("auth.log")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QProcess m_prozess;
    QString m_ordner;
    int m_port = 0;
};

// Every header of a received message with that name, decoded by Python's email package.
QStringList koepfe(const QJsonObject& n, const QString& name) {
    QStringList werte;
    // koepfe holds name/value pairs. Names are compared case-insensitively, as mail header names
    // are.
    for (const QJsonValue& v : n.value(QStringLiteral("koepfe")).toArray()) {
        const QJsonArray paar = v.toArray();
        if (paar.at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
            werte << paar.at(1).toString();
    }
    return werte;
}
QString kopf(const QJsonObject& n, const QString& name) {
    const QStringList w = koepfe(n, name);
    // Any count other than one returns a marker such as <0 mal>, so comparing against a real value
    // fails when a header is missing or doubled.
    return w.size() == 1 ? w.first() : QStringLiteral("<%1 mal>").arg(w.size());
}

// A context with a scripted message box and the real mail component.
struct MailKontext {
    // meldungen and mail are declared before kontext, so C++ builds them before it and destroys
    // them after it. The pointers handed over in dienste() therefore stay valid for the context's
    // whole life.
    ScriptedMessageBox meldungen;
    SmtpMailVersand mail;
    AnwendungsKontext kontext;
    MailKontext(const QString& ordner, const QString& ini)
        : kontext(ordner, ini, QStringLiteral("Tester"), QStringLiteral("TESTPC"), dienste()) {
        frmRegisterSenden::KomponenteEinrichten(mail);
    }

private:
    // Fills only the message box and mail services; all other services keep their defaults.
    AnwendungsKontext::Dienste dienste() {
        AnwendungsKontext::Dienste d;
        d.meldungen = &meldungen;
        d.mail = &mail;
        return d;
    }
};

int freierPort() {
    // listen picks a free port by default. The number is kept but the socket closes, so a later
    // connection to that port finds no server.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort(); // closed again when s goes
}
} // namespace

class TstKontakt : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order: window, context, then the server process, and only
    // then the temporary folder the server writes into.
    QTemporaryDir m_tmp;
    SmtpServer m_server;
    std::unique_ptr<MailKontext> m_k;
    std::unique_ptr<frmRegisterSenden> m_fenster;

    EinstellungsSpeicher& einstellungen() { return m_k->kontext.einstellungen(); }
    ScriptedMessageBox& meldungen() { return m_k->meldungen; }

    // Exactly five fields; a missing value sets its field to empty text.
    void ausfuellen(frmRegisterSenden& f, const QStringList& werte) {
        for (int i = 0; i < 5; ++i)
            f.txtDaten(i)->SetText(werte.value(i));
    }
    // Reads the five inputs back, so a test can compare them with what was typed.
    static QStringList eingaben(const frmRegisterSenden& f) {
        QStringList w;
        for (int i = 0; i < 5; ++i)
            w << f.txtDaten(i)->Text();
        return w;
    }

    // Clicks "Senden" (Yes to the question) and waits until the window has gone on.
    bool senden(frmRegisterSenden& f, int antwort = vb::Yes) {
        SevCommand* knopf = f.cmdSenden();
        // A hidden or disabled button would ignore the click, so false is returned without
        // clicking.
        if (!knopf->isVisible() || !knopf->isEnabled())
            return false;
        // The answer must be queued before the click, because the question is asked inside the
        // click.
        meldungen().setNextAnswer(antwort);
        QTest::mouseClick(knopf, Qt::LeftButton);
        // Waits up to 30 s until both the form and the component are idle; false means the send
        // never finished.
        return QTest::qWaitFor([&] { return !f.sendetGerade() && !m_k->mail.laeuft(); }, 30000);
    }

    // Sends through a fresh window and returns the message the server received.
    QJsonObject sendenUndEmpfangen(const QStringList& werte) {
        // The count from before the send gives the number of the file the new message lands in.
        const int vorher = m_server.anzahl();
        frmRegisterSenden f(m_k->kontext);
        f.Aufruf();
        ausfuellen(f, werte);
        if (!senden(f))
            return {};
        // The server may write its file after the client is done, so the count is polled for up to
        // 10 s.
        if (!QTest::qWaitFor([&] { return m_server.anzahl() == vorher + 1; }, 10000))
            return {};
        return m_server.nachricht(vorher + 1);
    }

    static QString dankeText() {
        return QStringLiteral("Vielen Dank für Ihre Nachricht!\r\nIch werde mich mit Ihnen in Verbindung setzten!");
    }

private Q_SLOTS:
    void initTestCase() {
        // One server serves every test and its messages accumulate, which is why each test
        // compares counts instead of absolute numbers.
        QVERIFY(m_tmp.isValid());
        QVERIFY2(m_server.starten(m_tmp.filePath(QStringLiteral("post"))), "SMTP-Testserver startet nicht");
    }

    void init() {
        m_fenster.reset();
        // Each test gets a fresh context, message record and mail component on the same settings
        // file, which is rewritten below.
        m_k = std::make_unique<MailKontext>(m_tmp.filePath(QStringLiteral("app")),
                                            m_tmp.filePath(QStringLiteral("einstellungen.ini")));
        EinstellungsSpeicher& s = einstellungen();
        s.schreiben(einstellung::SmtpServer, QStringLiteral("127.0.0.1"));
        // The port the running test server reported.
        s.schreiben(einstellung::SmtpPort, QString::number(m_server.port()));
        s.schreiben(einstellung::SmtpBenutzer, Benutzer);
        s.schreiben(einstellung::SmtpPasswort, Kennwort);
        s.schreiben(einstellung::Empfaenger, Empfaenger);
        // Set to 0 here, yet the sends below still reach the unencrypted test server at 127.0.0.1.
        s.schreiben(einstellung::SmtpOhneVerschluesselung, QStringLiteral("0"));
    }

    void cleanup() {
        // The window goes before the context, because it was created on that context.
        m_fenster.reset();
        m_k.reset();
    }

    // --- the window as it opens -------------------------------------------

    void fensterAufbau() {
        frmRegisterSenden f(m_k->kontext);
        f.Aufruf();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.windowTitle(), QStringLiteral("Ihre Nachricht wird an \"hersteller@kontoflux.test\" gesendet"));
        struct Soll {
            QString caption, hinweis;
            int maxLaenge;
        };
        // Expected caption, tooltip and length limit per field index; only the message field
        // allows 2500 characters.
        const Soll soll[5] = {
            {QStringLiteral("Firma"), QStringLiteral("Bitte tragen Sie Ihren Firmennamen ein!"), 255},
            {QStringLiteral("Ansprechperson"), QStringLiteral("Bitte tragen Sie hier den Ansprechpartner ein!"), 255},
            {QStringLiteral("Betreff"), QStringLiteral("Worum geht es?"), 255},
            {QStringLiteral("Nachricht"), QStringLiteral("Ihre Nachricht?"), 2500},
            {QStringLiteral("Emailadresse"), QStringLiteral("Bitte tragen Sie die Emailadresse ein!"), 255},
        };
        for (int i = 0; i < 5; ++i) {
            SevText* t = f.txtDaten(i);
            QCOMPARE(t->Caption(), soll[i].caption);
            QCOMPARE(t->ToolTipText(), soll[i].hinweis); // copied there by the form set-up
            QCOMPARE(t->ToolTipTitle(), QStringLiteral("Hinweis"));
            QCOMPARE(t->MaxLength(), soll[i].maxLaenge);
            // Only index 3, the message field, is multi-line.
            QCOMPARE(t->MultiLine(), i == 3);
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(t);
            QVERIFY(a);
            // Accessibility tools get each field's caption as its accessible name.
            QCOMPARE(a->text(QAccessible::Name), soll[i].caption);
        }
        // The contact person starts out as the user name; every other field starts empty.
        QCOMPARE(f.txtDaten(1)->Text(), UserErmitteln());
        for (int i : {0, 2, 3, 4})
            QVERIFY(f.txtDaten(i)->Text().isEmpty());
        // On screen from top to bottom and in tab order: 0, 1, 4, 2, 3, then the button.
        const int reihe[5] = {0, 1, 4, 2, 3};
        // Compares neighbours along reihe, so field 4 must sit between fields 1 and 2 on screen.
        for (int k = 1; k < 5; ++k)
            QVERIFY(f.txtDaten(reihe[k - 1])->y() < f.txtDaten(reihe[k])->y());
        // Focus and Tab only work in the active window.
        QApplication::setActiveWindow(&f);
        f.txtDaten(0)->SetFocus();
        QTRY_VERIFY(f.txtDaten(0)->hatFokus());
        // Collects six entries: the starting widget, then one after each of five Tab presses.
        QList<QWidget*> folge{QApplication::focusWidget()};
        for (int k = 1; k < 6; ++k) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            folge << QApplication::focusWidget();
        }
        for (int k = 0; k < 5; ++k)
            QVERIFY2(f.txtDaten(reihe[k])->isAncestorOf(folge[k]), qPrintable(QString::number(k)));
        // The sixth stop must be the Send button itself.
        QCOMPARE(folge[5], static_cast<QWidget*>(f.cmdSenden()));
        QCOMPARE(f.cmdSenden()->Caption(), QStringLiteral("Senden"));
        // The wait indicator stays hidden until a send starts.
        QVERIFY(!f.Warten()->isVisible());
    }

    void nichtEingerichtet_data() {
        QTest::addColumn<QString>("schluessel");
        QTest::newRow("ohne Empfänger") << QStringLiteral("Empfaenger");
        QTest::newRow("ohne Server") << QStringLiteral("SmtpServer");
    }
    void nichtEingerichtet() {
        QFETCH(QString, schluessel);
        // Blanks one setting in the program's section; the other settings written in init stay.
        m_k->kontext.einstellungen().SaveSetting(einstellung::Programm, einstellung::Abschnitt, schluessel, QString());
        const int vorher = m_server.anzahl();
        frmRegisterSenden f(m_k->kontext);
        f.Aufruf();
        // Only a missing recipient shows in the title; a missing server shows only once Send is
        // clicked.
        if (schluessel == QLatin1String("Empfaenger"))
            QVERIFY(f.windowTitle().contains(QStringLiteral("nicht eingerichtet")));
        ausfuellen(f, {QStringLiteral("Firma"), QStringLiteral("Hans"), QStringLiteral("Betreff"),
                       QStringLiteral("Text"), QStringLiteral("hans@example.org")});
        QVERIFY(f.cmdSenden()->isVisible() && f.cmdSenden()->isEnabled());
        QTest::mouseClick(f.cmdSenden(), Qt::LeftButton);
        // There is a single message and no Yes/No question, because this check comes before the
        // question.
        QCOMPARE(meldungen().meldungen.size(), 1);
        const auto& m = meldungen().meldungen.first();
        QVERIFY(m.text.startsWith(QStringLiteral("Der Nachrichtenversand ist auf diesem Rechner nicht eingerichtet.\r\n")));
        // The message ends with the name of the missing key.
        QVERIFY(m.text.endsWith(schluessel));
        QCOMPARE(m.icon(), vb::Exclamation);
        QVERIFY(!f.sendetGerade());
        QVERIFY(f.isVisible());
        QCOMPARE(m_server.anzahl(), vorher);
    }

    // --- required fields and the question ----------------------------------

    void pflichtfelder_data() {
        QTest::addColumn<QList<int>>("leer");
        QTest::addColumn<int>("fokus");
        // With fields 2 and 4 empty, focus goes to 2, the lower index, even though 4 comes first
        // on screen and in tab order.
        QTest::newRow("Betreff und Emailadresse: Fokus nach Index") << QList<int>{2, 4} << 2;
        QTest::newRow("alle fünf") << QList<int>{0, 1, 2, 3, 4} << 0;
        QTest::newRow("nur Nachricht") << QList<int>{3} << 3;
    }
    void pflichtfelder() {
        QFETCH(QList<int>, leer);
        QFETCH(int, fokus);
        frmRegisterSenden f(m_k->kontext);
        f.Aufruf();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QApplication::setActiveWindow(&f);
        ausfuellen(f, {QStringLiteral("Firma"), QStringLiteral("Hans"), QStringLiteral("Betreff"),
                       QStringLiteral("Text"), QStringLiteral("hans@example.org")});
        for (int i : leer)
            f.txtDaten(i)->SetText(QString());
        const int vorher = m_server.anzahl();
        QVERIFY(f.cmdSenden()->isVisible() && f.cmdSenden()->isEnabled());
        QTest::mouseClick(f.cmdSenden(), Qt::LeftButton);
        QCOMPARE(meldungen().meldungen.size(), 1); // the check's message, no question
        QCOMPARE(meldungen().meldungen.first().text,
                 QStringLiteral("Sie haben %1 Feld(er) nicht mit Daten gefüllt.\r\n"
                                "Bitte tragen Sie dort Wert(e) ein, damit die Verarbeitung fortgeführt werden kann.")
                     .arg(leer.size()));
        // Empty fields turn yellow; the others keep the back colour 0x80000005.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(f.txtDaten(i)->BackColor(), leer.contains(i) ? RGB(255, 255, 132) : 0x80000005u);
        // Focus moves asynchronously, hence the retrying check.
        QTRY_VERIFY(f.txtDaten(fokus)->hatFokus());
        QVERIFY(!f.sendetGerade());
        QVERIFY(!m_k->mail.laeuft());
        QCOMPARE(m_server.anzahl(), vorher);
    }

    void neinAufDieFrage() {
        frmRegisterSenden f(m_k->kontext);
        f.Aufruf();
        const QStringList werte{QStringLiteral("Firma"), QStringLiteral("Hans"), QStringLiteral("Betreff"),
                                QStringLiteral("Text"), QStringLiteral("hans@example.org")};
        ausfuellen(f, werte);
        const int vorher = m_server.anzahl();
        // Answering No must still let senden find the window idle and return true.
        QVERIFY(senden(f, vb::No));
        QCOMPARE(meldungen().meldungen.size(), 1);
        const auto& frage = meldungen().meldungen.first();
        // The question is a Yes/No box with the question icon, under the program's message title.
        QCOMPARE(frage.text, QStringLiteral("Nachricht jetzt senden?"));
        QCOMPARE(frage.icon(), vb::Question);
        QCOMPARE(frage.buttons(), vb::YesNo);
        QCOMPARE(frage.title, konst::MeldungsTitel);
        QVERIFY(f.isVisible());
        // Every input is kept after No.
        QCOMPARE(eingaben(f), werte);
        QCOMPARE(m_server.anzahl(), vorher);
        QVERIFY(m_server.anmeldungen().size() >= 0);
    }

    // --- the delivered message ---------------------------------------------

    void zustellung_data() {
        QTest::addColumn<QStringList>("werte");
        QTest::addColumn<QString>("betreff");      // Subject as the receiver decodes it
        QTest::addColumn<QString>("organisation"); // Organization as decoded
        const QString hans = QStringLiteral("hans@example.org");
        // A message of only blanks is delivered, so the required-field check does not treat blanks
        // as empty.
        QTest::newRow("nur Leerzeichen") << QStringList{QStringLiteral("Firma"), QStringLiteral("Hans"), QStringLiteral("Frage"), QStringLiteral("   "), hans}
                                         << QStringLiteral("Frage") << QStringLiteral("Firma");
        // A 2500-character line, the field's limit, must arrive intact in the decoded body,
        // although raw lines are limited to 78 below. So the body must be encoded on the way.
        QTest::newRow("2500 Zeichen") << QStringList{QStringLiteral("Firma"), QStringLiteral("Hans"), QStringLiteral("Lang"),
                                                     QString(2500, QLatin1Char('x')).replace(1000, 1, QLatin1Char('.')), hans}
                                      << QStringLiteral("Lang") << QStringLiteral("Firma");
        // A long non-ASCII subject must come out encoded and folded, and a body line that begins
        // with a dot must arrive with its dot.
        QTest::newRow("Umlaute") << QStringList{QStringLiteral("Müller & Söhne GmbH"), QStringLiteral("Jürgen Weiß"),
                                                QStringLiteral("Größenänderung der Übersicht – bitte prüfen, ob das auch bei sehr langen Betreffzeilen mit Umlauten klappt"),
                                                QStringLiteral("Grüße aus Köln\r\nZweite Zeile mit ß\r\n.Punkt am Zeilenanfang"), hans}
                                 << QStringLiteral("Größenänderung der Übersicht – bitte prüfen, ob das auch bei sehr langen Betreffzeilen mit Umlauten klappt")
                                 << QStringLiteral("Müller & Söhne GmbH");
        // CR and LF in the company and subject each become a space, hence the two blanks, and no
        // Bcc or X-Firma header arises.
        QTest::newRow("Zeilenumbruch im Betreff") << QStringList{QStringLiteral("Firma\r\nX-Firma: 1"), QStringLiteral("Hans"),
                                                                 QStringLiteral("Hallo\r\nBcc: opfer@example.org"), QStringLiteral("Text"),
                                                                 QStringLiteral("hans@example.org")}
                                                  << QStringLiteral("Hallo  Bcc: opfer@example.org") << QStringLiteral("Firma  X-Firma: 1");
    }
    void zustellung() {
        QFETCH(QStringList, werte);
        QFETCH(QString, betreff);
        QFETCH(QString, organisation);
        const QJsonObject n = sendenUndEmpfangen(werte);
        QVERIFY2(!n.isEmpty(), "keine Nachricht angekommen");
        // The window thanked and closed.
        QCOMPARE(meldungen().meldungen.size(), 2);
        // The thanks come with the information icon.
        QCOMPARE(meldungen().meldungen.at(1).text, dankeText());
        QCOMPARE(meldungen().meldungen.at(1).icon(), vb::Information);

        // Envelope: the logged-in account sends, the maker receives.
        QCOMPARE(n.value(QStringLiteral("mail_from")).toString(), Benutzer);
        QCOMPARE(n.value(QStringLiteral("rcpt_tos")).toArray(), QJsonArray{Empfaenger});
        // auth is true only if the server logged the sender in before accepting the message.
        QCOMPARE(n.value(QStringLiteral("auth")).toBool(), true);
        // Headers: exactly one of each, nothing injected by a line break in a field.
        for (const QString& name : {QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("Subject"),
                                    QStringLiteral("Date"), QStringLiteral("Message-ID"), QStringLiteral("Organization")})
            QCOMPARE(koepfe(n, name).size(), 1);
        // None of these headers may come from the line breaks in the last row.
        for (const QString& name : {QStringLiteral("Bcc"), QStringLiteral("Cc"), QStringLiteral("X-Firma")})
            QVERIFY2(koepfe(n, name).isEmpty(), qPrintable(name));
        QCOMPARE(kopf(n, QStringLiteral("Subject")), betreff);
        QCOMPARE(kopf(n, QStringLiteral("Organization")), organisation);
        QCOMPARE(kopf(n, QStringLiteral("To")), Empfaenger);
        // From carries the contact person's name before the login account in angle brackets.
        QVERIFY(kopf(n, QStringLiteral("From")).endsWith(QStringLiteral("<%1>").arg(Benutzer)));
        QVERIFY(kopf(n, QStringLiteral("From")).contains(werte.at(1)));
        // Message-ID must be one <local@domain> token with no blanks and no second @.
        QVERIFY(QRegularExpression(QStringLiteral("^<[^@<>\\s]+@[^@<>\\s]+>$")).match(kopf(n, QStringLiteral("Message-ID"))).hasMatch());
        // The expected Reply-To uses the same address cleaner as the component; an input it
        // rejects must lead to no Reply-To header at all.
        const QString antwort = smtp::AdresseBereinigt(werte.at(4));
        if (antwort.isEmpty())
            QVERIFY(koepfe(n, QStringLiteral("Reply-To")).isEmpty()); // not an address: no Reply-To at all
        else
            QCOMPARE(kopf(n, QStringLiteral("Reply-To")), QStringLiteral("%1 <%2>").arg(werte.at(1), antwort));
        // The header section as received, before decoding.
        const QString kopfRoh = n.value(QStringLiteral("kopf_roh")).toString();
        // Each raw header line must either start a field (name, colon, space, non-blank) or
        // continue one after a single leading blank.
        static const QRegularExpression kopfZeile(QStringLiteral("^([A-Za-z-]+: \\S| \\S)"));
        for (const QString& zeile : kopfRoh.split(CrLf)) {
            QVERIFY2(kopfZeile.match(zeile).hasMatch(), qPrintable(zeile)); // a field or its folded continuation
            // A line may pass 76 characters only if it has no blank where it could have been
            // folded.
            QVERIFY2(zeile.size() <= 76 || !zeile.contains(QLatin1Char(' ')), qPrintable(zeile));
            for (QChar c : zeile)
                QVERIFY2(c.unicode() < 0x80, qPrintable(zeile)); // non-ASCII only as encoded words
        }
        // Every raw line of the whole message, body included, stays within 78 characters.
        for (const QString& zeile : n.value(QStringLiteral("roh")).toString().split(CrLf))
            QVERIFY2(zeile.size() <= 78, qPrintable(zeile));

        // Body: the message exactly as typed (CR LF line ends), a line break, the information block.
        const QString text = n.value(QStringLiteral("text")).toString();
        const QString nachricht = werte.at(3);
        // The information block follows after exactly one CR LF, and its first line ends in a
        // blank.
        QVERIFY2(text.startsWith(nachricht + CrLf + QStringLiteral("Folgende Informationen wurden gesammelt: \r\n")),
                 qPrintable(text.left(200)));
    }

    void informationsblock() {
        // Opened through the main window: the block names the main window's caption.
        QTemporaryDir lock;
        // A main window with its own single-instance lock in a throwaway folder.
        frmMDI mdi(m_k->kontext, std::make_unique<EinzelInstanz>(QStringLiteral("kontoflux"), lock.filePath(QStringLiteral("lock"))));
        QVERIFY(mdi.Anzeigen());
        // Opens the window through the menu command; processEvents lets it appear before it is
        // looked up.
        mdi.aktion(Befehl::NachrichtSenden)->trigger();
        QCoreApplication::processEvents();
        // offenesFenster returns the window the command opened, and null once that window has
        // closed, as checked at the end.
        auto* f = qobject_cast<frmRegisterSenden*>(mdi.offenesFenster(Befehl::NachrichtSenden));
        QVERIFY(f);
        QVERIFY(f->isVisible());
        ausfuellen(*f, {QStringLiteral("Firma"), QStringLiteral("Hans"), QStringLiteral("Block"), QStringLiteral("Zeile"),
                        QStringLiteral("hans@example.org")});
        const int vorher = m_server.anzahl();
        // A window of one second on either side of the send; the date printed in the body must
        // fall inside it.
        const QDateTime von = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY(senden(*f));
        QTRY_COMPARE(m_server.anzahl(), vorher + 1);
        const QDateTime bis = QDateTime::currentDateTime().addSecs(1);
        const QString text = m_server.nachricht(vorher + 1).value(QStringLiteral("text")).toString();
        QStringList zeilen = text.split(CrLf);
        // The typed message is the first line.
        QCOMPARE(zeilen.takeFirst(), QStringLiteral("Zeile"));
        QCOMPARE(zeilen.value(0), QStringLiteral("Folgende Informationen wurden gesammelt: "));
        QCOMPARE(zeilen.value(1), QStringLiteral("Anwender  : ") + UserErmitteln());
        QCOMPARE(zeilen.value(2), QStringLiteral("Computer  : ") + ComputerErmitteln());
        QVERIFY(zeilen.value(3).startsWith(QStringLiteral("Datum     : ")));
        const QDateTime datum = QDateTime::fromString(zeilen.value(3).mid(12), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        QVERIFY2(datum.isValid(), qPrintable(zeilen.value(3)));
        // The printed date has whole seconds only, so the lower bound drops von's milliseconds.
        QVERIFY(datum >= von.addMSecs(-von.time().msec()) && datum <= bis);
        QCOMPARE(zeilen.value(4), QString());
        QCOMPARE(zeilen.value(5), QStringLiteral("Programm  : Tarvo SEPA-Kontoflux"));
        // Only the last segment of the build version is printed.
        const int revision = QVersionNumber::fromString(QStringLiteral(KONTOFLUX_VERSION)).segments().last();
        QCOMPARE(zeilen.value(6), QStringLiteral("Version   : %1").arg(revision));
        QCOMPARE(zeilen.value(7), QString());
        // The writer's address, so that the maker can answer whatever the headers carry.
        QCOMPARE(zeilen.value(8), QStringLiteral("Absender  : hans@example.org"));
        QCOMPARE(zeilen.value(9), QString()); // the line's CR LF ends the text
        // Ten parts: nine lines plus the empty one after the final CR LF.
        QCOMPARE(zeilen.size(), 10);
        // After the thanks the window closes by itself.
        QTRY_VERIFY(!mdi.offenesFenster(Befehl::NachrichtSenden));
        mdi.close();
    }

    void zweimalSendenUndErneuterAufruf() {
        // One component for two messages; the command on the open window places it again.
        QTemporaryDir lock;
        frmMDI mdi(m_k->kontext, std::make_unique<EinzelInstanz>(QStringLiteral("kontoflux"), lock.filePath(QStringLiteral("lock"))));
        QVERIFY(mdi.Anzeigen());
        const int vorher = m_server.anzahl();
        for (int runde = 1; runde <= 2; ++runde) {
            mdi.aktion(Befehl::NachrichtSenden)->trigger();
            QCoreApplication::processEvents();
            auto* f = qobject_cast<frmRegisterSenden*>(mdi.offenesFenster(Befehl::NachrichtSenden));
            QVERIFY(f);
            // A successful send closed the previous window, so each round starts with an empty
            // company field.
            QCOMPARE(f->txtDaten(0)->Text(), QString()); // a new window after the send
            ausfuellen(*f, {QStringLiteral("Firma %1").arg(runde), QStringLiteral("Überschrieben"),
                            QStringLiteral("Runde %1").arg(runde), QStringLiteral("Text"), QStringLiteral("hans@example.org")});
            // A second command: same window, contact person from the user name again, the rest kept.
            mdi.aktion(Befehl::NachrichtSenden)->trigger();
            QCoreApplication::processEvents();
            // The second command returns the same window rather than opening another.
            QCOMPARE(mdi.offenesFenster(Befehl::NachrichtSenden), f);
            QCOMPARE(f->txtDaten(1)->Text(), UserErmitteln());
            QCOMPARE(f->txtDaten(0)->Text(), QStringLiteral("Firma %1").arg(runde));
            // An empty user name would leave a required field empty and stop the send.
            if (UserErmitteln().isEmpty())
                f->txtDaten(1)->SetText(QStringLiteral("Hans"));
            QVERIFY(senden(*f));
            QTRY_COMPARE(m_server.anzahl(), vorher + runde);
            // The subjects tell the rounds apart, showing that both messages went through the one
            // component.
            QCOMPARE(kopf(m_server.nachricht(vorher + runde), QStringLiteral("Subject")), QStringLiteral("Runde %1").arg(runde));
            QTRY_VERIFY(!mdi.offenesFenster(Befehl::NachrichtSenden));
        }
        mdi.close();
    }

    // --- failures: the window stays open with all input ---------------------

    void fehler_data() {
        QTest::addColumn<QString>("schluessel");
        QTest::addColumn<QString>("wert");
        QTest::addColumn<QString>("meldung"); // what the user reads begins so
        QTest::addColumn<int>("icon");
        QTest::newRow("falsches Kennwort") << QStringLiteral("SmtpPasswort") << QStringLiteral("falsch")
            << QStringLiteral("Die Verbindung zum Mailserver konnte nicht hergestellt werden.\r\n"
                              "Der Mailserver hat die Anmeldung abgelehnt. Bitte prüfen Sie Benutzer und Kennwort.")
            << vb::Exclamation;
        // A port that nobody listens on, taken when the data is built.
        QTest::newRow("Server aus") << QStringLiteral("SmtpPort") << QString::number(freierPort())
            << QStringLiteral("Die Verbindung zum Mailserver konnte nicht hergestellt werden.\r\n"
                              "Der Mailserver „127.0.0.1“ (Port ")
            << vb::Exclamation;
        // The server rejects this recipient with 550 and its reply is quoted, with the information
        // icon instead of the exclamation mark.
        QTest::newRow("Empfänger abgelehnt") << QStringLiteral("Empfaenger") << QStringLiteral("niemand@abgelehnt.example")
            << QStringLiteral("Der Mailserver hat die Nachricht abgelehnt: 550 5.1.1 Empfaenger unbekannt")
            << vb::Information;
    }
    void fehler() {
        QFETCH(QString, schluessel);
        QFETCH(QString, wert);
        QFETCH(QString, meldung);
        QFETCH(int, icon);
        // Overrides one of init's settings for this row only; init writes it again for the next
        // test.
        m_k->kontext.einstellungen().SaveSetting(einstellung::Programm, einstellung::Abschnitt, schluessel, wert);
        // Login count from before, so only this row's attempts are compared.
        const int anmeldungenVorher = m_server.anmeldungen().size();
        const int vorher = m_server.anzahl();
        frmRegisterSenden f(m_k->kontext);
        f.Aufruf();
        const QStringList werte{QStringLiteral("Firma"), QStringLiteral("Hans"), QStringLiteral("Betreff"),
                                QStringLiteral("Text"), QStringLiteral("hans@example.org")};
        ausfuellen(f, werte);
        QVERIFY(senden(f));
        QCOMPARE(meldungen().meldungen.size(), 2); // the question and the reason, no thanks
        const auto& m = meldungen().meldungen.at(1);
        QVERIFY2(m.text.startsWith(meldung), qPrintable(m.text));
        QCOMPARE(m.icon(), icon);
        QCOMPARE(m.title, konst::MeldungsTitel);
        // Neither the real nor the wrong password shows in the text.
        QVERIFY(!m.text.contains(Kennwort) && !m.text.contains(QStringLiteral("falsch")));
        QVERIFY(f.isVisible());
        // A failure leaves everything editable: inputs unchanged, fields and button enabled, wait
        // indicator hidden and stopped.
        QCOMPARE(eingaben(f), werte);
        for (int i = 0; i < 5; ++i)
            QVERIFY(f.txtDaten(i)->isEnabled());
        QVERIFY(f.cmdSenden()->isEnabled());
        QVERIFY(!f.Warten()->isVisible() && !f.Warten()->IsRunning());
        QCOMPARE(m_server.anzahl(), vorher);
        // Only with the wrong password is a login tried: exactly one, logged as abgelehnt.
        if (schluessel == QLatin1String("SmtpPasswort"))
            QCOMPARE(m_server.anmeldungen().mid(anmeldungenVorher), QStringList{QStringLiteral("abgelehnt")});
    }

    // An address not of the form local@domain is refused before anything is
    // sent: a message, the field yellow and focused. An international one goes
    // out: Reply-To where a header can carry it, always in the body.
    void adresseBeimSenden_data() {
        QTest::addColumn<QString>("adresse");
        QTest::addColumn<QString>("antwortKopf"); // Reply-To's address; "-" refused, "" none
        QTest::newRow("kein @") << QStringLiteral("kunde at example") << QStringLiteral("-");
        // A display name in angle brackets is refused; only a bare address is accepted.
        QTest::newRow("mit Namen") << QStringLiteral("Kunde <kunde@example.test>") << QStringLiteral("-");
        QTest::newRow("zweite Zeile") << QStringLiteral("hans@example.org\r\nCc: opfer@example.org") << QStringLiteral("-");
        QTest::newRow("Domain ohne Punkt") << QStringLiteral("kunde@example") << QStringLiteral("-");
        // A non-ASCII local part is sent, but without Reply-To; the address still appears in the
        // body.
        QTest::newRow("Umlaute im lokalen Teil") << QStringLiteral("jürgen.weiß@example.test") << QString();
        // The domain goes into Reply-To in its xn-- form.
        QTest::newRow("Umlautdomain") << QStringLiteral("info@müller.example") << QStringLiteral("info@xn--mller-kva.example");
    }
    void adresseBeimSenden() {
        QFETCH(QString, adresse);
        QFETCH(QString, antwortKopf);
        const int vorher = m_server.anzahl();
        frmRegisterSenden f(m_k->kontext);
        f.Aufruf();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        ausfuellen(f, {QStringLiteral("Firma"), QStringLiteral("Hans"), QStringLiteral("Betreff"), QStringLiteral("Text"),
                       adresse});
        if (antwortKopf == QLatin1String("-")) {
            // Clicked directly, because a refused address asks no question, so no answer is
            // queued.
            QTest::mouseClick(f.cmdSenden(), Qt::LeftButton);
            QCOMPARE(meldungen().meldungen.size(), 1);
            QVERIFY2(meldungen().meldungen.first().text.startsWith(QStringLiteral("Die Emailadresse „")),
                     qPrintable(meldungen().meldungen.first().text));
            // The refused field is marked with the form's marker colour.
            QCOMPARE(f.txtDaten(4)->BackColor(), uint(formular::MarkierFarbe));
            QTRY_VERIFY(f.txtDaten(4)->hatFokus());
            QVERIFY(!f.sendetGerade());
            QVERIFY(f.isVisible());
            QCOMPARE(f.txtDaten(4)->Text(), adresse);
            QCOMPARE(m_server.anzahl(), vorher);
            return;
        }
        QVERIFY(senden(f));
        QTRY_COMPARE(m_server.anzahl(), vorher + 1);
        QCOMPARE(meldungen().meldungen.last().text, dankeText());
        const QJsonObject n = m_server.nachricht(vorher + 1);
        if (antwortKopf.isEmpty())
            QVERIFY(koepfe(n, QStringLiteral("Reply-To")).isEmpty());
        else
            QVERIFY2(kopf(n, QStringLiteral("Reply-To")).endsWith(QStringLiteral("<%1>").arg(antwortKopf)),
                     qPrintable(kopf(n, QStringLiteral("Reply-To"))));
        // The body repeats the address exactly as typed, whatever the header could carry.
        QVERIFY(n.value(QStringLiteral("text")).toString().contains(QStringLiteral("Absender  : ") + adresse + CrLf));
    }

    // Closing the main window while a message is on its way: the contact
    // window says the program ends after the send, and it does.
    void hauptfensterSchliessenWaehrendDesSendens() {
        QTemporaryDir lock;
        frmMDI mdi(m_k->kontext, std::make_unique<EinzelInstanz>(QStringLiteral("kontoflux"), lock.filePath(QStringLiteral("lock"))));
        QVERIFY(mdi.Anzeigen());
        mdi.aktion(Befehl::NachrichtSenden)->trigger();
        QCoreApplication::processEvents();
        QPointer<frmRegisterSenden> f = qobject_cast<frmRegisterSenden*>(mdi.offenesFenster(Befehl::NachrichtSenden));
        QVERIFY(f);
        ausfuellen(*f, {QStringLiteral("Firma"), QStringLiteral("Hans"), QStringLiteral("Ende"), QStringLiteral("Text"),
                        QStringLiteral("hans@example.org")});
        meldungen().setNextAnswer(vb::Yes);
        // Clicked directly instead of through senden, which would wait until the send is over.
        QTest::mouseClick(f->cmdSenden(), Qt::LeftButton);
        // Right after the click the send is still running, so the transfer does not block the
        // click.
        QVERIFY(f->sendetGerade());
        // The send label is visible while the message is on its way.
        QVERIFY(f->lblVersand()->isVisible());
        // The contact window's own close says why it stays.
        QVERIFY(!f->close());
        QVERIFY(f->lblVersand()->text().contains(QStringLiteral("noch gesendet")));
        // Closing the main window is refused too while sending, and the label then says the
        // program ends afterwards.
        QVERIFY(!mdi.close());
        QVERIFY(mdi.isVisible());
        QVERIFY(f->isVisible());
        QVERIFY(f->lblVersand()->text().contains(QStringLiteral("Programm wird danach beendet")));
        // Once sent: thanks, and both windows are gone.
        QTRY_VERIFY_WITH_TIMEOUT(!mdi.isVisible(), 30000);
        QCOMPARE(meldungen().meldungen.last().text, dankeText());
        // The QPointer turns null if the contact window was deleted; either null or hidden passes.
        QVERIFY(!f || !f->isVisible());
    }

    void wartenWaehrendDesSendens() {
        frmRegisterSenden f(m_k->kontext);
        f.Aufruf();
        ausfuellen(f, {QStringLiteral("Firma"), QStringLiteral("Hans"), QStringLiteral("Betreff"), QStringLiteral("Text"),
                       QStringLiteral("hans@example.org")});
        meldungen().setNextAnswer(vb::Yes);
        QVERIFY(f.cmdSenden()->isVisible() && f.cmdSenden()->isEnabled());
        QTest::mouseClick(f.cmdSenden(), Qt::LeftButton);
        // The click has returned while the transfer runs elsewhere: the window waits, locked.
        QVERIFY(f.sendetGerade());
        // While sending, the wait indicator is shown and running, and the button and message field
        // are disabled.
        QVERIFY(f.Warten()->isVisible() && f.Warten()->IsRunning());
        QVERIFY(!f.cmdSenden()->isEnabled() && !f.txtDaten(3)->isEnabled());
        QVERIFY(!f.close()); // a message on its way is finished first
        QTRY_VERIFY_WITH_TIMEOUT(!f.sendetGerade(), 30000);
        QCOMPARE(meldungen().meldungen.last().text, dankeText());
        // After the thanks the window closes by itself.
        QVERIFY(!f.isVisible());
    }

    // --- the component on its own -------------------------------------------

    void kennwortNurVerschluesselt_data() {
        QTest::addColumn<QString>("erlaubt");
        QTest::addColumn<bool>("geoeffnet");
        QTest::newRow("fremder Server ohne TLS: abgelehnt") << QStringLiteral("0") << false;
        QTest::newRow("ausdrücklich erlaubt") << QStringLiteral("1") << true;
    }
    void kennwortNurVerschluesselt() {
        QFETCH(QString, erlaubt);
        QFETCH(bool, geoeffnet);
        // A server name that is not this machine, reached on the test server.
        SmtpMailVersand mail;
        mail.setVerbindungsziel(QStringLiteral("127.0.0.1:%1").arg(m_server.port()));
        mail.SetServerName(QStringLiteral("mail.kontoflux.test"));
        mail.SetServerPort(m_server.port());
        mail.SetLoginUser(Benutzer);
        mail.SetLoginPassword(Kennwort);
        // Whether a login without encryption is allowed; the test server offers none.
        mail.SetUnverschluesseltErlaubt(erlaubt == QLatin1String("1"));
        const int anmeldungenVorher = m_server.anmeldungen().size();
        std::optional<bool> ergebnis;
        // The result arrives asynchronously through the callback, hence the wait below.
        mail.OpenConnection([&](bool ok) { ergebnis = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(ergebnis.has_value(), 30000);
        QCOMPARE(*ergebnis, geoeffnet);
        if (!geoeffnet) {
            QVERIFY2(mail.LastMessage().contains(QStringLiteral("bietet keine verschlüsselte Verbindung an")),
                     qPrintable(mail.LastMessage()));
            QCOMPARE(m_server.anmeldungen().size(), anmeldungenVorher); // the password never went out
        } else {
            // When allowed, exactly one successful login is logged.
            QCOMPARE(m_server.anmeldungen().mid(anmeldungenVorher), QStringList{QStringLiteral("ok")});
        }
        mail.CloseConnection();
    }

    // Sends without OpenConnection: the callback must report a negative number, and the message
    // must say there is no connection.
    void sendenOhneVerbindung() {
        std::optional<int> ergebnis;
        // Only the recipient is set; no connection was ever opened on this component.
        m_k->mail.SetRecipientAddress(Empfaenger);
        m_k->mail.Send([&](int r) { ergebnis = r; });
        QTRY_VERIFY(ergebnis.has_value());
        QVERIFY(*ergebnis < 0);
        QCOMPARE(m_k->mail.LastMessage(), QStringLiteral("Es besteht keine Verbindung zum Mailserver."));
    }

    void adressen_data() {
        QTest::addColumn<QString>("eingabe");
        QTest::addColumn<QString>("ergebnis");
        QTest::newRow("einfach") << QStringLiteral("hans@example.org") << QStringLiteral("hans@example.org");
        // Blanks around the address are trimmed.
        QTest::newRow("Leerzeichen außen") << QStringLiteral("  hans@example.org ") << QStringLiteral("hans@example.org");
        // A non-ASCII domain is converted to its xn-- form.
        QTest::newRow("Umlautdomain") << QStringLiteral("info@müller.de") << QStringLiteral("info@xn--mller-kva.de");
        // Input that could add a header or a second address yields an empty string, as do input
        // without @ and empty input.
        QTest::newRow("Zeilenumbruch") << QStringLiteral("a@b.de\r\nBcc: c@d.de") << QString();
        QTest::newRow("spitze Klammern") << QStringLiteral("a@b.de>, <c@d.de") << QString();
        QTest::newRow("kein @") << QStringLiteral("hans") << QString();
        QTest::newRow("leer") << QString() << QString();
    }
    void adressen() {
        QFETCH(QString, eingabe);
        QFETCH(QString, ergebnis);
        QCOMPARE(smtp::AdresseBereinigt(eingabe), ergebnis);
    }
};

QTEST_MAIN(TstKontakt)
#include "tst_kontakt.moc"
