// A scene save handed to the engine: arbitrary bytes as a save file and, when the file and its
// stream check out, the whole restore on a real engine core (the reboot, the saved state, the checks
// of the script positions and handlers, the replayed records), then a few frames of the game going on.
// Nothing may crash, read out of bounds, overflow or loop. The game's scripts are written once into a
// folder of their own, which becomes the current directory as a game's folder does.
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/default_services.h"
#include "foundation/dynamic_variables.h"
#include "foundation/timer.h"
#include "platform/platform.h"
#include "save/save_file.h"
#include "script/core/velorin.h"

namespace {

using namespace velorin;

void writeFile(const std::string& name, const char* text) {
    if (std::FILE* file = std::fopen(name.c_str(), "wb")) {
        std::fputs(text, file);
        std::fclose(file);
    }
}

// The flags whose value names a file or folder (or, for artifact_prefix, the start of one).
constexpr std::array<const char*, 5> kPathFlags = {"artifact_prefix", "exact_artifact_path", "dict",
                                                   "features_dir", "merge_control_file"};

std::string absoluteFrom(const std::filesystem::path& start, const std::string& path) {
    return std::filesystem::path(path).is_absolute() ? path : (start / path).string();
}

CVelorin* makeCore() {
    char folder[] = "/tmp/velorin_fuzz_scene_XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) return nullptr;
    writeFile("main.iet",
              "[lua]\nfunction keep(self, args) end\n[/lua]\n"
              "[var name=score data=1][lyc id=bg width=32 height=32 color=102030][stop]\n"
              "*jumped\n[var name=t.jumped data=1][stop]\n");
    writeFile("macro.iet", "*mymacro\n[var name=t.macro data=1]\n[return]\n");
    setenv("VELORIN_PLATFORM", "headless", 1);
    unsetenv("VELORIN_INPUT");
    unsetenv("VELORIN_SCREENSHOT");
    if (platform::startup(platform::Backend::Headless).failed()) return nullptr;
    CDynamicVariables& settings = CDynamicVariables::getInstance();
    settings.set("ini.Boot", "main.iet");
    settings.set("ini.Charset", "utf-8");
    settings.set("SaveDataPath", std::string(folder));
    settings.set("GameDataPath", std::string(folder));
    static auto core = std::make_unique<CVelorin>(nullptr, makeDefaultCoreServices());
    if (core->start()) return nullptr;
    return core.get();
}

}  // namespace

// libFuzzer reads its corpus and seeds, and writes new inputs and crash files, by the names it was
// given, after the first input has made the game folder the current directory: a name relative to
// where the run started would then find nothing. Every such name becomes absolute before libFuzzer
// reads its arguments, and crash files go where the run started unless told otherwise.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    const std::filesystem::path start = std::filesystem::current_path();
    bool artifactPrefix = false;
    // The program's own name stays as it is: libFuzzer refuses a changed one.
    arguments.emplace_back((*argv)[0]);
    for (int i = 1; i < *argc; ++i) {
        std::string argument = (*argv)[i];
        if (!argument.empty() && argument[0] != '-') {
            argument = absoluteFrom(start, argument);
        } else {
            for (const char* flag : kPathFlags) {
                const std::string prefix = "-" + std::string(flag) + "=";
                if (argument.compare(0, prefix.size(), prefix) != 0) continue;
                argument = prefix + absoluteFrom(start, argument.substr(prefix.size()));
                artifactPrefix = artifactPrefix || std::string(flag) == "artifact_prefix";
            }
        }
        arguments.push_back(argument);
    }
    if (!artifactPrefix) arguments.push_back("-artifact_prefix=" + (start / "").string());
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(arguments.size());
    *argv = pointers.data();
    return 0;
}

// The boot opens the system fonts: fontconfig keeps parts of its configuration for the process's life.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CVelorin* core = makeCore();
    if (!core) return 0;
    CSaveFileContents contents;
    if (decodeSaveFile(data, size, contents) || contents.kind != SAVE_KIND_SCENE) return 0;
    core->getSaveData().restoreSnapshot(*contents.serializer);
    for (int i = 0; i < 3; ++i) core->update(CTimer::getInstance()->getTime());
    return 0;
}
