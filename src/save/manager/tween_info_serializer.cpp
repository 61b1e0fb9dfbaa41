/*
 * Lets the serializer write and read a CTweenInfo reached through a std::any; save and load share
 * one field list, so both go through the fields in the same order.
 */
#include "foundation/serializer.h"
#include "save/manager/save_data.h"
#include "text/tween_info.h"

namespace velorin {
namespace {

// Field tags of a tween entry.
enum : int32_t { kOut = 1, kYoyo = 2, kDiff = 3, kEase = 4, kParam = 5, kDelay = 6, kTime = 7, kEntire = 8, kRandomDelay = 9 };

template <bool Save>
bool transfer(CSerializer& serializer, const std::any& value) {
    CTweenInfo* const* holder = std::any_cast<CTweenInfo*>(&value);
    // Anything other than a non-null CTweenInfo pointer makes the call return false before the
    // stream is touched; the fields then go in their own order, not in tag-number order.
    if (!holder || !*holder) return false;
    CTweenInfo& info = **holder;
    auto field = [&serializer](auto& value, int32_t tag) { transferField<Save>(serializer, value, tag); };
    field(info.param, kParam);
    field(info.entire, kEntire);
    field(info.ease, kEase);
    field(info.diff, kDiff);
    field(info.time, kTime);
    field(info.delay, kDelay);
    field(info.randomdelay, kRandomDelay);
    field(info.yoyo, kYoyo);
    field(info.out, kOut);
    return true;
}

}  // namespace

bool CSaveData::CTweenInfoSerializer::save(CSerializer& serializer, const std::any& value) {
    return transfer<true>(serializer, value);
}

bool CSaveData::CTweenInfoSerializer::load(CSerializer& serializer, const std::any& value) {
    return transfer<false>(serializer, value);
}

}  // namespace velorin
