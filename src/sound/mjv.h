#pragma once
// CMjv: a frame movie (".mjv"): JPEG pictures, each with an optional greyscale mask that becomes its
// opacity, shown one after another at a fixed rate as the picture of an image layer. The file stays
// open; each update reads and decodes the frame the clock calls for into the layer's surface.
//
// File (little-endian): "MJV", a flags byte (bit 0: every frame has a mask), a 32-bit frame rate,
// then up to the end of the file per frame a 32-bit size and that many JPEG bytes, and with bit 0
// a 32-bit mask size and a greyscale JPEG of the same size.
#include <cstdint>
#include <memory>
#include <vector>

#include "display/layer_content.h"
#include "foundation/file.h"
#include "graphics/jpeg_loader.h"
#include "graphics/surface.h"

namespace velorin {

class CMjv : public IMediaSource {
public:
    struct CFrame {
        uint32_t offset = 0;  // of the picture, just after its size field
        uint32_t size = 0;
        uint32_t maskSize = 0;  // 0 without masks
    };

    CMjv();
    ~CMjv() override = default;

    // Reads the header and the frame table and shows frame 0. True on failure (the movie is then
    // not playing): not "MJV", no frame rate or a rate of 0, no frame at all, or a size that runs
    // past the end of the file.
    [[nodiscard]] virtual bool open(std::shared_ptr<ISurface> surface, std::shared_ptr<CFile> file,
                                    bool loop);
    // Once per frame: starts the clock at the first call, then shows the frame it calls for; at the
    // last frame a looping movie restarts its clock and another stops there.
    void update() override;
    bool isPlaying() const override { return interval_ != 0.0f; }
    // Reads frame `index` (and its mask) and decodes it into the surface; a picture that does not
    // decode leaves the surface as the decoder left it.
    void showFrame(size_t index);

    const std::vector<CFrame>& getFrames() const { return frames_; }

private:
    std::shared_ptr<CJpg> decoder_;
    std::shared_ptr<ISurface> surface_;
    std::shared_ptr<CFile> file_;
    int flags_ = 0;
    std::vector<CFrame> frames_;
    bool loop_ = false;
    bool started_ = false;
    uint32_t start_ = 0;
    float interval_ = 0.0f;
    std::vector<uint8_t> frameBuffer_;
    std::vector<uint8_t> maskBuffer_;
};

}  // namespace velorin
