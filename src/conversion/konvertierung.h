#pragma once
// The conversion run: walks every record of the chosen table, reads bank code
// and account number, looks up bank name and BIC, builds the IBAN, reports one
// result row per record and, unless testing, writes the ticked target fields.
// It draws nothing and asks nothing itself: the caller (the conversion window,
// the command-line tool, a test) answers through KonvertierungsOberflaeche.
#include "quelle.h"

#include <QString>

class Programmdatenbank;

// The five result columns.
enum Spalte { SpalteBLZ = 0, SpalteKonto = 1, SpalteBankname = 2, SpalteBIC = 3, SpalteIBAN = 4 };

struct KonvertierungsAuftrag {
    Quelle quelle;
    QString tabelle;   // as listed, a leading "dbo." is removed
    QString felder[5]; // field names: 0 bank code, 1 account, 2 IBAN, 3 BIC, 4 bank name
    // Records saved per transaction on the user's database; every saved record
    // is committed whichever way the run ends.
    int stapelGroesse = 10000;
};

class KonvertierungsOberflaeche {
public:
    virtual ~KonvertierungsOberflaeche() = default;
    // A new result row; the cells start empty.
    virtual void zeileBeginnen() = 0;
    // Sets a cell of the row begun last.
    virtual void zelleSetzen(int spalte, const QString& text) = 0;
    // Column "Konto" of the row begun last turns red.
    virtual void kontoRotMarkieren() = 0;
    // Test mode: 0 writes, anything else only tests. Read for every record.
    virtual int testmodus() = 0;
    // Tick of target box 2 (IBAN), 3 (BIC) or 4 (bank name): 1 = write it. Read per written record.
    virtual int zielHaken(int index) = 0;
    // A Yes/No question; true when the user answers Yes (= abort).
    virtual bool frage(const QString& text, int style) = 0;
    // A message with an OK button: the report and the key message.
    virtual void meldung(const QString& text, int style) = 0;
    // Called after every record with the number of records visited.
    virtual void fortschritt(long) {}
    // Once the table is open: the number of its records, -1 when unknown.
    virtual void gesamt(long) {}
    // Asked after every record: true ends the run as a Yes to an abort
    // question does; records saved so far stay saved.
    virtual bool abbruchGewuenscht() { return false; }
};

// How a run ended.
struct KonvertierungsErgebnis {
    enum Art { Bericht, Abgebrochen } art = Bericht;
    long datensaetze = 0;           // records visited
    long nichtVerarbeitet = 0;      // records with an empty bank code or account number
    bool quelleNichtGeoeffnet = false; // the database or table could not be opened
};

// Bank names and BICs come from `programmdatenbank`; a closed one fails every lookup.
KonvertierungsErgebnis KonvertierungAusfuehren(const KonvertierungsAuftrag& auftrag,
                                               const Programmdatenbank& programmdatenbank,
                                               KonvertierungsOberflaeche& ui);
