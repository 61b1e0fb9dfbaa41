/*
 * Derives a loop part's path by turning a trailing "_a" of the name's stem into "_b", keeping the
 * extension.
 */
#include "sound/loop_part.h"

namespace velorin {

std::string loopPartPath(const std::string& introPath) {
    const CFileName name(introPath);
    std::string stem = name.getPathWithoutExtension();
    if (stem.size() < 2 || stem.compare(stem.size() - 2, 2, "_a") != 0) return "";
    stem.resize(stem.size() - 2);
    return stem + "_b." + name.getExtension();
}

}  // namespace velorin
