#pragma once
// The main window: command bar at the top, the background window in the
// client area, the status bar at the bottom. Its load step restores position,
// size and theme; its close step stores them and closes the program database.
#include "befehle.h"
#include "platform/os/einzelinstanz.h"
#include "platform/ribbon/imagelist.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class ACPRibbon;
class AnwendungsKontext;
class frmBackground;
class QAction;
class QLabel;
class QTimer;

class frmMDI : public QMainWindow {
    Q_OBJECT
public:
    // instanz: the single-instance guard; nullptr uses the user's own.
    explicit frmMDI(AnwendungsKontext& kontext, std::unique_ptr<EinzelInstanz> instanz = nullptr);
    ~frmMDI() override;

    // Runs the load step and shows the window. False when another instance
    // already runs: then nothing was built, shown or written.
    bool Anzeigen();

    void MenueNeuAufbauen();
    // Switches the theme by name ("Schwarz", "Blau", "Silber", "Grün") or number ("0".."3").
    void ThemaSetzen(const QString& wert);
    // The command line that opens `pfad` with its associated program, or empty.
    static QString ZugeordnetesProgramm(const QString& pfad);
    // Opens the document with its associated program, else with whatever the desktop opens it with.
    enum class Start { Gestartet, KeinProgramm, Fehlgeschlagen };
    Start DokumentStarten(const QString& pfad) const;

    // The command's action. Triggering it runs the command once the
    // triggering call has returned (a click, a key, an accessibility press).
    QAction* aktion(Befehl befehl) const { return m_aktionen.value(befehl); }

    // A dialog window of the program, made on first use; a later command
    // brings the open one forward. Later windows register their maker here.
    using Fabrik = std::function<QWidget*()>;
    void fensterRegistrieren(Befehl befehl, Fabrik fabrik);
    QWidget* offenesFenster(Befehl befehl) const;

    ACPRibbon* ACPRibbon1() const { return m_ribbon; }
    frmBackground* Hintergrund() const { return m_hintergrund; }
    QWidget* Klientbereich() const { return m_klient; }
    QLabel* Panel(int nummer) const; // 1..7
    // Client area size in twips (dialog windows centre on it).
    int ScaleWidth() const;
    int ScaleHeight() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    bool Form_Load();
    void Form_Resize();
    void Form_Unload();
    void AktionenAnlegen();
    void MenueAufbauen();
    void StatusbarAufbauen();
    void BefehlAusfuehren(Befehl befehl);
    void HandbuchOeffnen();
    void FensterZeigen(Befehl befehl);
    void uhrAktualisieren();

    AnwendungsKontext& m_kontext;
    std::unique_ptr<EinzelInstanz> m_instanz;
    ACPRibbon* m_ribbon = nullptr;
    QWidget* m_klient = nullptr;
    frmBackground* m_hintergrund = nullptr;
    QList<QLabel*> m_panels;
    QTimer* m_uhr = nullptr;
    bool m_geladen = false;
    bool m_entladen = false;
    QHash<Befehl, QAction*> m_aktionen;
    QHash<Befehl, Fabrik> m_fabriken;
    QHash<Befehl, QPointer<QWidget>> m_fenster;
};
