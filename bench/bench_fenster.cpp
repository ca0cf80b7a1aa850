// The conversion window's run on a large SQLite table, offscreen, in write
// mode: the same work as `kontoflux-cli konvertieren --schreiben`, driven
// through the real window with its result list. bench/run.sh times it next to
// the command-line tool; this program writes its own memory figures to BERICHT:
// the resident memory with the window open before the run, the peak after it,
// and the bytes the result list holds per row.
//
//   bench_fenster PROGRAMMORDNER QUELLE.db BERICHT
#include "app/anwendungskontext.h"
#include "conversion/fenster/ergebnismodell.h"
#include "conversion/fenster/frmaccount.h"
#include "platform/controls/sevcommand.h"
#include "platform/controls/sevrahmen.h"
#include "platform/controls/sevtext.h"
#include "platform/msgbox/msgbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

namespace {
// A line of /proc/self/status in kB (VmRSS, VmHWM).
long statusKb(const char* name) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray schluessel = QByteArray(name) + ':';
    for (const QByteArray& zeile : f.readAll().split('\n'))
        if (zeile.startsWith(schluessel))
            return zeile.mid(schluessel.size()).trimmed().split(' ').first().toLong();
    return -1;
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 4) {
        QTextStream(stderr) << "Aufruf: bench_fenster PROGRAMMORDNER QUELLE.db BERICHT\n";
        return 2;
    }
    QTemporaryDir tmp;
    StilleMeldungen still; // reports answered OK, questions No (= go on)
    AnwendungsKontext::Dienste dienste;
    dienste.meldungen = &still;
    AnwendungsKontext kontext(QString::fromLocal8Bit(argv[1]), tmp.filePath(QStringLiteral("einstellungen.ini")),
                              QStringLiteral("bench"), QStringLiteral("bench"), dienste);
    if (!kontext.DatenbankOeffnen()) {
        QTextStream(stderr) << "Programmdatenbank lässt sich nicht öffnen\n";
        return 1;
    }
    frmAccount f(kontext);
    f.show();
    QCoreApplication::processEvents();
    f.txt()->SetText(QString::fromLocal8Bit(argv[2]));
    f.cmdVerbinden()->click();
    const auto treffer = f.lstTabellen()->findItems(QStringLiteral("Kunden"), Qt::MatchExactly);
    if (treffer.isEmpty())
        return 1;
    f.lstTabellen()->setCurrentItem(treffer.first());
    const char* felder[5] = {"BLZ", "Konto", "IBAN", "BIC", "Bankname"};
    for (int i = 0; i < 5; ++i)
        f.txtDaten(i)->SetText(QString::fromLatin1(felder[i]));
    for (int i = 2; i < 5; ++i)
        f.txtDaten(i)->SetCheckValue(1);
    f.chkTest()->SetValue(0);
    // As the command line's --bei-fehler weiter: failures are gone on from without a question.
    f.chkOhneNachfrage()->SetValue(1);
    // Like the command line it is compared with: without the journal.
    f.chkJournal()->SetValue(0);
    QCoreApplication::processEvents();

    const long vorher = statusKb("VmRSS");
    QElapsedTimer uhr;
    uhr.start();
    f.cmdVerbinden()->click();
    const qint64 ms = uhr.elapsed();
    const long spitze = statusKb("VmHWM");
    const int zeilen = f.ergebnis()->zeilenGesamt();
    // Scroll through the list afterwards: it stays quick with every row in it.
    QElapsedTimer rollen;
    rollen.start();
    for (int i = 0; i < 50; ++i) {
        f.lvErg()->scrollTo(f.ergebnis()->index(int(qint64(zeilen - 1) * i / 49), 0));
        f.lvErg()->viewport()->repaint();
    }
    const qint64 rollenMs = rollen.elapsed();

    QFile bericht(QString::fromLocal8Bit(argv[3]));
    if (!bericht.open(QIODevice::WriteOnly))
        return 1;
    QTextStream aus(&bericht);
    aus << zeilen << ' ' << ms << ' ' << vorher << ' ' << spitze << ' ' << f.ergebnis()->speicherBytes() << ' '
        << rollenMs << '\n';
    kontext.DatenbankSchliessen();
    return zeilen > 0 ? 0 : 1;
}
