#pragma once
// How a picture of one size shows in an area of another: at one scale both ways, centred, either
// whole with bars beside it or, cut, filling the area with its overflow outside. The stage lays the
// game's screen into the window by it, and a window shows a frame drawn at another size by it, so
// that what is drawn and where a click lands always agree.

namespace velorin::platform {

struct PictureFit {
    // Which side of the area the picture spans: the width (bars above and below, or the height cut),
    // the height (bars left and right, or the width cut), or both (the same proportions).
    enum Span { BOTH, WIDTH, HEIGHT };
    Span span = BOTH;
    float scale = 1.0f;    // area pixels per picture pixel
    float offsetX = 0.0f;  // the picture's top-left corner in the area (negative when cut)
    float offsetY = 0.0f;

    // The area point over a picture point, and back; a point on a bar lies outside the picture.
    float toAreaX(float x) const { return x * scale + offsetX; }
    float toAreaY(float y) const { return y * scale + offsetY; }
    float toPictureX(float x) const { return (x - offsetX) / scale; }
    float toPictureY(float y) const { return (y - offsetY) / scale; }
};

// The fit of a picture into an area; one to one (scale 1, no offset) when either has no size. Inline:
// the sdl backend's library takes it from here, not from the program that loads it.
inline PictureFit fitPicture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight, bool cut) {
    PictureFit fit;
    if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return fit;
    const float sx = static_cast<float>(areaWidth) / static_cast<float>(pictureWidth);
    const float sy = static_cast<float>(areaHeight) / static_cast<float>(pictureHeight);
    if ((!cut && sy > sx) || (cut && sy < sx)) {
        fit.span = PictureFit::WIDTH;
        fit.scale = sx;
        fit.offsetY = (static_cast<float>(areaHeight) - static_cast<float>(pictureHeight) * sx) / 2.0f;
    } else if ((!cut && sy < sx) || (cut && sy > sx)) {
        fit.span = PictureFit::HEIGHT;
        fit.scale = sy;
        fit.offsetX = (static_cast<float>(areaWidth) - static_cast<float>(pictureWidth) * sy) / 2.0f;
    } else {
        fit.scale = sy;
    }
    return fit;
}

}  // namespace velorin::platform
