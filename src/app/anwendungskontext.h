#pragma once
// What the running program shares between its windows and front ends: the
// program folder, the program database, the settings store, the names of user
// and computer, and the services for messages, file choosers, downloads and
// mail. The start routine builds one and hands it to every window it makes;
// a test builds one of its own. Nothing of it is process-wide.
#include "bankdata/moddatensystem.h"
#include "platform/settings/einstellungen.h"

#include <QString>

class DateiAuswahlService;
class Herunterlader;
class MailVersand;
class MessageBoxService;
class ShellOeffner;

class AnwendungsKontext {
public:
    // The services; the context borrows them, whoever built it keeps them alive.
    struct Dienste {
        MessageBoxService* meldungen = nullptr;
        DateiAuswahlService* dateiauswahl = nullptr;
        Herunterlader* herunterlader = nullptr;
        MailVersand* mail = nullptr;
        ShellOeffner* shell = nullptr;
    };

    AnwendungsKontext(QString programmordner, QString einstellungsdatei, QString anwender, QString computer,
                      Dienste dienste);
    AnwendungsKontext(const AnwendungsKontext&) = delete;
    AnwendungsKontext& operator=(const AnwendungsKontext&) = delete;

    // The folder of the program: DB/ and Hilfe/ lie below it.
    const QString& programmordner() const { return m_programmordner; }

    Programmdatenbank& programmdatenbank() { return m_programmdatenbank; }
    const Programmdatenbank& programmdatenbank() const { return m_programmdatenbank; }
    // Opens DB/Daten.mdb with the password of the settings. True when open;
    // shows nothing, the caller tells the user (DatenbankFehlerMeldung()).
    bool DatenbankOeffnen();
    void DatenbankSchliessen() { m_programmdatenbank.DatenbankSchliessen(); }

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
    QString m_programmordner;
    EinstellungsSpeicher m_einstellungen;
    QString m_anwender;
    QString m_computer;
    Dienste m_dienste;
    Programmdatenbank m_programmdatenbank;
};
