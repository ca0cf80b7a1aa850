// kontoflux-handbuch: builds the user manual Hilfe/Benutzerhandbuch.pdf from
// docs/handbuch.html, with screenshots of the program's real windows taken on
// the spot. The build runs it under the offscreen platform.
//
//   kontoflux-handbuch QUELLE.html ZIEL.pdf [--cli PROGRAMM] [--bilder ORDNER]
//
// The source is HTML as QTextDocument reads it, plus these markers:
//   <!-- inhalt -->                        the table of contents (h1 and h2)
//   <!-- bildschirmfoto: NAME | Text -->   a screenshot with its caption; a
//                                          name without screenshot is left out
//   <!-- befehl: kontoflux-cli ARG... -->  the output of the command-line tool
//   {{VERSION}}                            the program's version
//   <img src="symbol:information">         message box icons (information,
//                                          frage, ausruf, stopp)
//   <img src="qrc:/icons/20.png">          the program's own pictures
// Headings h1 and h2 are numbered; every h1 starts a new page.
//
// A screenshot of another window is one row in aufnahmen() below plus its
// marker in the source.
//
// --bilder writes the screenshots as PNG files as well, for a look at them.
#include "app/anwendungskontext.h"
#include "conversion/fenster/frmaccount.h"
#include "platform/controls/sevbasis.h"
#include "platform/controls/sevcommand.h"
#include "platform/controls/sevrahmen.h"
#include "platform/controls/sevtext.h"
#include "platform/dao/sqlite_backend.h"
#include "bankdata/moddatensystem.h"
#include "bankdata/modexport.h"
#include "platform/konstanten.h"
#include "platform/msgbox/msgbox.h"
#include "platform/os/einzelinstanz.h"
#include "platform/ribbon/acpribbon.h"
#include "platform/settings/einstellungen.h"
#include "shell/frmmdi.h"
#include "shell/modstart.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLinearGradient>
#include <QListWidget>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextStream>
#include <QUrl>

#include <array>
#include <functional>
#include <memory>
#include <utility>

namespace {

QTextStream& fehlerStrom() {
    static QTextStream s(stderr);
    return s;
}

// Messages that the program would show while the screenshots are taken go to
// standard error; questions are answered No.
class Meldungsprotokoll : public MessageBoxService {
public:
    int show(const QString& text, int style, const QString& title) override {
        fehlerStrom() << "Meldung (" << title
                      << "): " << QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" / ")) << Qt::endl;
        letzte = {text, style, title};
        if ((style & 0x0F) != vb::YesNo)
            return vb::OK;
        return std::exchange(naechsteJa, false) ? vb::Yes : vb::No;
    }
    // The next question is answered Yes (a picture of what follows it).
    bool naechsteJa = false;
    struct Meldung {
        QString text;
        int style = 0;
        QString titel;
    } letzte;
};

// Lets the event loop run for a moment, so windows lay themselves out.
void warten(int ms) {
    QElapsedTimer uhr;
    uhr.start();
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    while (uhr.elapsed() < ms);
}

// ---- Screenshots -------------------------------------------------------------

// The program, started the way the start routine does it, in a program folder
// of its own below a temporary folder: its own program database, settings
// file and lock. User and computer name are neutral sample names.
class Programm {
public:
    explicit Programm(const QString& ordner)
        : m_ordner(ordner), m_kontext(ordner + QStringLiteral("/app"), ordner + QStringLiteral("/einstellungen.ini"),
                                      QStringLiteral("Anwender"), QStringLiteral("BUERO-PC"), dienste()) {
        ProgrammDatenbankAnlegen(ProgrammDatenbankPfad(m_kontext.programmordner()), StandardDatenbankPasswort());
    }

    ~Programm() {
        if (m_mdi) {
            m_mdi->close();
            delete m_mdi;
        }
        m_kontext.DatenbankSchliessen();
    }

    frmMDI* hauptfenster() {
        if (m_mdi)
            return m_mdi;
        m_mdi = Starten(m_kontext, std::make_unique<EinzelInstanz>(QStringLiteral("kontoflux-handbuch"),
                                                                   m_ordner + QStringLiteral("/sperre")));
        if (!m_mdi)
            return nullptr;
        m_mdi->move(0, 0);
        m_mdi->resize(1000, 600);
        m_mdi->ACPRibbon1()->tabWaehlen(QStringLiteral("tab_Datei"));
        return m_mdi;
    }

    Meldungsprotokoll& meldungen() { return m_meldungen; }
    AnwendungsKontext& kontext() { return m_kontext; }
    const QString& ordner() const { return m_ordner; }

    // A window of the program, opened through the command's action;
    // nullptr while the program has no such window.
    QWidget* fenster(Befehl befehl) {
        frmMDI* mdi = hauptfenster();
        if (!mdi)
            return nullptr;
        mdi->aktion(befehl)->trigger();
        QCoreApplication::processEvents();
        return mdi->offenesFenster(befehl);
    }

private:
    AnwendungsKontext::Dienste dienste() {
        AnwendungsKontext::Dienste d;
        d.meldungen = &m_meldungen;
        return d;
    }

    QString m_ordner;
    Meldungsprotokoll m_meldungen;
    AnwendungsKontext m_kontext;
    frmMDI* m_mdi = nullptr;
};

// The screenshots the manual can show, by the name the source uses. A window
// that returns nullptr is simply missing from the manual.
struct Aufnahme {
    QString name;
    std::function<QWidget*(Programm&)> fenster;
};

