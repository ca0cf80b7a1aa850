#pragma once
// Queued saves for a server reached over the network, offered by the
// recordsets that can take them (the ODBC backend's); a caller asks a
// recordset for it with dynamic_cast<dao::Vormerker*>.
#include "dao.h"

#include <span>

namespace dao {

// Queued saves for a server reached over the network: the typed save of
// the current record is queued instead of run (false when it cannot be:
// nothing is queued then, and the caller saves the record itself after
// sending what is queued). VorgemerktSenden sends the queue and is true
// when every record was saved; otherwise the first VorgemerktGespeichert()
// records of the queue were saved and none after them, and
// VorgemerktEinzeln(i) saves the i-th queued record alone, failing as
// Update would. The queue is emptied by VorgemerktLeeren.
class Vormerker {
public:
    virtual ~Vormerker() = default;
    virtual bool TexteVormerken(std::span<const Recordset::TextZuweisung> werte) = 0;
    // Whether this recordset queues saves at all.
    virtual bool KannVormerken() const = 0;
    virtual bool VorgemerktSenden() = 0;
    virtual int VorgemerktGespeichert() const = 0;
    virtual void VorgemerktEinzeln(int i) = 0;
    virtual void VorgemerktLeeren() = 0;
};

} // namespace dao
