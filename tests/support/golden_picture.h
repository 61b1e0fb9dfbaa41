#pragma once
// Compares what a renderer shows with a golden picture checked in beside the test. A missing golden
// picture is written from the frame shown (and the test fails), so a new one is made by running the
// test once and looking at the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "foundation/file.h"
#include "graphics/png_loader.h"
#include "graphics/png_writer.h"
#include "graphics/surface.h"

namespace velorin::test {

// The number of pixels (RGB) that differ; the first few are reported as failures. -1 when there was
// no golden picture (it is written then) or it has another size.
template <class Renderer>
int compareWithGolden(Renderer& renderer, const std::string& path, int width, int height) {
    auto file = std::make_shared<CFile>();
    if (file->open(path)) {
        PngWriteBuffer buffer;
        auto shot = std::make_shared<CSurface>();
        renderer.captureScreen(shot);
        if (!CPng().save(shot, buffer, 9))
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(buffer.data.get()), buffer.size);
        ADD_FAILURE() << "no picture to compare with; wrote " << path << " - look at it and check it in";
        return -1;
    }
    auto expected = std::make_shared<CSurface>();
    if (CPng().load(expected, file) || expected->getWidth() != width || expected->getHeight() != height) {
        ADD_FAILURE() << path << " is not a " << width << " x " << height << " picture";
        return -1;
    }
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t want = expected->getPixel(CPoint(x, y)) & 0xFFFFFF;
            const uint32_t got = renderer.getPixel(CPoint(x, y)) & 0xFFFFFF;
            if (want != got && ++differing <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << std::hex << ": " << got << " instead of "
                              << want;
        }
    }
    return differing;
}

}  // namespace velorin::test
