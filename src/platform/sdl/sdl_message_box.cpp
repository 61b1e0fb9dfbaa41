// Message boxes of the sdl backend. SDL's own box on X11 draws with X core fonts, which have no
// Japanese glyphs on most systems (Debian's X server has none at all): the engine's Japanese texts
// came out as rows of wrong Latin letters. So the box is a window of ours that shows a picture drawn
// with an installed font (message_box_picture.h); SDL's box remains for a system with no font.
#include "platform/sdl/sdl_message_box.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/sdl/sdl_x11.h"
#include "platform/window/message_box_picture.h"

namespace velorin::platform::detail {
namespace {

struct Button {
    int id;
    const char* label;
};

struct ButtonSet {
    std::vector<Button> buttons;
    int returnIndex;  // the button that has the focus at first, which Return presses
    int escapeIndex;  // the button that Escape and the window's close button press
};

const ButtonSet& buttonsFor(UINT flags) {
    static const ButtonSet kOk{{{IDOK, "OK"}}, 0, 0};
    static const ButtonSet kOkCancel{{{IDOK, "OK"}, {IDCANCEL, "Cancel"}}, 0, 1};
    static const ButtonSet kYesNo{{{IDYES, "Yes"}, {IDNO, "No"}}, 0, 1};
    static const ButtonSet kYesNoCancel{{{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}}, 0, 2};
    static const ButtonSet kRetryCancel{{{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}}, 0, 1};
    static const ButtonSet kAbortRetryIgnore{
        {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}}, 1, 2};
    switch (flags & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return kOkCancel;
        case MB_YESNO:
            return kYesNo;
        case MB_YESNOCANCEL:
            return kYesNoCancel;
        case MB_RETRYCANCEL:
            return kRetryCancel;
        case MB_ABORTRETRYIGNORE:
            return kAbortRetryIgnore;
        default:
            return kOk;
    }
}

// The window an event is for (0: none), and whether it is input.
Uint32 windowOf(const SDL_Event& e, bool& input) {
    input = true;
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return e.key.windowID;
        case SDL_TEXTINPUT:
            return e.text.windowID;
        case SDL_TEXTEDITING:
            return e.edit.windowID;
#if SDL_VERSION_ATLEAST(2, 0, 22)
        case SDL_TEXTEDITING_EXT:
            return e.editExt.windowID;
#endif
        case SDL_MOUSEMOTION:
            return e.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return e.button.windowID;
        case SDL_MOUSEWHEEL:
            return e.wheel.windowID;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            return e.tfinger.windowID;
        case SDL_WINDOWEVENT:
            input = false;
            return e.window.windowID;
        default:
            input = false;
            return 0;
    }
}

// Frees what an event that goes nowhere owns: of the events here, only this one has memory of its own.
void drop(const SDL_Event& e) {
#if SDL_VERSION_ATLEAST(2, 0, 22)
    if (e.type == SDL_TEXTEDITING_EXT) SDL_free(e.editExt.text);
#else
    (void)e;
#endif
}

class OwnBox {
public:
    OwnBox(std::unique_ptr<MessageBoxPicture> picture, const ButtonSet& set)
        : picture_(std::move(picture)), set_(set), focused_(set.returnIndex) {}
    ~OwnBox() {
        if (window_) SDL_DestroyWindow(window_);
    }
    OwnBox(const OwnBox&) = delete;
    OwnBox& operator=(const OwnBox&) = delete;

    // Fails when the window cannot be made.
    Outcome open(SDL_Window* owner, const std::string& caption) {
        int x = SDL_WINDOWPOS_CENTERED;
        int y = SDL_WINDOWPOS_CENTERED;
        if (owner) {
            int ownerX = 0, ownerY = 0, ownerWidth = 0, ownerHeight = 0;
            SDL_GetWindowPosition(owner, &ownerX, &ownerY);
            SDL_GetWindowSize(owner, &ownerWidth, &ownerHeight);
            x = ownerX + (ownerWidth - picture_->width()) / 2;
            y = ownerY + (ownerHeight - picture_->height()) / 2;
        }
        // The picture is copied to the window in software; GL would only slow the box's start.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        window_ =
            SDL_CreateWindow(caption.c_str(), x, y, picture_->width(), picture_->height(), SDL_WINDOW_HIDDEN);
        if (!window_) return Outcome::failure();
        writeLegacyWindowName(window_);
        if (owner) (void)SDL_SetWindowModalFor(window_, owner);  // a hint to the window manager only
        // Drawn before it maps, so the box never shows empty.
        draw();
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
        return Outcome::success();
    }

    int run(const std::function<void(const SDL_Event&)>& passOn) {
        const Uint32 id = SDL_GetWindowID(window_);
        for (;;) {
            // A stop signal closes the box as its close button does, so the program can end.
            if (stopEndsWaiting()) return idOf(set_.escapeIndex);
            SDL_Event e;
            if (!SDL_WaitEventTimeout(&e, 50)) continue;
            bool input = false;
            if (windowOf(e, input) == id) {
                if (const int answer = handle(e)) return answer;
            } else if (input) {
                drop(e);
            } else {
                passOn(e);
            }
        }
    }

private:
    int idOf(int index) const { return set_.buttons[static_cast<size_t>(index)].id; }

