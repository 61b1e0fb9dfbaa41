#pragma once
// The 20-byte key that scrambles pack indexes. It is obfuscation, not a secret: packs made for a game
// must be scrambled with the key the game runs with. The default is built in (replaceable at build
// time with the CMake cache variable VELORIN_PACK_KEY); the environment variable VELORIN_PACK_KEY (40
// hex digits) replaces it when the first scrambled pack is read.
#include <array>
#include <cstdint>
#include <string>

#include "platform/outcome.h"

namespace velorin {

using PackKey = std::array<uint8_t, 20>;

// The key in force; taken from the environment on first use.
const PackKey& packIndexKey();
// Replaces the key (tools and tests). Packs already loaded keep what they read.
void setPackIndexKey(const PackKey& key);
// Parses 40 hex digits (either case); a failure leaves `key` unchanged.
[[nodiscard]] Outcome parsePackKey(const std::string& hex, PackKey& key);

}  // namespace velorin
