// The per-user settings store, on a file of the test's own.
#include "platform/settings/einstellungen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {
// Application and section names shared by the rows below. Rows that spell them differently check
// that letter case is ignored at these levels too.
const QString App = u"Tarvo_SEPA_Kontoflux"_s;
const QString Abschnitt = u"Settings"_s;

// Returns an empty array when the file cannot be opened. A missing file therefore compares equal
// to the empty "before" snapshot taken in fehlenderEintrag.
QByteArray dateiInhalt(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestEinstellungen : public QObject {
    Q_OBJECT

private:
    // Removed with its contents when the test object is destroyed. Each test works in a
    // subdirectory of it that neuerPfad names.
    QTemporaryDir m_dir;
    int m_nr = 0;
    // Numbers the subdirectories store1, store2, … so that every call, and every data row, gets a
    // file no earlier test has touched. The subdirectory is only named here, not created;
    // fehlenderEintrag relies on that when it checks that reading leaves no directory behind.
    QString neuerPfad() { return m_dir.filePath(u"store%1/einstellungen.ini"_s.arg(++m_nr)); }

private Q_SLOTS:
    void initTestCase() {
        // Keeps the user's real store out of reach of this test.
        QStandardPaths::setTestModeEnabled(true);
        // The temporary directory must exist, or neuerPfad would hand out paths under a directory
        // that could not be made.
        QVERIFY(m_dir.isValid());
    }

    // Names differing only in letter case address one entry, for reading and for overwriting.
    void grossKleinschreibung_data() {
        // Three names: application, section and key, as passed to SaveSetting.
        QTest::addColumn<QStringList>("geschrieben");
        // The same entry named with other letter case, as passed to the readers.
        QTest::addColumn<QStringList>("gelesen");
        QTest::newRow("Mainleft geschrieben, MainLeft gelesen")
            << QStringList{App, Abschnitt, u"Mainleft"_s} << QStringList{App, Abschnitt, u"MainLeft"_s};
        QTest::newRow("Abschnitt anders geschrieben")
            << QStringList{App, u"settings"_s, u"MainTop"_s} << QStringList{App, u"SETTINGS"_s, u"MainTop"_s};
        QTest::newRow("Anwendung anders geschrieben") << QStringList{u"tarvo_sepa_kontoflux"_s, Abschnitt, u"Ribbon"_s}
                                                      << QStringList{App, Abschnitt, u"Ribbon"_s};
        QTest::newRow("alles in Großbuchstaben gelesen")
            << QStringList{App, Abschnitt, u"LastUpdate"_s}
            << QStringList{App.toUpper(), Abschnitt.toUpper(), u"LASTUPDATE"_s};
    }
    void grossKleinschreibung() {
        QFETCH(QStringList, geschrieben);
        QFETCH(QStringList, gelesen);
        // A fresh path per row, so an entry left by an earlier row cannot make the comparisons
        // pass.
        const QString pfad = neuerPfad();
        EinstellungsSpeicher s(pfad);
        s.SaveSetting(geschrieben[0], geschrieben[1], geschrieben[2], u"1200"_s);
        QCOMPARE(s.GetSetting(gelesen[0], gelesen[1], gelesen[2], u"0"_s), u"1200"_s);
        // GetZahl parses the same stored text, so case folding holds for the numeric reader too.
        QCOMPARE(s.GetZahl(gelesen[0], gelesen[1], gelesen[2], 0), 1200);

        // Writing under the other spelling replaces the value; there is still one entry.
        s.SaveSetting(gelesen[0], gelesen[1], gelesen[2], u"450"_s);
        QCOMPARE(s.GetSetting(geschrieben[0], geschrieben[1], geschrieben[2]), u"450"_s);
        // A second instance on the same file must see the new value. This shows the write reached
        // the file and was not only kept in memory.
        QCOMPARE(EinstellungsSpeicher(pfad).GetSetting(gelesen[0], gelesen[1], gelesen[2]), u"450"_s);
        QSettings roh(pfad, QSettings::IniFormat);
        // Reading through plain QSettings sees the file as written. One key means the second
        // spelling overwrote the first instead of adding a sibling.
        QCOMPARE(roh.allKeys().size(), 1);
    }

    // Reading a missing entry yields the default and writes nothing, not even the file.
    void fehlenderEintrag_data() {
        QTest::addColumn<bool>("dateiDa");
        QTest::addColumn<QStringList>("name");
        QTest::newRow("keine Datei") << false << QStringList{App, Abschnitt, u"MainWidth"_s};
        QTest::newRow("Schlüssel fehlt") << true << QStringList{App, Abschnitt, u"MainWidth"_s};
        QTest::newRow("Abschnitt fehlt") << true << QStringList{App, u"Fenster"_s, u"MainLeft"_s};
        QTest::newRow("Anwendung fehlt") << true << QStringList{u"AndereApp"_s, Abschnitt, u"MainLeft"_s};
        // An empty key name is treated like any other name that has no entry.
        QTest::newRow("leerer Schlüssel") << true << QStringList{App, Abschnitt, QString()};
    }
    void fehlenderEintrag() {
        QFETCH(bool, dateiDa);
        QFETCH(QStringList, name);
        const QString pfad = neuerPfad();
        EinstellungsSpeicher s(pfad);
        // Seeds the file with an unrelated entry, so the rows marked true read from a file that
        // exists but lacks the asked-for name.
        if (dateiDa)
            s.SaveSetting(App, Abschnitt, u"MainLeft"_s, u"15"_s);
        // Content and timestamp are taken before reading, so any write by the readers, even one
        // that rewrites the same bytes, shows up below.
        const QByteArray vorher = dateiInhalt(pfad);
        const QDateTime geaendert = QFileInfo(pfad).lastModified();

        QCOMPARE(s.GetSetting(name[0], name[1], name[2], u"65000"_s), u"65000"_s);
        // With the default left out, a missing entry yields an empty string.
        QCOMPARE(s.GetSetting(name[0], name[1], name[2]), QString());
        QCOMPARE(s.GetZahl(name[0], name[1], name[2], 65000), 65000);

        // The readers must not create the file when it was absent.
        QCOMPARE(QFileInfo::exists(pfad), dateiDa);
        QCOMPARE(dateiInhalt(pfad), vorher);
        QCOMPARE(QFileInfo(pfad).lastModified(), geaendert);
        // When there was no file, not even its store subdirectory may have been made.
        if (!dateiDa)
            QVERIFY(!QFileInfo::exists(QFileInfo(pfad).absolutePath()));
    }

    void getZahl_data() {
        QTest::addColumn<QString>("gespeichert");
        QTest::addColumn<int>("erwartet");
        // Each row stores text and reads it through GetZahl with -1 as default. Any text that is
        // not a plain decimal int yields that default.
        QTest::newRow("Zahl") << u"65000"_s << 65000;
        QTest::newRow("null") << u"0"_s << 0;
        QTest::newRow("negativ") << u"-1200"_s << -1200;
        // Surrounding blanks are accepted: " 42 " reads as 42.
        QTest::newRow("mit Leerzeichen") << u" 42 "_s << 42;
        QTest::newRow("Text") << u"Blau"_s << -1;
        QTest::newRow("leer") << u""_s << -1;
        QTest::newRow("Ziffern mit Anhang") << u"12px"_s << -1;
        QTest::newRow("Dezimalzahl") << u"1.5"_s << -1;
        QTest::newRow("Hexadezimal") << u"0x10"_s << -1;
        // 99999999999 is above the int maximum of 2147483647, so it gives the default rather than
        // a truncated value.
        QTest::newRow("zu groß für int") << u"99999999999"_s << -1;
    }
    void getZahl() {
        QFETCH(QString, gespeichert);
        QFETCH(int, erwartet);
        EinstellungsSpeicher s(neuerPfad());
        s.SaveSetting(App, Abschnitt, u"MainHeight"_s, gespeichert);
        // The key is read in lower case, while it was written as MainHeight.
        QCOMPARE(s.GetZahl(App, Abschnitt, u"mainheight"_s, -1), erwartet);
        // Reading a number leaves the text as it was.
        QCOMPARE(s.GetSetting(App, Abschnitt, u"MainHeight"_s), gespeichert);
    }

    // Any text comes back exactly as written, also from a new instance on the same file.
    void werteBleibenGleich_data() {
        QTest::addColumn<QString>("wert");
        // Values with characters that INI files treat specially: separators, comment marks,
        // quoting, escapes, line breaks and non-ASCII text.
        QTest::newRow("Komma") << u"a, b"_s;
        QTest::newRow("Gleichheitszeichen") << u"x=y"_s;
        QTest::newRow("Semikolon am Anfang") << u"; kein Kommentar"_s;
        QTest::newRow("Raute am Anfang") << u"# kein Kommentar"_s;
        QTest::newRow("Klammeraffe") << u"@Variant(abc)"_s;
        QTest::newRow("Anführungszeichen") << u"\"zitiert\""_s;
        QTest::newRow("Leerzeichen am Rand") << u"  innen  "_s;
        QTest::newRow("Umlaute") << u"Grüße äöü ß €"_s;
        QTest::newRow("Zeilenwechsel") << u"Zeile 1\r\nZeile 2"_s;
        QTest::newRow("Windows-Pfad") << u"C:\\Programme\\Kontoflux\\"_s;
        QTest::newRow("Datum") << u"20.04.2020 12:30:00"_s;
        // An empty value must come back empty, not as the default "Vorgabe". That default is
        // passed below only to tell the two apart.
        QTest::newRow("leer") << u""_s;
    }
    void werteBleibenGleich() {
        QFETCH(QString, wert);
        const QString pfad = neuerPfad();
        // Writer and reader are separate instances, so the round trip goes through the file.
        EinstellungsSpeicher(pfad).SaveSetting(App, Abschnitt, u"LastUpdate"_s, wert);
        QCOMPARE(EinstellungsSpeicher(pfad).GetSetting(App, Abschnitt, u"LastUpdate"_s, u"Vorgabe"_s), wert);
    }

    // Entries of other keys, sections and applications stay apart and untouched.
    void eintraegeGetrennt() {
        // Writes the same key under two sections and two applications, plus a second key, then a
        // case variant of that key.
        EinstellungsSpeicher s(neuerPfad());
        s.SaveSetting(App, Abschnitt, u"MainLeft"_s, u"1"_s);
        s.SaveSetting(App, Abschnitt, u"MainTop"_s, u"2"_s);
        s.SaveSetting(App, u"Andere"_s, u"MainLeft"_s, u"3"_s);
        s.SaveSetting(u"Fremd"_s, Abschnitt, u"MainLeft"_s, u"4"_s);
        // MAINTOP replaces MainTop written two lines above, hence 20 below and not 2.
        s.SaveSetting(App, Abschnitt, u"MAINTOP"_s, u"20"_s);
        QCOMPARE(s.GetSetting(App, Abschnitt, u"MainLeft"_s), u"1"_s);
        QCOMPARE(s.GetSetting(App, Abschnitt, u"MainTop"_s), u"20"_s);
        QCOMPARE(s.GetSetting(App, u"Andere"_s, u"MainLeft"_s), u"3"_s);
        QCOMPARE(s.GetSetting(u"Fremd"_s, Abschnitt, u"MainLeft"_s), u"4"_s);
        // MainTop exists only under the other application, so this name falls back to the default.
        QCOMPARE(s.GetSetting(u"Fremd"_s, Abschnitt, u"MainTop"_s, u"x"_s), u"x"_s);
    }

    // A key written by hand in another letter case is the same entry: it is
    // read, and writing replaces it instead of adding a second line.
    void vonHandGeschriebenerSchluessel_data() {
        // Raw file text. The group holds the application; the section and key sit inside it,
        // joined by a backslash.
        QTest::addColumn<QByteArray>("datei");
        QTest::newRow("section and key in lower case")
            << QByteArray("[Tarvo_SEPA_Kontoflux]\nsettings\\ribbon=Blau\n");
        QTest::newRow("application in upper case")
            << QByteArray("[TARVO_SEPA_KONTOFLUX]\nSettings\\Ribbon=Blau\n");
        QTest::newRow("beside other entries")
            << QByteArray("[Tarvo_SEPA_Kontoflux]\nSettings\\MainTop=15\nsettings\\RIBBON=Blau\n");
    }
    void vonHandGeschriebenerSchluessel() {
        QFETCH(QByteArray, datei);
        const QString pfad = neuerPfad();
        // The store is not asked to make the directory, so the test creates it before writing the
        // file by hand.
        QDir().mkpath(QFileInfo(pfad).absolutePath());
        {
            QFile f(pfad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(datei);
        }
        EinstellungsSpeicher s(pfad);
        // lesen goes through the key table, whose Ribbon entry is spelled differently from the
        // hand-written line in each row.
        QCOMPARE(s.lesen(einstellung::Ribbon), u"Blau"_s);
        s.schreiben(einstellung::Ribbon, u"2"_s);
        QCOMPARE(s.lesen(einstellung::Ribbon), u"2"_s);
        const QString inhalt = QString::fromUtf8(dateiInhalt(pfad));
        // Exactly one line still names the key, in any case. The write replaced the hand-written
        // line instead of adding a second one.
        QCOMPARE(inhalt.count(u"ribbon"_s, Qt::CaseInsensitive), 1);
        QVERIFY(!inhalt.contains(u"Blau"_s));
        // In the row with a neighbouring entry, that entry must survive the rewrite.
        if (datei.contains("MainTop"))
            QCOMPARE(s.lesen(einstellung::MainTop), u"15"_s);
    }

    // The key table: defaults, and the left edge written under its other spelling into the entry read back.
    void schluesselTabelle() {
        EinstellungsSpeicher s(neuerPfad());
        // With no file, the key table's defaults come back: "3" for Ribbon and 65000 for
        // MainWidth.
        QCOMPARE(s.lesen(einstellung::Ribbon), u"3"_s);
        QCOMPARE(s.lesenZahl(einstellung::MainWidth), 65000);
        QCOMPARE(s.lesen(einstellung::DatenbankPasswort).isEmpty(), false);
        // MainLeftSchreiben and MainLeft are separate table entries whose names differ only in
        // case. Writing through one must be visible through the other.
        s.schreiben(einstellung::MainLeftSchreiben, u"1500"_s);
        QCOMPARE(s.lesenZahl(einstellung::MainLeft), 1500);
        s.schreiben(einstellung::MainLeftSchreiben, u"30"_s);
        QCOMPARE(s.lesenZahl(einstellung::MainLeft), 30);
        // After two writes the file holds a single mainleft line, so the second write replaced the
        // first.
        QCOMPARE(QString::fromUtf8(dateiInhalt(s.dateipfad())).count(u"mainleft"_s, Qt::CaseInsensitive), 1);
    }
};

// No GUI application is needed; the store works without widgets.
QTEST_GUILESS_MAIN(TestEinstellungen)
#include "tst_einstellungen.moc"
