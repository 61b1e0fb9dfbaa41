#pragma once
// CJpg: reads JPEG files, or JPEG bytes in memory, into surfaces. Colour images become 24-bit
// surfaces (B, G, R, 255), greyscale ones 8-bit surfaces. A second, greyscale JPEG of the same
// size may supply an alpha plane; the image is then a 32-bit surface, a grey one with B = G = R =
// its level (the frame movies use that).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/image_loader.h"

namespace velorin {

class CJpg : public IImageLoader {
public:
    ~CJpg() override = default;

    // "jpg", "jpeg", "JPG", "JPEG".
    void getExtensions(std::vector<std::string>& extensions) override;
    // Reads the whole file and decodes it without alpha plane.
    [[nodiscard]] bool load(const std::shared_ptr<ISurface>& surface,
                            const std::shared_ptr<CFile>& file) override;

    // Decodes size bytes at data into the surface. With plane data the plane is decoded first and
    // becomes the image's alpha; it must be a one-component JPEG of the image's width and height.
    // True on failure: bytes that are not a JPEG or are damaged, a component count other than 1
    // or 3, or a bad plane.
    [[nodiscard]] virtual bool decodeMemory(const std::shared_ptr<ISurface>& surface, const uint8_t* data,
                                            size_t size, const uint8_t* planeData, size_t planeSize);

private:
    // The decoded alpha plane; it grows to the largest plane seen and is kept for the next frame.
    std::vector<uint8_t> planeScratch_;
};

}  // namespace velorin
