// Special folders, opening with the associated program, native plug-ins, fonts, the OS version.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/files/fs.h"
#include "platform/files/known_folders.h"
#include "platform/fonts/fonts.h"
#include "platform/libraries/nativelibrary.h"
#include "platform/system/charset.h"
#include "platform/system/osversion.h"
#include "platform/system/program_path.h"
#include "platform/system/shellopen.h"
#include "support/temp_dir.h"

using namespace velorin::platform;
using velorin::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
public:
    ~EnvGuard() {
        for (auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    void set(const std::string& name, const std::string* value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    void set(const std::string& name, const std::string& value) { set(name, &value); }
    void unset(const std::string& name) { set(name, nullptr); }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

std::string enginePath(const fs::path& p) { return toEnginePath(p.string()); }

}  // namespace

TEST(SpecialFolders, MapToXdgDirectories) {
    setGameCharset(0);
    TempDir home;
    EnvGuard env;
    env.set("HOME", home.path().string());
    env.set("XDG_CONFIG_HOME", (home.path() / "cfg").string());
    env.set("XDG_DATA_HOME", "relative/ignored");  // not absolute: the default applies
    env.set("XDG_CACHE_HOME", "/var/cache/someone");
    env.set("XDG_MUSIC_DIR", "/srv/music");
    for (const char* name : {"XDG_DESKTOP_DIR", "XDG_DOCUMENTS_DIR", "XDG_PICTURES_DIR", "XDG_VIDEOS_DIR",
                             "XDG_TEMPLATES_DIR"}) {
        env.unset(name);
    }
    fs::create_directories(home.path() / "cfg");
    std::ofstream(home.path() / "cfg" / "user-dirs.dirs") << "# written by a test\n"
                                                             "XDG_DOCUMENTS_DIR=\"$HOME/My Docs\"\n"
                                                             "XDG_DESKTOP_DIR=\"/somewhere/desk\"\n"
                                                             "XDG_PICTURES_DIR=\"relative\"\n";
    const std::string h = home.path().string();
    struct Case {
        int csidl;
        std::string os;  // expected OS path, "" for none
    };
    const Case cases[] = {
        {CSIDL_DESKTOP, "/somewhere/desk"},
        {CSIDL_DESKTOPDIRECTORY, "/somewhere/desk"},
        {CSIDL_PERSONAL, h + "/My Docs"},
        {CSIDL_COMMON_DOCUMENTS, h + "/My Docs"},
        {CSIDL_MYMUSIC, "/srv/music"},
        {CSIDL_MYPICTURES, h + "/Pictures"},  // a relative entry is ignored
        {CSIDL_MYVIDEO, h + "/Videos"},
        {CSIDL_APPDATA, h + "/.local/share"},
        {CSIDL_LOCAL_APPDATA, h + "/.local/share"},
        {CSIDL_COMMON_APPDATA, h + "/.local/share"},
        {CSIDL_INTERNET_CACHE, "/var/cache/someone"},
        {CSIDL_FONTS, h + "/.local/share/fonts"},
        {CSIDL_PROFILE, h},
        {CSIDL_WINDOWS, ""},
        {CSIDL_SYSTEM, ""},
        {0x1234, ""},
        {-1, ""},
        {CSIDL_APPDATA | 0x8000, ""},  // flag bits make no folder number
    };
    for (const Case& c : cases) {
        std::string expected = c.os;
        std::replace(expected.begin(), expected.end(), '/', '\\');
        EXPECT_EQ(getSpecialFolderPath(c.csidl), expected) << std::hex << c.csidl;
    }
}

TEST(SpecialFolders, PathsComeInTheGameCharset) {
    TempDir base;
    EnvGuard env;
    env.set("HOME",
            (base.path() / "\xe3\x83\x9b\xe3\x83\xbc\xe3\x83\xa0/").string());  // ホーム, trailing '/'
    env.unset("XDG_DATA_HOME");
    setGameCharset(0);
    std::string expected = enginePath(base.path()) + "\\\x83\x7a\x81\x5b\x83\x80";  // ホーム in CP932
    EXPECT_EQ(getSpecialFolderPath(CSIDL_PROFILE), expected);
    EXPECT_EQ(getSpecialFolderPath(CSIDL_APPDATA), expected + "\\.local\\share");
}

// An executable shell script that appends a line to `log` when it runs: its working folder, then
// its arguments.
void writeOpener(const fs::path& program, const fs::path& log) {
    std::ofstream(program) << "#!/bin/sh\n{ pwd; printf '%s\\n' \"$#\" \"$@\"; } > '" << log.string()
                           << ".tmp'\nmv '" << log.string() << ".tmp' '" << log.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
}

// The opener runs from the root folder, by its absolute path, with the target as one argument: a
// path relative to the game folder goes absolute.
TEST(ShellOpen, PassesTheTargetAsOneArgumentWithoutAShell) {
    TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    fs::create_directories(root / "bin");
    fs::create_directories(root / "game");
    const fs::path log = root / "args.txt";
    writeOpener(root / "bin/xdg-open", log);
    velorin::testing::CurrentDirectory inGame(root / "game");
    EnvGuard env;
    env.set("PATH", (root / "bin").string() + ":/usr/bin:/bin");

    auto runAndRead = [&](const std::string& target) {
        fs::remove(log);
        EXPECT_TRUE(shellOpen(target).ok()) << target;
        // The opener is a program of its own, which a busy machine may start late (up to 30 s).
        for (int i = 0; i < 3000 && !fs::exists(log); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // Shell syntax stays text: no second command runs.
    EXPECT_EQ(runAndRead("https://example.com/a b;touch $(echo pwned)"),
              "/\n1\nhttps://example.com/a b;touch $(echo pwned)\n");
    EXPECT_FALSE(fs::exists(root / "game/pwned"));
    // A path goes in its absolute OS form, which never reads as an option.
    const std::string game = (root / "game").string();
    EXPECT_EQ(runAndRead("--help"), "/\n1\n" + game + "/--help\n");
    setGameCharset(0);
    EXPECT_EQ(runAndRead("docs\\read me.txt"), "/\n1\n" + game + "/docs/read me.txt\n");

    env.set("PATH", (root / "bin/nothing-here").string());
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(shellOpen("https://example.com/").failed());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("velorin: cannot start xdg-open"),
              std::string::npos);
    EXPECT_TRUE(shellOpen("").failed());
}

// A helper program is found only in absolute PATH entries outside the working folder (the game's,
// whose files a save may have written): an empty or relative entry, the game folder by any name and
// a program that leads into it find nothing, and the opener of such a PATH starts nothing.
TEST(ProgramPath, NeverFindsAProgramOfTheGameFolder) {
    TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    for (const char* folder : {"game/sub", "bin", "plain", "folder/xdg-open", "trap"})
        fs::create_directories(root / folder);
    const fs::path ran = root / "ran.txt";
    writeOpener(root / "game/xdg-open", ran);
    writeOpener(root / "game/sub/xdg-open", ran);
    writeOpener(root / "bin/xdg-open", root / "bin.txt");
    std::ofstream(root / "plain/xdg-open") << "#!/bin/sh\n";
    fs::create_directory_symlink(root / "game", root / "gamelink");
    fs::create_directory_symlink(root / "bin", root / "binlink");
    fs::create_symlink(root / "game/xdg-open", root / "trap/xdg-open");
    velorin::testing::CurrentDirectory inGame(root / "game");
    EnvGuard env;

    const std::string r = root.string();
    const std::string found = r + "/bin/xdg-open";
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {":", ""},
        {"::/nonexistent:", ""},
        {".", ""},
        {"./:sub:../game", ""},
        {r + "/game", ""},
        {r + "/game/sub", ""},
        {r + "/gamelink/", ""},
        {r + "/trap", ""},
        {r + "/plain:" + r + "/folder", ""},
        {":" + r + "/bin", found},
        {"." + std::string(":") + r + "/game:" + r + "/trap:" + r + "/bin", found},
        {"bin:" + r + "/binlink", found},
    };
    for (const auto& [path, expected] : cases) {
        env.set("PATH", path);
        EXPECT_EQ(findProgramOnPath("xdg-open"), expected) << "PATH=" << path;
    }
    EXPECT_EQ(findProgramOnPath("bin/xdg-open"), "");

    env.set("PATH", ":.:" + r + "/game");
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(shellOpen("https://example.com/").failed());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("velorin: cannot start xdg-open"),
              std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(ran));
}

TEST(NativeLibraries, LoadOnlyFromTheGameFolder) {
    setGameCharset(0);
    TempDir root;
    fs::path game = root.path() / "game";
    fs::create_directories(game / "sub");
    fs::copy_file(VELORIN_TEST_PLUGIN, game / "MyPlug.so");
    fs::copy_file(VELORIN_TEST_PLUGIN, game / "libother.so");
    fs::copy_file(VELORIN_TEST_PLUGIN, game / "sub" / "deep.so");
    fs::copy_file(VELORIN_TEST_PLUGIN, root.path() / "outside.so");
    fs::create_symlink(root.path() / "outside.so", game / "link.so");
    const std::string folder = enginePath(game);

    // A Windows name finds the .so without regard to case, and "lib" + name after it.
    void* plug = loadNativeLibrary(folder, "myplug.DLL");
    ASSERT_NE(plug, nullptr);
    EXPECT_EQ(loadNativeLibrary(folder, "MyPlug.so"), plug);
    EXPECT_NE(loadNativeLibrary(folder, "other.dll"), nullptr);
    EXPECT_NE(loadNativeLibrary(folder, "other"), nullptr);

    using Echo = const char* (*)(const char*);
    using Delete = void (*)(const char*);
    auto echo = reinterpret_cast<Echo>(findNativeSymbol(plug, "echo"));
    auto del = reinterpret_cast<Delete>(findNativeSymbol(plug, "Delete"));
    ASSERT_NE(echo, nullptr);
    ASSERT_NE(del, nullptr);
    const char* reply = echo("ping");
    EXPECT_STREQ(reply, "ping");
    del(reply);
    EXPECT_EQ(findNativeSymbol(plug, "missing"), nullptr);
    // Only the plug-in's own functions: not what its dependencies define, nor its data.
    for (const char* name : {"system", "getenv", "free", "deleteCalls"})
        EXPECT_EQ(findNativeSymbol(plug, name), nullptr) << name;
    EXPECT_EQ(findNativeSymbol(nullptr, "echo"), nullptr);

    ::testing::internal::CaptureStderr();
    for (const char* name : {"../outside.dll", "..", "sub/deep.dll", "sub\\deep.dll", "/tmp/outside.so",
                             "C:outside.dll", "", "link.dll", "missing.dll"}) {
        EXPECT_EQ(loadNativeLibrary(folder, name), nullptr) << name;
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("only files of the game folder load"), std::string::npos);
    EXPECT_NE(err.find("leads out of the game folder"), std::string::npos);

    // A file that is no library is reported, not loaded.
    std::ofstream(game / "broken.so") << "not an ELF file";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(loadNativeLibrary(folder, "broken.dll"), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot load the plug-in"), std::string::npos);

    unloadNativeLibraries();
}

// The file a plug-in name loads is chosen once, by the function the loader uses; a name that two
// files answer loads neither, so that a file handed over beside the game never stands in for the
// one the game ships.
TEST(NativeLibraries, ANameThatTwoFilesAnswerLoadsNeither) {
    setGameCharset(0);
    struct Case {
        const char* name;
        std::vector<const char*> files;
        // The file chosen; "" for none.
        const char* chosen;
        // When two files answer: both, as the refusal names them.
        std::vector<std::string> answers;
    };
    const Case cases[] = {
        {"plug", {"libplug.so"}, "libplug.so", {}},
        {"plug", {"plug.so"}, "plug.so", {}},
        {"plug", {"plug.so", "libplug.so"}, "plug.so", {"plug.so", "libplug.so"}},
        {"PLUG", {"plug.so"}, "plug.so", {}},
        {"PLUG", {"PLUG.so", "plug.so"}, "PLUG.so", {}},
        {"Plug", {"PLUG.so", "plug.so"}, "PLUG.so", {"PLUG.so", "plug.so"}},
        {"plug.dll", {"plug.so", "libplug.so"}, "plug.so", {"plug.so", "libplug.so"}},
        {"libplug.so", {"plug.so", "libplug.so"}, "libplug.so", {}},
        {"plug", {}, "", {}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const char* file : c.files) std::ofstream(dir.path() / file) << "a library";
        const CNativeLibraryFile found = findNativeLibrary(enginePath(dir.path()), c.name);
        const std::string chosen = found.path.empty() ? "" : fs::path(found.path).filename().string();
        EXPECT_EQ(chosen, c.chosen) << c.name << " " << c.files.size();
        EXPECT_EQ(found.ambiguous, !c.answers.empty()) << c.name << " " << c.files.size();
        EXPECT_EQ(found.answers, c.answers) << c.name << " " << c.files.size();
        if (found.ambiguous) {
            EXPECT_EQ(loadNativeLibrary(enginePath(dir.path()), c.name), nullptr) << c.name;
        }
    }
    // A link to the file the game ships is that file, not a second one.
    TempDir dir;
    std::ofstream(dir.path() / "libplug.so") << "a library";
    fs::create_symlink("libplug.so", dir.path() / "plug.so");
    EXPECT_FALSE(findNativeLibrary(enginePath(dir.path()), "plug").ambiguous);
}

TEST(Fonts, ListsFamiliesWithTheirKinds) {
    setGameCharset(0);
    std::vector<FontFamily> families = enumerateFontFamilies();
    ASSERT_FALSE(families.empty());
    for (size_t i = 1; i < families.size(); ++i) EXPECT_LT(families[i - 1].name, families[i].name);
    auto find = [&](const std::string& name) -> const FontFamily* {
        for (const FontFamily& f : families) {
            if (f.name == name) return &f;
        }
        return nullptr;
    };
    const FontFamily* gothic = find("IPAGothic");
    if (!gothic) GTEST_SKIP() << "the IPA Gothic font is not installed";
    EXPECT_TRUE(gothic->scalable);
    EXPECT_TRUE(gothic->fixedPitch);  // dual-width, as Japanese fixed fonts are
    EXPECT_TRUE(gothic->japanese);
    const FontFamily* proportional = find("IPAPGothic");
    ASSERT_NE(proportional, nullptr);
    EXPECT_FALSE(proportional->fixedPitch);
    // The Japanese name of the same family, in the game's charset (IPAゴシック).
    const FontFamily* localized = find("IPA\x83\x53\x83\x56\x83\x62\x83\x4e");
    ASSERT_NE(localized, nullptr);
    EXPECT_TRUE(localized->japanese);
    if (const FontFamily* latin = find("DejaVu Sans")) {
        EXPECT_FALSE(latin->japanese);
    }

    std::vector<uint8_t> bytes;
    int index = -1;
    ASSERT_TRUE(loadFontFile("IPA\x83\x53\x83\x56\x83\x62\x83\x4e", false, false, bytes, index).ok());
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_TRUE((bytes[0] == 0 && bytes[1] == 1) || std::equal(bytes.begin(), bytes.begin() + 4, "ttcf") ||
                std::equal(bytes.begin(), bytes.begin() + 4, "OTTO"));
    EXPECT_GE(index, 0);
    EXPECT_TRUE(loadFontFile("No Such Family Anywhere", false, false, bytes, index).failed());
    EXPECT_TRUE(loadFontFile("", false, false, bytes, index).failed());
}

TEST(OsVersion, ComesFromTheKernelRelease) {
    int major = -1;
    int minor = -1;
    ASSERT_TRUE(getOsVersion(major, minor).ok());
    utsname name{};
    uname(&name);
    EXPECT_EQ(
        std::to_string(major) + "." + std::to_string(minor),
        std::string(name.release).substr(0, std::to_string(major).size() + 1 + std::to_string(minor).size()));
}

// A file that already holds the bytes is not replaced (no new file, no flush to the disk) but gets
// the time a replacement would have given it; any other bytes replace it.
TEST(ReplaceFile, LeavesAFileWithTheSameBytesButTouchesIt) {
    TempDir dir;
    const fs::path file = dir.path() / "system.dat";
    const std::string path = toEnginePath(file.string());
    std::string error;
    ASSERT_TRUE(replaceFile(path, {"head", "body"}, error).ok()) << error;
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(file, old);

    ASSERT_TRUE(replaceFile(path, {"hea", "dbody"}, error).ok()) << error;
    struct stat same {};
    ASSERT_EQ(::stat(file.c_str(), &same), 0);
    EXPECT_EQ(same.st_ino, before.st_ino);
    EXPECT_GT(fs::last_write_time(file), old + std::chrono::minutes(59));

    for (const auto& other : {std::string("headbod"), std::string("headbodyx"), std::string("headBody")}) {
        ASSERT_TRUE(replaceFile(path, {other}, error).ok()) << error;
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), other);
        // A new file, made while the old one still existed (later ones may reuse a freed number).
        struct stat replaced {};
        ASSERT_EQ(::stat(file.c_str(), &replaced), 0);
        if (other == "headbod") {
            EXPECT_NE(replaced.st_ino, before.st_ino);
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}
