#pragma once
// The conversion window: choose the kind and place of the source database,
// connect, pick a table, map the fields, choose between test and write, run
// the conversion and read the result list.
//
// The window holds no database or conversion logic: it opens the source
// through the conversion core (quelle.h), lists tables and fields with it and
// hands the run to the engine (konvertierung.h), for which it plays the
// surface: result rows into the list, questions and reports through the
// context's message service.
//
// A run works on a thread of its own (hintergrundlauf.h); the window takes
// its rows in batches, shows how far it is five times a second and answers
// its questions. User input to the program is dropped until the report,
// except for the run's cancel button (and Escape), which ends the run as a
// Yes to an abort question does.
#include "conversion/anmeldung.h"
#include "conversion/konvertierung.h"

#include <QElapsedTimer>
#include <QWidget>
#include <memory>

class AnwendungsKontext;
class ErgebnisModell;
class HintergrundLauf;
class QLabel;
class QListWidget;
class QTableView;
class SevCheck;
class SevCommand;
class SevFrame;
class SevOption;
class SevOptionGroup;
class SevProgress;
class SevText;

namespace dao {
class Database;
}

class frmAccount : public QWidget, private KonvertierungsOberflaeche {
    Q_OBJECT
public:
    explicit frmAccount(AnwendungsKontext& kontext, const QWidget* klientbereich = nullptr);
    ~frmAccount() override;

    // The controls, by the names the tests and the manual use.
    SevFrame* fFrame() const { return m_fFrame; }
    SevCheck* chkTest() const { return m_chkTest; }
    SevOption* sOpt(int index) const;
    SevOptionGroup* sOptGruppe() const { return m_sOpt; }
    SevText* txt() const { return m_txt; }
    SevCommand* cmdVerbinden() const { return m_cmdVerbinden; }
    QLabel* Image1() const { return m_image1; }
    SevFrame* sTab() const { return m_sTab; }
    QListWidget* lstTabellen() const { return m_lstTabellen; }
    QLabel* lblTabellenAnzahl() const { return m_lblTabellenAnzahl; }
    SevFrame* sFelder(int index) const { return m_sFelder[index]; }
    SevText* txtDaten(int index) const { return m_txtDaten[index]; }
    QLabel* lblAnzahlFelder(int index) const { return index == 0 ? m_lblAnzahlFelder0 : m_lblAnzahlFelder2; }
    SevFrame* sErg() const { return m_sErg; }
    QTableView* lvErg() const { return m_lvErg; }
    ErgebnisModell* ergebnis() const { return m_ergebnis; }
    // Shown during a run: records done of all, and the button that ends it.
    SevProgress* prgLauf() const { return m_prgLauf; }
    SevCommand* cmdAbbrechen() const { return m_cmdAbbrechen; }
    // Ticked: each question of a run is answered No (go on) without being shown.
    SevCheck* chkOhneNachfrage() const { return m_chkOhneNachfrage; }
    // The progress bar's text for `besucht` of `gesamt` records (-1: unknown).
    static QString FortschrittText(long besucht, long gesamt);
    // Below the result list: the hints counted, the filter to rows with hints, the CSV export.
    QLabel* lblHinweise() const { return m_lblHinweise; }
    SevCheck* chkHinweise() const { return m_chkHinweise; }
    SevCommand* cmdExport() const { return m_cmdExport; }
    // Beside the export: puts back what the newest write run on this source
    // and table changed (enabled while there is one to undo).
    SevCommand* cmdRueckgaengig() const { return m_cmdRueckgaengig; }
    // Under the test box: a write run keeps the old values in the journal.
    SevCheck* chkJournal() const { return m_chkJournal; }

    // The source kind: the index of the selected option (0 file, 1 ODBC, 2 connection string).
    int QuellArt() const;
    // The ODBC connect text of kinds 1 and 2 (never with a typed password).
    QString Verbindungstext() const { return m_verbindungstext; }
    bool laeuft() const { return m_laeuft; }

Q_SIGNALS:
    // A run has opened its table and shows its progress; it reads its first
    // record once the slots connected here have returned.
    void laufBegonnen();

public:

