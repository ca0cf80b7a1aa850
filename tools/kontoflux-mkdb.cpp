// Build tool: creates the program database at the path given and, when a
// bank code file is named, fills the table BLZ from it through the program's
// own import.
#include "bankdata/moddatensystem.h"
#include "bankdata/modexport.h"
#include "platform/dao/dao.h"
#include "platform/konstanten.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 2 && args.size() != 3) {
        err << "Aufruf: kontoflux-mkdb ZIELDATEI [BANKLEITZAHLENDATEI]\n";
        return 2;
    }
    const QString ziel = args.at(1);
    const QString neu = ziel + QStringLiteral(".neu");
    try {
        ProgrammDatenbankAnlegen(neu, StandardDatenbankPasswort());
        if (args.size() == 3) {
            Programmdatenbank db;
            if (!db.DatenbankOeffnen(neu, StandardDatenbankPasswort()))
                throw Fehler(3343, QStringLiteral("Die neue Programmdatenbank lässt sich nicht öffnen."));
            BLZImportFehler grund;
            const bool ok = BLZImportieren(db, args.at(2), nullptr, &grund);
            db.DatenbankSchliessen();
            if (!ok) {
                err << "Die Bankleitzahlendatei " << args.at(2) << " konnte nicht eingelesen werden. "
                    << grund.meldung() << "\n";
                QFile::remove(neu);
                return 1;
            }
        }
    } catch (const Fehler& f) {
        err << "Programmdatenbank konnte nicht angelegt werden: Fehler " << f.Number() << ": " << f.Description()
            << "\n";
        QFile::remove(neu);
        return 1;
    }
    // Replace the old file only once the new one is complete.
    QFile::remove(ziel);
    if (!QFile::rename(neu, ziel)) {
        err << "Programmdatenbank konnte nicht nach " << ziel << " geschrieben werden.\n";
        return 1;
    }
    return 0;
}
