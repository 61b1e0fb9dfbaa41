#pragma once
// The parts the engine core is built from. The core's constructor makes each through these factories,
// in its order of construction. The composition root (engine/) fills them with the real parts; tests
// replace single entries with fakes.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/stage_port.h"
#include "foundation/file_factory.h"
#include "input/input_port.h"
#include "input/text_entry_port.h"
#include "net/net_port.h"
#include "save/save_port.h"
#include "script/services/lua_services.h"
#include "sound/sound_port.h"
#include "text/backlog_port.h"

namespace velorin {

class CMainWindow;
class ICodeNames;
class CVelorin;
class ITagContext;
class ITagModule;

struct CCoreServices {
    std::function<std::shared_ptr<IInput>(CMainWindow* window)> makeInput;
    std::function<std::shared_ptr<ITouch>(CMainWindow* window)> makeTouch;
    std::function<std::shared_ptr<IStage>(CMainWindow* window)> makeStage;
    std::function<std::shared_ptr<IKeyConfig>(const std::shared_ptr<IInput>& input)> makeKeyConfig;
    std::function<std::shared_ptr<IBacklog>(ITagContext& context)> makeBacklog;
    std::function<std::shared_ptr<ISaveData>(ISaveHost& host)> makeSaveData;
    std::function<std::shared_ptr<ILuaBridge>(ILuaHost& host)> makeLua;
    std::function<std::shared_ptr<IDialog>()> makeDialog;
    // A new sound set; the core makes two at construction and two new ones at every boot.
    std::function<std::shared_ptr<ISoundSet>()> makeSoundSet;
    std::function<std::shared_ptr<ITweenRegistry>()> makeTweenRegistry;
    // The tag modules, in the order they register their tags and see each boot and frame.
    std::function<std::vector<std::unique_ptr<ITagModule>>(ITagContext& context)> makeModules;
    // Opens script files; null means the pack file class (disk first, then the packs).
    std::shared_ptr<CFileFactory> scriptFiles;
    // Makes `names` the one the file guard asks which of the game's files are code (the core, from the
    // game's scripts); null when the core goes. Empty: the guard asks nobody.
    std::function<void(ICodeNames* names)> installCodeNames;
    // Writes one line of the debug-mode-1 log (game charset, ends with "\n"); empty means the
    // process's standard output, converted to UTF-8.
    std::function<void(const std::string& line)> console;
};

}  // namespace velorin
