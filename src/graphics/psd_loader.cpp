#include "graphics/psd_loader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "graphics/surface_lock.h"

namespace velorin {
namespace {

// PackBits turns two bytes into at most 129: image data that would need more than this many bytes
// per byte of the file cannot be in it, and such a header is refused before anything is allocated.
constexpr uint64_t kMaxUnpackRatio = 65;

// Big-endian reads from a file that never go past its end: a read or skip beyond it sets the
// failure flag and reads zeros.
class PsdReader {
public:
    explicit PsdReader(CFile& file) : file_(file) {
        const long size = file.getSize();
        failed_ = size < 0 || file.seek(0, 0) != 0;
        size_ = failed_ ? 0 : uint64_t(size);
    }

    bool failed() const { return failed_; }
    uint64_t size() const { return size_; }
    uint64_t remaining() const { return size_ - position_; }

    bool read(void* out, uint64_t length) {
        if (failed_ || length > remaining() || file_.read(out, size_t(length)) != length) {
            failed_ = true;
            std::memset(out, 0, size_t(length));
            return false;
        }
        position_ += length;
        return true;
    }
    uint8_t u8() {
        uint8_t b = 0;
        read(&b, 1);
        return b;
    }
    uint16_t be16() {
        uint8_t b[2] = {};
        read(b, 2);
        return uint16_t(b[0] << 8 | b[1]);
    }
    uint32_t be32() {
        uint8_t b[4] = {};
        read(b, 4);
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    }
    bool tag(const char (&expected)[5]) {
        char b[4] = {};
        return read(b, 4) && std::memcmp(b, expected, 4) == 0;
    }
    void skip(uint64_t length) { seekTo(failed_ || length > remaining() ? UINT64_MAX : position_ + length); }
    void back(uint64_t length) { seekTo(length > position_ ? UINT64_MAX : position_ - length); }
    // The next length bytes, or false (and failed) when the file holds fewer.
    bool block(std::vector<uint8_t>& out, uint64_t length) {
        if (failed_ || length > remaining()) {
            failed_ = true;
            return false;
        }
        out.resize(size_t(length));
        return length == 0 || read(out.data(), length);
    }

private:
    void seekTo(uint64_t position) {
        if (failed_ || position > size_ || file_.seek(long(position), 0) != 0) {
            failed_ = true;
            return;
        }
        position_ = position;
    }

