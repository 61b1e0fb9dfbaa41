#pragma once
// Draws the dialog and the text field into pictures of their own that the stage shows over
// everything, in window pixels; each picture is redrawn only when its window changed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/rect.h"
#include "text/system_font.h"

namespace velorin {

class CDialog;
class CLayer;
class CStage;
class CSurface;
class CTextField;

class CInputWindowPainter {
public:
    explicit CInputWindowPainter(CStage& stage);
    // Takes its pictures off the stage.
    ~CInputWindowPainter();
    CInputWindowPainter(const CInputWindowPainter&) = delete;
    CInputWindowPainter& operator=(const CInputWindowPainter&) = delete;

    // Either may be null or closed: its picture then goes.
    void paint(const CDialog* dialog, const CTextField* field);
    // The pixels the dialog's caption bar and top border take above its client area.
    int getCaptionRoom(const CDialog& dialog);

private:
    // The title as the caption bar shows it: its lines, their type size, and the bar's height.
    struct CCaption {
        std::string title;
        int width = 0;
        int room = 0;
        int fontSize = 0;
        std::vector<std::string> lines;
        int height = 0;
    };
    struct CPicture {
        std::shared_ptr<CLayer> layer;
        std::shared_ptr<CSurface> surface;
        // The window's revision last drawn, and the window it belonged to.
        uint32_t revision = 0;
        const void* owner = nullptr;
    };

    // The picture at (x, y) of width x height, made or resized, on the stage; null when it cannot be.
    CSurface* place(CPicture& picture, int x, int y, int width, int height);
    void remove(CPicture& picture);
    void drawDialog(const CDialog& dialog);
    void drawField(const CTextField& field);
    // The dialog's caption, laid out again only when its title or room changed.
    const CCaption& caption(const CDialog& dialog);
    // The font at a pixel size; reopened when the size changes.
    CFont& font(CSystemFont& font, uint8_t& openSize, const std::string& face, int size);

    CStage& stage_;
    CPicture dialogPicture_;
    CPicture fieldPicture_;
    CSystemFont dialogFont_;
    uint8_t dialogFontSize_ = 0;
    CSystemFont titleFont_;
    uint8_t titleFontSize_ = 0;
    CCaption caption_;
    CSystemFont fieldFont_;
    uint8_t fieldFontSize_ = 0;
};

}  // namespace velorin
