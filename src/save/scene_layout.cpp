#include "save/scene_layout.h"

#include <algorithm>
#include <array>

namespace velorin {
namespace {

// The stream's layout. The tags are the file format: never change or reuse one.
constexpr CSceneRow kLayout[] = {
    {1, "modes", "automodeAllowed"},
    {72, "modes", "automode"},
    {19, "modes", "automodeIndicators"},
    {2, "modes", "skipAllowed"},
    {73, "modes", "commandSkip"},
    {74, "modes", "controlSkip"},
    {36, "core", "macroFiles", SCENE_PLAIN, CHECK_SCRIPT_FILES},
    {71, "modes", "readTracking"},
    {3, "core", "caret", SCENE_PLAIN, CHECK_POSITION, {}, true},
    {4, "core", "callStack", SCENE_PLAIN, CHECK_POSITIONS, {}, true},
    // The block at the current position, by which a load finds it again in a changed script (a save
    // of an earlier build has none; its caret's own copy may be a frame's from before a return).
    {82, "core", "caretBlock"},
    {6, "modes", "rightClickAllowed"},
    {51, "modes", "rightClickFile", SCENE_PLAIN, CHECK_SCRIPT_FILE},
    {7, "modes", "inRightClickMode"},
    {8, "modes", "rightClickCallDepth"},
    {5, "save", "autosaveMode"},
    {9, "core", "debugMode"},
    {39, "core", "debugLevel"},
    {57, "modes", "automodeStopByClick"},
    {58, "modes", "automodeStopByStop"},
    {35, "modes", "automodeVoiceIds"},
    {68, "modes", "skipUnread"},
    {81, "modes", "avoidImage"},
    {11, "messageLayers", "currentMessageLayer"},
    {12, "messageLayers", "messageLayerStack"},
    {63, "fonts", "defaultStyle", SCENE_OPTIONAL},
    {13, "messageLayers", "textInTweens"},
    {14, "messageLayers", "textOutTweens"},
    {59, "messageLayers", "showTweens"},
    {60, "messageLayers", "hideTweens"},
    {15, "modes", "hideAllowed"},
    {16, "modes", "hideModeLayers"},
    {62, "messageLayers", "backlogLayer"},
    {52, "backlog", "backlogRecording"},
    {61, "backlog", "backlogIncludeFonts"},
    {17, "modes", "backlogAllowed"},
    {37, "modes", "backlogModeLayers"},
    {20, "messageLayers", "backlogIndicators"},
    {18, "messageLayers", "clickWaitGlyphs"},
    {79, "modes", "mouseAutoHideDelay"},
    {56, "modes", "pushHandlers", SCENE_PLAIN, CHECK_KEY_HANDLERS},
    {78, "modes", "repeatingPushHandlers", SCENE_PLAIN, CHECK_KEY_HANDLERS},
    // The mode handlers, in the order of IModes::HANDLER.
    {40, "modes", "automodeinHandler", SCENE_PLAIN, CHECK_HANDLER},
    {41, "modes", "automodeoutHandler", SCENE_PLAIN, CHECK_HANDLER},
    {42, "modes", "commandskipinHandler", SCENE_PLAIN, CHECK_HANDLER},
    {43, "modes", "commandskipoutHandler", SCENE_PLAIN, CHECK_HANDLER},
    {44, "modes", "controlskipinHandler", SCENE_PLAIN, CHECK_HANDLER},
    {45, "modes", "controlskipoutHandler", SCENE_PLAIN, CHECK_HANDLER},
    {46, "modes", "hideinHandler", SCENE_PLAIN, CHECK_HANDLER},
    {47, "modes", "hideoutHandler", SCENE_PLAIN, CHECK_HANDLER},
    {48, "modes", "backloginHandler", SCENE_PLAIN, CHECK_HANDLER},
    {49, "modes", "backlogoutHandler", SCENE_PLAIN, CHECK_HANDLER},
    {77, "modes", "windowbuttonHandler", SCENE_PLAIN, CHECK_HANDLER},
    {33, "modes", "dirchgHandler", SCENE_PLAIN, CHECK_HANDLER},
    // The Lua event functions, in the order of CVelorin::LUA_EVENT.
    {34, "core", "luaOnEnterFrame", SCENE_PLAIN, CHECK_LUA_FUNCTION},
    {38, "core", "luaOnClickWaitIn", SCENE_PLAIN, CHECK_LUA_FUNCTION},
    {50, "core", "luaOnClickWaitOut", SCENE_PLAIN, CHECK_LUA_FUNCTION},
    {69, "core", "luaOnSave", SCENE_PLAIN, CHECK_LUA_FUNCTION},
    {70, "core", "luaOnLoad", SCENE_PLAIN, CHECK_LUA_FUNCTION},
    {80, "core", "luaOnDebugSkipOut", SCENE_PLAIN, CHECK_LUA_FUNCTION},
    // The records that rebuild the screen and the sound.
    {24, "text", "textRecords", SCENE_PLAIN, CHECK_TEXT_RECORDS},
    {25, "fonts", "fontStackRecords"},
    {66, "text", "pageProhibitRecords", SCENE_PLAIN, CHECK_RECORD_MAP},
    {67, "text", "prohibitRecords", SCENE_PLAIN, CHECK_RECORD_MAP},
    {75, "text", "pageIndentRecords", SCENE_PLAIN, CHECK_RECORD_MAP},
    {76, "text", "indentRecords", SCENE_PLAIN, CHECK_RECORD_MAP},
    {26, "layers", "layerRecords", SCENE_PLAIN, CHECK_LAYER_RECORDS},
    {53, "sounds", "soundEffectRecords", SCENE_PLAIN, CHECK_RECORD_MAP},
    {28, "sounds", "bgmRecorded"},
    {29, "sounds", "bgmRecord", SCENE_WHEN_FLAG, CHECK_RECORD, "bgmRecorded"},
    // The story's sound-end handlers: of sounds that still play, and of sounds that ended while the
    // handler waited for the right-click routine to return.
    {84, "events", "soundEndHandlers", SCENE_OPTIONAL, CHECK_HANDLERS},
    {65, "core", "keyConfig"},
    {30, "core", "variables", SCENE_PLAIN, CHECK_NONE, {}, true},
    {64, "messageLayers", "layeredMessageLayers"},
    // Which links of each page are switched off (a save of an earlier build has none: all are on).
    {83, "messageLayers", "linkStates", SCENE_OPTIONAL},
    {31, "backlog", "backlog", SCENE_WITH_BACKLOG},
};

// The owners in the order a load rebuilds and finishes them: the message layers' pages before the
// layer tree's records (a layered message layer exists before its properties are replayed), the
// sound-end handlers after the sounds (a handler whose sound came back waits for it), the modes
// last (their end runs the out handlers of auto mode and skip once the screen stands).
constexpr std::string_view kOwners[] = {"core",          "save",   "backlog", "fonts",  "text",
                                        "messageLayers", "layers", "sounds",  "events", "modes"};

bool isFlagSet(const CSceneFields& fields, std::string_view flag) {
    const bool* set = fields.find<bool>(flag);
    return set && *set;
}

}  // namespace

std::span<const CSceneRow> getSceneLayout() { return kLayout; }

std::span<const std::string_view> getSceneOwners() { return kOwners; }

const CSceneRow* findSceneRow(std::string_view name) {
    const auto found = std::find_if(std::begin(kLayout), std::end(kLayout),
                                    [name](const CSceneRow& row) { return row.name == name; });
    return found == std::end(kLayout) ? nullptr : found;
}

void writeScene(CSerializer& serializer, const CSceneFields& fields, bool withBacklog) {
    for (const CSceneRow& row : kLayout) {
        const CSceneFields::CBinding* field = fields.findBinding(row.name);
        if (!field) continue;
        switch (row.form) {
            case SCENE_PLAIN:
                break;
            case SCENE_OPTIONAL: {
                // An untagged stream cannot tell a missing field from the next one: the presence
                // goes first as a value of its own.
                const bool present = field->present && *field->present;
                if (serializer.isRaw()) serializer.save(present);
                if (!present) continue;
                break;
            }
            case SCENE_WHEN_FLAG:
                if (!isFlagSet(fields, row.flag)) continue;
                break;
            case SCENE_WITH_BACKLOG:
                if (!withBacklog) continue;
                break;
        }
        field->save(serializer, field->value, row.tag);
    }
}

bool readScene(CSerializer& serializer, CSceneFields& fields) {
    for (const CSceneRow& row : kLayout) {
        const CSceneFields::CBinding* field = fields.findBinding(row.name);
        if (!field) continue;
        switch (row.form) {
            case SCENE_PLAIN:
            case SCENE_WITH_BACKLOG:
                (void)field->load(serializer, field->value, row.tag);
                break;
            case SCENE_OPTIONAL: {
                bool present = false;
                if (serializer.isRaw()) {
                    (void)serializer.load(present);
                    if (present) (void)field->load(serializer, field->value, row.tag);
                } else {
                    present = !field->load(serializer, field->value, row.tag);
                }
                if (field->present) *field->present = present;
                break;
            }
            case SCENE_WHEN_FLAG:
                if (!serializer.isRaw() || isFlagSet(fields, row.flag))
                    (void)field->load(serializer, field->value, row.tag);
                break;
        }
    }
    if (serializer.failed()) return true;
    // Every save holds the script position and the game state; a stream without them (a few bytes
    // with a version that passes) is no save, whatever else it lacks.
    if (!serializer.isRaw()) {
        for (const CSceneRow& row : kLayout) {
            if (row.required && serializer.seekTag(row.tag, false)) return true;
        }
    }
    return false;
}

}  // namespace velorin
