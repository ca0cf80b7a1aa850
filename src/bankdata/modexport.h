#pragma once
// Import of a bank code list into the table BLZ of the program database.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

class QIODevice;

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

// The character set of a list's text: UTF-8, or the 8-bit set of its format
// (Windows-1252 for the maker's list and the Bundesbank CSV, ISO-8859-15 for
// the Bundesbank's fixed-width file).
enum class Zeichensatz { AchtBit, Utf8 };
// Tells the character set of a whole list: a UTF-8 byte order mark, else text
// that is valid UTF-8 from the first byte to the last, else the 8-bit set.
// Reads a seekable device through and returns to where it was.
Zeichensatz ZeichensatzErkennen(QIODevice& quelle);
// The one decoder of list text, for every format.
QString ListenText(const QByteArray& bytes, Zeichensatz zeichensatz, ListenFormat format);

// What the reader found out about a list's make-up while reading it.
struct ListenAufbau {
    ListenFormat format = ListenFormat::Hersteller;
    Zeichensatz zeichensatz = Zeichensatz::AchtBit;
    QByteArray kopf;                  // the first line, without a byte order mark
    int kopfFelder = 0;               // fields of the header line; 0 for the fixed-width file
    int letzteZeile = 0;              // number of the last line read
    bool letzteZeileOffen = false;    // the last line ends without a line break
};

// Why an import failed: the line of the list (1 = the first line; 0 when no
// line is concerned, as for a file that cannot be opened) and what was wrong.
struct BLZImportFehler {
    int zeile = 0;
    QString text;
    // "Zeile N: text", or the text alone when no line is concerned.
    QString meldung() const;
};

// The fields of one line of a list in the column order of BLZ (an invalid
// QVariant is Null). Raises Fehler 3000 when the line does not fit the
// format (a fixed-width line shorter than a record).
QVector<QVariant> BLZZeileZerlegen(ListenFormat format, const QByteArray& zeile,
                                   Zeichensatz zeichensatz = Zeichensatz::AchtBit);

// Whether the fields of one record look like a bank's: as many fields as the
// header names (the fixed-width file has its own width), a bank code of eight
// digits, the feature 1 or 2, a name, a BIC that is empty or has the form of a
// BIC, no field longer than the Bundesbank's file allows it and no control
// characters. Empty when it does; otherwise the German reason.
QString BLZSatzPruefen(const ListenAufbau& aufbau, const QVector<QVariant>& felder);

// Reads a whole list: tells its format from the first lines, splits it into
// lines (CR, CR LF or LF), decodes it by its character set and hands each
// record with its line number to `datensatz`. A byte order mark and a header
// line are passed over, and so are empty lines of the Bundesbank's formats (an
// empty line of the maker's list is an empty record). False, with `fehler`
// filled, when the list is empty, cannot be read, a line does not fit its
// format, or `datensatz` raised a Fehler for it. `aufbau`, when given, is
// filled before the first record is handed on and completed at the end.
bool BLZListeLesen(QIODevice& quelle, const std::function<void(int zeile, const QVector<QVariant>& felder)>& datensatz,
                   BLZImportFehler& fehler, ListenAufbau* aufbau = nullptr);

// Replaces the contents of BLZ with the rows of the list at `pfad`. True when
// every line was stored; false on any failure, and then BLZ is exactly as it
// was before, and `fehler` (when given) says why. Shows no message of its own.
bool BLZImportieren(const Programmdatenbank& programmdatenbank, const QString& pfad, Fortschritt* fortschritt,
                    BLZImportFehler* fehler = nullptr);

// 8-bit text as the lists use it.
QString Windows1252ZuText(const QByteArray& bytes);
QString Latin9ZuText(const QByteArray& bytes);
