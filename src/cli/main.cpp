// kontoflux-cli: the program's work without windows, over the same engine.
#include "app/anwendungskontext.h"
#include "bankdata/banksuche.h"
#include "bankdata/blzaktualisieren.h"
#include "bankdata/blzliste.h"
#include "bankdata/modexport.h"
#include "bankdata/moddatensystem.h"
#include "conversion/ergebnisexport.h"
#include "conversion/hinweise.h"
#include "conversion/ibanzeilen.h"
#include "conversion/journal.h"
#include "conversion/konvertierung.h"
#include "conversion/modiban.h"
#include "conversion/quelle.h"
#include "conversion/rueckgaengig.h"
#include "platform/dao/odbcquellen.h"
#include "platform/fehler.h"
#include "platform/inet/qtherunterlader.h"
#include "platform/os/uebersetzung.h"
#include "platform/konstanten.h"
#include "platform/msgbox/msgbox.h"
#include "platform/os/anwendungsordner.h"

#include <QCoreApplication>
#include <QDate>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

// The usage text main prints when no command is given or on --help, -h or hilfe; it is a UTF-8
// literal, turned into a QString with fromUtf8 before printing, so its umlauts and dashes reach
// the terminal intact.
const char* const Hilfe =
    "Kontoflux – SEPA-Umstellung deutscher Zahlungsdaten ohne Fenster\n"
    "\n"
    "Aufruf: kontoflux-cli BEFEHL [OPTIONEN]\n"
    "\n"
    "Befehle:\n"
    "  iban BLZ KONTO          gibt die IBAN zu Bankleitzahl und Kontonummer aus\n"
    "  iban                    liest Zeilen \"BLZ;KONTO\" von der Standardeingabe und gibt je\n"
    "                          Zeile die IBAN oder \"Fehler N\" aus (5: zu lang, 13: ungültiges\n"
    "                          Zeichen, 6: Überlauf)\n"
    "  bank BLZ                gibt Bankname und BIC aus (getrennt durch \";\")\n"
    "  odbc-quellen            listet die ODBC-Datenquellen des Rechners\n"
    "  tabellen                listet die Tabellen einer Datenquelle\n"
    "  felder                  listet die Felder einer Tabelle\n"
    "  konvertieren            konvertiert eine Tabelle: je Datensatz eine Zeile\n"
    "                          \"BLZ;Konto;Bankname;BIC;IBAN;Hinweis\", danach der Bericht;\n"
    "                          die Zahl der Hinweise steht auf der Standardfehlerausgabe\n"
    "  bankdaten-import DATEI  installiert eine Bankleitzahlendatei: die Liste des Herstellers\n"
    "                          oder die Bankleitzahlendatei der Bundesbank (fest oder CSV)\n"
    "  bankdaten-update        lädt die Bankleitzahlenliste von der Adresse der Einstellung\n"
    "                          \"UpdateAdresse\" herunter und installiert sie\n"
    "  --trotzdem              (bankdaten-import, bankdaten-update) installiert auch eine\n"
    "                          Liste mit deutlich weniger Banken als die installierte\n"
    "  laeufe                  listet die Schreibläufe des Journals, den neuesten zuerst:\n"
    "                          \"Nr;Datum;Art;Quelle;Tabelle;Datensätze;Rückgängig\"\n"
    "  rueckgaengig [NUMMER]   macht den neuesten noch nicht rückgängig gemachten Lauf\n"
    "                          rückgängig, oder den genannten; ein Datensatz, der seit dem Lauf\n"
    "                          geändert wurde, bleibt und wird genannt. Mit --art und --quelle\n"
    "                          lässt sich die Quelle neu angeben (etwa mit Kennwort)\n"
    "\n"
    "Optionen für tabellen, felder und konvertieren:\n"
    "  --art datei|odbc|connect  Art der Datenquelle (Vorgabe: datei)\n"
    "  --quelle TEXT             Pfad der Datenbankdatei oder CSV-Datei, Name der\n"
    "                            ODBC-Datenquelle oder ODBC-Verbindungszeichenfolge\n"
    "  --tabelle NAME            die Tabelle (felder, konvertieren)\n"
    "\n"
    "Zusätzlich für konvertieren:\n"
    "  --blz-feld NAME           Feld mit der Bankleitzahl\n"
    "  --konto-feld NAME         Feld mit der Kontonummer\n"
    "  --iban-feld NAME          Feld, das die IBAN erhält\n"
    "  --bic-feld NAME           Feld, das den BIC erhält\n"
    "  --bankname-feld NAME      Feld, das den Banknamen erhält\n"
    "  --schreiben               schreibt die angegebenen Zielfelder (sonst nur Test)\n"
    "  --bei-fehler abbrechen|weiter\n"
    "                            Antwort auf Fehlerfragen; ohne Angabe wird im Terminal\n"
    "                            gefragt, sonst abgebrochen\n"
    "  --csv DATEI               speichert die Ergebnisliste zusätzlich als CSV-Datei\n"
    "                            (UTF-8, Semikolon, Kopfzeile, alle sechs Spalten)\n"
    "  --ohne-journal            schreibt, ohne die alten Werte im Journal festzuhalten\n"
    "                            (der Lauf lässt sich dann nicht rückgängig machen)\n"
    "\n"
    "Rückgabewert: 0 Erfolg, 1 Datensätze konnten nicht verarbeitet werden,\n"
    "2 Verbindungsfehler, Abbruch, falscher Aufruf oder CSV-Datei nicht geschrieben.\n"
    "Für bankdaten-import und bankdaten-update: 0 installiert, 1 Liste abgelehnt (die\n"
    "Bankleitzahlen bleiben unverändert), 2 falscher Aufruf, Programmdatenbank nicht\n"
    "geöffnet oder Download fehlgeschlagen.\n"
    "Für rueckgaengig: 0 jeder Datensatz zurückgesetzt (oder nichts zu tun), 1 Datensätze\n"
    "blieben, 2 Quelle oder Journal nicht geöffnet, kein solcher Lauf oder Abbruch.\n";

