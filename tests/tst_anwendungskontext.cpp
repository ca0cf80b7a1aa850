// Where the program finds its files: the build folder keeps everything beside
// the executable; an installed tree keeps the shipped database as a read-only
// template and works on a copy in the user's data folder, which the window
// and the command line share.
#include "app/anwendungskontext.h"
#include "bankdata/banksuche.h"
#include "bankdata/moddatensystem.h"
#include "platform/os/vorlagekopie.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray pruefsumme(const QString& pfad) {
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

void bankEintragen(Programmdatenbank& db, const QString& blz, const QString& name, const QString& bic) {
    auto rs = db.db().OpenRecordset(u"BLZ"_s, dao::dbOpenDynaset);
    rs->AddNew();
    rs->SetValue(u"BLZ"_s, blz);
    rs->SetValue(u"Merkmal"_s, u"1"_s);
    rs->SetValue(u"Name"_s, name);
    rs->SetValue(u"BIC"_s, bic);
    rs->Update();
}

QString bank(const Programmdatenbank& db, const QString& blz) {
    QString name, bic;
    BankNameBICErmitteln(db, blz, name, bic);
    return name + u';' + bic;
}

// Files whose names begin with a dot: what an interrupted copy would leave.
QStringList versteckte(const QString& ordner) {
    return QDir(ordner).entryList({u".*"_s}, QDir::Files | QDir::Hidden);
}

} // namespace

