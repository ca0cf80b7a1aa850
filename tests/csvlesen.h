#pragma once
// Reads back the CSV files of the result list's export in tests.
#include <QFile>
#include <QList>
#include <QStringList>

// Splits CSV text: ';' between fields, fields in double quotes where needed,
// lines ending in CR LF (the export) or, with `nurLf`, in LF (the command
// line's result rows).
inline QList<QStringList> csvZerlegen(const QString& text, bool nurLf = false) {
    QList<QStringList> zeilen;
    QStringList zeile;
    QString feld;
    bool inAnfuehrung = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inAnfuehrung) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                feld += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                inAnfuehrung = false;
            } else {
                feld += c;
            }
        } else if (c == QLatin1Char('"')) {
            inAnfuehrung = true;
        } else if (c == QLatin1Char(';')) {
            zeile << feld;
            feld.clear();
        } else if (c == QLatin1Char('\r') && !nurLf && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            zeile << feld;
            zeilen << zeile;
            zeile.clear();
            feld.clear();
            ++i;
        } else if (c == QLatin1Char('\n') && nurLf) {
            zeile << feld;
            zeilen << zeile;
            zeile.clear();
            feld.clear();
        } else {
            feld += c;
        }
    }
    if (!feld.isEmpty() || !zeile.isEmpty())
        zeilen << (zeile << feld); // a last line without CR LF: a fault the tests should see
    return zeilen;
}


// Reads a CSV file as the export writes it: BOM, ';', CR LF, fields in double quotes where needed.
inline QList<QStringList> csvLesen(const QString& pfad, bool* mitBom = nullptr) {
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray roh = f.readAll();
    if (mitBom)
        *mitBom = roh.startsWith("\xEF\xBB\xBF");
    if (roh.startsWith("\xEF\xBB\xBF"))
        roh.remove(0, 3);
    return csvZerlegen(QString::fromUtf8(roh));
}