// Writes the text as UTF-8 bytes straight into the C stream with fwrite; no line end is added and
// nothing is flushed, so callers supply the '\n' themselves.
void schreiben(std::FILE* ziel, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), ziel);
}
// Standard output carries only results (IBANs, rows, names, lists), so it can be piped or
// redirected on its own.
void aus(const QString& text) {
    schreiben(stdout, text);
}
// Standard error carries messages, questions, progress and counts, keeping them out of the data on
// standard output.
void fehlerAus(const QString& text) {
    schreiben(stderr, text);
}

// Messages built with CR LF print with plain LF on the terminal: "a\r\nb" becomes "a\nb"; a lone
// CR stays.
QString zeilen(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// The engine's number and description of a failure, on standard error.
void fehlerNennen(const Fehler& f) {
    // Prints, for example, "Fehler 3000: text" on one line per description line, with the
    // description's CR LF turned into LF.
    fehlerAus(QStringLiteral("Fehler %1: %2\n").arg(f.Number()).arg(zeilen(f.Description())));
}

// Messages of the program's routines go to standard error.
class TerminalMeldungen : public MessageBoxService {
public:
    // Each message box becomes one line "title: text" on standard error. With nobody to ask, a box
    // whose low four style bits are vb::YesNo is answered No, any other style OK; vb::OKOnly +
    // vb::Critical, for example, has OKOnly in those bits and returns OK.
    int show(const QString& text, int style, const QString& title) override {
        fehlerAus(title + QStringLiteral(": ") + zeilen(text) + QLatin1Char('\n'));
        return (style & 0x0F) == vb::YesNo ? vb::No : vb::OK;
    }
};

// What lesen found: werte holds each option that takes a value, keyed by the option's name;
// schalter the flags; frei the other arguments in order; fehler a message when the command line
// was rejected, and then the rest is unread.
struct Optionen {
    QHash<QString, QString> werte;
    QStringList schalter;
    QStringList frei;
    QString fehler;
};

// Scans the arguments from index ab (main passes 2, past the program and the command). A value
// option given twice keeps its last value, since QHash::insert replaces. Example: "iban 123 --csv
// a.csv" gives frei ["123"] and werte {--csv: a.csv}.
Optionen lesen(const QStringList& args, int ab) {
    static const QStringList mitWert{
        QStringLiteral("--art"),      QStringLiteral("--quelle"),     QStringLiteral("--tabelle"),
        QStringLiteral("--blz-feld"), QStringLiteral("--konto-feld"), QStringLiteral("--iban-feld"),
        QStringLiteral("--bic-feld"), QStringLiteral("--bankname-feld"), QStringLiteral("--bei-fehler"),
        QStringLiteral("--csv")};
    static const QStringList ohneWert{QStringLiteral("--schreiben"), QStringLiteral("--trotzdem"),
                                      QStringLiteral("--ohne-journal")};
    Optionen o;
    for (int i = ab; i < args.size(); ++i) {
        const QString& a = args[i];
        if (mitWert.contains(a)) {
            // A value option as the last argument has nothing to take.
            if (i + 1 >= args.size()) {
                o.fehler = QStringLiteral("Die Option %1 braucht einen Wert.").arg(a);
                return o;
            }
            // The next argument is taken as the value whatever it looks like: "--csv --schreiben"
            // stores "--schreiben" as the file name.
            o.werte.insert(a, args[++i]);
        } else if (ohneWert.contains(a)) {
            o.schalter << a;
        } else if (a.startsWith(QStringLiteral("--"))) {
            o.fehler = QStringLiteral("Unbekannte Option: %1").arg(a);
            return o;
        } else {
            o.frei << a;
        }
    }
    return o;
}

// Fills q from --art (default datei) and --quelle. Only odbc and connect set verbindungstext: odbc
// builds it from the data source name, connect takes the text as it is. False with fehler set when
// --quelle is missing or empty or the kind is unknown.
bool quelleLesen(const Optionen& o, Quelle& q, QString& fehler) {
    const QString art = o.werte.value(QStringLiteral("--art"), QStringLiteral("datei"));
    q.text = o.werte.value(QStringLiteral("--quelle"));
    if (q.text.isEmpty()) {
        fehler = QStringLiteral("Bitte geben Sie mit --quelle die Datenquelle an.");
        return false;
    }
    if (art == QLatin1String("datei")) {
        q.art = QuellArt::Datei;
    } else if (art == QLatin1String("odbc")) {
        q.art = QuellArt::Odbc;
        q.verbindungstext = VerbindungstextFuerDsn(q.text);
    } else if (art == QLatin1String("connect")) {
        q.art = QuellArt::Connect;
        q.verbindungstext = q.text;
    } else {
        fehler = QStringLiteral("Unbekannte Art der Datenquelle: %1 (datei, odbc oder connect)").arg(art);
        return false;
    }
    return true;
}

// Two free arguments give one IBAN; none reads lines from standard input; one or more than two are
// a wrong call and return 2.
int ibanBefehl(const QStringList& frei) {
    if (frei.size() == 2) {
        try {
            aus(IbanErzeugen(frei[0], frei[1], 8, 10) + QLatin1Char('\n'));
            return 0;
        } catch (const Fehler& f) {
            fehlerNennen(f);
            return 1;
        }
    }
    if (!frei.isEmpty()) {
        fehlerAus(QStringLiteral("Aufruf: kontoflux-cli iban BLZ KONTO  oder  kontoflux-cli iban < datei\n"));
        return 2;
    }
    // Each answer line is printed as it comes; the exit code is 1 when the line conversion reports
    // failure.
    return IbanZeilenUmsetzen(std::cin, [](const QString& antwort) { aus(antwort + QLatin1Char('\n')); }) ? 0 : 1;
}

// Opens the program database; a failure is told on standard error.
bool DatenbankOeffnen(AnwendungsKontext& kontext) {
    // On failure the message goes through the context's message service, which main sets to
    // TerminalMeldungen, so it ends up on standard error.
    if (kontext.DatenbankOeffnen())
        return true;
    kontext.MsgBox(DatenbankFehlerMeldung(), vb::OKOnly + vb::Critical, konst::MeldungsTitel);
    return false;
}

// Looks up one bank code. The database is opened for this command alone and closed on both the
// success and the failure path; a lookup failure returns 1, a database that will not open 2.
int bankBefehl(AnwendungsKontext& kontext, const QStringList& frei) {
    if (frei.size() != 1) {
        fehlerAus(QStringLiteral("Aufruf: kontoflux-cli bank BLZ\n"));
        return 2;
    }
    if (!DatenbankOeffnen(kontext))
        return 2;
    try {
        QString name, bic;
        BankNameBICErmitteln(kontext.programmdatenbank(), frei[0], name, bic);
        aus(name + QLatin1Char(';') + bic + QLatin1Char('\n'));
    } catch (const Fehler& f) {
        fehlerNennen(f);
        kontext.DatenbankSchliessen();
        return 1;
    }
    kontext.DatenbankSchliessen();
    return 0;
}

// With felder false lists the source's tables, with felder true the fields of --tabelle; --tabelle
// is required only for fields. Names go one per line to standard output, the table count to
// standard error, so the output holds names only.
int listenBefehl(const Optionen& o, bool felder) {
    Quelle q;
    QString fehler;
    if (!quelleLesen(o, q, fehler)) {
        fehlerAus(fehler + QLatin1Char('\n'));
        return 2;
    }
    const QString tabelle = o.werte.value(QStringLiteral("--tabelle"));
    if (felder && tabelle.isEmpty()) {
        fehlerAus(QStringLiteral("Bitte geben Sie mit --tabelle die Tabelle an.\n"));
        return 2;
    }
    try {
        auto db = QuelleOeffnen(q, felder ? OeffnenZweck::Felder : OeffnenZweck::Tabellen);
        const QStringList namen = felder ? FeldNamen(*db, tabelle) : TabellenNamen(*db, q.art);
        // The names are already in a QStringList, so the source is closed before anything is
        // printed.
        db->Close();
        for (const QString& n : namen)
            aus(n + QLatin1Char('\n'));
        if (!felder)
            fehlerAus(QStringLiteral("Anzahl der Tabellen: %1\n").arg(namen.size()));
        return 0;
    } catch (const Fehler& f) {
        // The listing's message where it has one, and always the engine's number and description.
        const auto m = TabellenFehlerMeldung(f, q.verbindungstext);
        if (m)
            fehlerAus(zeilen(m->text) + QLatin1Char('\n'));
        fehlerNennen(f);
        return 2;
    }
}

// The conversion run's output on a terminal. Each record's cells are collected into an open row
// between zeileBeginnen and the next row; the row is then written as a ';'-separated line into
// m_puffer, which goes to standard output in blocks of about 64 KiB, and into the CSV file when
// one is given. Messages, questions and errors first write out the buffered rows, so that standard
// output and standard error keep the run's order.
class TerminalLauf : public KonvertierungsOberflaeche {
public:
    // Progress lines are shown only when standard error is a terminal, so a redirected standard
    // error gets no '\r' lines.
    TerminalLauf(QString beiFehler, ErgebnisCsv* csv)
        : m_beiFehler(std::move(beiFehler)), m_fortschrittZeigen(isatty(STDERR_FILENO)), m_csv(csv) {
        m_puffer.reserve(1 << 16);
    }
    // A row still open when the object dies is printed into the buffer and so not lost.
    ~TerminalLauf() override { zeileAusgeben(); }

    // Prints the previous row before opening the next one: a row stays open so that a later
    // failure mark, red mark or question can still change it. m_zeilenNummer counts the rows
    // begun, so row i is record i.
    void zeileBeginnen() override {
        zeileAusgeben();
        m_offen = true;
        m_rot = false;
        m_gesetzt = 0;
        m_arten = 0;
        ++m_zeilenNummer;
    }
    // The Hinweis cell is kept as QString for feldAnhaengen; the other cells are kept as the run's
    // UTF-8 bytes and printed without decoding. Each call sets the column's bit in m_gesetzt.
    void zelleSetzen(ErgebnisSpalte spalte, std::string_view text) override {
        if (spalte == ErgebnisSpalte::Hinweis)
            m_zellen[int(spalte)] = QString::fromUtf8(text.data(), qsizetype(text.size()));
        else
            m_bytes[int(spalte)].assign(text);
        m_gesetzt |= 1u << int(spalte);
    }
    void kontoRotMarkieren() override { m_rot = true; }
    // Counts the row's hint kinds once and keeps them in m_arten, so a later failure of the same
    // row can move the count instead of adding to it.
    void hinweiseSetzen(const Hinweise& h) override {
        m_zellen[int(ErgebnisSpalte::Hinweis)] = h.text;
        m_gesetzt |= 1u << int(ErgebnisSpalte::Hinweis);
        m_zaehler.zaehlen(h.arten);
        m_arten = h.arten;
    }
    // The open row carries the mark; a row printed already (a batch lost at
    // its commit) is named in the report.
    void datensatzFehlgeschlagen(long datensatz, const QString& grund) override {
        // Ignored when no row is open, when the number is not the open row's (that row is printed
        // already), or when the row is marked as not processed already, so a record is counted
        // once.
        if (!m_offen || datensatz != m_zeilenNummer || (m_arten & hinweis::NichtVerarbeitet))
            return;
        const int h = int(ErgebnisSpalte::Hinweis);
        // Only a hint text set for this row counts; a stale one from the previous row does not.
        const QString alt = (m_gesetzt & (1u << h)) ? m_zellen[h] : QString();
        // Rows failing for the same reason with the same hints share one
        // text, and so its encoding: a run where every record fails keeps a
        // few texts, not one per record.
        const QString schluessel = alt + QChar(0) + grund;
        auto it = m_marken.constFind(schluessel);
        if (it == m_marken.constEnd()) {
            // The cache is emptied once it holds more than 256 texts, bounding its memory in a run
            // with many different reasons.
            if (m_marken.size() > 256)
                m_marken.clear();
            it = m_marken.insert(schluessel, hinweis::MitFehler(alt, grund));
        }
        m_zellen[h] = it.value();
        m_gesetzt |= 1u << h;
        // Moves this row from its old hint kinds to the same kinds plus NichtVerarbeitet in the
        // counter, so the summary does not count the row twice.
        m_zaehler.nachzaehlen(m_arten, m_arten | hinweis::NichtVerarbeitet);
        m_arten |= hinweis::NichtVerarbeitet;
    }
    // Written out line by line: a list of millions of records is never one text.
    void datensaetzeMelden(const QString& kopf, const std::vector<long>& nummern, int) override {
        // The open row and the buffered rows are printed and the progress line cleared before the
        // report, so the report follows the last row. The third argument is not used.
        zeileAusgeben();
        pufferSchreiben();
        fortschrittLoeschen();
        aus(zeilen(kopf) + QLatin1Char('\n'));
        QByteArray block;
        block.reserve(1 << 16);
        for (const long n : nummern) {
            block.append("Datensatz ");
            block.append(QByteArray::number(qlonglong(n)));
            block.append('\n');
            // Each appended line is "Datensatz ", at most 20 digits and '\n', 31 bytes at most, so
            // flushing when within 64 bytes of 64 KiB keeps the block below that size.
            if (block.size() > (1 << 16) - 64) {
                std::fwrite(block.constData(), 1, size_t(block.size()), stdout);
                block.clear();
            }
        }
        std::fwrite(block.constData(), 1, size_t(block.size()), stdout);
        std::fflush(stdout);
    }
    const hinweis::Zaehler& zaehler() const { return m_zaehler; }

    // Rows already buffered are written first so the error appears after them; the open row stays
    // open and may still be marked.
    void fehlerAufgetreten(const Fehler& f) override {
        pufferSchreiben();
        fortschrittLoeschen();
        fehlerNennen(f);
    }

    // The row the question is about stays open: an answer that ends the run
    // marks it red before it is printed.
    bool frage(const QString& text, int) override {
        // True means Ja, which the texts print as ending the run. --bei-fehler decides without
        // asking; otherwise the user is asked on the terminal. The second argument is not used.
        pufferSchreiben();
        fortschrittLoeschen();
        if (m_beiFehler == QLatin1String("abbrechen")) {
            fehlerAus(zeilen(text) + QStringLiteral(" – Ja (--bei-fehler abbrechen)\n"));
            return true;
        }
        if (m_beiFehler == QLatin1String("weiter")) {
            fehlerAus(zeilen(text) + QStringLiteral(" – Nein (--bei-fehler weiter)\n"));
            return false;
        }
        // With standard input not a terminal there is no one to answer, so the question is
        // answered as Abbruch.
        if (!isatty(STDIN_FILENO)) {
            fehlerAus(zeilen(text) + QStringLiteral(" – keine Eingabe möglich, Abbruch.\n"));
            return true;
        }
        for (;;) {
            fehlerAus(zeilen(text) + QStringLiteral(" [j/n] "));
            std::string antwort;
            // End of input (Ctrl-D) counts as Ja; any answer other than j, J, ja, n, N or nein
            // asks again.
            if (!std::getline(std::cin, antwort))
                return true;
            if (antwort == "j" || antwort == "J" || antwort == "ja")
                return true;
            if (antwort == "n" || antwort == "N" || antwort == "nein")
                return false;
        }
    }

    // The open row and the buffer come first, so the message lands on standard output after every
    // row before it.
    void meldung(const QString& text, int) override {
        zeileAusgeben();
        pufferSchreiben();
        fortschrittLoeschen();
        aus(zeilen(text) + QLatin1Char('\n'));
    }

    // Only every 10000th record is shown, and '\r' overwrites the same line: n = 20000 prints
    // "\r20000 Datensätze …".
    void fortschritt(long n) override {
        if (m_fortschrittZeigen && n % 10000 == 0) {
            fehlerAus(QStringLiteral("\r%1 Datensätze …").arg(n));
            m_fortschrittSichtbar = true;
        }
    }

    // Called once after the run: prints the last row, clears the progress line and writes out and
    // flushes everything buffered.
    void ende() {
        zeileAusgeben();
        fortschrittLoeschen();
        pufferSchreiben();
    }

private:
    // Builds one line: the cells before Hinweis joined by ';', then ';' and the Hinweis cell;
    // cells a and b with hint "x;y" give a;b;"x;y".
    void zeileAusgeben() {
        if (!m_offen)
            return;
        m_offen = false;
        // Cells of the row that the run left unset are empty, not the last row's.
        for (int i = 0; i < ErgebnisSpaltenAnzahl; ++i)
            if (!(m_gesetzt & (1u << i)))
                i == Hinweis ? m_zellen[i].clear() : m_bytes[i].clear();
        // The red mark appends " (!)", four bytes, to the account number on standard output; the
        // resize by 4 below removes it again, so the CSV file gets the plain number.
        if (m_rot)
            m_bytes[int(ErgebnisSpalte::Konto)].append(" (!)");
        for (int i = 0; i < Hinweis; ++i) {
            if (i)
                m_puffer += ';';
            bytesAnhaengen(m_bytes[i]);
        }
        m_puffer += ';';
        feldAnhaengen(m_zellen[Hinweis]);
        m_puffer += '\n';
        if (m_csv) {
            if (m_rot)
                m_bytes[int(ErgebnisSpalte::Konto)].resize(m_bytes[int(ErgebnisSpalte::Konto)].size() - 4);
            for (int i = 0; i < Hinweis; ++i)
                m_zellen[i] = QString::fromUtf8(m_bytes[i].data(), qsizetype(m_bytes[i].size()));
            m_csv->zeile(m_zellen);
        }
        // Written out when within 512 bytes of 64 KiB; a single row longer than that lets the
        // buffer grow past the mark until this check.
        if (m_puffer.size() > (1 << 16) - 512) {
            std::fwrite(m_puffer.data(), 1, m_puffer.size(), stdout);
            m_puffer.clear();
        }
    }
    // Rows are collected and written in large blocks; everything else waits for them.
    void pufferSchreiben() {
        // stdout is flushed too, so a message written to standard error next cannot appear before
        // these rows.
        if (!m_puffer.empty())
            std::fwrite(m_puffer.data(), 1, m_puffer.size(), stdout);
        m_puffer.clear();
        std::fflush(stdout);
    }

    // A cell as a field of the row, quoted as the CSV export quotes it: a
    // cell holding ';', '"' or a line break is put in double quotes, a quote
    // in it doubled, so that the row reads back. Plain ASCII is copied
    // straight; anything else goes through the UTF-8 encoder once per text:
    // the run hands out the same bank name for every record of that bank,
    // and its field is kept with a copy of the text (the copy keeps the
    // text's memory, so its address names it).
    // The run's UTF-8 cells as they are, quoted the same way.
    void bytesAnhaengen(const std::string& text) {
        // Cells without ';', '"', CR or LF are copied unchanged; otherwise each quote is doubled
        // inside added quotes: a"b becomes "a""b".
        if (std::none_of(text.begin(), text.end(),
                         [](char c) { return c == ';' || c == '"' || c == '\r' || c == '\n'; })) {
            m_puffer.append(text);
            return;
        }
        m_puffer += '"';
        for (const char c : text) {
            if (c == '"')
                m_puffer += '"';
            m_puffer += c;
        }
        m_puffer += '"';
    }
    void feldAnhaengen(const QString& text) {
        // Assumes plain ASCII first and copies one byte per character straight into the grown
        // buffer. At the first character that needs UTF-8 encoding or quoting it cuts the buffer
        // back and appends the cached encoding, keyed by the text's data address; an entry whose
        // stored text has another length is encoded anew.
        const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
        const qsizetype n = text.size();
        const size_t alt = m_puffer.size();
        // One byte per character holds for the ASCII path only; every other text takes the cut
        // back at 1218.
        m_puffer.resize(alt + size_t(n));
        char* ziel = m_puffer.data() + alt;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = p[i];
            if (c >= 0x80 || c == u';' || c == u'"' || c == u'\r' || c == u'\n') {
                m_puffer.resize(alt);
                auto it = m_kodiert.constFind(p);
                if (it == m_kodiert.constEnd() || it->first.size() != n) {
                    // The cache is emptied above 65536 texts, bounding the memory of the stored
                    // copies.
                    if (m_kodiert.size() > 65536)
                        m_kodiert.clear();
                    it = m_kodiert.insert(p, {text, feldKodieren(text)});
                }
                m_puffer.append(it->second.constData(), size_t(it->second.size()));
                return;
            }
            ziel[i] = char(c);
        }
    }
    // Encodes to UTF-8 and quotes like bytesAnhaengen: a;b becomes "a;b", while Ä alone becomes
    // its two UTF-8 bytes without quotes.
    static QByteArray feldKodieren(const QString& text) {
        bool quoten = false;
        for (const QChar c : text)
            quoten = quoten || c == u';' || c == u'"' || c == u'\r' || c == u'\n';
        if (!quoten)
            return text.toUtf8();
        QString t = text;
        t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return '"' + t.toUtf8() + '"';
    }
    // "\r\x1b[K" returns to the line's start and erases it with the ANSI erase-to-end-of-line
    // sequence; it is only sent when a progress line is on screen.
    void fortschrittLoeschen() {
        if (m_fortschrittSichtbar) {
            fehlerAus(QStringLiteral("\r\x1b[K"));
            m_fortschrittSichtbar = false;
        }
    }

    QString m_beiFehler;
    bool m_fortschrittZeigen;
    bool m_fortschrittSichtbar = false;
    bool m_offen = false;
    bool m_rot = false;
    static constexpr int Hinweis = int(ErgebnisSpalte::Hinweis);
    // Holds only the column indexes below Hinweis; zeileAusgeben takes the Hinweis cell from
    // m_zellen alone.
    std::string m_bytes[Hinweis];              // the cells before "Hinweis", as the run gave them
    QString m_zellen[ErgebnisSpaltenAnzahl]; // "Hinweis"; all cells for the CSV file
    // One bit per column index, cleared when a row begins; zeileAusgeben empties every cell whose
    // bit is unset.
    unsigned m_gesetzt = 0; // the cells set in the open row
    quint32 m_arten = 0;    // the hints of the open row
    QHash<QString, QString> m_marken; // the hint texts with a mark, by the row's hints and reason
    long m_zeilenNummer = 0; // rows begun: row i belongs to record i
    // Cleared but never shrunk, so the reserved 64 KiB are reused for every block.
    std::string m_puffer; // keeps its room when cleared
    ErgebnisCsv* m_csv;
    hinweis::Zaehler m_zaehler;
    // Key: the address of a text's UTF-16 data. Value: a copy of the text, which keeps that memory
    // alive while the entry exists, and the text's encoded field.
    QHash<const char16_t*, std::pair<QString, QByteArray>> m_kodiert;
};

