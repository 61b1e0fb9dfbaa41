/*
 * Writes and reads one tween entry for the serializer's extension mechanism: save and load both
 * take a CTweenInfo pointer out of the std::any and run the same field list, so the two directions
 * differ only in the saving flag. Each field goes through a numbered tag rather than by position
 * alone. registerOnce puts a single instance on the serializer's process-wide list and must run
 * before any tween list is written or read.
 */
#include "text/tween_info_serializer.h"

#include <memory>

#include "text/tween_info.h"

namespace velorin {
namespace {

// Field tags of a tween entry.
enum : int32_t {
    // These numbers are the fields' tags in the stream; they are set apart from the order in which
    // transfer visits the fields, so reordering transfer does not renumber them.
    kOut = 1,
    kYoyo = 2,
    kDiff = 3,
    kEase = 4,
    kParam = 5,
    kDelay = 6,
    kTime = 7,
    kEntire = 8,
    kRandomDelay = 9
};

// The any must hold a CTweenInfo pointer, not a CTweenInfo value; any other content or a null
// pointer returns false without touching the serializer.
bool transferHeld(CSerializer& serializer, const std::any& value, bool saving) {
    CTweenInfo* const* holder = std::any_cast<CTweenInfo*>(&value);
    if (!holder || !*holder) return false;
    CFieldTransfer fields(serializer, saving);
    CTweenInfoSerializer::transfer(fields, **holder);
    return true;
}

}  // namespace

// One list serves both save and load, so a field added here is written and read in the same place,
// and the two cannot drift apart.
void CTweenInfoSerializer::transfer(CFieldTransfer& fields, CTweenInfo& info) {
    fields.field(info.param, kParam);
    fields.field(info.entire, kEntire);
    fields.field(info.ease, kEase);
    fields.field(info.diff, kDiff);
    fields.field(info.time, kTime);
    fields.field(info.delay, kDelay);
    fields.field(info.randomdelay, kRandomDelay);
    fields.field(info.yoyo, kYoyo);
    fields.field(info.out, kOut);
}

bool CTweenInfoSerializer::save(CSerializer& serializer, const std::any& value) {
    return transferHeld(serializer, value, true);
}

bool CTweenInfoSerializer::load(CSerializer& serializer, const std::any& value) {
    return transferHeld(serializer, value, false);
}

void CTweenInfoSerializer::registerOnce() {
    // The extension list is process-wide and never shrinks: one entry serves every engine.
    static const bool registered = [] {
        CSerializer::registerExtension(std::make_shared<CTweenInfoSerializer>());
        return true;
    }();
    (void)registered;
}

}  // namespace velorin
