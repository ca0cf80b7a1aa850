#pragma once
// The program database: the password-protected file DB/Daten.mdb below the
// application folder, opened once at start-up and closed when the main window
// closes. The bank lookup and the import use its one handle.
#include "platform/dao/dao.h"

#include <memory>

// The open program database and whether it is open, as one object: the open
// state is the handle being there, so the two can never disagree.
class Programmdatenbank {
public:
    Programmdatenbank() = default;
    // Takes over a database opened elsewhere (tools and tests that build their own file).
    explicit Programmdatenbank(std::unique_ptr<dao::Database> db) : m_db(std::move(db)) {}
    Programmdatenbank(const Programmdatenbank&) = delete;
    Programmdatenbank& operator=(const Programmdatenbank&) = delete;
    ~Programmdatenbank() { DatenbankSchliessen(); }

    // Opens the file with the password; an open database is closed first.
    // True when it is open. Shows nothing: the caller tells the user.
    bool DatenbankOeffnen(const QString& pfad, const QString& passwort);
    void DatenbankSchliessen();

    bool offen() const { return m_db != nullptr; }
    // The open database; raises error 91 when it is not open.
    dao::Database& db() const;

private:
    std::unique_ptr<dao::Database> m_db;
};

// The message the user reads when the program database cannot be opened.
QString DatenbankFehlerMeldung();

// Path of the program database below a program folder: <ordner>/DB/Daten.mdb.
QString ProgrammDatenbankPfad(const QString& programmordner);

// The password the shipped database is built with (the setting's default).
const QString& StandardDatenbankPasswort();

// Creates a new program database at `pfad` (an existing file is replaced):
// the table BLZ and the saved queries, no bank rows.
void ProgrammDatenbankAnlegen(const QString& pfad, const QString& passwort);

// The columns of table BLZ in order; the bank code list's fields go into them by position.
const QStringList& BlzSpalten();
