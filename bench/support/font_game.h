#pragma once
// The font a text benchmark draws with, given the way a game gives its fonts: a game folder, current
// while this lives, holding a copy of the IPA Gothic font as fonts\gothic.ttf. The engine reads font
// files through its file guard, which serves a game its own files only, never a path of the system;
// a face named by its system path would open nothing, and every glyph would have no width.
// VELORIN_BENCH_FONT names another file to copy instead (a test points it at a missing file, or at
// one that is no font, to see the benchmark fail).
#include <memory>
#include <string>

#include "support/temp_dir.h"
#include "text/freetype_font.h"

namespace velorin::bench {

class CFontGame {
public:
    // The face name a script would give.
    static constexpr const char* kFace = "fonts\\gothic.ttf";

    CFontGame();

    // The face opened through the engine at `size` pixels, checked to draw a glyph with a width; null
    // when it does not, and error() then says why.
    std::shared_ptr<CFreeTypeFont> openFace(uint8_t size);
    // Why the font is not usable; empty while it is.
    const std::string& error() const { return error_; }
    // The copy on disk, for a peer that opens files itself.
    std::string osPath() const;

private:
    testing::CurrentTempDir game_;
    std::string error_;
};

// The program's one game folder, made at its first use and removed at exit.
CFontGame& fontGame();

}  // namespace velorin::bench