// Progress of the import on a terminal: the lines read, a few times a second at most.
class TerminalFortschritt : public Fortschritt {
public:
    // Progress appears only when standard error is a terminal; setBereich is ignored since only
    // the count of lines is shown.
    TerminalFortschritt() : m_zeigen(isatty(STDERR_FILENO)) {}
    void setBereich(int, int) override {}
    void setWert(int wert) override {
        // Every 1000th line is shown: wert 3000 prints "\r3000 Datensätze …" over the previous
        // count.
        if (m_zeigen && wert % 1000 == 0) {
            fehlerAus(QStringLiteral("\r%1 Datensätze …").arg(wert));
            m_sichtbar = true;
        }
    }
    // Clears a visible progress line before the result is printed.
    void ende() {
        if (m_sichtbar)
            fehlerAus(QStringLiteral("\r\x1b[K"));
        m_sichtbar = false;
    }

private:
    bool m_zeigen;
    bool m_sichtbar = false;
};

// Installs the list at `pfad` into the open program database; the downloaded
// file is removed on success, a file of the user's stays. A list markedly
// shorter than the installed one is installed only with --trotzdem.
int listeInstallieren(AnwendungsKontext& kontext, const QString& pfad, bool heruntergeladen, bool trotzdem) {
    // The callback is asked when the new list has markedly fewer banks than the installed one; it
    // keeps the text saying so and answers with the --trotzdem flag. The caller opened the
    // database; it is closed here on both paths, and a refused or failed list returns 1.
    TerminalFortschritt fortschritt;
    QString kuerzer;
    InstallErgebnis e = BLZListeAktualisieren(kontext.programmdatenbank(), kontext.einstellungen(), pfad,
                                              heruntergeladen, &fortschritt, [&](int neu, int installiert) {
                                                  kuerzer = KuerzereListeText(neu, installiert);
                                                  return trotzdem;
                                              });
    // A list declined as too short gets that text and the hint about --trotzdem as its reason.
    if (e.verzichtet)
        e.grund = kuerzer + QStringLiteral(" Mit --trotzdem wird sie dennoch installiert.");
    fortschritt.ende();
    if (!e.ok) {
        fehlerAus(BLZFehlerMeldung + QLatin1Char('\n') + e.grund + QLatin1Char('\n'));
        kontext.DatenbankSchliessen();
        return 1;
    }
    aus(BLZErfolgMeldung + QLatin1Char('\n'));
    // The count is read after the install, from the same open database.
    aus(QStringLiteral("%1 Banken in der Tabelle\n").arg(BankleitzahlenAnzahl(kontext.programmdatenbank())));
    kontext.DatenbankSchliessen();
    return 0;
}

