/*
 * Empties every record by replacing the whole struct with a default-built one.
 */
#include "save/manager/save_records.h"

namespace velorin {

void CSaveRecords::clear() { *this = CSaveRecords(); }

}  // namespace velorin
