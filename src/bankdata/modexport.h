#pragma once
// Import of a bank code list into the table BLZ of the program database.
#include <QByteArray>
#include <QString>

class Programmdatenbank;

// Where the import reports its progress: a range, then the number of lines read so far.
class Fortschritt {
public:
    virtual ~Fortschritt() = default;
    virtual void setBereich(int minimum, int maximum) = 0;
    virtual void setWert(int wert) = 0;
};

// The formats a bank code list may come in.
enum class ListenFormat {
    Hersteller,     // the maker's list: header line, ';' between raw fields, Windows-1252
    BundesbankFest, // the Bundesbank's fixed-width file, no header, ISO-8859-15
    BundesbankCsv,  // the Bundesbank's CSV: header "Bankleitzahl";"Merkmal";..., quoted values
};
// Tells the format from the first two lines of a list (the second may be empty).
ListenFormat ListenFormatErkennen(const QByteArray& ersteZeile, const QByteArray& zweiteZeile = QByteArray());

// Replaces the contents of BLZ with the rows of the list at `pfad`. True when
// every line was stored; false on any failure, and then BLZ is exactly as it
// was before. Shows no message of its own.
bool BLZImportieren(const Programmdatenbank& programmdatenbank, const QString& pfad, Fortschritt* fortschritt);

// 8-bit text as the lists use it.
QString Windows1252ZuText(const QByteArray& bytes);
QString Latin9ZuText(const QByteArray& bytes);
