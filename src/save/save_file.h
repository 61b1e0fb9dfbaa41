#pragma once
// The layout shared by every save file: "BOW", a kind byte, the format version and, from version
// 1002 on, the stream's length followed by the serializer stream as one zlib stream. Versions 1000
// and 1001 hold the stream itself, uncompressed.
//
// Reading checks the whole file before anyone acts on it: a damaged header, an implausible length,
// a zlib stream that is broken, ends early, yields more or less than the recorded length or has
// bytes after its end, and a serializer table that does not read all fail the file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/memory.h"
#include "foundation/serializer.h"
#include "platform/files/guarded_path.h"

namespace velorin {

enum SAVE_KIND : uint8_t { SAVE_KIND_SCENE = 'S', SAVE_KIND_GLOBAL = 'G', SAVE_KIND_SYSTEM = 'X' };

// The version every file is written with.
constexpr uint32_t SAVE_FILE_VERSION = 1002;
// The largest stream length accepted, and the largest ratio of it to the compressed size (deflate
// cannot expand data by more than about 1032 times).
constexpr uint32_t SAVE_FILE_MAX_STREAM = 64u << 20;
constexpr uint32_t SAVE_FILE_MAX_RATIO = 1032;

// A checked file, ready for the reader of its kind.
struct CSaveFileContents {
    uint8_t kind = 0;
    int32_t version = 0;
    std::unique_ptr<CSerializer> serializer;
    // Why a read failed, for the log; empty when the file is merely missing (or the read worked).
    const char* failure = "";
};

// The header (12 bytes) and zlib body of a file holding `stream`. True when zlib fails.
[[nodiscard]] bool encodeSaveFile(const CMemory& stream, uint8_t kind, std::string& header,
                                  std::vector<uint8_t>& body);

// Checks and unpacks a file's bytes. True when the file is not one that can be read; `contents`
// then holds no serializer (its version is set once the header was read).
[[nodiscard]] bool decodeSaveFile(const uint8_t* data, size_t size, CSaveFileContents& contents);

// Finishes the serializer and writes its stream as a file of that kind, replacing the old file only
// once the new one is complete on disk; missing directories above it are created. True on failure,
// with the reason in `error`. `length` receives the stream's length.
[[nodiscard]] bool writeSaveFile(const std::string& path, CSerializer& serializer, uint8_t kind,
                                 uint32_t& length, std::string& error);
// The same for a save a script names, at the path the file guard made of the name.
[[nodiscard]] bool writeSaveFile(const platform::CGuardedPath& path, CSerializer& serializer, uint8_t kind,
                                 uint32_t& length, std::string& error);

// Reads and checks a whole file. True when it cannot be opened or read, or decodeSaveFile refuses it.
[[nodiscard]] bool readSaveFile(const std::string& path, CSaveFileContents& contents);
[[nodiscard]] bool readSaveFile(const platform::CGuardedPath& path, CSaveFileContents& contents);

}  // namespace velorin
