#include "save/save_file.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "foundation/os_functions.h"
#include "platform/files/fs.h"

namespace velorin {
namespace {

constexpr char kMagic[3] = {'B', 'O', 'W'};
constexpr size_t kShortHeader = 8;
constexpr size_t kLongHeader = 12;
// The first version that is compressed, and the range of versions read at all.
constexpr uint32_t kFirstCompressedVersion = 1002;
constexpr uint32_t kVersionFamily = 10;
constexpr uint32_t kInlineTablesVersion = 1000;
// The largest file read: the largest stream, plus what deflate adds to data that does not compress.
constexpr size_t kMaxFileSize = size_t{SAVE_FILE_MAX_STREAM} + SAVE_FILE_MAX_STREAM / 64 + 64;

uint32_t readUint32(const uint8_t* bytes) {
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

void appendUint32(std::string& out, uint32_t value) { out.append(reinterpret_cast<const char*>(&value), 4); }

// Inflates exactly `length` bytes; anything else (a damaged stream, one that ends early or late, bytes
// after its end) fails.
bool inflateExactly(const uint8_t* data, size_t size, uint32_t length, CMemory& out) {
    out = CMemory(length);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return true;
    // One byte more than needed shows a stream that holds more than its header says.
    uint8_t spare = 0;
    stream.next_in = const_cast<uint8_t*>(data);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = length ? out.getData() : &spare;
    stream.avail_out = length;
    int result = inflate(&stream, Z_FINISH);
    if (result != Z_STREAM_END && stream.avail_out == 0) {
        stream.next_out = &spare;
        stream.avail_out = 1;
        result = inflate(&stream, Z_FINISH);
    }
    const bool exact = result == Z_STREAM_END && stream.total_out == length && stream.avail_in == 0;
    inflateEnd(&stream);
    return !exact;
}

// The best compression into body. The hash table and symbol buffer are sized to the stream: zlib's
// defaults (64 KiB of hash zeroed for every save) cost more than the deflate itself for the small
// files most saves are. A stream that fits the smaller buffer is cut into the same blocks, so a save
// comes out as compress2 writes it (a test compares the two over sizes and kinds of data), which
// lets an unchanged save still match the file on disk.
bool deflateBest(const CMemory& stream, std::vector<uint8_t>& body) {
    const uLong size = stream.getSize();
    int memLevel = 1;
    while (memLevel < 8 && (uLong(1) << (memLevel + 6)) <= size) ++memLevel;
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, MAX_WBITS, memLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        return true;
    body.resize(deflateBound(&z, size));
    z.next_in = const_cast<Bytef*>(stream.getData());
    z.avail_in = uInt(size);
    z.next_out = body.data();
    z.avail_out = uInt(body.size());
    const int result = deflate(&z, Z_FINISH);
    body.resize(z.total_out);
    deflateEnd(&z);
    return result != Z_STREAM_END;
}

}  // namespace

bool encodeSaveFile(const CMemory& stream, uint8_t kind, std::string& header, std::vector<uint8_t>& body) {
    if (deflateBest(stream, body)) return true;
    header.assign(kMagic, sizeof kMagic);
    header.push_back(static_cast<char>(kind));
    appendUint32(header, SAVE_FILE_VERSION);
    appendUint32(header, stream.getSize());
    return false;
}

bool decodeSaveFile(const uint8_t* data, size_t size, CSaveFileContents& contents) {
    contents.serializer.reset();
    const auto fail = [&contents](const char* why) {
        contents.failure = why;
        return true;
    };
    if (size < kShortHeader || std::memcmp(data, kMagic, sizeof kMagic) != 0) return fail("not a save file");
    contents.kind = data[3];
    const uint32_t version = readUint32(data + 4);
    contents.version = static_cast<int32_t>(version);
    if (version / 100 != kVersionFamily) return fail("a version this engine does not read");

    auto serializer = std::make_unique<CSerializer>();
    bool failed;
    if (version >= kFirstCompressedVersion) {
        if (size < kLongHeader) return fail("the header is cut short");
        const uint32_t length = readUint32(data + 8);
        const size_t compressed = size - kLongHeader;
        if (length > SAVE_FILE_MAX_STREAM || length > uint64_t{compressed} * SAVE_FILE_MAX_RATIO)
            return fail("the declared size is too large");
        auto stream = std::make_shared<CMemory>();
        if (inflateExactly(data + kLongHeader, compressed, length, *stream))
            return fail("the compressed data is damaged or cut short");
        failed = serializer->beginRead(std::move(stream), CSerializer::MODE_TABLE_AT_END);
    } else {
        if (size - kShortHeader > SAVE_FILE_MAX_STREAM) return fail("the file is too large");
        auto stream =
            std::make_shared<CMemory>(data + kShortHeader, static_cast<uint32_t>(size - kShortHeader));
        const int32_t mode = version == kInlineTablesVersion ? CSerializer::MODE_INLINE_TABLES
                                                             : CSerializer::MODE_TABLE_AT_END;
        failed = serializer->beginRead(std::move(stream), mode);
    }
    if (failed) return fail("the data stream is damaged");
    contents.serializer = std::move(serializer);
    return false;
}

namespace {

// The file image of the serializer's stream: header and body. True on failure.
bool encodeStream(CSerializer& serializer, uint8_t kind, uint32_t& length, std::string& header,
                  std::vector<uint8_t>& body, std::string& error) {
    const std::shared_ptr<CMemory> stream = serializer.finish();
    length = stream->getSize();
    if (encodeSaveFile(*stream, kind, header, body)) {
        error = "compression failed";
        return true;
    }
    return false;
}

// Reads the open file (closing it) and checks it.
bool readSaveStream(std::FILE* file, CSaveFileContents& contents) {
    if (!file) return true;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    bool failed = size < 0 || static_cast<size_t>(size) > kMaxFileSize || std::fseek(file, 0, SEEK_SET) != 0;
    CMemory bytes;
    if (!failed) {
        bytes = CMemory(static_cast<uint32_t>(size));
        failed = std::fread(bytes.getData(), 1, bytes.getSize(), file) != bytes.getSize();
    }
    std::fclose(file);
    if (failed) {
        contents.failure = "the file cannot be read whole";
        return true;
    }
    if (decodeSaveFile(bytes.getData(), bytes.getSize(), contents)) return true;
    return false;
}

}  // namespace

bool writeSaveFile(const std::string& path, CSerializer& serializer, uint8_t kind, uint32_t& length,
                   std::string& error) {
    std::string header;
    std::vector<uint8_t> body;
    if (encodeStream(serializer, kind, length, header, body, error)) return true;
    if (createParentDirectories(path).failed()) {
        error = "cannot create the directory";
        return true;
    }
    const std::string_view bodyBytes(reinterpret_cast<const char*>(body.data()), body.size());
    return platform::replaceFile(path, {header, bodyBytes}, error).failed();
}

bool writeSaveFile(const platform::CGuardedPath& path, CSerializer& serializer, uint8_t kind,
                   uint32_t& length, std::string& error) {
    std::string header;
    std::vector<uint8_t> body;
    if (encodeStream(serializer, kind, length, header, body, error)) return true;
    if (platform::createParentDirectories(path).failed()) {
        error = platform::saveFolderReplaced(path) ? platform::kSaveFolderReplaced
                                                   : "cannot create the directory";
        return true;
    }
    const std::string_view bodyBytes(reinterpret_cast<const char*>(body.data()), body.size());
    return platform::replaceFile(path, {header, bodyBytes}, error).failed();
}

bool readSaveFile(const std::string& path, CSaveFileContents& contents) {
    contents.serializer.reset();
    return readSaveStream(platform::openFile(path, "rb"), contents);
}

bool readSaveFile(const platform::CGuardedPath& path, CSaveFileContents& contents) {
    contents.serializer.reset();
    return readSaveStream(platform::openFile(path, "rb"), contents);
}

}  // namespace velorin