    // Fills the drop-down list of the box with the names of the ODBC data sources.
    void OdbcQuellenLaden(SevText* box);
    // Opens the source, fills the table list and its count label, closes the source.
    void TabellenLaden();
    // Fills the five field boxes' lists with the fields of the table.
    void FelderLaden(const QString& tabelle);
    // The conversion run of the engine, with this window as its surface.
    void KonvertierungAusfuehren();
    // Undoes the newest write run on the chosen source and table, after a question.
    void LaufRueckgaengigMachen();
    // Saves the rows the result list shows as a CSV file at `pfad`; false
    // (and a message) when it cannot be written.
    bool ErgebnisExportieren(const QString& pfad);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    void Form_Load();
    void sOpt_Click(int index);
    void txt_Picked();
    void cmdVerbinden_Click();
    void lstTabellen_Click(int zeile);
    void txtDaten_Change();
    void chkTest_Click();
    void cmdAbbrechen_Click();
    void chkHinweise_Click();
    void cmdExport_Click();
    // Enables the undo button when the journal has a run to undo on the chosen source and table.
    void rueckgaengigPruefen();
    // The window during work on its own thread: input dropped but for cancel, progress shown.
    void arbeitBeginnen();
    void arbeitBeenden();
    // The hints counted, next to the report; the export button while there are rows.
    void hinweiseAnzeigen();

    // The source as the core opens it; the login held for it goes along.
    Quelle aktuelleQuelle() const;
    // Opens the source; for the table listing a source that wants a login it
    // lacks asks the user for one (Cancel: error 3059).
    std::unique_ptr<dao::Database> oeffnen(OeffnenZweck zweck, bool anmeldenFragen);
    void anmeldungVergessen();

    // KonvertierungsOberflaeche
    void zeileBeginnen() override;
    void zelleSetzen(ErgebnisSpalte spalte, std::string_view text) override;
    void kontoRotMarkieren() override;
    void hinweiseSetzen(const Hinweise& hinweise) override;
    void datensatzFehlgeschlagen(long datensatz, const QString& grund) override;
    void datensaetzeMelden(const QString& kopf, const std::vector<long>& nummern, int style) override;
    void fehlerAufgetreten(const Fehler& fehler) override;
    bool frage(const QString& text, int style) override;
    void meldung(const QString& text, int style) override;
    void fortschritt(long anzahl) override;
    void gesamt(long anzahl) override;

    // Lines of a report that names records, at most; the list marks them all.
    static constexpr long BerichtZeilenHoechstens = 40;

    // Shows the rows so far and the progress.
    void laufAnzeigen();
    // The cancel button, Escape or Alt+C during a run.
    void abbruchAnfordern();
    void fortschrittText();

    AnwendungsKontext& m_kontext;
    const QWidget* m_klientbereich;
    QString m_verbindungstext;
    Anmeldung m_anmeldung;
    QString m_anmeldungFuer; // the connect text the login was given for
    QString m_benutzer;      // the user typed last, offered again for the same connect text
    QString m_benutzerFuer;

    SevFrame* m_fFrame;
    SevCheck* m_chkTest;
    SevOptionGroup* m_sOpt;
    SevText* m_txt;
    SevCommand* m_cmdVerbinden;
    QLabel* m_image1;
    SevFrame* m_sTab;
    QListWidget* m_lstTabellen;
    QLabel* m_lblTabellenAnzahl;
    SevFrame* m_sFelder[2];
    SevText* m_txtDaten[5];
    QLabel* m_lblAnzahlFelder0;
    QLabel* m_lblAnzahlFelder2;
    SevFrame* m_sErg;
    QTableView* m_lvErg;
    ErgebnisModell* m_ergebnis;
    SevProgress* m_prgLauf;
    SevCommand* m_cmdAbbrechen;
    SevCheck* m_chkOhneNachfrage;
    QLabel* m_lblHinweise;
    SevCheck* m_chkHinweise;
    SevCommand* m_cmdExport;
    SevCommand* m_cmdRueckgaengig;
    SevCheck* m_chkJournal;
    long m_rueckgaengigLauf = 0; // the run the undo button undoes

    // The run.
    bool m_laeuft = false;
    bool m_sperren = false; // input other than the cancel button is dropped
    bool m_abbruch = false;
    HintergrundLauf* m_lauf = nullptr; // the run going on
    long m_gesamt = -1;
    long m_besucht = 0;
    QElapsedTimer m_seitAnzeige;
    QString m_fehlerDetails; // the engine's failure behind the next question or message
    // The record of the row begun last, for the details of a question.
    QString datensatzBeschreibung() const;
};
