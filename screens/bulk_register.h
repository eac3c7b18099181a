#pragma once
// Many entries of the addition list registered into the database at once: after a music
// or disc import, and from the addition list for all its entries or a range. Each record
// goes into the first free slot with the record page's checks and the copy in the
// new-registration list; one the database already holds is left where it is.

#include <string>
#include <vector>

#include "core/cd_record.h"

namespace velm {

// What a bulk registration did.
struct BulkRegistration {
  int registered = 0;  // records that went into the database
  int already = 0;     // records the database already held, left in the addition list
  int refused = 0;     // records the record checks refused, left in the addition list
  int left = 0;        // records not tried because the database was full
  bool full = false;
  bool databaseSaved = false;  // the database was saved (nothing to save counts as saved)
  bool listSaved = false;      // the addition list was saved after the registered left it
};

// The same record for the duplicate test: barcode, track position, title entry or track,
// and title (trailing blanks ignored).
std::string RegistrationKey(const CdRecord& r);

// Registers the used entries among addition-list slots lo..hi in their order, saves the
// database (through its backup) and the new-registration list, then takes the registered
// entries out of the addition list and saves it. Nothing is shown.
BulkRegistration RegisterAdditionRange(int lo, int hi);

// The same with its boxes: the database and the new-registration list read when they are
// not yet, the counts box at the end, the full database's message with how many were left.
BulkRegistration register_addition_range(int lo, int hi);

// After an import of `count` records to the top of the addition list: the register
// question, then register_addition_range over them on yes.
void offer_import_registration(int count);

}  // namespace velm
