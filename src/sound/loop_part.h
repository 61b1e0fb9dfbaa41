#pragma once
// The loop-part rule shared by the file-backed sources.
#include <memory>
#include <string>

#include "foundation/file.h"
#include "foundation/file_name.h"
#include "sound/sound.h"

namespace velorin {

// "se\bell_a.ogg" gives "se\bell_b.ogg"; "" when the name has no "_a" ending.
std::string loopPartPath(const std::string& introPath);

template <class T>
std::shared_ptr<ISound> openLoopPart(const CFile& file) {
    const std::string path = loopPartPath(file.getPath());
    if (path.empty()) return nullptr;
    std::shared_ptr<CFile> loopFile = file.clone(false);
    if (!loopFile || loopFile->open(path)) return nullptr;
    auto part = std::make_shared<T>();
    if (part->open(loopFile)) return nullptr;
    return part;
}

}  // namespace velorin
