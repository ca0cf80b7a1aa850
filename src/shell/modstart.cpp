#include "modstart.h"

#include "bankdata/moddatensystem.h"
#include "frmmdi.h"
#include "moduserermitteln.h"
#include "platform/os/einzelinstanz.h"

#include <QApplication>

frmMDI* Starten(std::unique_ptr<EinzelInstanz> instanz) {
    // 1. The platform's controls need no registration with Qt; the
    //    application object that main() created has set them up.
    // 2./3. Names of user and computer, kept for the whole run.
    strAnwender = UserErmitteln();
    strComputer = ComputerErmitteln();
    // 4. Program database; a failure shows its own message and start-up goes on.
    DatenbankOeffnen();
    // 5. Main window: its load step first refuses a second instance.
    auto* mdi = frmMDI::instanz();
    if (!mdi)
        mdi = new frmMDI(std::move(instanz));
    if (!mdi->Anzeigen()) {
        delete mdi;
        DatenbankSchliessen();
        return nullptr;
    }
    return mdi;
}
