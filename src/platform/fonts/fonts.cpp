#include "platform/fonts/fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "platform/fonts/font_aliases.h"
#include "platform/fonts/font_probe.h"
#include "platform/system/charset.h"

namespace velorin::platform {
namespace {

constexpr std::streamoff kMaxFontFileBytes = 256 << 20;

void releaseFontconfig() { FcFini(); }

// fontconfig keeps its configuration until FcFini; release it at exit so that nothing of it
// outlives the program's own memory (a later use would simply load it again). Our aliases join the
// configuration once, ahead of the first lookup.
bool fontconfigReady() {
    static const bool ready = [] {
        if (FcInit() != FcTrue) return false;
        std::atexit(releaseFontconfig);
        if (FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(),
                                           reinterpret_cast<const FcChar8*>(fontAliasConfig()),
                                           FcFalse) != FcTrue) {
            std::fprintf(stderr, "velorin: the built-in font aliases were not accepted by fontconfig\n");
        }
        return true;
    }();
    return ready;
}

using AliasFamilies = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Each family name of our aliases with its preferred families in order, read from the alias
// rules themselves: <alias><family>NAME</family><prefer><family>...</family>...</prefer></alias>.
AliasFamilies readAliasFamilies() {
    AliasFamilies aliases;
    const std::string_view rules = fontAliasConfig();
    auto families = [&](size_t from, size_t to) {
        std::vector<std::string> names;
        for (size_t open = rules.find("<family>", from); open < to; open = rules.find("<family>", open)) {
            open += 8;
            const size_t close = rules.find("</family>", open);
            if (close > to) break;
            names.emplace_back(rules.substr(open, close - open));
        }
        return names;
    };
    for (size_t at = rules.find("<alias"); at != std::string_view::npos; at = rules.find("<alias", at + 1)) {
        const size_t end = rules.find("</alias>", at);
        const size_t prefer = rules.find("<prefer>", at);
        if (end == std::string_view::npos || prefer > end) break;
        std::vector<std::string> own = families(at, prefer);
        if (own.size() == 1) aliases.emplace_back(own[0], families(prefer, end));
    }
    return aliases;
}

// The rules are built in, so they are read once, not at every font that is opened.
const AliasFamilies& aliasFamilies() {
    static const AliasFamilies aliases = readAliasFamilies();
    return aliases;
}

// fontconfig's best face for a family (UTF-8) and style, with its substitutions; null when it has
// none. Japanese text decides between faces that cover the name equally.
FcPattern* matchFace(const std::string& utf8, bool bold, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    return match;
}

// The file and face index of a matched face; fails when it names no file.
Outcome faceFile(FcPattern* match, std::string& path, int& index) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) return Outcome::failure();
    path = reinterpret_cast<const char*>(file);
    index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    return Outcome::successIf(!path.empty());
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
        bool ja = FcPatternGetLangSet(font, FC_LANG, 0, &langs) == FcResultMatch &&
                  FcLangSetHasLang(langs, japanese) == FcLangEqual;
        FcChar8* name = nullptr;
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

    // A face name of our aliases draws with its first installed family, so it is listed as that
    // family: a game that looks for its face in the listing finds what will draw it.
    for (const auto& [alias, preferred] : aliasFamilies()) {
        for (const std::string& target : preferred) {
            auto installed = byName.find(target);
            if (installed == byName.end()) continue;
            if (!byName.count(alias)) byName[alias] = installed->second;
            break;
        }
    }

    for (auto& [utf8, family] : byName) {
        if (convertCharset(utf8, "UTF-8", charsetName(gameCharset()), family.name).failed()) continue;
        result.push_back(family);
    }
    // By the name the game sees, whose byte order is not that of UTF-8.
    std::sort(result.begin(), result.end(),
              [](const FontFamily& a, const FontFamily& b) { return a.name < b.name; });
    return result;
}

bool anyFontInstalled() {
    if (FontProbe().findFont()) return true;
    FontMatch any;
    return matchSystemFont("", false, false, any).ok();
}

