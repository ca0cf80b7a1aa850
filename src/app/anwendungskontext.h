#pragma once
// What the running program shares between its windows and front ends: the
// program folder, the program database, the settings store, the names of user
// and computer, and the services for messages, file choosers, downloads and
// mail. The start routine builds one and hands it to every window it makes;
// a test builds one of its own. Nothing of it is process-wide.
#include "platform/settings/einstellungen.h"

#include <QString>

#include <memory>

class DateiAuswahlService;
class Herunterlader;
class MailVersand;
class MessageBoxService;
class Programmdatenbank;
class ShellOeffner;

class AnwendungsKontext {
public:
    // Where the program's files lie. The program folder holds what comes with
    // the program (DB/Daten.mdb, Hilfe/); the data folder what it writes (its
    // program database, the downloaded list). Run from the build folder both
    // are the folder of the executable; installed, the program folder is
    // read-only and the data folder is the user's own.
    struct Ablage {
        QString programmordner;
        QString datenordner;

        // Both in one folder: the build folder, a portable copy, a test.
        static Ablage einOrdner(const QString& ordner) { return {ordner, ordner}; }
        // Tells the two layouts apart by what lies beside the executable's
        // folder `exeOrdner`: installed, the shipped files are in
        // <prefix>/share/kontoflux next to <prefix>/bin, and the data folder is
        // <datenHome>/Kontoflux (datenHome empty: the user's XDG data home).
        // Otherwise everything stays in the executable's folder. Only relative
        // paths are used, so an unpacked package works wherever it lies.
        static Ablage ermitteln(const QString& exeOrdner, const QString& datenHome = QString());
    };

    // The services; the context borrows them, whoever built it keeps them alive.
    struct Dienste {
        MessageBoxService* meldungen = nullptr;
        DateiAuswahlService* dateiauswahl = nullptr;
        Herunterlader* herunterlader = nullptr;
        MailVersand* mail = nullptr;
        ShellOeffner* shell = nullptr;
    };

    AnwendungsKontext(Ablage ablage, QString einstellungsdatei, QString anwender, QString computer, Dienste dienste);
    // Program and data folder in one (tests, tools).
    AnwendungsKontext(const QString& programmordner, QString einstellungsdatei, QString anwender, QString computer,
                      Dienste dienste)
        : AnwendungsKontext(Ablage::einOrdner(programmordner), std::move(einstellungsdatei), std::move(anwender),
                            std::move(computer), dienste) {}
    ~AnwendungsKontext();
    AnwendungsKontext(const AnwendungsKontext&) = delete;
    AnwendungsKontext& operator=(const AnwendungsKontext&) = delete;

    // The folder of the shipped files: Hilfe/ and the template DB/Daten.mdb.
    const QString& programmordner() const { return m_ablage.programmordner; }
    // The folder the program writes to: its DB/Daten.mdb and the downloaded list.
    const QString& datenordner() const { return m_ablage.datenordner; }
    // The program database the program works on: DB/Daten.mdb in the data folder.
    QString programmdatenbankPfad() const;
    // Where the bank code update puts the downloaded list: BLZ.csv in the data folder.
    QString listendatei() const;
    // The journal of write runs: the setting "JournalDatei", else Journal.db in the data folder.
    QString journaldatei() const;

    Programmdatenbank& programmdatenbank() { return *m_programmdatenbank; }
    const Programmdatenbank& programmdatenbank() const { return *m_programmdatenbank; }
    // Opens the program database with the password of the settings. True when
    // open; shows nothing, the caller tells the user (DatenbankFehlerMeldung()).
    // When the data folder is not the program folder and holds no database
    // yet, the shipped one is copied there first.
    bool DatenbankOeffnen();
    void DatenbankSchliessen();

    EinstellungsSpeicher& einstellungen() { return m_einstellungen; }
    const EinstellungsSpeicher& einstellungen() const { return m_einstellungen; }

    // User and computer name as captured when the context was built.
    const QString& anwender() const { return m_anwender; }
    const QString& computer() const { return m_computer; }

    MessageBoxService& meldungen() const;
    // A message through the context's service; returns the answer (vb::OK, vb::Yes, vb::No).
    int MsgBox(const QString& text, int style, const QString& title) const;
    // A message with details the user may unfold (the cause of an error).
    int MsgBox(const QString& text, int style, const QString& title, const QString& details) const;
    DateiAuswahlService* dateiauswahl() const { return m_dienste.dateiauswahl; }
    Herunterlader* herunterlader() const { return m_dienste.herunterlader; }
    MailVersand* mail() const { return m_dienste.mail; }
    // Opens an address or document with the desktop's program; false when
    // nothing took it (or the context has no opener).
    bool ShellOeffnen(const QString& adresse) const;

private:
    Ablage m_ablage;
    EinstellungsSpeicher m_einstellungen;
    QString m_anwender;
    QString m_computer;
    Dienste m_dienste;
    std::unique_ptr<Programmdatenbank> m_programmdatenbank;
};