    void draw() {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return;
        const std::vector<uint32_t> pixels = picture_->draw(focused_, pressed_);
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        // A window manager may have made the window larger than the picture.
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0xF0, 0xF0, 0xF0));
        SDL_ConvertPixels(std::min(surface->w, picture_->width()), std::min(surface->h, picture_->height()),
                          SDL_PIXELFORMAT_ARGB8888, pixels.data(), picture_->width() * 4,
                          surface->format->format, surface->pixels, surface->pitch);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(window_);
    }

    // The answer that an event of the box's window gives; 0 while there is none.
    int handle(const SDL_Event& e) {
        const int count = static_cast<int>(set_.buttons.size());
        switch (e.type) {
            case SDL_KEYDOWN: {
                const SDL_Keycode key = e.key.keysym.sym;
                // A key held down since before the box opened answers nothing.
                if (e.key.repeat) break;
                if (key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_SPACE) return idOf(focused_);
                if (key == SDLK_ESCAPE) return idOf(set_.escapeIndex);
                int step = 0;
                if (key == SDLK_TAB) step = (e.key.keysym.mod & KMOD_SHIFT) ? -1 : 1;
                if (key == SDLK_LEFT || key == SDLK_UP) step = -1;
                if (key == SDLK_RIGHT || key == SDLK_DOWN) step = 1;
                if (step != 0) {
                    focused_ = (focused_ + step + count) % count;
                    draw();
                }
                break;
            }
            // A button answers when the mouse is released over the button it went down on.
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button != SDL_BUTTON_LEFT) break;
                held_ = picture_->buttonAt(e.button.x, e.button.y);
                if (held_ >= 0) {
                    focused_ = held_;
                    pressed_ = held_;
                    draw();
                }
                break;
            case SDL_MOUSEMOTION:
                if (held_ >= 0) {
                    const int over = picture_->buttonAt(e.motion.x, e.motion.y) == held_ ? held_ : -1;
                    if (over != pressed_) {
                        pressed_ = over;
                        draw();
                    }
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button != SDL_BUTTON_LEFT || held_ < 0) break;
                if (picture_->buttonAt(e.button.x, e.button.y) == held_) return idOf(held_);
                held_ = -1;
                pressed_ = -1;
                draw();
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) return idOf(set_.escapeIndex);
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    draw();
                break;
            default:
                drop(e);
                break;
        }
        return 0;
    }

    std::unique_ptr<MessageBoxPicture> picture_;
    const ButtonSet& set_;
    SDL_Window* window_ = nullptr;
    int focused_ = 0;
    int pressed_ = -1;  // drawn pushed in
    int held_ = -1;     // the mouse went down on it
};

// SDL's own box; the text on stderr when not even that can show.
int showSdlBox(SDL_Window* owner, const std::string& text, const std::string& caption, UINT flags,
               const ButtonSet& set) {
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (size_t i = 0; i < set.buttons.size(); ++i) {
        Uint32 keys = 0;
        if (static_cast<int>(i) == set.returnIndex) keys |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (static_cast<int>(i) == set.escapeIndex) keys |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back({keys, set.buttons[i].id, set.buttons[i].label});
    }
    SDL_MessageBoxData box{};
    switch (flags & MB_ICONMASK) {
        case MB_ICONERROR:
            box.flags = SDL_MESSAGEBOX_ERROR;
            break;
        case MB_ICONWARNING:
            box.flags = SDL_MESSAGEBOX_WARNING;
            break;
        default:
            box.flags = SDL_MESSAGEBOX_INFORMATION;
            break;
    }
    box.window = owner;
    box.title = caption.c_str();
    box.message = text.c_str();
    box.numbuttons = static_cast<int>(buttons.size());
    box.buttons = buttons.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0 || pressed < 0) {
        // No dialog could be shown (or it was dismissed): the text must still reach a person.
        std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
        return set.buttons[0].id;
    }
    return pressed;
}

}  // namespace

int showSdlMessageBox(SDL_Window* owner, const std::string& text, const std::string& caption, UINT flags,
                      const std::function<void(const SDL_Event&)>& passOn) {
    const ButtonSet& set = buttonsFor(flags);
    std::vector<std::string> labels;
    for (const Button& button : set.buttons) labels.emplace_back(button.label);
    // The box fits the screen the owner is on, without the desktop's panels.
    SDL_Rect screen{0, 0, 800, 600};
    const int display = owner ? SDL_GetWindowDisplayIndex(owner) : 0;
    (void)SDL_GetDisplayUsableBounds(std::max(display, 0), &screen);  // keeps the guess on failure
    std::unique_ptr<MessageBoxPicture> picture = MessageBoxPicture::create(text, labels, screen.w, screen.h);
    if (picture) {
        OwnBox box(std::move(picture), set);
        if (box.open(owner, caption).ok()) return box.run(passOn);
    }
    return showSdlBox(owner, text, caption, flags, set);
}

}  // namespace velorin::platform::detail