// A sample file of the pictures, written whole.
bool beispielDatei(const QString& pfad, const QByteArray& inhalt) {
    QFile datei(pfad);
    return datei.open(QIODevice::WriteOnly | QIODevice::Truncate) && datei.write(inhalt) == inhalt.size();
}

// The conversion window ready to run: connected to `pfad`, the table
// chosen, the five fields mapped and the three targets ticked (test mode).
bool laufVorbereiten(frmAccount& f, const QString& pfad, const QString& tabelle, const std::array<const char*, 5>& felder) {
    // A new source: the mapping of a run before goes, the button connects again.
    for (int i = 0; i < 5; ++i)
        f.txtDaten(i)->SetText(QString());
    f.txt()->SetText(pfad);
    f.cmdVerbinden()->click();
    const auto treffer = f.lstTabellen()->findItems(tabelle, Qt::MatchExactly);
    if (treffer.isEmpty())
        return false;
    f.lstTabellen()->setCurrentItem(treffer.first());
    for (int i = 0; i < 5; ++i)
        f.txtDaten(i)->SetText(QString::fromLatin1(felder[size_t(i)]));
    for (int i = 2; i < 5; ++i)
        f.txtDaten(i)->SetCheckValue(1);
    return true;
}

// The conversion window after a write run over a small sample table: the
// results listed, the undo button ready.
QWidget* schreiblauf(Programm& p) {
    auto* f = qobject_cast<frmAccount*>(p.fenster(Befehl::AccountsKonvertieren));
    if (!f)
        return nullptr;
    const QString pfad = p.ordner() + QStringLiteral("/Kunden.db");
    QFile::remove(pfad);
    try {
        auto db = dao::sqlite::anlegen(pfad);
        dao::sqlite::schemaAusfuehren(
            *db, QStringLiteral("CREATE TABLE Kunden (Nr INTEGER PRIMARY KEY, Name TEXT, BLZ TEXT, Konto TEXT, "
                                "IBAN TEXT, BIC TEXT, Bankname TEXT);"
                                "INSERT INTO Kunden (Name, BLZ, Konto) VALUES ('Anna Beispiel', '37040044', "
                                "'532013000'), ('Bernd Muster', '10000000', '1'), ('Carla Probe', '37040044', '7');"));
        db->Close();
    } catch (const Fehler&) {
        return nullptr;
    }
    // Two banks of the sample, as a bank code list brings them.
    const QString liste = p.ordner() + QStringLiteral("/Banken.csv");
    if (!beispielDatei(liste, "BLZ;Merkmal;Bezeichnung;PLZ;Ort;Kurzbezeichnung;PAN;BIC\r\n"
                              "10000000;1;Bundesbank;10591;Berlin;BBk Berlin;20100;MARKDEF1100\r\n"
                              "37040044;1;Commerzbank;50447;K\xc3\xb6ln;Commerzbank K\xc3\xb6ln;24370;COBADEFFXXX\r\n") ||
        !BLZImportieren(p.kontext().programmdatenbank(), liste, nullptr))
        return nullptr;
    if (!laufVorbereiten(*f, pfad, QStringLiteral("Kunden"), {"BLZ", "Konto", "IBAN", "BIC", "Bankname"}))
        return nullptr;
    f->chkTest()->click(); // write mode
    f->KonvertierungAusfuehren();
    // Another program changes a record after the run: the undo leaves it.
    try {
        auto db = dao::sqlite::oeffnen(pfad, false);
        dao::sqlite::schemaAusfuehren(*db, QStringLiteral("UPDATE Kunden SET IBAN = 'DE02120300000000202051' WHERE Nr = 2"));
    } catch (const Fehler&) {
        return nullptr;
    }
    return f;
}

