#pragma once
// Finding a saved script position again in a script that changed after the save, by the copy of
// the block that stood there.
#include <cstddef>
#include <optional>

namespace velorin {

class CScriptBlock;
class CScriptBlockList;

// Where `copy`, the block at `savedIndex` when the game was saved, stands in `blocks` now: the
// block equal to it nearest to `savedIndex`, of two as near the earlier (past the end of the file,
// the last equal block); none when no block is equal. An edit or a patch adds or removes lines and
// blocks above a position, so the copy's line is not compared, and a jump target of the parser
// counts as a distance from its own block. The first equal block of the file would be the wrong one wherever
// the same tag stands twice, and resuming there runs tags again.
std::optional<size_t> findSavedBlock(const CScriptBlockList& blocks, const CScriptBlock& copy,
                                     size_t savedIndex);

}  // namespace velorin
