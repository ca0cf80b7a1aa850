// Build tool: creates the program database at the path given.
#include "bankdata/moddatensystem.h"
#include "platform/konstanten.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "Aufruf: kontoflux-mkdb ZIELDATEI\n";
        return 2;
    }
    try {
        ProgrammDatenbankAnlegen(args.at(1), StandardDatenbankPasswort());
    } catch (const Fehler& f) {
        err << "Programmdatenbank konnte nicht angelegt werden: Fehler " << f.Number() << ": " << f.Description()
            << "\n";
        return 1;
    }
    return 0;
}