// The report of undoing that run, as its message box shows it.
QWidget* rueckgaengigBericht(Programm& p) {
    auto* f = qobject_cast<frmAccount*>(p.fenster(Befehl::AccountsKonvertieren));
    if (!f || !f->cmdRueckgaengig()->isEnabled())
        return nullptr;
    p.meldungen().naechsteJa = true;
    f->LaufRueckgaengigMachen();
    const Meldungsprotokoll::Meldung& m = p.meldungen().letzte;
    // The message box as a desktop shows it: the symbol, the report's lines, OK.
    auto* box = new QDialog(f);
    box->setWindowTitle(m.titel);
    auto* zeilen = new QHBoxLayout;
    auto* symbol = new QLabel(box);
    symbol->setPixmap(box->style()
                          ->standardIcon((m.style & 0x70) == vb::Exclamation ? QStyle::SP_MessageBoxWarning
                                                                            : QStyle::SP_MessageBoxInformation)
                          .pixmap(32, 32));
    symbol->setAlignment(Qt::AlignTop);
    zeilen->addWidget(symbol);
    zeilen->addSpacing(12);
    zeilen->addWidget(new QLabel(QString(m.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), box), 1);
    auto* knopf = new QDialogButtonBox(QDialogButtonBox::Ok, box);
    auto* aufbau = new QVBoxLayout(box);
    aufbau->setContentsMargins(18, 18, 18, 12);
    aufbau->addLayout(zeilen);
    aufbau->addSpacing(10);
    aufbau->addWidget(knopf);
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

// The conversion window after a test run over a club's member list, a CSV file.
QWidget* csvTestlauf(Programm& p) {
    auto* f = qobject_cast<frmAccount*>(p.fenster(Befehl::AccountsKonvertieren));
    if (!f)
        return nullptr;
    const QString pfad = p.ordner() + QStringLiteral("/Mitglieder.csv");
    if (!beispielDatei(pfad, "Mitgliedsnummer;Vorname;Nachname;Bankleitzahl;Kontonummer;IBAN;BIC;Bank\r\n"
                             "1001;Anna;Beispiel;37040044;532013000;;;\r\n"
                             "1002;Bernd;Muster;10000000;1;;;\r\n"
                             "1003;Carla;Probe;37040044;7;;;\r\n"))
        return nullptr;
    if (!laufVorbereiten(*f, pfad, QStringLiteral("Mitglieder"), {"Bankleitzahl", "Kontonummer", "IBAN", "BIC", "Bank"}))
        return nullptr;
    f->KonvertierungAusfuehren(); // a test: the file stays as it is
    return f;
}

const QList<Aufnahme>& aufnahmen() {
    static const QList<Aufnahme> liste{
        {QStringLiteral("hauptfenster"), [](Programm& p) { return p.hauptfenster(); }},
        {QStringLiteral("hauptfenster-optionen"),
         [](Programm& p) -> QWidget* {
             frmMDI* mdi = p.hauptfenster();
             if (mdi)
                 mdi->ACPRibbon1()->tabWaehlen(QStringLiteral("tab_Optionen"));
             return mdi;
         }},
        {QStringLiteral("konvertierung"),
         [](Programm& p) { return p.fenster(Befehl::AccountsKonvertieren); }},
        {QStringLiteral("rueckgaengig"), schreiblauf},
        {QStringLiteral("rueckgaengig-bericht"), rueckgaengigBericht},
        {QStringLiteral("csv"), csvTestlauf},
        {QStringLiteral("update"), [](Programm& p) { return p.fenster(Befehl::Update); }},
        {QStringLiteral("nachricht"), [](Programm& p) { return p.fenster(Befehl::NachrichtSenden); }},
        {QStringLiteral("info"), [](Programm& p) { return p.fenster(Befehl::Infoueber); }},
    };
    return liste;
}

// The window's content with a plain frame and title bar around it, as a
// desktop would show it.
QImage mitRahmen(QWidget& w, const QIcon& ersatzIcon) {
    const QPixmap inhalt = w.grab();
    const qreal dpr = inhalt.devicePixelRatio();
    const int titel = 30, rand = 1, schatten = 6;
    const QSize innen = inhalt.size() / dpr;
    const QSize aussen(innen.width() + 2 * rand, innen.height() + titel + 2 * rand);
    QImage bild((aussen + QSize(2 * schatten, 2 * schatten)) * dpr, QImage::Format_ARGB32_Premultiplied);
    bild.setDevicePixelRatio(dpr);
    bild.fill(Qt::white);
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    // A soft shadow below the window.
    for (int i = schatten; i > 0; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 7));
        p.drawRoundedRect(
            QRectF(schatten - i + 1, schatten - i + 3, aussen.width() + 2 * i - 2, aussen.height() + 2 * i - 2), 6 + i,
            6 + i);
    }
    p.translate(schatten, schatten);
    const QRectF fenster(0, 0, aussen.width(), aussen.height());
    QLinearGradient leiste(0, 0, 0, titel);
    leiste.setColorAt(0, QColor(246, 248, 250));
    leiste.setColorAt(1, QColor(226, 231, 237));
    p.setPen(Qt::NoPen);
    p.setBrush(leiste);
    p.drawRoundedRect(fenster, 5, 5);
    p.drawPixmap(QPointF(rand, titel + rand), inhalt);
    p.setPen(QPen(QColor(120, 130, 144), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(fenster.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.drawLine(QPointF(0, titel + 0.5), QPointF(aussen.width(), titel + 0.5));

    QIcon icon = w.windowIcon();
    if (icon.isNull())
        icon = ersatzIcon;
    icon.paint(&p, QRect(9, 7, 16, 16));
    QFont schrift(QStringLiteral("DejaVu Sans"));
    schrift.setPixelSize(12);
    schrift.setBold(true);
    p.setFont(schrift);
    p.setPen(QColor(40, 46, 56));
    p.drawText(QRectF(32, 0, aussen.width() - 130, titel), Qt::AlignLeft | Qt::AlignVCenter, w.windowTitle());

    // Window buttons: a dialog without minimise and maximise shows only the cross.
    const Qt::WindowFlags f = w.windowFlags();
    const bool nurSchliessen =
        (f & Qt::CustomizeWindowHint) && !(f & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    p.setPen(QPen(QColor(60, 66, 76), 1.4, Qt::SolidLine, Qt::RoundCap));
    qreal x = aussen.width() - 22;
    p.drawLine(QPointF(x - 4.5, 10.5), QPointF(x + 4.5, 19.5));
    p.drawLine(QPointF(x + 4.5, 10.5), QPointF(x - 4.5, 19.5));
    if (!nurSchliessen) {
        x -= 28;
        p.drawRect(QRectF(x - 4.5, 10.5, 9, 9));
        x -= 28;
        p.drawLine(QPointF(x - 4.5, 19.5), QPointF(x + 4.5, 19.5));
    }
    return bild;
}

struct Foto {
    QImage bild;
    QSize logisch; // size at 96 dpi
};

QHash<QString, Foto> fotosAufnehmen(const QString& ordner, const QString& pngOrdner) {
    QHash<QString, Foto> fotos;
    Programm programm(ordner);
    for (const Aufnahme& a : aufnahmen()) {
        QWidget* w = a.fenster(programm);
        if (!w)
            continue;
        w->show();
        warten(120);
        const QIcon ersatz = programm.hauptfenster() ? programm.hauptfenster()->windowIcon() : QIcon();
        const QImage bild = mitRahmen(*w, ersatz);
        fotos.insert(a.name, {bild, bild.size() / bild.devicePixelRatio()});
        if (!pngOrdner.isEmpty()) {
            QDir().mkpath(pngOrdner);
            bild.save(QDir(pngOrdner).filePath(a.name + QStringLiteral(".png")));
        }
    }
    return fotos;
}

// ---- The source --------------------------------------------------------------

struct Ueberschrift {
    int ebene;
    QString nummer;
    QString text;
    QString anker;
};

QString ohneTags(QString html) {
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    return html.remove(tag).trimmed();
}

// Numbers the h1 and h2 headings and gives each an anchor.
QString ueberschriftenNummerieren(const QString& html, QList<Ueberschrift>& liste) {
    static const QRegularExpression muster(QStringLiteral("<h([12])>(.*?)</h\\1>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    QString aus;
    qsizetype pos = 0;
    int kapitel = 0, abschnitt = 0;
    auto it = muster.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        aus += html.mid(pos, m.capturedStart() - pos);
        const int ebene = m.captured(1).toInt();
        if (ebene == 1) {
            ++kapitel;
            abschnitt = 0;
        } else {
            ++abschnitt;
        }
        const QString nummer =
            ebene == 1 ? QString::number(kapitel) : QStringLiteral("%1.%2").arg(kapitel).arg(abschnitt);
        const QString anker = QStringLiteral("k") + QString(nummer).replace(QLatin1Char('.'), QLatin1Char('_'));
        liste.append({ebene, nummer, ohneTags(m.captured(2)), anker});
        aus += QStringLiteral("<h%1><a name=\"%2\">%3&#160;&#160;%4</a></h%1>")
                   .arg(ebene)
                   .arg(anker, nummer, m.captured(2));
        pos = m.capturedEnd();
    }
    aus += html.mid(pos);
    return aus;
}

QString inhaltsverzeichnis(const QList<Ueberschrift>& liste, const QHash<QString, int>& seiten) {
    QString t = QStringLiteral("<p class=\"inhaltstitel\">Inhalt</p>"
                               "<table class=\"inhalt\" width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">");
    for (const Ueberschrift& u : liste) {
        const QString seite = seiten.contains(u.anker) ? QString::number(seiten.value(u.anker)) : QStringLiteral("–");
        if (u.ebene == 1)
            t += QStringLiteral("<tr><td class=\"ik\" width=\"34\">%1</td><td class=\"ik\">%2</td>"
                                "<td class=\"ik\" align=\"right\" width=\"40\">%3</td></tr>")
                     .arg(u.nummer, u.text.toHtmlEscaped(), seite);
        else
            t += QStringLiteral("<tr><td></td><td class=\"ia\">%1&#160;&#160;%2</td>"
                                "<td class=\"ia\" align=\"right\" width=\"40\">%3</td></tr>")
                     .arg(u.nummer, u.text.toHtmlEscaped(), seite);
    }
    return t + QStringLiteral("</table>");
}

// Screenshots in place of their markers, numbered as figures; a marker whose
// screenshot does not exist is dropped.
QString fotosEinsetzen(const QString& html, const QHash<QString, Foto>& fotos, qreal textbreite) {
    static const QRegularExpression muster(
        QStringLiteral("<!--\\s*bildschirmfoto:\\s*([\\w-]+)\\s*\\|\\s*(.*?)\\s*-->"),
        QRegularExpression::DotMatchesEverythingOption);
    QString aus;
    qsizetype pos = 0;
    int nummer = 0;
    auto it = muster.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        aus += html.mid(pos, m.capturedStart() - pos);
        pos = m.capturedEnd();
        const QString name = m.captured(1);
        if (!fotos.contains(name))
            continue;
        const Foto& f = fotos[name];
        const qreal breite = std::min(textbreite, qreal(f.logisch.width()));
        const qreal hoehe = breite * f.logisch.height() / f.logisch.width();
        aus += QStringLiteral("<p class=\"bild\" align=\"center\"><img src=\"foto:%1\" width=\"%2\" height=\"%3\"></p>"
                              "<p class=\"abbildung\" align=\"center\">Abbildung %4: %5</p>")
                   .arg(name)
                   .arg(qRound(breite))
                   .arg(qRound(hoehe))
                   .arg(++nummer)
                   .arg(m.captured(2));
    }
    return aus + html.mid(pos);
}

// The output of the command-line tool in place of its markers.
QString befehleEinsetzen(const QString& html, const QString& cli) {
    static const QRegularExpression muster(QStringLiteral("<!--\\s*befehl:\\s*kontoflux-cli\\s+(.*?)\\s*-->"));
    QString aus;
    qsizetype pos = 0;
    auto it = muster.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        aus += html.mid(pos, m.capturedStart() - pos);
        pos = m.capturedEnd();
        if (cli.isEmpty())
            continue;
        QProcess prozess;
        prozess.start(cli, m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts));
        if (!prozess.waitForFinished(10000) || prozess.exitStatus() != QProcess::NormalExit) {
            fehlerStrom() << "kontoflux-cli " << m.captured(1) << " lief nicht; die Ausgabe fehlt im Handbuch."
                          << Qt::endl;
            prozess.kill();
            continue;
        }
        const QString text = QString::fromUtf8(prozess.readAllStandardOutput()).trimmed();
        aus += QStringLiteral("<pre class=\"ausgabe\">") + text.toHtmlEscaped() + QStringLiteral("</pre>");
    }
    return aus + html.mid(pos);
}

const char* const Stil = R"(
body { font-family: 'DejaVu Sans'; font-size: 9.5pt; color: #1f2733; }
h1 { font-size: 18pt; font-weight: bold; color: #1c2b42; margin-top: 0px; margin-bottom: 14px;
     page-break-before: always; }
h2 { font-size: 12.5pt; font-weight: bold; color: #2b6cb0; margin-top: 18px; margin-bottom: 6px; }
h3 { font-size: 10pt; font-weight: bold; color: #1c2b42; margin-top: 12px; margin-bottom: 4px; }
p { margin-top: 0px; margin-bottom: 7px; line-height: 135%; }
li { margin-bottom: 3px; line-height: 130%; }
ul, ol { margin-top: 0px; margin-bottom: 7px; }
code { font-family: 'DejaVu Sans Mono'; font-size: 8.5pt; color: #23405f; }
pre { font-family: 'DejaVu Sans Mono'; font-size: 8pt; color: #1f2733; background-color: #eef2f7;
      margin-top: 2px; margin-bottom: 9px; margin-left: 0px; }
th { background-color: #e3e9f1; color: #1c2b42; font-weight: bold; text-align: left; }
td { vertical-align: top; }
p.bild { margin-top: 6px; margin-bottom: 2px; line-height: 100%; }
p.abbildung { font-size: 8.5pt; color: #55606e; margin-bottom: 12px; }
p.hinweis { background-color: #fff6dc; margin-top: 4px; margin-bottom: 10px; }
p.tipp { background-color: #e8f5ec; margin-top: 4px; margin-bottom: 10px; }
p.meldung { font-weight: bold; color: #1c2b42; margin-top: 9px; margin-bottom: 2px; margin-left: 24px;
            text-indent: -24px; -qt-user-state: 1; }
p.titel { font-size: 8pt; color: #6b7684; margin-left: 24px; margin-bottom: 2px; -qt-user-state: 1; }
p.erklaerung { margin-left: 24px; margin-bottom: 4px; }
p.inhaltstitel { font-size: 18pt; font-weight: bold; color: #1c2b42; margin-bottom: 10px; }
td.ik { font-weight: bold; font-size: 10pt; color: #1c2b42; padding-top: 3px; }
td.ia { font-size: 9.5pt; color: #2f3a48; }
)";

// ---- The PDF -------------------------------------------------------------------

class Handbuch {
public:
    Handbuch(QPdfWriter& writer) : m_writer(writer) {
        const qreal mm = m_writer.resolution() / 25.4;
        const QSizeF seite = m_writer.pageLayout().fullRectPixels(m_writer.resolution()).size();
        m_seite = seite;
        m_koerper = QRectF(22 * mm, 27 * mm, seite.width() - 44 * mm, seite.height() - 27 * mm - 22 * mm);
    }

    // Text width in pixels at 96 dpi, the unit of the images' width attribute.
    qreal textbreite96() const { return m_koerper.width() * 96.0 / m_writer.resolution(); }

    void quelleSetzen(const QString& html, const QHash<QString, Foto>& fotos) {
        m_html = ueberschriftenNummerieren(html, m_ueberschriften);
        m_fotos = fotos;
    }

    bool schreiben() {
        // The page numbers of the contents need the layout, and filling them
        // in must not move anything: lay out until they agree.
        QHash<QString, int> seiten;
        for (int lauf = 0; lauf < 3; ++lauf) {
            aufbauen(seiten);
            zusammenhalten();
            const QHash<QString, int> neu = ankerSeiten();
            if (neu == seiten)
                break;
            seiten = neu;
        }
        m_kapitelSeiten.clear();
        for (const Ueberschrift& u : std::as_const(m_ueberschriften))
            if (u.ebene == 1)
                m_kapitelSeiten.append({seiten.value(u.anker), u.nummer + QStringLiteral("  ") + u.text});
        return zeichnen();
    }

private:
    void aufbauen(const QHash<QString, int>& seiten) {
        m_doc = std::make_unique<QTextDocument>();
        m_doc->documentLayout()->setPaintDevice(&m_writer);
        m_doc->setPageSize(m_koerper.size());
        m_doc->setUseDesignMetrics(true);
        QFont grund(QStringLiteral("DejaVu Sans"));
        grund.setPointSizeF(9.5);
        m_doc->setDefaultFont(grund);
        m_doc->setDefaultStyleSheet(QString::fromUtf8(Stil));
        // The screenshots go in with a pixel ratio of 1: the img tag gives their size.
        for (auto it = m_fotos.cbegin(); it != m_fotos.cend(); ++it) {
            QImage bild = it->bild;
            bild.setDevicePixelRatio(1);
            m_doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("foto:") + it.key()), bild);
        }
        const QStyle* stil = QApplication::style();
        const struct {
            const char* name;
            QStyle::StandardPixmap bild;
        } symbole[] = {{"information", QStyle::SP_MessageBoxInformation},
                       {"frage", QStyle::SP_MessageBoxQuestion},
                       {"ausruf", QStyle::SP_MessageBoxWarning},
                       {"stopp", QStyle::SP_MessageBoxCritical}};
        for (const auto& s : symbole)
            m_doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("symbol:") + QLatin1String(s.name)),
                               stil->standardIcon(s.bild).pixmap(64, 64).toImage());
        // The program's own pictures, named as in the resources.
        static const QRegularExpression qrc(QStringLiteral("src=\"qrc:([^\"]+)\""));
        for (auto it = qrc.globalMatch(m_html); it.hasNext();) {
            const QString pfad = it.next().captured(1);
            const QImage bild(QLatin1Char(':') + pfad);
            if (bild.isNull())
                fehlerStrom() << "Bild :" << pfad << " gibt es nicht in den Ressourcen." << Qt::endl;
            m_doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("qrc:") + pfad), bild);
        }
        QString html = m_html;
        html.replace(QStringLiteral("<!-- inhalt -->"), inhaltsverzeichnis(m_ueberschriften, seiten));
        m_doc->setHtml(html);
        // Every page starts a little below the body's top edge, so accents of
        // a first line stay on their own page.
        QTextFrameFormat rahmen = m_doc->rootFrame()->frameFormat();
        rahmen.setMargin(0);
        rahmen.setTopMargin(m_writer.resolution() * 2.5 / 25.4);
        m_doc->rootFrame()->setFrameFormat(rahmen);
    }

    // Where a block's lines lie in the document: top of the first, bottom of the last.
    std::pair<qreal, qreal> zeilen(const QTextBlock& b, int bisZeile = -1) const {
        const QRectF r = m_doc->documentLayout()->blockBoundingRect(b);
        const QTextLayout* l = b.layout();
        if (!l || l->lineCount() == 0)
            return {r.top(), r.top()};
        const int letzte = bisZeile < 0 ? l->lineCount() - 1 : std::min(bisZeile, l->lineCount() - 1);
        return {r.top() + l->lineAt(0).y(), r.top() + l->lineAt(letzte).rect().bottom()};
    }

    static bool nurBild(const QTextBlock& b) {
        const QString t = b.text().trimmed();
        return !t.isEmpty() && t.count(QChar::ObjectReplacementCharacter) == t.size();
    }

    bool imHauptrahmen(const QTextBlock& b) const { return QTextCursor(b).currentFrame() == m_doc->rootFrame(); }

    // The bottom of the first line after `ab` that lies at least `mindestens`
    // below `oben`; a heading on the way ends the search before it.
    qreal untenNach(QTextBlock ab, qreal oben, qreal mindestens) const {
        qreal unten = oben;
        for (QTextBlock b = ab; b.isValid(); b = b.next()) {
            if (b != ab && b.blockFormat().headingLevel() > 0)
                break;
            const QTextLayout* l = b.layout();
            const qreal y = m_doc->documentLayout()->blockBoundingRect(b).top();
            for (int i = 0; l && i < l->lineCount(); ++i) {
                unten = y + l->lineAt(i).rect().bottom();
                if (unten - oben >= mindestens)
                    return unten;
            }
        }
        return unten;
    }

    // Keeps together what a page break must not part: the lines of a code
    // block, a heading with the start of its text, a picture with its
    // caption, and paragraphs marked to stay with the next one (the CSS
    // property -qt-user-state: 1, as the messages use it); and no line may
    // run over a page end. The first group that runs over a page end gets
    // just enough space above it to start on the next page; then the layout
    // is looked at again.
    void zusammenhalten() {
        const qreal seite = m_koerper.height();
        const qreal ueberschriftMitText = m_writer.resolution() * 20 / 25.4;
        const qreal seitenanfang = m_doc->rootFrame()->frameFormat().topMargin();
        QList<std::pair<int, QTextBlockFormat>> geschoben; // block number, format before
        for (int runde = 0; runde < 300; ++runde) {
            m_doc->pageCount(); // completes the layout
            QTextBlock verschieben;
            qreal abstand = 0;
            for (QTextBlock b = m_doc->begin(); b.isValid() && !verschieben.isValid(); b = b.next()) {
                if (!imHauptrahmen(b))
                    continue;
                const QTextBlockFormat f = b.blockFormat();
                const qreal oben = zeilen(b).first;
                QTextBlock ende = b;
                qreal unten = 0;
                if (f.nonBreakableLines()) {
                    while (ende.next().isValid() && ende.next().blockFormat().nonBreakableLines())
                        ende = ende.next();
                    unten = zeilen(ende).second;
                } else if (b.userState() == 1) {
                    while (ende.next().isValid() && ende.userState() == 1)
                        ende = ende.next();
                    unten = zeilen(ende).second;
                } else if (f.headingLevel() > 0 && b.next().isValid()) {
                    unten = untenNach(b.next(), oben, ueberschriftMitText);
                } else if (nurBild(b) && b.next().isValid()) {
                    ende = b.next();
                    unten = zeilen(ende, 0).second;
                } else {
                    // Any other block: its first line must not run over a page
                    // end (the layout lets that happen right after a table).
                    unten = zeilen(b, 0).second;
                }
                const int seiteOben = int(oben / seite);
                if (seiteOben != int((unten - 1) / seite) && unten - oben < seite * 0.8) {
                    verschieben = b;
                    abstand = (seiteOben + 1) * seite + seitenanfang - oben;
                } else if (ende != b) {
                    b = ende.previous();
                }
            }
            if (!verschieben.isValid())
                return;
            // Space added further down was measured on the old layout; the
            // move changes everything below it, so those places are judged afresh.
            for (auto it = geschoben.begin(); it != geschoben.end();) {
                if (it->first > verschieben.blockNumber()) {
                    QTextCursor(m_doc->findBlockByNumber(it->first)).setBlockFormat(it->second);
                    it = geschoben.erase(it);
                } else {
                    ++it;
                }
            }
            QTextBlockFormat f = verschieben.blockFormat();
            geschoben.append({verschieben.blockNumber(), f});
            f.setTopMargin(f.topMargin() + abstand);
            QTextCursor(verschieben).setBlockFormat(f);
        }
    }

    // The page of each heading's anchor, counted as printed: page 1 is the title page.
    QHash<QString, int> ankerSeiten() const {
        QHash<QString, int> seiten;
        const QAbstractTextDocumentLayout* layout = m_doc->documentLayout();
        for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QStringList namen = it.fragment().charFormat().anchorNames();
                if (namen.isEmpty())
                    continue;
                qreal y = layout->blockBoundingRect(b).top();
                if (b.layout() && b.layout()->lineCount() > 0)
                    y += b.layout()->lineAt(0).y();
                for (const QString& n : namen)
                    seiten.insert(n, int(y / m_koerper.height()) + 2);
            }
        }
        return seiten;
    }

    QString kapitelAufSeite(int seite) const {
        QString titel;
        for (const auto& [ab, text] : m_kapitelSeiten)
            if (ab <= seite)
                titel = text;
        return titel;
    }

    QFont schrift(qreal punkt, bool fett = false) const {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(punkt);
        f.setBold(fett);
        return f;
    }

    void titelseite(QPainter& p) {
        const qreal mm = m_writer.resolution() / 25.4;
        const qreal w = m_seite.width(), h = m_seite.height();
        // Dark band across the upper part.
        QLinearGradient grund(0, 0, 0, 120 * mm);
        grund.setColorAt(0, QColor(28, 43, 66));
        grund.setColorAt(1, QColor(16, 25, 40));
        p.fillRect(QRectF(0, 0, w, 120 * mm), grund);
        QLinearGradient akzent(0, 0, w, 0);
        akzent.setColorAt(0, QColor(92, 194, 122));
        akzent.setColorAt(1, QColor(64, 148, 222));
        p.fillRect(QRectF(0, 120 * mm, w, 2.2 * mm), akzent);

        const QImage icon(QStringLiteral(":/icons/programm.png"));
        p.drawImage(QRectF(22 * mm, 34 * mm, 42 * mm, 42 * mm), icon);
        p.setPen(QColor(238, 243, 248));
        p.setFont(schrift(34, true));
        p.drawText(QRectF(72 * mm, 34 * mm, w - 90 * mm, 22 * mm), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("SEPA-Kontoflux"));
        p.setPen(QColor(150, 167, 188));
        p.setFont(schrift(16));
        p.drawText(QRectF(73 * mm, 56 * mm, w - 90 * mm, 12 * mm), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Benutzerhandbuch"));
        p.setPen(QColor(92, 194, 122));
        p.setFont(schrift(12, true));
        p.drawText(QRectF(73 * mm, 68 * mm, w - 90 * mm, 9 * mm), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Version ") + QStringLiteral(KONTOFLUX_VERSION));

        p.setPen(QColor(31, 39, 51));
        p.setFont(schrift(13));
        p.drawText(QRectF(22 * mm, 140 * mm, w - 44 * mm, 40 * mm), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   QStringLiteral("Bankleitzahl und Kontonummer Ihrer Bestandsdaten in IBAN und BIC umstellen – "
                                  "für SQLite-Datenbankdateien und jede ODBC-Datenquelle."));

        const QImage logo(QStringLiteral(":/bilder/logo.png"));
        p.drawImage(QRectF(22 * mm, h - 75 * mm, 63 * mm, 35 * mm), logo);
        p.setPen(QColor(85, 96, 110));
        p.setFont(schrift(9.5));
        p.drawText(QRectF(95 * mm, h - 75 * mm, w - 117 * mm, 35 * mm), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Tarvo Software Entwicklung\n") +
                       QUrl::fromUserInput(einstellung::Webseite.standard).host());
    }

    void kopfUndFuss(QPainter& p, int seite, int gesamt) {
        const qreal mm = m_writer.resolution() / 25.4;
        const qreal links = m_koerper.left(), breite = m_koerper.width();
        p.setFont(schrift(8));
        p.setPen(QColor(110, 120, 134));
        const QRectF kopf(links, 12 * mm, breite, 6 * mm);
        p.drawText(kopf, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("SEPA-Kontoflux · Benutzerhandbuch"));
        p.drawText(kopf, Qt::AlignRight | Qt::AlignVCenter, kapitelAufSeite(seite));
        QLinearGradient akzent(links, 0, links + breite, 0);
        akzent.setColorAt(0, QColor(92, 194, 122));
        akzent.setColorAt(1, QColor(64, 148, 222));
        p.fillRect(QRectF(links, 19 * mm, breite, 0.35 * mm), akzent);
        const QRectF fuss(links, m_seite.height() - 15 * mm, breite, 6 * mm);
        p.fillRect(QRectF(links, fuss.top() - 1 * mm, breite, 0.2 * mm), QColor(200, 208, 218));
        p.drawText(fuss, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tarvo Software Entwicklung"));
        p.drawText(fuss, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Seite %1 von %2").arg(seite).arg(gesamt));
    }

    bool zeichnen() {
        QPainter p;
        if (!p.begin(&m_writer))
            return false;
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        titelseite(p);
        const int seiten = m_doc->pageCount();
        for (int i = 0; i < seiten; ++i) {
            m_writer.newPage();
            p.save();
            p.translate(m_koerper.left(), m_koerper.top() - i * m_koerper.height());
            QAbstractTextDocumentLayout::PaintContext ctx;
            ctx.clip = QRectF(0, i * m_koerper.height(), m_koerper.width(), m_koerper.height());
            p.setClipRect(ctx.clip);
            m_doc->documentLayout()->draw(&p, ctx);
            p.restore();
            kopfUndFuss(p, i + 2, seiten + 1);
        }
        return p.end();
    }

    QPdfWriter& m_writer;
    QSizeF m_seite;
    QRectF m_koerper;
    QString m_html;
    QHash<QString, Foto> m_fotos;
    QList<Ueberschrift> m_ueberschriften;
    QList<std::pair<int, QString>> m_kapitelSeiten;
    std::unique_ptr<QTextDocument> m_doc;
};

// Settings, caches and the runtime folder stay inside `ordner`, so the tool
// never touches the home folder of whoever builds the program.
void umgebungEinrichten(const QString& ordner) {
    const struct {
        const char* variable;
        const char* unterordner;
    } orte[] = {{"XDG_CONFIG_HOME", "config"},
                {"XDG_CACHE_HOME", "cache"},
                {"XDG_DATA_HOME", "data"},
                {"XDG_RUNTIME_DIR", "laufzeit"}};
    for (const auto& o : orte) {
        if (qEnvironmentVariableIsEmpty(o.variable))
            qputenv(o.variable, QFile::encodeName(ordner + QLatin1Char('/') + QLatin1String(o.unterordner)));
        QDir().mkpath(QFile::decodeName(qgetenv(o.variable)));
    }
    // Qt insists on a private runtime folder.
    QFile::setPermissions(QFile::decodeName(qgetenv("XDG_RUNTIME_DIR")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The offscreen platform cannot raise or activate windows and says so for
// every window; that is no news here.
QtMessageHandler g_standardAusgabe = nullptr;
void meldungsfilter(QtMsgType typ, const QMessageLogContext& kontext, const QString& text) {
    if (text.startsWith(QLatin1String("This plugin does not support")))
        return;
    g_standardAusgabe(typ, kontext, text);
}

} // namespace

int main(int argc, char** argv) {
    g_standardAusgabe = qInstallMessageHandler(meldungsfilter);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Screenshots at twice the pixels: sharp in print.
    qputenv("QT_SCALE_FACTOR", "2");
    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        fehlerStrom() << "Kein temporärer Ordner verfügbar." << Qt::endl;
        return 1;
    }
    umgebungEinrichten(tmp.path());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kontoflux"));

    QStringList args = app.arguments();
    args.removeFirst();
    QString cli, pngOrdner;
    QStringList frei;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--cli") && i + 1 < args.size())
            cli = args[++i];
        else if (args[i] == QLatin1String("--bilder") && i + 1 < args.size())
            pngOrdner = args[++i];
        else
            frei << args[i];
    }
    if (frei.size() != 2) {
        fehlerStrom() << "Aufruf: kontoflux-handbuch QUELLE.html ZIEL.pdf [--cli PROGRAMM] [--bilder ORDNER]"
                      << Qt::endl;
        return 2;
    }
    QFile quelle(frei[0]);
    if (!quelle.open(QIODevice::ReadOnly)) {
        fehlerStrom() << "Kann " << frei[0] << " nicht lesen." << Qt::endl;
        return 1;
    }
    QString html = QString::fromUtf8(quelle.readAll());
    html.replace(QStringLiteral("{{VERSION}}"), QStringLiteral(KONTOFLUX_VERSION));

    const QHash<QString, Foto> fotos = fotosAufnehmen(tmp.path(), pngOrdner);

    const QString ziel = frei[1];
    const QString neu = ziel + QStringLiteral(".neu");
    QDir().mkpath(QFileInfo(ziel).absolutePath());
    bool ok = false;
    {
        QPdfWriter writer(neu);
        // QTextDocument takes the stylesheet's pixel lengths as pixels of the
        // device: at 96 dpi they mean what they mean on a screen. Text and
        // pictures stay sharp all the same, the PDF holds outlines and the
        // screenshots at their full size.
        writer.setResolution(96);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(QStringLiteral("SEPA-Kontoflux – Benutzerhandbuch"));
        writer.setCreator(QStringLiteral("Tarvo Software Entwicklung"));
        Handbuch handbuch(writer);
        html = befehleEinsetzen(html, cli);
        html = fotosEinsetzen(html, fotos, handbuch.textbreite96());
        handbuch.quelleSetzen(html, fotos);
        ok = handbuch.schreiben();
    }
    if (!ok) {
        fehlerStrom() << "Das Handbuch konnte nicht geschrieben werden: " << neu << Qt::endl;
        QFile::remove(neu);
        return 1;
    }
    QFile::remove(ziel);
    if (!QFile::rename(neu, ziel)) {
        fehlerStrom() << "Das Handbuch konnte nicht nach " << ziel << " geschrieben werden." << Qt::endl;
        return 1;
    }
    return 0;
}