class TestAnwendungskontext : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_nr = 0;
    QString m_wurzel; // one tree per test: <wurzel>/usr/bin, <wurzel>/home
    QString m_bin;
    QString m_home;
    QString m_vorlage;

    // An installed tree: bin/ and share/kontoflux/DB/Daten.mdb with one bank.
    void installieren() {
        QVERIFY(QDir().mkpath(m_bin));
        ProgrammDatenbankAnlegen(m_vorlage, StandardDatenbankPasswort());
        Programmdatenbank db;
        QVERIFY(db.DatenbankOeffnen(m_vorlage, StandardDatenbankPasswort()));
        bankEintragen(db, u"37040044"_s, u"Commerzbank"_s, u"COBADEFFXXX"_s);
        db.DatenbankSchliessen();
        // Installed by root: nobody writes there.
        QVERIFY(
            QFile::setPermissions(m_vorlage, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    }

    AnwendungsKontext::Ablage ablage() const { return AnwendungsKontext::Ablage::ermitteln(m_bin, m_home); }
    QString einstellungen() const { return m_wurzel + u"/einstellungen.ini"_s; }

private Q_SLOTS:
    void init() {
        QVERIFY(m_dir.isValid());
        m_wurzel = m_dir.filePath(u"t%1"_s.arg(++m_nr));
        m_bin = m_wurzel + u"/usr/bin"_s;
        m_home = m_wurzel + u"/home/.local/share"_s;
        m_vorlage = m_wurzel + u"/usr/share/kontoflux/DB/Daten.mdb"_s;
    }

    void layoutErmitteln_data() {
        QTest::addColumn<bool>("installiert");
        QTest::addColumn<QString>("programmordner");
        QTest::addColumn<QString>("datenordner");
        QTest::newRow("Bauordner: alles neben dem Programm") << false << u"usr/bin"_s << u"usr/bin"_s;
        QTest::newRow("installiert: Vorlage in share, Daten je Benutzer")
            << true << u"usr/share/kontoflux"_s << u"home/.local/share/Kontoflux"_s;
    }
    void layoutErmitteln() {
        QFETCH(bool, installiert);
        QFETCH(QString, programmordner);
        QFETCH(QString, datenordner);
        QVERIFY(QDir().mkpath(m_bin));
        if (installiert)
            QVERIFY(QDir().mkpath(m_wurzel + u"/usr/share/kontoflux"_s));
        AnwendungsKontext k(ablage(), einstellungen(), {}, {}, {});
        QCOMPARE(k.programmordner(), m_wurzel + u'/' + programmordner);
        QCOMPARE(k.datenordner(), m_wurzel + u'/' + datenordner);
        QCOMPARE(k.programmdatenbankPfad(), m_wurzel + u'/' + datenordner + u"/DB/Daten.mdb"_s);
        QCOMPARE(k.listendatei(), m_wurzel + u'/' + datenordner + u"/BLZ.csv"_s);
    }

    // Without a data home of its own the user's XDG data home is taken.
    void datenordnerStandard() {
        QVERIFY(QDir().mkpath(m_wurzel + u"/usr/share/kontoflux"_s));
        QVERIFY(QDir().mkpath(m_bin));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_wurzel + u"/xdg"_s));
        const auto a = AnwendungsKontext::Ablage::ermitteln(m_bin);
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(a.datenordner, m_wurzel + u"/xdg/Kontoflux"_s);
    }

    void ersterStartKopiertVorlage() {
        installieren();
        const QByteArray vorlage = pruefsumme(m_vorlage);
        AnwendungsKontext k(ablage(), einstellungen(), {}, {}, {});
        QVERIFY(!QFile::exists(k.programmdatenbankPfad()));

        QVERIFY(k.DatenbankOeffnen());
        QCOMPARE(bank(k.programmdatenbank(), u"37040044"_s), u"Commerzbank;COBADEFFXXX"_s);
        k.DatenbankSchliessen();

        QCOMPARE(pruefsumme(k.programmdatenbankPfad()), vorlage);
        // The user's copy is writable although the template is not.
        QVERIFY(QFileInfo(k.programmdatenbankPfad()).permissions() & QFileDevice::WriteOwner);
        QCOMPARE(versteckte(k.datenordner() + u"/DB"_s), QStringList());
    }

    // The window and kontoflux-cli build their context the same way: what one
    // writes the other reads, and neither touches the template again.
    void fensterUndBefehlszeileTeilenDieDatenbank() {
        installieren();
        const QByteArray vorlage = pruefsumme(m_vorlage);
        {
            AnwendungsKontext fenster(ablage(), einstellungen(), {}, {}, {});
            QVERIFY(fenster.DatenbankOeffnen());
            bankEintragen(fenster.programmdatenbank(), u"10000000"_s, u"Neue Bank"_s, u"NEUEDEFFXXX"_s);
            fenster.DatenbankSchliessen();
        }
        AnwendungsKontext cli(ablage(), einstellungen(), {}, {}, {});
        QVERIFY(cli.DatenbankOeffnen());
        QCOMPARE(bank(cli.programmdatenbank(), u"10000000"_s), u"Neue Bank;NEUEDEFFXXX"_s);
        QCOMPARE(bank(cli.programmdatenbank(), u"37040044"_s), u"Commerzbank;COBADEFFXXX"_s);
        cli.DatenbankSchliessen();
        QCOMPARE(pruefsumme(m_vorlage), vorlage);
    }

    // A broken installation: no template, no copy, nothing half-made.
    void vorlageFehlt() {
        QVERIFY(QDir().mkpath(m_bin));
        QVERIFY(QDir().mkpath(m_wurzel + u"/usr/share/kontoflux"_s));
        AnwendungsKontext k(ablage(), einstellungen(), {}, {}, {});
        QVERIFY(!k.DatenbankOeffnen());
        QVERIFY(!QFile::exists(k.programmdatenbankPfad()));
        QCOMPARE(versteckte(k.datenordner() + u"/DB"_s), QStringList());
    }

    // An existing copy is never replaced, whatever it holds.
    void vorhandeneKopieBleibt() {
        const QString vorlage = m_wurzel + u"/vorlage"_s;
        const QString ziel = m_wurzel + u"/daten/DB/Daten.mdb"_s;
        QVERIFY(QDir().mkpath(m_wurzel + u"/daten/DB"_s));
        for (const auto& [pfad, inhalt] : {std::pair{vorlage, "neu"}, std::pair{ziel, "eigen"}}) {
            QFile f(pfad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(inhalt);
        }
        QString fehler;
        QVERIFY(VorlageKopieren(vorlage, ziel, &fehler));
        QFile f(ziel);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("eigen"));
        QCOMPARE(versteckte(m_wurzel + u"/daten/DB"_s), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestAnwendungskontext)
#include "tst_anwendungskontext.moc"