// The user's own file is passed with heruntergeladen false, so it stays after the install.
int bankdatenImportBefehl(AnwendungsKontext& kontext, const QStringList& frei, bool trotzdem) {
    if (frei.size() != 1) {
        fehlerAus(QStringLiteral("Aufruf: kontoflux-cli bankdaten-import DATEI\n"));
        return 2;
    }
    if (!DatenbankOeffnen(kontext))
        return 2;
    return listeInstallieren(kontext, frei[0], false, trotzdem);
}

// The download runs asynchronously: the local event loop runs until the finish callback copies the
// result and quits it, and the loop needs the QCoreApplication made in main. A failed download
// returns 2, while a downloaded list that is refused returns 1.
int bankdatenUpdateBefehl(AnwendungsKontext& kontext, const QStringList& frei, bool trotzdem) {
    if (!frei.isEmpty()) {
        fehlerAus(QStringLiteral("Aufruf: kontoflux-cli bankdaten-update\n"));
        return 2;
    }
    if (!DatenbankOeffnen(kontext))
        return 2;
    const QUrl adresse = BLZUpdateAdresse(kontext.einstellungen());
    const QString pfad = kontext.listendatei();
    const bool zeigen = isatty(STDERR_FILENO);
    bool sichtbar = false;
    QtHerunterlader herunterlader;
    QEventLoop schleife;
    Herunterlader::Ergebnis ergebnis;
    fehlerAus(QStringLiteral("Lade %1 …\n").arg(adresse.toDisplayString()));
    BLZListeHerunterladen(
        herunterlader, kontext.einstellungen(), pfad,
        [zeigen, &sichtbar](qint64 empfangen, qint64) {
            // Received bytes are shown in whole KB: 5120 bytes print "5 KB empfangen". The total
            // is not used.
            if (zeigen) {
                fehlerAus(QStringLiteral("\r%1 KB empfangen").arg(empfangen / 1024));
                sichtbar = true;
            }
        },
        [&](const Herunterlader::Ergebnis& e) {
            ergebnis = e;
            schleife.quit();
        });
    schleife.exec();
    if (sichtbar)
        fehlerAus(QStringLiteral("\r\x1b[K"));
    if (!ergebnis.ok()) {
        fehlerAus(BLZFehlerMeldung + QLatin1Char('\n') + ergebnis.beschreibung + QLatin1Char('\n'));
        kontext.DatenbankSchliessen();
        return 2;
    }
    return listeInstallieren(kontext, pfad, true, trotzdem);
}

