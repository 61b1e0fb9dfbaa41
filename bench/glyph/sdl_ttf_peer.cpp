/*
 * Wraps one SDL2_ttf font for the glyph benchmark: open starts the library when needed and loads
 * the face without hinting, render draws one blended glyph and frees it at once, and the
 * destructor closes the font.
 */
#include "sdl_ttf_peer.h"

#include <SDL2/SDL_ttf.h>

struct TtfPeer::Impl {
    TTF_Font* font = nullptr;
};

std::unique_ptr<TtfPeer> TtfPeer::open(const char* path, int pixels) {
    if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
    TTF_Font* font = TTF_OpenFont(path, pixels);
    if (!font) return nullptr;
    TTF_SetFontHinting(font, TTF_HINTING_NONE);
    std::unique_ptr<TtfPeer> peer(new TtfPeer());
    peer->impl_ = std::make_unique<Impl>();
    peer->impl_->font = font;
    return peer;
}

TtfPeer::~TtfPeer() {
    if (impl_ && impl_->font) TTF_CloseFont(impl_->font);
}

int64_t TtfPeer::render(char32_t character) {
    const SDL_Color white = {255, 255, 255, 255};
    SDL_Surface* surface = TTF_RenderGlyph32_Blended(impl_->font, character, white);
    if (!surface) return -1;
    // The area is widened before multiplying; callers only check that it is not negative.
    const int64_t area = int64_t(surface->w) * surface->h;
    SDL_FreeSurface(surface);
    return area;
}
