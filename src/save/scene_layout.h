#pragma once
// The layout of a scene save: every field's tag, owner and name, in stream order, for both the
// tagged form (files) and the untagged one (the snapshot after a debug skip). The owners bind their
// values by these names (save/scene_fields.h); writeScene and readScene walk this one table, so the
// bytes of a save follow it and nothing else.
//
// A new piece of state that must survive a save: one row here (a new tag, never a reused one, at
// the end of its owner's rows or of the table), and one line in the owner's transfer list.
#include <cstdint>
#include <span>
#include <string_view>

#include "save/scene_fields.h"

namespace velorin {

// How a field stands in the stream.
enum SCENE_FORM : uint8_t {
    SCENE_PLAIN,
    // Bound with optional(): an untagged stream carries the presence flag before the field; a
    // tagged one holds the field only when present.
    SCENE_OPTIONAL,
    // Written only when the bool field named by `flag` (an earlier row) holds; an untagged stream
    // is read the same way, a tagged one reads it whenever it is there.
    SCENE_WHEN_FLAG,
    // Written only into saves that keep the backlog.
    SCENE_WITH_BACKLOG,
};

// What a load checks of a field before it uses it (the engine core's restore guard reads this):
// a save is outside bytes, and what it names must be the game's own.
enum SCENE_CHECK : uint8_t {
    CHECK_NONE,
    // A script position (one caret, a list of them): its script must be the game's and open; its
    // queued tags must be safe to run.
    CHECK_POSITION,
    CHECK_POSITIONS,
    // Script files named for later (a list, one): paths of the game.
    CHECK_SCRIPT_FILES,
    CHECK_SCRIPT_FILE,
    // A mode's handler block, the key handlers: their file is the game's, their handler safe.
    CHECK_HANDLER,
    CHECK_KEY_HANDLERS,
    // A list of handler blocks (the sound-end handlers): each as a mode's handler block.
    CHECK_HANDLERS,
    // Recorded tags per layer path or per message layer: the handlers and files they carry.
    CHECK_LAYER_RECORDS,
    CHECK_TEXT_RECORDS,
    // The name of a Lua function the engine calls: a function of the game.
    CHECK_LUA_FUNCTION,
    // One recorded tag, recorded tags by key (sounds, text settings): replayed as they stand.
    CHECK_RECORD,
    CHECK_RECORD_MAP,
};

struct CSceneRow {
    int32_t tag;
    std::string_view owner;
    std::string_view name;
    SCENE_FORM form = SCENE_PLAIN;
    SCENE_CHECK check = CHECK_NONE;
    // SCENE_WHEN_FLAG: the name of the field it depends on.
    std::string_view flag = {};
    // A tagged stream without it is no save.
    bool required = false;
};

// Every row, in stream order.
std::span<const CSceneRow> getSceneLayout();
// The owners, in the order a load rebuilds and finishes them (ISceneOwner).
std::span<const std::string_view> getSceneOwners();
const CSceneRow* findSceneRow(std::string_view name);

// Writes the bound fields in the table's order; a row nobody bound is left out (its owner is not
// part of this engine).
void writeScene(CSerializer& serializer, const CSceneFields& fields, bool withBacklog);
// Reads the bound fields; a field the stream lacks keeps its value. True when the stream is damaged
// or, tagged, lacks a required field.
[[nodiscard]] bool readScene(CSerializer& serializer, CSceneFields& fields);

}  // namespace velorin