// Builds the conversion order from the options, checks it before anything is opened, runs it and
// turns the outcome into the exit code: 2 for a wrong call, an abort or a CSV file not written, 1
// when records were not processed, 0 otherwise.
int konvertierenBefehl(AnwendungsKontext& kontext, const Optionen& o) {
    KonvertierungsAuftrag auftrag;
    QString fehler;
    if (!quelleLesen(o, auftrag.quelle, fehler)) {
        fehlerAus(fehler + QLatin1Char('\n'));
        return 2;
    }
    auftrag.tabelle = o.werte.value(QStringLiteral("--tabelle"));
    const std::pair<FeldRolle, const char*> optionen[] = {{FeldRolle::BLZ, "--blz-feld"},
                                                          {FeldRolle::Konto, "--konto-feld"},
                                                          {FeldRolle::IBAN, "--iban-feld"},
                                                          {FeldRolle::BIC, "--bic-feld"},
                                                          {FeldRolle::Bankname, "--bankname-feld"}};
    for (const auto& [rolle, option] : optionen) {
        auftrag.felder[rolle] = o.werte.value(QString::fromLatin1(option));
        // BLZ and Konto are only read, never targets; each other field is written only when its
        // option names one.
        if (rolle != FeldRolle::BLZ && rolle != FeldRolle::Konto)
            auftrag.setZielSchreiben(rolle, !auftrag.felder[rolle].isEmpty());
    }
    auftrag.testen = !o.schalter.contains(QStringLiteral("--schreiben"));
    // Only weiter skips the questions; with abbrechen they still come and TerminalLauf answers
    // them.
    auftrag.ohneNachfrage = o.werte.value(QStringLiteral("--bei-fehler")) == QLatin1String("weiter");
    if (!o.schalter.contains(QStringLiteral("--ohne-journal"))) {
        auftrag.journal = kontext.journaldatei();
        auftrag.journalLaeufe = kontext.einstellungen().lesenZahl(einstellung::JournalLaeufe);
    }
    if (auftrag.tabelle.isEmpty() || auftrag.felder[FeldRolle::BLZ].isEmpty() ||
        auftrag.felder[FeldRolle::Konto].isEmpty()) {
        fehlerAus(QStringLiteral("Bitte geben Sie --tabelle, --blz-feld und --konto-feld an.\n"));
        return 2;
    }
    const QString beiFehler = o.werte.value(QStringLiteral("--bei-fehler"));
    if (!beiFehler.isEmpty() && beiFehler != QLatin1String("abbrechen") && beiFehler != QLatin1String("weiter")) {
        fehlerAus(QStringLiteral("--bei-fehler erwartet abbrechen oder weiter.\n"));
        return 2;
    }
    // The CSV file is created before the run: a file that cannot be written stops it before anything changes.
    const QString csvPfad = o.werte.value(QStringLiteral("--csv"));
    ErgebnisCsv csv;
    if (!csvPfad.isEmpty() && !csv.oeffnen(csvPfad)) {
        fehlerAus(QStringLiteral("Die CSV-Datei %1 kann nicht angelegt werden: %2\n").arg(csvPfad, csv.fehler()));
        return 2;
    }
    // The run is started whether or not the database opened; a failure has been printed on
    // standard error already.
    DatenbankOeffnen(kontext);
    TerminalLauf ui(beiFehler, csvPfad.isEmpty() ? nullptr : &csv);
    const KonvertierungsErgebnis e = KonvertierungAusfuehren(auftrag, kontext.programmdatenbank(), ui);
    // The last row must be printed before the summary and the abort text that follow on standard
    // error.
    ui.ende();
    kontext.DatenbankSchliessen();
    // The hint summary goes out only when the source was opened, as only then were rows counted.
    if (!e.quelleNichtGeoeffnet)
        fehlerAus(hinweis::Zusammenfassung(ui.zaehler()) + QLatin1Char('\n'));
    bool csvOk = true;
    if (!csvPfad.isEmpty()) {
        // The extra sentence about the file left as it was is added only when a file exists at the
        // path.
        csvOk = csv.abschliessen();
        if (!csvOk)
            fehlerAus(QStringLiteral("Die CSV-Datei %1 konnte nicht geschrieben werden: %2\n").arg(csvPfad, csv.fehler()) +
                      (QFileInfo(csvPfad).isFile() ? QStringLiteral("Die vorhandene Datei wurde nicht verändert.\n")
                                                   : QString()));
    }
    // Records not processed make the run fail, also when the user went on past every question.
    if (e.art == KonvertierungsErgebnis::Abgebrochen && !e.quelleNichtGeoeffnet) {
        // A negative rest picks the text without counts; with 40 records processed, both texts
        // name record 41 as the first one not done.
        const long rest = e.nichtBesucht();
        fehlerAus(rest >= 0 ? QStringLiteral("Abgebrochen: ab Datensatz %1 wurden %2 von %3 Datensätzen nicht verarbeitet.\n")
                                  .arg(e.datensaetze + 1)
                                  .arg(rest)
                                  .arg(e.gesamt)
                            : QStringLiteral("Abgebrochen: ab Datensatz %1 wurde kein Datensatz mehr verarbeitet.\n")
                                  .arg(e.datensaetze + 1));
    }
    if (e.art == KonvertierungsErgebnis::Abgebrochen || !csvOk)
        return 2;
    return e.nichtVerarbeitet > 0 ? 1 : 0;
}

