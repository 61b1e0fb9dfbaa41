#pragma once
// CSceneFields: the fields of one scene save, each bound under its name in the layout table
// (save/scene_layout.h) to a value that its owner keeps. An owner lists its fields once, in its
// transfer list; the same list binds the running values for a save and a staged copy for a load,
// so that the two directions cannot drift apart. The layout table, not the order of the binds,
// decides where a field stands in the stream.
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/serializer.h"

namespace velorin {

class CSceneFields {
public:
    struct CBinding {
        std::string_view name;
        void* value;
        // The bound type, for find().
        const void* type;
        // An optional field's presence flag, or null.
        bool* present;
        void (*save)(CSerializer& serializer, const void* value, int32_t tag);
        bool (*load)(CSerializer& serializer, void* value, int32_t tag);
    };

    // Binds a field: any value the serializer writes (an ISerializable object as ISerializable&).
    template <class T>
    void field(std::string_view name, T& value) {
        bind({name, &value, typeKey<T>(), nullptr, &saveAs<T>, &loadAs<T>});
    }
    // Binds a field that may be absent: it is written only while present holds; a load sets
    // present by whether the stream holds it.
    template <class T>
    void optional(std::string_view name, bool& present, T& value) {
        bind({name, &value, typeKey<T>(), &present, &saveAs<T>, &loadAs<T>});
    }

    // The value bound under the name as a T, or null when none is (its owner is not in this
    // engine). A name bound as another type is a fault of the engine, reported on stderr. Const
    // fields give the value to read only.
    template <class T>
    T* find(std::string_view name) {
        const CBinding* found = findBinding(name);
        if (!found) return nullptr;
        if (found->type != typeKey<T>()) return mistyped(name);
        return static_cast<T*>(found->value);
    }
    template <class T>
    const T* find(std::string_view name) const {
        return const_cast<CSceneFields*>(this)->find<T>(name);
    }
    const CBinding* findBinding(std::string_view name) const;

private:
    template <class T>
    static const void* typeKey() {
        static const char key = 0;
        return &key;
    }
    template <class T>
    static void saveAs(CSerializer& serializer, const void* value, int32_t tag) {
        serializer.save(*static_cast<const T*>(value), tag);
    }
    template <class T>
    static bool loadAs(CSerializer& serializer, void* value, int32_t tag) {
        return serializer.load(*static_cast<T*>(value), tag);
    }
    // A second bind of one name, or a name the layout table lacks, is a fault of the engine: it
    // is reported on stderr and the bind is ignored.
    void bind(const CBinding& binding);
    static std::nullptr_t mistyped(std::string_view name);

    std::vector<CBinding> bindings_;
};

}  // namespace velorin
