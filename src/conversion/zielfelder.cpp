/*
 * Before a conversion run writes anything, checks that each ticked target field (IBAN, BIC, bank
 * name) present in the recordset can be written. A test run skips the check, and the first
 * unwritable field ends it with a message naming that field.
 */
#include "zielfelder.h"

#include "platform/dao/dao.h"
#include "platform/dao/fehlernummern.h"
#include "platform/konstanten.h"
#include "platform/msgbox/msgbox.h"

bool ZielfelderBeschreibbar(const dao::Recordset& rs, const int index[FeldRollenAnzahl],
                            const KonvertierungsAuftrag& auftrag, KonvertierungsOberflaeche& ui) {
    if (auftrag.testen)
        return true;
    for (const FeldRolle ziel : {FeldRolle::IBAN, FeldRolle::BIC, FeldRolle::Bankname}) {
        const int i = index[int(ziel)];
        // A role with no field (negative index), an unticked target or a writable field is passed
        // over; only a ticked, present, unwritable one stops the run.
        if (i < 0 || !auftrag.zielSchreiben(ziel) || rs.FeldBeschreibbar(i))
            continue;
        const QString text = dao::BerechnetesFeldText(auftrag.felder[ziel]) + konst::CRLF +
                             QStringLiteral("Bitte wählen Sie ein anderes Zielfeld oder nehmen Sie den Haken heraus. "
                                            "Es wurde kein Datensatz verarbeitet.");
        ui.meldung(text, vb::OKOnly + vb::Exclamation);
        return false;
    }
    return true;
}