// Every kind other than odbc and connect prints as datei.
QString artName(QuellArt art) {
    switch (art) {
    case QuellArt::Odbc: return QStringLiteral("odbc");
    case QuellArt::Connect: return QStringLiteral("connect");
    default: return QStringLiteral("datei");
    }
}

// One line per run in the order the journal returns them; the Rückgängig column holds the time the
// run was undone, or "nein". A journal that cannot be opened or read returns 2.
int laeufeBefehl(AnwendungsKontext& kontext) {
    try {
        const Journal journal(kontext.journaldatei());
        aus(QStringLiteral("Nr;Datum;Art;Quelle;Tabelle;Datensätze;Rückgängig\n"));
        for (const JournalLauf& l : journal.laeufe())
            aus(QStringLiteral("%1;%2;%3;%4;%5;%6;%7\n")
                    .arg(l.nr)
                    .arg(l.zeit.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")), artName(l.art), l.quelle, l.tabelle)
                    .arg(l.datensaetze)
                    .arg(l.rueckgaengigGemacht() ? l.rueckgaengig.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                                                 : QStringLiteral("nein")));
        return 0;
    } catch (const Fehler& f) {
        fehlerNennen(f);
        return 2;
    }
}

// What undoing a run says: its report and its failures, on standard error.
class TerminalBericht : public KonvertierungsOberflaeche {
public:
    // Undoing prints no result rows; every question is printed and answered true, and every report
    // and error goes to standard error.
    void zeileBeginnen() override {}
    void zelleSetzen(ErgebnisSpalte, std::string_view) override {}
    void kontoRotMarkieren() override {}
    bool frage(const QString& text, int) override {
        fehlerAus(zeilen(text) + QLatin1Char('\n'));
        return true;
    }
    void meldung(const QString& text, int) override { fehlerAus(zeilen(text) + QLatin1Char('\n')); }
    void fehlerAufgetreten(const Fehler& f) override { fehlerNennen(f); }
};

// Takes at most one run number, a positive integer; without one, nr stays 0 and the newest run not
// yet undone is chosen.
int rueckgaengigBefehl(AnwendungsKontext& kontext, const Optionen& o) {
    long nr = 0;
    if (!o.frei.isEmpty()) {
        bool ok = false;
        nr = o.frei.first().toLong(&ok);
        if (!ok || nr <= 0 || o.frei.size() > 1) {
            fehlerAus(QStringLiteral("rueckgaengig erwartet höchstens eine Laufnummer (siehe kontoflux-cli laeufe).\n"));
            return 2;
        }
    }
    try {
        Journal journal(kontext.journaldatei());
        std::optional<JournalLauf> lauf = nr > 0 ? journal.lauf(nr) : journal.letzterOffener();
        // The run's own source, unless the call names it again (with the password the journal never keeps).
        Quelle quelle;
        // A run found in the journal brings its own kind and source; --quelle replaces both, with
        // --art or its default datei, and --art given without --quelle has no effect.
        if (lauf)
            quelle = JournalQuelleOeffnen(lauf->art, lauf->quelle);
        if (o.werte.contains(QStringLiteral("--quelle"))) {
            QString fehler;
            if (!quelleLesen(o, quelle, fehler)) {
                fehlerAus(fehler + QLatin1Char('\n'));
                return 2;
            }
        }
        TerminalBericht ui;
        // When no run was found, the given number (or 0) is passed on unchanged and the undo
        // itself decides; its outcome maps to 0, 1 when records stayed, and 2 otherwise.
        const RueckgaengigErgebnis e = LaufRueckgaengigMachen(journal, lauf ? lauf->nr : nr, quelle, ui);
        switch (e.art) {
        case RueckgaengigErgebnis::Fertig: return e.gelassen.empty() ? 0 : 1;
        case RueckgaengigErgebnis::NichtsZuTun: return 0;
        default: return 2;
        }
    } catch (const Fehler& f) {
        fehlerNennen(f);
        return 2;
    }
}

} // namespace

