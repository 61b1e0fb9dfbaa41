#pragma once
// The peer of the glyph benchmark: SDL2_ttf drawing one glyph at a time as a blended (anti-aliased,
// 32-bit) surface without hinting, as a program that uses it for text would.
#include <cstdint>
#include <memory>

class TtfPeer {
public:
    // The font file at a pixel size; null when SDL2_ttf cannot open it.
    static std::unique_ptr<TtfPeer> open(const char* path, int pixels);
    ~TtfPeer();
    TtfPeer(const TtfPeer&) = delete;
    TtfPeer& operator=(const TtfPeer&) = delete;

    // Draws a character into a new surface and frees it again; returns the surface's area, or -1
    // when SDL2_ttf cannot draw it.
    int64_t render(char32_t character);

private:
    TtfPeer() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
