/*
 * Lists installed font families and reads the file of one installed face, both through fontconfig,
 * which fontconfigReady starts once per process. Listing merges every face into one record per
 * UTF-8 family name, then converts each name to the game's charset. Loading converts a name to
 * UTF-8, takes fontconfig's best face for it, and reads that file only when the match carries the
 * requested family.
 */
#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

#include "platform/charset.h"

namespace velorin::platform {
namespace {

// 256 << 20 bytes is 256 MiB.
constexpr std::streamoff kMaxFontFileBytes = 256 << 20;

void releaseFontconfig() { FcFini(); }

// fontconfig keeps its configuration until FcFini; release it at exit so that nothing of it
// outlives the program's own memory (a later use would simply load it again).
bool fontconfigReady() {
    // A function-local static runs this lambda once, even under concurrent first calls; a failed
    // FcInit is remembered and not retried.
    static const bool ready = [] {
        if (FcInit() != FcTrue) return false;
        std::atexit(releaseFontconfig);
        return true;
    }();
    return ready;
}

}  // namespace

std::vector<FontFamily> enumerateFontFamilies() {
    std::vector<FontFamily> result;
    if (!fontconfigReady()) return result;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_SCALABLE, FC_SPACING, FC_LANG, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    std::map<std::string, FontFamily> byName;  // by UTF-8 name
    const FcChar8* japanese = reinterpret_cast<const FcChar8*>("ja");
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FcBool scalable = FcFalse;
        FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
        int spacing = FC_PROPORTIONAL;
        FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
        FcLangSet* langs = nullptr;
        // Only an exact "ja" match sets ja; a Japanese language set for another territory does
        // not.
        bool ja = FcPatternGetLangSet(font, FC_LANG, 0, &langs) == FcResultMatch &&
                  FcLangSetHasLang(langs, japanese) == FcLangEqual;
        FcChar8* name = nullptr;
        // A face may carry several family names. Its flags are OR-ed into each name's record, so a
        // proportional face and a monospaced face of one family give fixedPitch true.
        for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &name) == FcResultMatch; ++n) {
            FontFamily& family = byName[reinterpret_cast<const char*>(name)];
            family.scalable = family.scalable || scalable == FcTrue;
            family.fixedPitch =
                family.fixedPitch || spacing == FC_MONO || spacing == FC_DUAL || spacing == FC_CHARCELL;
            family.japanese = family.japanese || ja;
        }
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);

    for (auto& [utf8, family] : byName) {
        // A true return from convertCharset leaves that family out.
        if (convertCharset(utf8, "UTF-8", charsetName(gameCharset()), family.name)) continue;
        result.push_back(family);
    }
    return result;
}

bool loadFontFile(const std::string& family, bool bold, bool italic, std::vector<uint8_t>& bytes,
                  int& faceIndex) {
    std::string utf8;
    if (family.empty() || !fontconfigReady() ||
        convertCharset(family, charsetName(gameCharset()), "UTF-8", utf8)) {
        return true;
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return true;

    // fontconfig always offers something; only the family asked for counts.
    bool sameFamily = false;
    FcChar8* name = nullptr;
    // Every family name of the match is compared, ignoring case, until one equals the request.
    for (int n = 0; !sameFamily && FcPatternGetString(match, FC_FAMILY, n, &name) == FcResultMatch; ++n) {
        sameFamily = FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(utf8.c_str())) == 0;
    }
    FcChar8* file = nullptr;
    int index = 0;
    std::string path;
    if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        // file points into match, so the path is copied before the match is destroyed.
        path = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
    }
    FcPatternDestroy(match);
    if (path.empty()) return true;

    // Opening at the end lets tellg give the size; seekg(0) then rewinds for a single read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return true;
    std::streamoff size = in.tellg();
    if (size <= 0 || size > kMaxFontFileBytes) return true;
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        // A short read leaves bytes empty, and faceIndex is written only on success.
        bytes.clear();
        return true;
    }
    faceIndex = index;
    return false;
}

}  // namespace velorin::platform