// Builds the context for every command, even a help request, then parses the options once and
// hands them to the command named first. An option unknown to all commands stops the call before
// any command runs: "tabellen --foo" prints "Unbekannte Option: --foo" and returns 2.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QtUebersetzungLaden(); // the network library's reasons in German, as the program's own texts
    TerminalMeldungen meldungen;
    AnwendungsKontext::Dienste dienste;
    // meldungen is declared before kontext, so it outlives the context that holds its address.
    dienste.meldungen = &meldungen;
    // The same files as the window: the per-user database when installed.
    AnwendungsKontext kontext(AnwendungsKontext::Ablage::ermitteln(Anwendungsordner()),
                              EinstellungsSpeicher::standardPfad(), QString(), QString(), dienste);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.at(1) == QLatin1String("--help") || args.at(1) == QLatin1String("-h") ||
        args.at(1) == QLatin1String("hilfe")) {
        aus(QString::fromUtf8(Hilfe));
        // No command at all is a wrong call and returns 2; an explicit help request returns 0.
        return args.size() < 2 ? 2 : 0;
    }
    const QString befehl = args.at(1);
    const Optionen o = lesen(args, 2);
    if (!o.fehler.isEmpty()) {
        fehlerAus(o.fehler + QLatin1Char('\n'));
        return 2;
    }
    if (befehl == QLatin1String("iban"))
        return ibanBefehl(o.frei);
    if (befehl == QLatin1String("bank"))
        return bankBefehl(kontext, o.frei);
    // Needs no database and no options; free arguments are ignored.
    if (befehl == QLatin1String("odbc-quellen")) {
        for (const QString& n : dao::OdbcDatenquellen())
            aus(n + QLatin1Char('\n'));
        return 0;
    }
    if (befehl == QLatin1String("tabellen"))
        return listenBefehl(o, false);
    if (befehl == QLatin1String("felder"))
        return listenBefehl(o, true);
    if (befehl == QLatin1String("konvertieren"))
        return konvertierenBefehl(kontext, o);
    if (befehl == QLatin1String("laeufe"))
        return laeufeBefehl(kontext);
    if (befehl == QLatin1String("rueckgaengig"))
        return rueckgaengigBefehl(kontext, o);
    if (befehl == QLatin1String("bankdaten-import"))
        return bankdatenImportBefehl(kontext, o.frei, o.schalter.contains(QStringLiteral("--trotzdem")));
    if (befehl == QLatin1String("bankdaten-update"))
        return bankdatenUpdateBefehl(kontext, o.frei, o.schalter.contains(QStringLiteral("--trotzdem")));
    // An unknown command returns 2, like every other wrong call.
    fehlerAus(QStringLiteral("Unbekannter Befehl: %1 (siehe kontoflux-cli --help)\n").arg(befehl));
    return 2;
}
