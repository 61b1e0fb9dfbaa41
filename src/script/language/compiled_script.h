#pragma once
// Compiled script files: the blocks and labels of a script ready-made, read instead of script text
// when a file begins with "VSB", a version byte (not used) and a 0 byte. After the header: a 32-bit
// record count, then records of a 32-bit kind (0 block, 1 label, others skipped) and a text (32-bit
// length n, n bytes, a 0 byte); a block adds its 32-bit line, a 32-bit attribute count and its key and
// value texts; a label marks the index the next block will get. Little-endian throughout.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "script/language/script_block.h"

namespace velorin {

// Whether `bytes` (a whole file) is a compiled script. A file that ends right after the version
// byte counts: the terminating 0 it was read with stands in for the fifth byte.
bool isCompiledScript(std::string_view bytes);

// Appends the blocks of a compiled script to `blocks` and enters its labels. True on failure: a
// count or length that runs past the end of the bytes, or a missing header. Nothing is read beyond
// the bytes, and nothing is allocated for counts the bytes cannot hold.
[[nodiscard]] bool readCompiledScript(std::string_view bytes, std::vector<CScriptBlock>& blocks,
                                      std::map<std::string, int32_t>& labels);

}  // namespace velorin
