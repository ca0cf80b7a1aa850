// The bank code update window against a real HTTP server on 127.0.0.1.
#include "bankdata/blzliste.h"
#include "bankdata/fenster/frmupdate.h"
#include "bankdata/moddatensystem.h"
#include "bankdata/modexport.h"
#include "blzserver.h"
#include "platform/controls/sevcommand.h"
#include "platform/controls/sevfortschritt.h"
#include "platform/widgets/einheiten.h"
#include "shell/befehle.h"
#include "shell/frmmdi.h"
#include "testkontext.h"

#include <QAccessible>
#include <QAction>
#include <QDate>
#include <QLabel>
#include <QApplication>
#include <QPointer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Integration tests for the bank code update window. A local HTTP server serves prepared files
// from a temporary folder, and the request path decides what it sends. Each test points the update
// address setting at one such path, presses Download or picks a file, then checks the messages,
// the window state, the BLZ table and what was left in the program folder. Every test gets a fresh
// program folder, settings file and database whose BLZ table holds the two banks of AlteListe,
// saved in m_vorher so failures can prove the table was untouched. Message boxes, the file chooser
// and the downloader come from TestKontext: tests queue answers before acting and read the
// recorded messages afterwards.
const QString Null = QStringLiteral("<Null>");

// The maker's list: a header, then the table's columns in order.
const QByteArray GuteListe = "BLZ;Merkmal;Bezeichnung;PLZ;Ort;Kurzbezeichnung;PAN;BIC\r\n"
                             "10000000;1;Bundesbank;10591;Berlin;BBk Berlin;20100;MARKDEF1100\r\n"
                             "37040044;1;Commerzbank;50447;K\xf6ln;Commerzbank K\xf6ln;24370;COBADEFFXXX\r\n"
                             "37040044;2;Commerzbank;51432;Bergisch Gladbach;Commerzbank;24370;\r\n";
// What the table holds before every test.
const QByteArray AlteListe = "BLZ;Merkmal;Bezeichnung\r\n"
                             "11111111;1;Alte Bank\r\n"
                             "22222222;1;Andere alte Bank\r\n";

// The same banks in the Bundesbank's quoted CSV layout, with a differently named header; it has
// two bank rows, so fileFromDisk expects 2.
QByteArray bundesbankCsv() {
    return "\"Bankleitzahl\";\"Merkmal\";\"Bezeichnung\";\"PLZ\";\"Ort\";\"Kurzbezeichnung\";\"PAN\";\"BIC\"\r\n"
           "\"10000000\";\"1\";\"Bundesbank\";\"10591\";\"Berlin\";\"BBk Berlin\";\"20100\";\"MARKDEF1100\"\r\n"
           "\"37040044\";\"1\";\"Commerzbank\";\"50447\";\"K\xf6ln\";\"Commerzbank K\xf6ln\";\"24370\";\"COBADEFFXXX\"\r\n";
}

// A well-formed maker's list of `anzahl` banks after the header.
QByteArray herstellerListe(int anzahl) {
    // Codes count up from 50000000, so they never collide with GuteListe's codes; the BIC field is
    // left empty. herstellerListe(0) is just the header, and initTestCase uses its size to strip
    // the header off.
    QByteArray liste = "BLZ;Merkmal;Bezeichnung;PLZ;Ort;Kurzbezeichnung;PAN;BIC\r\n";
    for (int i = 0; i < anzahl; ++i)
        liste += QByteArray::number(50000000 + i) + ";1;Bank " + QByteArray::number(i) + ";10000;Ort;Bank " +
                 QByteArray::number(i) + ";12345;\r\n";
    return liste;
}

// The first records of the Bundesbank's fixed-width file shipped with ktoblzcheck.
QByteArray bundesbankFest(int anzahl) {
    // Reads the first anzahl lines of the file, or fewer if it is shorter. If the file cannot be
    // opened the result is empty, and fileFromDisk's QVERIFY(!inhalt.isEmpty()) then fails instead
    // of testing nothing.
    QFile f(QStringLiteral(KONTOFLUX_BLZ_DATEI));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray inhalt;
    for (int i = 0; i < anzahl; ++i)
        inhalt += f.readLine();
    return inhalt;
}

// Returns an empty name, or NoRole below, when no accessible interface exists, so a missing
// interface shows up as a failed comparison instead of a null dereference.
QString zugangsName(QWidget* w) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
    return i ? i->text(QAccessible::Name) : QString();
}
QAccessible::Role zugangsRolle(QWidget* w) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
    return i ? i->role() : QAccessible::NoRole;
}

// A failed open or a short write ends the whole run with qFatal, because every later check would
// rest on a broken fixture.
void schreiben(const QString& pfad, const QByteArray& inhalt) {
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly) || f.write(inhalt) != inhalt.size())
        qFatal("cannot write fixture %s", qPrintable(pfad));
}
} // namespace

