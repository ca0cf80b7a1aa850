#pragma once
// Undoing a write run from its journal: the run's table is walked once; a
// record the run saved whose targets still hold exactly what the run wrote
// gets its old values back, in batches of one transaction each. A record
// changed since (by another program or a later run) is left as it is and
// named; one that already holds its old values is passed over. The run is
// marked undone once the walk has reached the table's end.
#include "konvertierung.h"

#include <utility>
#include <vector>

class Journal;

struct RueckgaengigErgebnis {
    enum Art {
        Fertig,       // walked to the end; `gelassen` names the records left
        NichtsZuTun,  // the run was undone before, or there is none to undo
        Abgebrochen,  // ended early (cancel, a failure): what was committed stays
        NichtMoeglich // no such run, the source or table could not be opened, the journal not read
    } art = NichtMoeglich;
    long lauf = 0;
    long zurueckgesetzt = 0;
    long schonAlt = 0; // records that held their old values already
    std::vector<std::pair<long, QString>> gelassen; // records left, and why
};

// Undoes run `nr` of `journal` (0: the newest not yet undone) on `quelle`,
// which must be the run's source (a file, or a connection with its login).
// Progress, cancel and the closing report go through `ui` (gesamt,
// fortschritt, abbruchGewuenscht, meldung); the report lists at most
// `zeilenHoechstens` left records (negative: all).
RueckgaengigErgebnis LaufRueckgaengigMachen(Journal& journal, long nr, const Quelle& quelle,
                                            KonvertierungsOberflaeche& ui, long zeilenHoechstens = -1,
                                            int stapelGroesse = 0);

// The source a run was made on, as far as the journal knows it (no password).
Quelle JournalQuelleOeffnen(QuellArt art, const QString& text);
