#pragma once
// One field of a saved record, written (Save) under its tag or read back from it, so that a record's
// save and load share one list of fields and cannot drift apart. A field the stream lacks keeps its
// value.
#include <cstdint>

#include "foundation/serializer.h"

namespace velorin {

template <bool Save, class T>
void transferField(CSerializer& serializer, T& value, int32_t tag) {
    if constexpr (Save) {
        serializer.save(value, tag);
    } else {
        (void)serializer.load(value, tag);
    }
}

}  // namespace velorin
