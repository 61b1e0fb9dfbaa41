/*
 * Checks FontProbe::findFont against small fontconfig setups written into a scratch folder and
 * reached through FONTCONFIG_FILE, plus FONTCONFIG_PATH and XDG_DATA_HOME for the XDG case.
 * ScopedEnv sets each variable only for the scope of a case and puts the old value back, so one
 * case's configuration is gone before the next begins. A fresh FontProbe is built for every call,
 * so nothing found by an earlier call carries over.
 */
#include "platform/fonts/font_probe.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fonts/fonts.h"
#include "support/temp_dir.h"

namespace velorin::platform {
namespace {

// Sets a variable for a scope and puts back what was there.
class ScopedEnv {
public:
    // Records whether the variable was set, and its text, before overwriting it; the last argument
    // 1 makes setenv replace an existing value.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        // The text is copied into a string because the pointer getenv returned may be overwritten
        // by the setenv that follows.
        if (had_) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    // Restores the exact prior state: a variable that was absent is removed again rather than left
    // set to an empty value.
    ~ScopedEnv() {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass string
    // literals.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// The length 19 is given because the text starts with a zero byte, at which the char-pointer
// constructor alone would stop and yield an empty string.
const std::string kTrueType("\x00\x01\x00\x00 rest of a font", 19);

std::string config(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<fontconfig>\n" + body + "</fontconfig>\n";
}

struct ProbeCase {
    const char* what;
    // Files of the scratch folder; "@" in a file's text stands for the folder's path.
    std::vector<std::pair<std::string, std::string>> files;
    bool found;
};

TEST(FontProbe, FindsAFontFileOnlyWhereTheConfigurationPoints) {
    // Positive cases cover a plain folder, nested folders with an upper-case extension, a
    // collection, a folder from an included file, a relative prefix and an XML entity; negative
    // ones cover no folder, a commented-out folder, a skipped include file, bytes that are no
    // font, a bitmap font, and a rejectfont glob matching the only font.
    const ProbeCase cases[] = {
        {"a folder of the main file",
         {{"fonts.conf", config("<dir>@/f</dir>")}, {"f/a.ttf", kTrueType}},
         true},
        {"nested folders, any case of extension",
         {{"fonts.conf", config("<dir> @/f </dir>")}, {"f/x/y/A.OTF", "OTTO...."}},
         true},
        {"a collection", {{"fonts.conf", config("<dir>@/f</dir>")}, {"f/a.ttc", "ttcf...."}}, true},
        {"a folder named by an included folder's file",
         {{"fonts.conf", config("<include ignore_missing=\"yes\">conf.d</include>")},
          {"conf.d/10-dirs.conf", config("<dir>@/f</dir>")},
          {"conf.d/README", config("<dir>@/g</dir>")},
          {"f/a.ttf", kTrueType}},
         true},
        {"a folder relative to the file",
         {{"fonts.conf", config("<dir prefix=\"relative\">f</dir>")}, {"f/a.ttf", kTrueType}},
         true},
        {"entities in the path",
         {{"fonts.conf", config("<dir>@/a&amp;b</dir>")}, {"a&b/a.ttf", kTrueType}},
         true},
        {"no folder at all", {{"fonts.conf", config("")}, {"f/a.ttf", kTrueType}}, false},
        {"a folder in a comment",
         {{"fonts.conf", config("<!-- <dir>@/f</dir> -->")}, {"f/a.ttf", kTrueType}},
         false},
        {"a folder only in a file the include pattern skips",
         {{"fonts.conf", config("<include>conf.d</include>")},
          {"conf.d/README.conf", config("<dir>@/f</dir>")},
          {"f/a.ttf", kTrueType}},
         false},
        {"bytes that are no font", {{"fonts.conf", config("<dir>@/f</dir>")}, {"f/a.ttf", "<html>"}}, false},
        {"a bitmap font",
         {{"fonts.conf", config("<dir>@/f</dir>")},
          {"f/a.pcf",
           "\x01"
           "fcp"}},
         false},
        {"a rejected file",
         {{"fonts.conf", config("<selectfont><rejectfont><glob>*/f/*.ttf</glob></rejectfont></selectfont>"
                                "<dir>@/f</dir>")},
          {"f/a.ttf", kTrueType}},
         false},
    };
    for (const ProbeCase& c : cases) {
        testing::TempDir dir;
        const std::string root = dir.path().string();
        // The pair is bound by value, so text is a copy that can be edited without touching the
        // case table.
        for (auto [name, text] : c.files) {
            // The search resumes just past the inserted path, so an '@' inside the path is not
            // replaced again; with root "/tmp/x", "<dir>@/f</dir>" becomes "<dir>/tmp/x/f</dir>"
            // and the next search starts at index 11.
            for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + root.size()))
                text.replace(at, 1, root);
            dir.write(name, text);
        }
        // Set only after the files exist, and undone when this object is destroyed at the end of
        // the iteration.
        ScopedEnv file("FONTCONFIG_FILE", root + "/fonts.conf");
        EXPECT_EQ(FontProbe().findFont(), c.found) << c.what;
    }
}

// Links that lead back up the tree are followed once, not without end.
TEST(FontProbe, FolderLinksEndTheSearch) {
    testing::TempDir dir;
    const std::string root = dir.path().string();
    dir.write("fonts.conf", config("<dir>" + root + "/f</dir>"));
    dir.write("f/readme.txt", "no font");
    // Both links point from inside f back to f itself, so walking f reaches f again under two more
    // names.
    std::filesystem::create_directory_symlink(root + "/f", root + "/f/up");
    std::filesystem::create_directory_symlink(root + "/f", root + "/f/again");
    ScopedEnv file("FONTCONFIG_FILE", root + "/fonts.conf");
    EXPECT_FALSE(FontProbe().findFont());
    // A font placed in a real subfolder after the first search is found by a new probe, so
    // stopping at the looping links does not stop the walk of real folders.
    dir.write("f/late/a.otf", "OTTO....");
    EXPECT_TRUE(FontProbe().findFont());
}

TEST(FontProbe, ResolvesXdgFoldersAndRelativeConfigurationNames) {
    testing::TempDir dir;
    const std::string root = dir.path().string();
    dir.write("etc/own.conf", config("<dir prefix=\"xdg\">fonts</dir>"));
    dir.write("data/fonts/a.ttf", kTrueType);
    // The first entry names no folder, so finding the relative own.conf shows the lookup goes on
    // past a missing entry.
    ScopedEnv path("FONTCONFIG_PATH", "/no/such/folder:" + root + "/etc");
    ScopedEnv file("FONTCONFIG_FILE", "own.conf");
    {
        ScopedEnv data("XDG_DATA_HOME", root + "/data");
        EXPECT_TRUE(FontProbe().findFont());
    }
    ScopedEnv data("XDG_DATA_HOME", root + "/elsewhere");
    EXPECT_FALSE(FontProbe().findFont());
}

// The start-up check answers from the probe for the tests' fonts; when the probe finds nothing,
// fontconfig decides (the start-up tests run a process whose configuration has no font).
TEST(FontProbe, TheTestFontsAreFoundWithoutFontconfig) {
    ScopedEnv file("FONTCONFIG_FILE", VELORIN_TEST_DATA "/../support/fonts.conf");
    EXPECT_TRUE(FontProbe().findFont());
    EXPECT_TRUE(anyFontInstalled());
}

}  // namespace
}  // namespace velorin::platform