class TstUpdate : public QObject {
    Q_OBJECT

private:
    // Created once per run and filled in initTestCase; m_server serves this folder to every test.
    QTemporaryDir m_dateien; // what the server serves
    BlzServer m_server;
    // Created in init and destroyed in cleanup, after m_k, so the context is gone before its
    // folder is removed.
    std::unique_ptr<QTemporaryDir> m_ordner; // program folder of one test
    std::unique_ptr<TestKontext> m_k;
    // The BLZ rows right after init; failure tests compare the table against them.
    QList<QStringList> m_vorher;

    QString programmordner() const { return m_ordner->filePath(QStringLiteral("programm")); }
    // The path the download writes to. downloadWritesFreshFile plants an older file here first.
    QString blzDatei() const { return QDir(programmordner()).filePath(QStringLiteral("BLZ.csv")); }
    QList<ScriptedMessageBox::Meldung>& meldungen() { return m_k->meldungen.meldungen; }

    // m_server.adresse turns a request path into a full address on the local server, stored as the
    // update address setting.
    void adresseSetzen(const QString& weg) {
        m_k->kontext.einstellungen().schreiben(einstellung::UpdateAdresse, m_server.adresse(weg));
    }

    // Rows of BLZ as their column texts, in order.
    QList<QStringList> zeilen() {
        QList<QStringList> alle;
        // Opens a snapshot of BLZ and turns each row into its field texts in recordset order. NULL
        // fields become the Null marker, so rows compare as plain string lists.
        auto rs = m_k->kontext.programmdatenbank().db().OpenRecordset(QStringLiteral("BLZ"), dao::dbOpenSnapshot);
        while (!rs->Eof()) {
            QStringList z;
            for (int i = 0; i < rs->FieldCount(); ++i) {
                const QVariant v = rs->Value(i);
                z << (dao::IstNull(v) ? Null : v.toString());
            }
            alle << z;
            rs->MoveNext();
        }
        return alle;
    }

    // Files the download left in the program folder (BLZ.csv and any temporary file beside it).
    QStringList downloadReste() const {
        // The pattern BLZ.csv* together with QDir::Hidden also catches hidden temporary files
        // beside BLZ.csv, so any leftover from an interrupted download is noticed.
        return QDir(programmordner()).entryList({QStringLiteral("BLZ.csv*")}, QDir::Files | QDir::Hidden);
    }

    // Answers the question with Yes and presses the button.
    void downloadDruecken(frmUpdate& fenster) {
        // Yes is queued before the click because the question is answered inside the click itself:
        // the first message is already recorded when mouseClick returns.
        QVERIFY(fenster.Command1()->isVisible());
        QVERIFY(fenster.Command1()->isEnabled());
        m_k->meldungen.setNextAnswer(vb::Yes);
        QTest::mouseClick(fenster.Command1(), Qt::LeftButton);
    }

    // The window is back at Ready after a failure: message, bars, table, settings.
    void fehlschlagPruefen(frmUpdate& fenster, const QString& grund) {
        // Exactly two messages are expected: the Yes/No question, then the failure report. The
        // 20-second wait covers the timeout rows. The report's first line is fixed, and grund must
        // appear somewhere after it.
        QTRY_COMPARE_WITH_TIMEOUT(meldungen().size(), 2, 20000);
        const auto& m = meldungen().at(1);
        QVERIFY2(m.text.startsWith(QStringLiteral("Bankleitzahlen konnten nicht installiert werden!\r\n")),
                 qPrintable(m.text));
        QVERIFY2(m.text.contains(grund), qPrintable(m.text));
        QCOMPARE(m.icon(), vb::Critical);
        QCOMPARE(m.title, QStringLiteral("Tarvo Software Entwicklung"));
        QCOMPARE(fenster.zustand(), frmUpdate::Zustand::Bereit);
        QVERIFY(fenster.isVisible());
        QVERIFY(fenster.pBar()->isVisible());
        QVERIFY(!fenster.sevWaitBar1()->isVisible());
        QVERIFY(!fenster.sevWaitBar1()->IsRunning());
        QVERIFY(fenster.Command1()->isEnabled());
        QVERIFY(!m_k->herunterlader.laeuft());
        QCOMPARE(zeilen(), m_vorher);
        // An empty LastUpdate proves the failure recorded no update date.
        QVERIFY(m_k->kontext.einstellungen().lesen(einstellung::LastUpdate).isEmpty());
    }

private Q_SLOTS:
    // Fixtures are written once, then m_server serves m_dateien's folder for the whole run.
    void initTestCase() {
        QVERIFY(m_dateien.isValid());
        schreiben(m_dateien.filePath(QStringLiteral("gut.csv")), GuteListe);
        schreiben(m_dateien.filePath(QStringLiteral("leer.csv")), QByteArray());
        // The second line repeats a header instead of starting with an eight-digit code, so
        // validation stops at Zeile 2.
        schreiben(m_dateien.filePath(QStringLiteral("keinebank.csv")),
                  "BLZ;Merkmal;Bezeichnung\r\nBankleitzahl;Merkmal;Name\r\nfoo;bar\r\n");
        // Long enough that its first half holds complete, valid rows.
        schreiben(m_dateien.filePath(QStringLiteral("lang.csv")), GuteListe + herstellerListe(400).mid(herstellerListe(0).size()));
        // Cut off in the middle of its last line, as a server or a disk may leave it.
        schreiben(m_dateien.filePath(QStringLiteral("halb.csv")), GuteListe + "60060000;1;D");
        schreiben(m_dateien.filePath(QStringLiteral("kaumliste.csv")),
                  GuteListe + QByteArray("Dies ist ein Satz ohne Trennzeichen.\r\n").repeated(5000));
        QVERIFY(m_server.starten(m_dateien.path()));
    }