Outcome readFontFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return Outcome::failure();
    std::streamoff size = in.tellg();
    if (size <= 0 || size > kMaxFontFileBytes) return Outcome::failure();
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        bytes.clear();
        return Outcome::failure();
    }
    return Outcome::success();
}

Outcome loadFontFile(const std::string& family, bool bold, bool italic, std::vector<uint8_t>& bytes,
                     int& faceIndex) {
    std::string utf8;
    if (family.empty() || !fontconfigReady() ||
        convertCharset(family, charsetName(gameCharset()), "UTF-8", utf8).failed()) {
        return Outcome::failure();
    }
    FcPattern* match = matchFace(utf8, bold, italic);
    if (!match) return Outcome::failure();
    // fontconfig always offers something; only the family asked for counts.
    bool sameFamily = false;
    FcChar8* name = nullptr;
    for (int n = 0; !sameFamily && FcPatternGetString(match, FC_FAMILY, n, &name) == FcResultMatch; ++n) {
        sameFamily = FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(utf8.c_str())) == 0;
    }
    std::string path;
    int index = 0;
    const bool noFile = !sameFamily || faceFile(match, path, index).failed();
    FcPatternDestroy(match);
    if (noFile || readFontFile(path, bytes).failed()) return Outcome::failure();
    faceIndex = index;
    return Outcome::success();
}

namespace {

// fontconfig's answer, not remembered.
Outcome findSystemFont(const std::string& face, bool bold, bool italic, FontMatch& result) {
    if (!fontconfigReady()) return Outcome::failure();
    // A name that does not convert is no family's: the substitute draws it.
    const std::string utf8 = convertCharsetLenient(face, charsetName(gameCharset()), "UTF-8", "?");
    FcPattern* match = matchFace(utf8, bold, italic);
    if (!match) return Outcome::failure();
    FontMatch found;
    const bool noFile = faceFile(match, found.path, found.faceIndex).failed();
    found.substituted = true;
    FcChar8* name = nullptr;
    for (int n = 0; found.substituted && FcPatternGetString(match, FC_FAMILY, n, &name) == FcResultMatch;
         ++n) {
        const std::string family = reinterpret_cast<const char*>(name);
        if (n == 0) found.family = utf8ToGame(family);
        found.substituted = FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(utf8.c_str())) != 0;
        for (const auto& [alias, preferred] : aliasFamilies()) {
            if (alias != utf8) continue;
            for (const std::string& target : preferred)
                found.substituted = found.substituted && target != family;
        }
    }
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    FcPatternDestroy(match);
    if (noFile) return Outcome::failure();
    found.embolden = bold && weight < FC_WEIGHT_DEMIBOLD;
    found.oblique = italic && slant == FC_SLANT_ROMAN;
    result = std::move(found);
    return Outcome::success();
}

}  // namespace

Outcome matchSystemFont(const std::string& face, bool bold, bool italic, FontMatch& result) {
    // fontconfig reads its configuration once, so its answer for a name and style holds for the run,
    // and asking again costs more than a page's glyphs: a page asks at every switch between its base
    // and ruby sizes. The game's charset is part of the question (the name converts through it).
    using Key = std::tuple<int, std::string, bool, bool>;
    static std::mutex guard;
    static std::map<Key, std::optional<FontMatch>> answers;
    // A game names a handful of faces; one that computes names without end only refills this.
    constexpr size_t kMaxAnswers = 256;
    Key key{gameCharset(), face, bold, italic};
    std::lock_guard<std::mutex> lock(guard);
    auto known = answers.find(key);
    if (known == answers.end()) {
        std::optional<FontMatch> answer(std::in_place);
        if (findSystemFont(face, bold, italic, *answer).failed()) answer.reset();
        if (answers.size() >= kMaxAnswers) answers.clear();
        known = answers.emplace(std::move(key), std::move(answer)).first;
    }
    if (!known->second) return Outcome::failure();
    result = *known->second;
    return Outcome::success();
}

}  // namespace velorin::platform
