#pragma once
// Before a writing run touches a record: every ticked target field must be
// one the run can write. A field that the database computes itself (a
// generated column) would refuse every record's save; the run is refused at
// the start instead, with the field named.
#include "konvertierung.h"

namespace dao {
class Recordset;
}

// `index` holds the fields' positions in `rs` by role (negative: no such
// field, which the run reports at its own time). True when the run may
// start: it only tests, or every ticked target can be written. Otherwise the
// user has been told which field (ui.meldung) and the run must end before
// the first record.
bool ZielfelderBeschreibbar(const dao::Recordset& rs, const int index[FeldRollenAnzahl],
                            const KonvertierungsAuftrag& auftrag, KonvertierungsOberflaeche& ui);