    // Builds a new program folder with a DB subfolder, creates and opens the program database, and
    // imports AlteListe, so each test starts from exactly the two old banks.
    void init() {
        m_ordner = std::make_unique<QTemporaryDir>();
        QVERIFY(m_ordner->isValid());
        m_k = std::make_unique<TestKontext>(programmordner(), m_ordner->filePath(QStringLiteral("einstellungen.ini")));
        QDir(programmordner()).mkpath(QStringLiteral("DB"));
        ProgrammDatenbankAnlegen(ProgrammDatenbankPfad(programmordner()), StandardDatenbankPasswort());
        QVERIFY(m_k->kontext.DatenbankOeffnen());
        const QString alt = m_ordner->filePath(QStringLiteral("alt.csv"));
        schreiben(alt, AlteListe);
        QVERIFY(BLZImportieren(m_k->kontext.programmdatenbank(), alt, nullptr));
        m_vorher = zeilen();
        QCOMPARE(m_vorher.size(), 2);
    }

    void cleanup() {
        m_k.reset();
        m_ordner.reset();
    }

    // The window must open non-modal, without minimise or maximise boxes, and with Download
    // focused. It shows the default address when no address setting exists.
    void windowLayout() {
        frmUpdate fenster(m_k->kontext);
        fenster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenster));
        QCOMPARE(fenster.windowTitle(), QStringLiteral("Update"));
        QCOMPARE(fenster.size(), QSize(TwipsZuPixel(8085), TwipsZuPixel(4410)));
        QVERIFY(!(fenster.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(fenster.windowModality(), Qt::NonModal);
        QVERIFY(fenster.Image1()->pixmap().width() > 0);
        QCOMPARE(fenster.Command1()->Caption(), QStringLiteral("&Download"));
        // The accessible name drops the & that marks the mnemonic in "&Download".
        QCOMPARE(zugangsName(fenster.Command1()), QStringLiteral("Download"));
        QCOMPARE(zugangsRolle(fenster.Command1()), QAccessible::Button);
        QVERIFY(fenster.Command1()->hasFocus());
        QCOMPARE(fenster.Command1()->ToolTipTitle(), QStringLiteral("Hinweis")); // the shared set-up ran
        QCOMPARE(zugangsName(fenster.cmdDatei()), QStringLiteral("Liste aus Datei…"));
        QCOMPARE(zugangsRolle(fenster.pBar()), QAccessible::ProgressBar);
        QCOMPARE(zugangsName(fenster.lblStand()), fenster.lblStand()->accessibleName());
        QVERIFY(fenster.pBar()->isVisible());
        QCOMPARE(fenster.pBar()->Caption(), QStringLiteral("Datensätze"));
        QCOMPARE(fenster.pBar()->accessibleName(), QStringLiteral("Datensätze"));
        QCOMPARE(fenster.pBar()->geometry(), QRect(TwipsZuPixel(420), TwipsZuPixel(3735), TwipsZuPixel(5385),
                                                   TwipsZuPixel(390)));
        QVERIFY(!fenster.sevWaitBar1()->isVisible());
        // With no LastUpdate stored and two banks in the table, the status line reads "unbekannt ·
        // 2 Banken", and its accessible name gives the same facts as a full sentence.
        QCOMPARE(fenster.lblStand()->text(), QStringLiteral("Stand: unbekannt · 2 Banken"));
        QCOMPARE(fenster.lblStand()->accessibleName(),
                 QStringLiteral("Letzte Aktualisierung: unbekannt, 2 Banken in der Tabelle"));
        QCOMPARE(fenster.Adresse().toString(),
                 QStringLiteral("http://www.tarvo-software.de/wp-content/uploads/BLZ/BLZ.csv"));
        QVERIFY(meldungen().isEmpty());
    }

    // Triggering the Update action twice must reuse the first window: one visible frmUpdate, the
    // same pointer from offenesFenster, and a main window that stays enabled because the update
    // window is non-modal.
    void openedFromMainWindowOnce() {
        frmMDI mdi(m_k->kontext);
        mdi.show();
        mdi.aktion(Befehl::Update)->trigger();
        QCoreApplication::processEvents();
        auto* fenster = qobject_cast<frmUpdate*>(mdi.offenesFenster(Befehl::Update));
        QVERIFY(fenster);
        QVERIFY(fenster->isVisible());
        mdi.aktion(Befehl::Update)->trigger();
        QCoreApplication::processEvents();
        int offen = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            offen += qobject_cast<frmUpdate*>(w) && w->isVisible() ? 1 : 0;
        QCOMPARE(offen, 1);
        QCOMPARE(mdi.offenesFenster(Befehl::Update), fenster);
        QVERIFY(mdi.isEnabled()); // the main window stays usable
        fenster->close();
        // Closing schedules deletion; flushing DeferredDelete deletes the window, after which the
        // main window must no longer report it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!mdi.offenesFenster(Befehl::Update));
    }

    // Plain, compressed by the server, or behind a redirect: the same list arrives.
    void downloadInstallsList_data() {
        QTest::addColumn<QString>("weg");
        QTest::newRow("plain") << QStringLiteral("datei/gut.csv");
        QTest::newRow("gzip-compressed") << QStringLiteral("gzip/gut.csv");
        QTest::newRow("redirected") << QStringLiteral("weiter/datei/gut.csv");
    }
    // After Yes the window switches to Wartend with the wait bar running and the progress bar
    // hidden, then closes itself on success. The 20-second wait covers both the transfer and the
    // import.
    void downloadInstallsList() {
        QFETCH(QString, weg);
        adresseSetzen(weg);
        frmUpdate fenster(m_k->kontext);
        fenster.show();
        downloadDruecken(fenster);
        QCOMPARE(meldungen().at(0).text, QStringLiteral("Aktuelle Bankleitzahlen herunterladen?"));
        QCOMPARE(meldungen().at(0).buttons(), vb::YesNo);
        QCOMPARE(meldungen().at(0).icon(), vb::Question);
        QCOMPARE(fenster.zustand(), frmUpdate::Zustand::Wartend);
        QVERIFY(fenster.sevWaitBar1()->isVisible());
        QVERIFY(fenster.sevWaitBar1()->IsRunning());
        QVERIFY(!fenster.pBar()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!fenster.isVisible(), 20000);
        QCOMPARE(meldungen().size(), 2);
        QCOMPARE(meldungen().at(1).text, QStringLiteral("Bankleitzahlen erfolgreich installiert!"));
        QCOMPARE(meldungen().at(1).icon(), vb::Information);
        const QList<QStringList> ist = zeilen();
        // Three rows, because the header is not a bank.
        QCOMPARE(ist.size(), 3);
        QCOMPARE(ist[1].mid(0, 3), (QStringList{QStringLiteral("37040044"), QStringLiteral("1"),
                                                QStringLiteral("Commerzbank")}));
        // The list's single-byte ö must arrive as Köln, so the import decodes that byte instead of
        // reading the list as UTF-8.
        QCOMPARE(ist[1][4], QStringLiteral("Köln"));
        // Row 2, field 7 is the empty BIC of the second Commerzbank row, stored as NULL.
        QCOMPARE(ist[2][7], Null);
        // 4 lines were read: GuteListe's header plus its three banks.
        QCOMPARE(fenster.pBar()->Value(), 4); // header included
        QVERIFY(downloadReste().isEmpty());
        QCOMPARE(m_k->kontext.einstellungen().lesen(einstellung::LastUpdate),
                 QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        // The requested path appears exactly once in the server's log, so neither compression nor
        // a redirect led to a second fetch.
        QCOMPARE(m_server.anfragen().count(QLatin1Char('/') + weg), 1);
    }

    // An older, longer BLZ.csv left by a failed import must not lend the new list its tail.
    void downloadWritesFreshFile() {
        // The old file is GuteListe plus 50 extra rows, longer than the download. If the download
        // only overwrote its beginning, those 50 rows would survive and the table would end up
        // with 53 rows instead of 3.
        QByteArray alt = GuteListe;
        for (int i = 0; i < 50; ++i)
            alt += "99999999;1;Rest einer alten Datei\r\n";
        schreiben(blzDatei(), alt);
        adresseSetzen(QStringLiteral("datei/gut.csv"));
        frmUpdate fenster(m_k->kontext);
        fenster.show();
        downloadDruecken(fenster);
        QTRY_VERIFY_WITH_TIMEOUT(!fenster.isVisible(), 20000);
        QCOMPARE(meldungen().at(1).text, QStringLiteral("Bankleitzahlen erfolgreich installiert!"));
        QCOMPARE(zeilen().size(), 3);
        QVERIFY(downloadReste().isEmpty());
    }

    // After No nothing is requested: the downloader never starts, and the window and the table
    // stay as init left them.
    void answeringNoSendsNothing() {
        adresseSetzen(QStringLiteral("datei/gut.csv"));
        frmUpdate fenster(m_k->kontext);
        fenster.show();
        QVERIFY(fenster.Command1()->isEnabled());
        m_k->meldungen.setNextAnswer(vb::No);
        QTest::mouseClick(fenster.Command1(), Qt::LeftButton);
        QCOMPARE(meldungen().size(), 1);
        QCOMPARE(fenster.zustand(), frmUpdate::Zustand::Bereit);
        QVERIFY(!m_k->herunterlader.laeuft());
        QVERIFY(fenster.pBar()->isVisible());
        QVERIFY(!fenster.sevWaitBar1()->isVisible());
        QCOMPARE(zeilen(), m_vorher);
    }

    // Every answer that is not a complete bank code list is refused before
    // the import; the table keeps its rows and the user reads why.
    void refusedBeforeImport_data() {
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QStringList>("einstellungen"); // name=value pairs of settings
        QTest::addColumn<QString>("grund");
        QTest::addColumn<bool>("dateiBleibt"); // a complete body stays as BLZ.csv, like a failed import's
        const QStringList keine;
        QTest::newRow("empty body") << QStringLiteral("datei/leer.csv") << keine << QStringLiteral("Die Datei ist leer.")
                                    << true;
        QTest::newRow("HTTP 404") << QStringLiteral("status/404") << keine
                                  << QStringLiteral("mit dem Status 404 Not Found geantwortet") << false;
        QTest::newRow("HTTP 500") << QStringLiteral("status/500") << keine
                                  << QStringLiteral("mit dem Status 500 Internal Server Error geantwortet") << false;
        QTest::newRow("HTML page with status 200")
            << QStringLiteral("html") << keine << QStringLiteral("keine Bankleitzahlenliste, sondern eine Webseite") << true;
        QTest::newRow("list without a bank row")
            << QStringLiteral("datei/keinebank.csv") << keine
            << QStringLiteral("Zeile 2: Die Zeile beginnt nicht mit einer Bankleitzahl aus acht Ziffern.") << true;
        QTest::newRow("list cut off mid-line") << QStringLiteral("datei/halb.csv") << keine
                                               << QStringLiteral("Die Liste endet mitten in Zeile 5") << true;
        QTest::newRow("one bank, then 5000 sentences") << QStringLiteral("datei/kaumliste.csv") << keine
                                                       << QStringLiteral("Zeile 5: Die Zeile hat 1 Felder") << true;
        // The first part of lang.csv is valid rows, so the refusal has to come from the transfer
        // being incomplete, not from the row checks.
        QTest::newRow("truncated transfer") << QStringLiteral("abgeschnitten/lang.csv") << keine
                                            << QStringLiteral("Die Übertragung ist unvollständig") << false;
        QTest::newRow("truncated gzip transfer") << QStringLiteral("gzip-abgeschnitten/lang.csv") << keine
                                                 << QStringLiteral("Die Übertragung ist unvollständig") << false;
        // UpdateZeitlimit=1 shortens the idle limit to one second so the silent server fails
        // quickly; the message quotes that number.
        QTest::newRow("server never answers") << QStringLiteral("stumm") << QStringList{QStringLiteral("UpdateZeitlimit=1")}
                                              << QStringLiteral("1 Sekunden lang nichts gesendet") << false;
        // UpdateHoechstgroesse=1 caps the list at 1 MB, which the endless answer goes past.
        QTest::newRow("endless answer") << QStringLiteral("endlos")
                                        << QStringList{QStringLiteral("UpdateHoechstgroesse=1")}
                                        << QStringLiteral("Die Liste ist größer als 1 MB; der Download wurde abgebrochen.")
                                        << false;
        // A byte at a time keeps each gap under the one-second idle limit, so only the two-second
        // total limit can stop this transfer.
        QTest::newRow("one byte at a time")
            << QStringLiteral("troepfeln/gut.csv")
            << QStringList{QStringLiteral("UpdateZeitlimit=1"), QStringLiteral("UpdateGesamtzeitlimit=2")}
            << QStringLiteral("nicht innerhalb von 2 Sekunden vollständig gesendet; der Download wurde abgebrochen.")
            << false;
        QTest::newRow("redirect loop") << QStringLiteral("schleife") << keine
                                       << QStringLiteral("zu viele Weiterleitungen") << false;
        // The redirect target speaks https with a certificate that is not accepted; the reason
        // follows the quoted host name.
        QTest::newRow("redirect to https with a self-signed certificate")
            << QStringLiteral("tls-weiter/gut.csv") << keine
            << QStringLiteral("Das Zertifikat des Servers „127.0.0.1“ wird nicht anerkannt: ") << false;
    }
    // Extra settings are name=value strings, written as keys of einstellung::Abschnitt before the
    // window is created.
    void refusedBeforeImport() {
        QFETCH(QString, weg);
        QFETCH(QStringList, einstellungen);
        QFETCH(QString, grund);
        QFETCH(bool, dateiBleibt);
        adresseSetzen(weg);
        for (const QString& paar : einstellungen)
            m_k->kontext.einstellungen().schreiben(
                einstellung::Schluessel{paar.section(QLatin1Char('='), 0, 0), einstellung::Abschnitt, QString()},
                paar.section(QLatin1Char('='), 1));
        frmUpdate fenster(m_k->kontext);
        fenster.show();
        downloadDruecken(fenster);
        fehlschlagPruefen(fenster, grund);
        // No failure text may mention 302, not even for the redirect rows, so a redirect status
        // never appears as the reason.
        QVERIFY2(!meldungen().at(1).text.contains(QStringLiteral("302")), qPrintable(meldungen().at(1).text));
        // Rows with dateiBleibt received a complete body, saved as BLZ.csv before validation
        // refused it; rows that failed during the transfer leave nothing behind.
        QCOMPARE(downloadReste(), dateiBleibt ? QStringList{QStringLiteral("BLZ.csv")} : QStringList());
        // Ready again: a new press asks again.
        m_k->meldungen.setNextAnswer(vb::No);
        QTest::mouseClick(fenster.Command1(), Qt::LeftButton);
        // Three messages: the first question, the failure report and the new question.
        QCOMPARE(meldungen().size(), 3);
    }

    void transferFailures_data() {
        QTest::addColumn<QString>("adresse");
        QTest::addColumn<QString>("grund");
        // A port that was free a moment ago: nothing listens there.
        QTcpServer frei;
        QVERIFY(frei.listen(QHostAddress::LocalHost));
        const quint16 port = frei.serverPort();
        frei.close();
        QTest::newRow("connection refused") << QStringLiteral("http://127.0.0.1:%1/BLZ.csv").arg(port)
                                            << QStringLiteral("hat die Verbindung abgelehnt");
        // The ftp scheme is refused as neither an http nor an https address.
        QTest::newRow("not an http address") << QStringLiteral("ftp://127.0.0.1/BLZ.csv")
                                             << QStringLiteral("keine gültige http- oder https-Adresse");
    }
    void transferFailures() {
        QFETCH(QString, adresse);
        QFETCH(QString, grund);
        m_k->kontext.einstellungen().schreiben(einstellung::UpdateAdresse, adresse);
        frmUpdate fenster(m_k->kontext);
        fenster.show();
        downloadDruecken(fenster);
        fehlschlagPruefen(fenster, grund);
        // These failures happen before any body arrives, so no file is left.
        QVERIFY(downloadReste().isEmpty());
    }

    // The slow path keeps the transfer running while the test acts. Both buttons are disabled, and
    // calling their click slots directly must still neither ask again nor open the chooser.
    void secondPressDuringTransferStartsNothing() {
        adresseSetzen(QStringLiteral("langsam/lang.csv"));
        frmUpdate fenster(m_k->kontext);
        fenster.show();
        downloadDruecken(fenster);
        QTRY_VERIFY_WITH_TIMEOUT(fenster.empfangeneBytes() > 0, 20000);
        QCOMPARE(fenster.zustand(), frmUpdate::Zustand::Wartend);
        QVERIFY(!fenster.Command1()->isEnabled());
        QVERIFY(!fenster.cmdDatei()->isEnabled());
        m_k->meldungen.setNextAnswer(vb::Yes);
        fenster.Command1_Click();
        fenster.cmdDatei_Click();
        QCOMPARE(meldungen().size(), 1); // not asked again
        QVERIFY(m_k->dateiauswahl.aufrufe.isEmpty());
        QVERIFY(m_k->herunterlader.laeuft());
        QCOMPARE(fenster.zustand(), frmUpdate::Zustand::Wartend);
        fenster.close();
    }

    // Escape or the close box during a download ends the transfer at once:
    // the server sees its connection closed, each time, and nothing is left.
    void closingAbortsTransfer_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape key") << true;
        QTest::newRow("close box") << false;
    }
    // Three rounds per row show that every close aborts its transfer, not just the first. Each
    // window deletes itself on close; flushing DeferredDelete makes that happen at once, and the
    // QPointer then turns null.
    void closingAbortsTransfer() {
        QFETCH(bool, escape);
        adresseSetzen(QStringLiteral("endlos"));
        const qsizetype endenVorher = m_server.enden().size();
        for (int mal = 1; mal <= 3; ++mal) {
            auto* fenster = new frmUpdate(m_k->kontext);
            fenster->setAttribute(Qt::WA_DeleteOnClose);
            QPointer<frmUpdate> beobachter(fenster);
            fenster->show();
            QVERIFY(QTest::qWaitForWindowExposed(fenster));
            downloadDruecken(*fenster);
            QTRY_VERIFY_WITH_TIMEOUT(fenster->empfangeneBytes() > 0, 20000);
            QVERIFY(m_k->herunterlader.laeuft());
            if (escape)
                QTest::keyClick(fenster, Qt::Key_Escape);
            else
                fenster->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!beobachter);
            QVERIFY(!m_k->herunterlader.laeuft());
            // The server's writes fail once the connection is gone.
            QTRY_COMPARE_WITH_TIMEOUT(m_server.enden().size(), endenVorher + mal, 10000);
            QCOMPARE(m_server.enden().last().first, QStringLiteral("/endlos"));
            QCOMPARE(downloadReste(), QStringList());
        }
        // Three messages, one question per round: an aborted transfer shows no failure message.
        QCOMPARE(meldungen().size(), 3); // three questions, no other message
        QCOMPARE(zeilen(), m_vorher);
        // The client is free for the next window.
        adresseSetzen(QStringLiteral("datei/gut.csv"));
        // A last normal download shows the downloader can be used again after three aborts.
        frmUpdate neu(m_k->kontext);
        neu.show();
        downloadDruecken(neu);
        QTRY_VERIFY_WITH_TIMEOUT(!neu.isVisible(), 20000);
        QCOMPARE(meldungen().last().text, QStringLiteral("Bankleitzahlen erfolgreich installiert!"));
    }

    // A list with markedly fewer banks than the installed one is installed
    // only when the user says so; the question's default is No.
    void shorterListAsksFirst_data() {
        QTest::addColumn<int>("banken");
        QTest::addColumn<int>("antwort"); // 0: no question expected
        QTest::newRow("half the banks, No") << 5 << int(vb::No);
        QTest::newRow("half the banks, Yes") << 5 << int(vb::Yes);
        QTest::newRow("nine of ten asks nothing") << 9 << 0;
    }
    // Ten banks are installed first, then a shorter list is picked from disk, without the server.
    // 5 of 10 asks and 9 of 10 does not, so the threshold lies above half and at or below nine
    // tenths.
    void shorterListAsksFirst() {
        QFETCH(int, banken);
        QFETCH(int, antwort);
        const QString zehn = m_ordner->filePath(QStringLiteral("zehn.csv"));
        schreiben(zehn, herstellerListe(10));
        QVERIFY(BLZImportieren(m_k->kontext.programmdatenbank(), zehn, nullptr));
        const QList<QStringList> vorher = zeilen();
        const QString pfad = m_ordner->filePath(QStringLiteral("kurz.csv"));
        schreiben(pfad, herstellerListe(banken));
        frmUpdate fenster(m_k->kontext);
        fenster.show();
        m_k->dateiauswahl.setNextAnswer(pfad);
        // A zero antwort queues nothing, since no question is expected.
        if (antwort)
            m_k->meldungen.setNextAnswer(antwort);
        QTest::mouseClick(fenster.cmdDatei(), Qt::LeftButton);
        if (!antwort) {
            QCOMPARE(meldungen().size(), 1);
            QCOMPARE(meldungen().at(0).text, BLZErfolgMeldung);
            QCOMPARE(zeilen().size(), banken);
            return;
        }
        const auto& frage = meldungen().at(0);
        QCOMPARE(frage.text, QStringLiteral("Die neue Liste enthält nur 5 Banken, die installierte 10. Trotzdem installieren?"));
        QCOMPARE(frage.buttons(), vb::YesNo);
        QCOMPARE(frage.icon(), vb::Question);
        QVERIFY(frage.style & vb::DefaultButton2);
        if (antwort == vb::No) {
            QCOMPARE(meldungen().size(), 1); // the user chose: no failure to report
            QCOMPARE(fenster.zustand(), frmUpdate::Zustand::Bereit);
            QVERIFY(fenster.isVisible());
            QCOMPARE(zeilen(), vorher);
            QVERIFY(m_k->kontext.einstellungen().lesen(einstellung::LastUpdate).isEmpty());
        } else {
            QCOMPARE(meldungen().size(), 2);
            QCOMPARE(meldungen().at(1).text, BLZErfolgMeldung);
            QCOMPARE(zeilen().size(), 5);
        }
    }

    // Three formats the import accepts: the maker's list with 3 banks, the Bundesbank CSV with 2,
    // and the first 5 records of the fixed-width file, each a bank.
    void fileFromDisk_data() {
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<int>("zeilen");
        QTest::newRow("maker's list") << GuteListe << 3;
        QTest::newRow("Bundesbank CSV") << bundesbankCsv() << 2;
        QTest::newRow("Bundesbank fixed-width file") << bundesbankFest(5) << 5;
    }
    void fileFromDisk() {
        QFETCH(QByteArray, inhalt);
        QFETCH(int, zeilen);
        QVERIFY(!inhalt.isEmpty());
        const QString pfad = m_ordner->filePath(QStringLiteral("blz_auswahl.txt"));
        schreiben(pfad, inhalt);
        frmUpdate fenster(m_k->kontext);
        fenster.show();
        QVERIFY(fenster.cmdDatei()->isEnabled());
        m_k->dateiauswahl.setNextAnswer(pfad);
        QTest::mouseClick(fenster.cmdDatei(), Qt::LeftButton);
        QCOMPARE(m_k->dateiauswahl.aufrufe.size(), 1);
        QCOMPARE(meldungen().size(), 1);
        QCOMPARE(meldungen().at(0).text, QStringLiteral("Bankleitzahlen erfolgreich installiert!"));
        QVERIFY(!fenster.isVisible());
        // this-> is needed because the local int zeilen from QFETCH hides the member function of
        // the same name.
        QCOMPARE(this->zeilen().size(), zeilen);
        QVERIFY(QFile::exists(pfad)); // the user's file stays
        QCOMPARE(m_k->kontext.einstellungen().lesen(einstellung::LastUpdate),
                 QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    }

    // Three picks in one window: cancelling shows no message, an HTML page is refused under the
    // failure heading, and a list cut off mid-line gets the same detail as from a download. The
    // table and the user's file stay each time.
    void fileFromDiskRefusedOrCancelled() {
        const QString pfad = m_ordner->filePath(QStringLiteral("seite.html"));
        schreiben(pfad, "<html><body>keine Liste</body></html>");
        frmUpdate fenster(m_k->kontext);
        fenster.show();
        m_k->dateiauswahl.setNextAnswer(QString()); // cancelled
        QTest::mouseClick(fenster.cmdDatei(), Qt::LeftButton);
        QVERIFY(meldungen().isEmpty());
        m_k->dateiauswahl.setNextAnswer(pfad);
        QTest::mouseClick(fenster.cmdDatei(), Qt::LeftButton);
        QCOMPARE(meldungen().size(), 1);
        QVERIFY(meldungen().at(0).text.startsWith(QStringLiteral("Bankleitzahlen konnten nicht installiert werden!")));
        QVERIFY(fenster.isVisible());
        QCOMPARE(zeilen(), m_vorher);
        QVERIFY(QFile::exists(pfad));
        // A list cut off mid-line is refused from disk as from the server.
        const QString halb = m_ordner->filePath(QStringLiteral("halb.csv"));
        schreiben(halb, GuteListe + "60060000;1;D");
        m_k->dateiauswahl.setNextAnswer(halb);
        QTest::mouseClick(fenster.cmdDatei(), Qt::LeftButton);
        QCOMPARE(meldungen().size(), 2);
        QVERIFY2(meldungen().at(1).text.endsWith(QStringLiteral("\r\nDie Liste endet mitten in Zeile 5, ohne "
                                                                "Zeilenumbruch; sie ist unvollständig.")),
                 qPrintable(meldungen().at(1).text));
        QCOMPARE(zeilen(), m_vorher);
    }

    // A list whose rows the table refuses fails in the import; the table stays.
    void importFailureKeepsTable() {
        const QString pfad = m_ordner->filePath(QStringLiteral("zuviel.csv"));
        schreiben(pfad, "BLZ;Merkmal\r\n10000000;1;a;b;c;d;e;f;g;h;i;j;k;l;m;n;o\r\n");
        frmUpdate fenster(m_k->kontext);
        fenster.show();
        m_k->dateiauswahl.setNextAnswer(pfad);
        QTest::mouseClick(fenster.cmdDatei(), Qt::LeftButton);
        QCOMPARE(meldungen().size(), 1);
        QVERIFY(meldungen().at(0).text.startsWith(QStringLiteral("Bankleitzahlen konnten nicht installiert werden!\r\n")));
        // The second line names the line of the list that failed.
        QVERIFY2(meldungen().at(0).text.contains(QStringLiteral("Zeile 2: ")), qPrintable(meldungen().at(0).text));
        QCOMPARE(fenster.zustand(), frmUpdate::Zustand::Bereit);
        QCOMPARE(zeilen(), m_vorher);
    }
};

// Creates the QApplication the windows need and runs each private slot as a test function.
QTEST_MAIN(TstUpdate)
#include "tst_update.moc"
