// Kontoflux: the windowed program. main() is the start routine and nothing else.
#include "modstart.h"
#include "frmmdi.h"
#include "platform/msgbox/qtmessagebox.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kontoflux"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarvo SEPA-Kontoflux"));
    QtMessageBox meldungen;
    MessageBoxServiceSetzen(&meldungen);
    frmMDI* mdi = Starten();
    if (!mdi)
        return 0;
    const int rc = QApplication::exec();
    delete mdi;
    MessageBoxServiceSetzen(nullptr);
    return rc;
}
