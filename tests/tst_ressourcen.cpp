// The program's pictures and icons, and the user manual the build makes.
#include "forms/frmbackground.h"
#include "platform/ribbon/imagelist.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QTest>

class TstRessourcen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every picture number the command bar's buttons use has an icon from the
    // resources, sharp at 32 and at 64 pixels.
    void kommandoBilder_data() {
        QTest::addColumn<int>("nummer");
        for (int nr : {1, 8, 15, 20, 35, 36, 58, 59, 60})
            QTest::addRow("Bild %d", nr) << nr;
    }
    void kommandoBilder() {
        QFETCH(int, nummer);
        const ImageList liste = KommandoBilder();
        QVERIFY(liste.hat(nummer));
        const QIcon icon = liste.Bild(nummer);
        QVERIFY(!icon.isNull());
        QVERIFY(QFile::exists(QStringLiteral(":/icons/%1.png").arg(nummer)));
        QCOMPARE(QImage(QStringLiteral(":/icons/%1.png").arg(nummer)).size(), QSize(32, 32));
        QCOMPARE(QImage(QStringLiteral(":/icons/%1@2x.png").arg(nummer)).size(), QSize(64, 64));
        QVERIFY(!icon.pixmap(QSize(32, 32)).isNull());
    }

    // The pictures keep the sizes the windows are laid out for.
    void bildgroessen_data() {
        QTest::addColumn<QString>("pfad");
        QTest::addColumn<QSize>("groesse");
        QTest::newRow("Logo") << QStringLiteral(":/bilder/logo.png") << QSize(270, 150);
        QTest::newRow("Info über") << QStringLiteral(":/bilder/info.png") << QSize(500, 277);
        QTest::newRow("Banner der Konvertierung") << QStringLiteral(":/bilder/banner.png") << QSize(380, 85);
        QTest::newRow("Update-Hintergrund") << QStringLiteral(":/bilder/update.png") << QSize(542, 300);
        QTest::newRow("Programmsymbol") << QStringLiteral(":/icons/programm.png") << QSize(256, 256);
        QTest::newRow("Programmsymbol 32") << QStringLiteral(":/icons/programm-32.png") << QSize(32, 32);
    }
    void bildgroessen() {
        QFETCH(QString, pfad);
        QFETCH(QSize, groesse);
        const QImage bild(pfad);
        QVERIFY2(!bild.isNull(), qPrintable(pfad));
        QCOMPARE(bild.size(), groesse);
    }

    void logoImHintergrund() { QCOMPARE(TarvoLogo().size(), QSize(270, 150)); }

    // Every picture of the program that the manual's source shows exists.
    void handbuchQuelleNenntVorhandeneBilder() {
        QFile quelle(QStringLiteral(KONTOFLUX_SOURCE_DIR "/docs/handbuch.html"));
        QVERIFY(quelle.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(quelle.readAll());
        static const QRegularExpression qrc(QStringLiteral("src=\"qrc:([^\"]+)\""));
        int anzahl = 0;
        for (auto it = qrc.globalMatch(html); it.hasNext(); ++anzahl) {
            const QString pfad = QLatin1Char(':') + it.next().captured(1);
            QVERIFY2(QFile::exists(pfad), qPrintable(pfad));
        }
        QVERIFY(anzahl >= 9);
    }

    // The build made the manual: a whole PDF with its pages.
    void handbuchGebaut() {
        QFile pdf(QStringLiteral(KONTOFLUX_APP_DIR "/Hilfe/Benutzerhandbuch.pdf"));
        QVERIFY2(pdf.open(QIODevice::ReadOnly), qPrintable(pdf.fileName()));
        const QByteArray inhalt = pdf.readAll();
        QVERIFY(inhalt.startsWith("%PDF-"));
        QVERIFY(inhalt.trimmed().endsWith("%%EOF"));
        static const QRegularExpression seite(QStringLiteral("/Type\\s*/Page[^s]"));
        QVERIFY2(QString::fromLatin1(inhalt).count(seite) >= 10, "Das Handbuch hat zu wenige Seiten.");
    }
};

QTEST_MAIN(TstRessourcen)
#include "tst_ressourcen.moc"
