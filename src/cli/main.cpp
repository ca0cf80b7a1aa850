// kontoflux-cli: the program's work without windows.
#include <QCoreApplication>
#include <QTextStream>

namespace {
const char* const Hilfe =
    "Kontoflux – SEPA-Umstellung deutscher Zahlungsdaten ohne Fenster\n"
    "\n"
    "Aufruf: kontoflux-cli BEFEHL [OPTIONEN]\n"
    "\n"
    "Befehle:\n"
    "  --help    zeigt diese Hilfe\n";
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    out << QString::fromUtf8(Hilfe);
    if (args.size() < 2 || args.at(1) == QLatin1String("--help") || args.at(1) == QLatin1String("-h"))
        return 0;
    return 2;
}
