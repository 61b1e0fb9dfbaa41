/*
 * Keeps a scene save's bindings: a bind needs a layout-table row and an unbound name, lookups scan
 * the list by name, and a type mismatch is reported on stderr.
 */
#include "save/scene_fields.h"

#include <cstdio>
#include <string>

#include "save/scene_layout.h"

namespace velorin {

void CSceneFields::bind(const CBinding& binding) {
    if (!findSceneRow(binding.name)) {
        std::fprintf(stderr, "velorin: the scene field \"%.*s\" has no row in the save layout; not saved\n",
                     static_cast<int>(binding.name.size()), binding.name.data());
        return;
    }
    // The first binding stays, so a second bind cannot replace the value a save writes or a load
    // fills.
    if (findBinding(binding.name)) {
        std::fprintf(stderr, "velorin: the scene field \"%.*s\" is bound twice; the first stays\n",
                     static_cast<int>(binding.name.size()), binding.name.data());
        return;
    }
    bindings_.push_back(binding);
}

const CSceneFields::CBinding* CSceneFields::findBinding(std::string_view name) const {
    for (const CBinding& binding : bindings_) {
        if (binding.name == name) return &binding;
    }
    return nullptr;
}

// Returning nullptr lets find return it directly as its T* result.
std::nullptr_t CSceneFields::mistyped(std::string_view name) {
    std::fprintf(stderr,
                 "velorin: the scene field \"%.*s\" is asked for as another type than it is bound as\n",
                 static_cast<int>(name.size()), name.data());
    return nullptr;
}

}  // namespace velorin
