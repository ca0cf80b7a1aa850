#pragma once
// The result list as a CSV file for a spreadsheet: UTF-8 with a byte order
// mark (so a spreadsheet reads the umlauts right without asking), ';' between
// the fields (the separator a German spreadsheet expects), CR LF after each
// line, a header line with the six column names, the rows in the order given.
// A field holding ';', '"' or a line break is put in double quotes, a quote
// in it doubled.
#include <QByteArray>
#include <QSaveFile>
#include <QString>

class ErgebnisCsv {
public:
    // Begins the file at `pfad` with the header. The file appears under its
    // name only when abschliessen succeeds; until then an older file of that
    // name stays as it was, and after a failure too. A symbolic link is
    // written through (the link stays); a device, a pipe or a folder under
    // that name is refused. False, with fehler() set, when the file cannot be
    // created.
    bool oeffnen(const QString& pfad);
    // One row of ErgebnisSpaltenAnzahl cells.
    void zeile(const QString* zellen);
    // Writes what is left and puts the file in place only when every byte
    // reached it; false, with fehler() set, on failure (nothing replaced then).
    bool abschliessen();
    // Drops the file (nothing is written under its name).
    void verwerfen();
    QString fehler() const { return m_fehler; }

private:
    void feld(const QString& text);
    bool leeren();

    QSaveFile m_datei;
    QByteArray m_puffer;
    QString m_fehler;
    bool m_offen = false;
};