    CFile& file_;
    uint64_t size_ = 0;
    uint64_t position_ = 0;
    bool failed_ = false;
};

// Reads the signature, skips version and reserved bytes, and checks depth and colour mode.
// The channel count, height and width are returned whatever their values.
bool readHeader(PsdReader& in, int& channels, uint32_t& height, uint32_t& width) {
    if (!in.tag("8BPS")) return false;
    in.skip(8);
    channels = in.be16();
    height = in.be32();
    width = in.be32();
    const uint16_t depth = in.be16();
    const uint16_t mode = in.be16();
    return !in.failed() && depth == 8 && mode == 3;
}

void skipSection(PsdReader& in) { in.skip(in.be32()); }

// The byte of a four-byte pixel (B, G, R, A) that each composite channel fills: R, G, B, alpha.
constexpr int kCompositeByte[4] = {2, 1, 0, 3};

// The byte a layer channel fills, by its id: red, green and blue to 2, 1 and 0, transparency (-1)
// to 3; -1 for any other id, whose data is read and dropped.
int layerChannelByte(int id) {
    switch (id) {
        case 0:
            return 2;
        case 1:
            return 1;
        case 2:
            return 0;
        case -1:
            return 3;
        default:
            return -1;
    }
}

// Decodes one PackBits row of `count` bytes into every fourth byte of dst, at most `width` of them.
// Runs that reach past the row or the data stop there.
void unpackRow(const uint8_t* src, size_t count, uint8_t* dst, size_t width) {
    size_t in = 0;
    size_t out = 0;
    while (in < count && out < width) {
        const uint8_t header = src[in++];
        if (header >= 128) {
            if (in >= count) break;
            const uint8_t value = src[in++];
            // 255 repeats twice, 129 128 times; 128, which other writers use as a no-op, 129 times.
            for (size_t n = size_t(header ^ 255) + 2; n > 0 && out < width; --n) dst[4 * out++] = value;
        } else {
            for (size_t n = size_t(header) + 1; n > 0 && in < count && out < width; --n)
                dst[4 * out++] = src[in++];
        }
    }
}

void copyRow(const uint8_t* src, uint8_t* dst, size_t width) {
    for (size_t x = 0; x < width; ++x) dst[4 * x] = src[x];
}

// Recovers the colour of semi-transparent pixels that were stored blended over white (when
// unmatte is set), and makes the surface opaque when it has no alpha or its alpha is all 0 (an
// all-transparent image is taken as opaque).
void finishPixels(ISurface& surface, bool unmatte, bool hasAlpha) {
    const int width = surface.getWidth();
    const int height = surface.getHeight();
    bool opaque = true;
    for (int y = 0; y < height && opaque && hasAlpha; ++y) {
        const uint8_t* p = surface.getLine(y);
        for (int x = 0; x < width && opaque; ++x) opaque = p[4 * x + 3] == 0;
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* p = surface.getLine(y);
        for (int x = 0; x < width; ++x, p += 4) {
            const int a = p[3];
            if (opaque) {
                p[3] = 255;
            } else if (unmatte && a != 0 && a != 255) {
                for (int c = 0; c < 3; ++c) {
                    // Signed, truncating toward zero, then clamped.
                    const int value = ((int(p[c]) - 255) * 256) / a + 255;
                    p[c] = uint8_t(std::clamp(value, 0, 255));
                }
            }
        }
    }
}

// Reads one layer channel (its compression, then raw or PackBits rows) into byte `target` of every
// pixel; a channel with target -1 is read and dropped. False on an unknown compression or data cut
// short.
bool readLayerChannel(PsdReader& in, ISurface& surface, int width, int height, int target,
                      std::vector<uint8_t>& data) {
    const uint16_t compression = in.be16();
    if (in.failed() || compression > 1) return false;
    const size_t w = size_t(std::max(width, 0));
    const size_t h = size_t(std::max(height, 0));
    const bool draw = target >= 0 && surface.getLine(0) != nullptr;
    if (compression == 0) {
        if (!in.block(data, uint64_t(w) * h)) return false;
        if (draw) {
            for (size_t y = 0; y < h; ++y) copyRow(data.data() + y * w, surface.getLine(int(y)) + target, w);
        }
        return true;
    }
    if (uint64_t(h) * 2 > in.remaining()) return false;
    std::vector<uint16_t> counts(h);
    uint64_t total = 0;
    for (size_t y = 0; y < h; ++y) total += counts[y] = in.be16();
    if (!in.block(data, total)) return false;
    size_t offset = 0;
    for (size_t y = 0; y < h; ++y) {
        if (draw) unpackRow(data.data() + offset, counts[y], surface.getLine(int(y)) + target, w);
        offset += counts[y];
    }
    return true;
}

}  // namespace

void CPsdLoader::getExtensions(std::vector<std::string>& extensions) {
    extensions.clear();
    extensions.push_back("psd");
    extensions.push_back("PSD");
}

bool CPsdLoader::load(const std::shared_ptr<ISurface>& surface, const std::shared_ptr<CFile>& file) {
    if (!surface || !file) return true;
    try {
        PsdReader in(*file);
        int channels = 0;
        uint32_t height = 0;
        uint32_t width = 0;
        if (!readHeader(in, channels, height, width)) return true;
        if (channels != 3 && channels != 4) return true;
        for (int section = 0; section < 3; ++section) skipSection(in);
        const uint16_t compression = in.be16();
        if (in.failed() || compression > 1) return true;
        if (width == 0 || height == 0 || width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX))
            return true;

        // The data must be able to hold what the header promises.
        const uint64_t planeBytes = uint64_t(width) * height;
        const uint64_t rest = in.remaining();
        const uint64_t tableBytes = compression ? uint64_t(channels) * height * 2 : 0;
        if (compression == 0 ? planeBytes * channels > rest
                             : tableBytes > rest || planeBytes * channels > kMaxUnpackRatio * rest) {
            return true;
        }

        const auto kind = channels == 3 ? ISurface::PIXEL_BITS_24 : ISurface::PIXEL_BITS_32;
        if (surface->create(int(width), int(height), kind, 0)) return true;
        std::vector<uint8_t> data;
        if (!in.block(data, rest)) return true;

        SurfaceLock lock(*surface);
        if (!surface->getLine(0)) return true;
        // Rows that PackBits leaves short keep defined pixels.
        surface->clear();
        if (compression == 0) {
            for (int c = 0; c < channels; ++c) {
                const uint8_t* plane = data.data() + planeBytes * size_t(c);
                for (uint32_t y = 0; y < height; ++y) {
                    copyRow(plane + size_t(y) * width, surface->getLine(int(y)) + kCompositeByte[c], width);
                }
            }
        } else {
            const uint8_t* table = data.data();
            const uint8_t* rows = data.data() + tableBytes;
            const uint64_t rowBytes = rest - tableBytes;
            uint64_t offset = 0;
            for (int c = 0; c < channels; ++c) {
                for (uint32_t y = 0; y < height; ++y, table += 2) {
                    const size_t count = size_t(table[0] << 8 | table[1]);
                    if (offset + count > rowBytes) return true;
                    unpackRow(rows + offset, count, surface->getLine(int(y)) + kCompositeByte[c], width);
                    offset += count;
                }
            }
        }
        finishPixels(*surface, channels == 4, channels == 4);
        surface->commitPixels();
        return false;
    } catch (const std::bad_alloc&) {
        return true;
    }
}

