#pragma once
// The serializer extension that writes and reads the entries of the tween lists (the message
// layers' lists, the backlog's page tweens) under their own field tags.
#include <any>

#include "foundation/serializer.h"

namespace velorin {

struct CTweenInfo;

class CTweenInfoSerializer : public ISerializerExtension {
public:
    bool save(CSerializer& serializer, const std::any& value) override;
    bool load(CSerializer& serializer, const std::any& value) override;

    // The entry's fields, in stream order, in either direction.
    static void transfer(CFieldTransfer& fields, CTweenInfo& info);

    // Adds the extension to the serializer's process-wide list; later calls do nothing. Call before
    // the first tween list is written or read.
    static void registerOnce();
};

}  // namespace velorin