bool CPsdLoader::loadLayers(std::vector<PsdLayer>& layers, int& width, int& height,
                            const std::shared_ptr<CFile>& file,
                            const std::shared_ptr<IGraphicsRenderer>& renderer) {
    if (!file || !renderer) return true;
    try {
        PsdReader in(*file);
        int channels = 0;
        uint32_t documentHeight = 0;
        uint32_t documentWidth = 0;
        const bool headerOk = readHeader(in, channels, documentHeight, documentWidth);
        if (in.failed()) return true;
        height = int(documentHeight);
        width = int(documentWidth);
        if (!headerOk) return true;
        skipSection(in);
        skipSection(in);
        const uint32_t layerAndMaskLength = in.be32();
        layers.clear();
        // A document without layer section has no layers (its next bytes are the composite).
        if (layerAndMaskLength == 0) return in.failed();
        in.be32();
        const int count = std::abs(int(int16_t(in.be16())));

        // Every layer's pixels are in the file, at best packed 65:1, so the layers' total area
        // is bounded by the file's size; a record that claims more is refused before allocating.
        uint64_t area = 0;
        std::vector<std::vector<int>> channelIds;
        auto fail = [&] {
            layers.clear();
            return true;
        };
        for (int i = 0; i < count; ++i) {
            PsdLayer layer;
            layer.surface = renderer->createSurface();
            if (!layer.surface) return fail();
            const int32_t top = int32_t(in.be32());
            const int32_t left = int32_t(in.be32());
            const int32_t bottom = int32_t(in.be32());
            const int32_t right = int32_t(in.be32());
            const int64_t layerHeight = int64_t(bottom) - top;
            const int64_t layerWidth = int64_t(right) - left;
            if (layerHeight > INT32_MAX || layerWidth > INT32_MAX || layerHeight < INT32_MIN ||
                layerWidth < INT32_MIN) {
                return fail();
            }
            layer.y = top;
            layer.x = left;
            layer.height = int(layerHeight);
            layer.width = int(layerWidth);
            const int layerChannels = in.be16();
            if (in.failed()) return fail();
            if (layer.width > 0 && layer.height > 0) {
                area += uint64_t(layer.width) * uint64_t(layer.height);
                if (area > kMaxUnpackRatio * in.size()) return fail();
                const auto kind = layerChannels == 3 ? ISurface::PIXEL_BITS_24 : ISurface::PIXEL_BITS_32;
                if (layer.surface->create(layer.width, layer.height, kind, 0)) return fail();
                SurfaceLock lock(*layer.surface);
                // Channels the file does not supply stay defined.
                layer.surface->clear();
            }
            std::vector<int> ids;
            for (int c = 0; c < layerChannels; ++c) {
                const int id = int16_t(in.be16());
                if (id == -2) return fail();  // a user-supplied layer mask is not read
                ids.push_back(id);
                in.skip(4);
            }
            in.skip(4);
            char key[4] = {};
            in.read(key, 4);
            if (std::memcmp(key, "scrn", 4) == 0) layer.layerMode = kLayerModeScreen;
            if (std::memcmp(key, "mul ", 4) == 0) layer.layerMode = kLayerModeMultiply;
            layer.alpha = in.u8();
            in.skip(7);
            in.skip(4);
            skipSection(in);  // blending ranges
            const uint8_t nameLength = in.u8();
            layer.name.resize(nameLength);
            if (nameLength) in.read(layer.name.data(), nameLength);
            if ((nameLength + 1) % 4 != 0) in.skip(4 - (nameLength + 1) % 4);
            while (in.tag("8BIM")) {
                in.skip(4);
                skipSection(in);
            }
            in.back(4);
            if (in.failed()) return fail();
            layers.push_back(std::move(layer));
            channelIds.push_back(std::move(ids));
        }

        std::vector<uint8_t> data;
        for (size_t i = 0; i < layers.size(); ++i) {
            // Held here as well: a failure empties the list while the surface is still locked.
            const std::shared_ptr<CSurface> held = layers[i].surface;
            ISurface& surface = *held;
            SurfaceLock lock(surface);
            const std::vector<int>& ids = channelIds[i];
            bool hasAlpha = false;
            for (int id : ids) {
                const int target = layerChannelByte(id);
                if (!readLayerChannel(in, surface, layers[i].width, layers[i].height, target, data))
                    return fail();
                hasAlpha = hasAlpha || target == 3;
            }
            if (surface.getLine(0)) {
                finishPixels(surface, ids.size() == 4, hasAlpha);
                surface.commitPixels();
            }
        }
        return false;
    } catch (const std::bad_alloc&) {
        layers.clear();
        return true;
    }
}

}  // namespace velorin
