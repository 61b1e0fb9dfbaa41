// The save file layout: what is written reads back exactly, and every damaged, truncated or
// implausible file is refused whole; writes never leave a half-written file behind.
#include "save/save_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/serializer.h"
#include "platform/files/fs.h"
#include "support/temp_dir.h"

namespace velorin {
namespace {

using Bytes = std::vector<uint8_t>;

// A serializer holding a map under tag 2, as the global data file does.
void fill(CSerializer& serializer, const std::map<std::string, std::string>& values) {
    serializer.save(values, 2);
}

std::map<std::string, std::string> sampleValues(const std::string& tail = "") {
    return {{"g.a", "1"}, {"g.name", "velorin" + tail}, {"g.z", std::string(300, 'z')}};
}

// The whole file for a serializer of those values.
Bytes encodeValues(const std::map<std::string, std::string>& values, uint8_t kind = SAVE_KIND_GLOBAL) {
    CSerializer serializer;
    fill(serializer, values);
    std::string header;
    Bytes body;
    EXPECT_FALSE(encodeSaveFile(*serializer.finish(), kind, header, body));
    Bytes file(header.begin(), header.end());
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// The values a file holds; false when the file is refused or its stream does not read.
bool decodeValues(const Bytes& file, std::map<std::string, std::string>& values) {
    CSaveFileContents contents;
    if (decodeSaveFile(file.data(), file.size(), contents)) return false;
    return !contents.serializer->load(values, 2);
}

void putUint32(Bytes& file, size_t offset, uint32_t value) { std::memcpy(file.data() + offset, &value, 4); }

// A file of that version whose body is `stream` compressed by zlib (or stored raw for 1000 and 1001).
Bytes fileOf(uint32_t version, const Bytes& stream, uint32_t declaredLength) {
    Bytes file(version < 1002 ? 8 : 12);
    std::memcpy(file.data(), "BOWG", 4);
    putUint32(file, 4, version);
    Bytes body = stream;
    if (version >= 1002) {
        putUint32(file, 8, declaredLength);
        uLongf size = compressBound(stream.size());
        body.resize(size);
        EXPECT_EQ(compress2(body.data(), &size, stream.data(), stream.size(), 9), Z_OK);
        body.resize(size);
    }
    std::copy(body.begin(), body.end(), std::back_inserter(file));
    return file;
}

Bytes streamOf(const std::map<std::string, std::string>& values) {
    CSerializer serializer;
    fill(serializer, values);
    const auto memory = serializer.finish();
    return Bytes(memory->getData(), memory->getData() + memory->getSize());
}

TEST(SaveFile, HeaderAndStreamReadBackExactly) {
    const Bytes file = encodeValues(sampleValues());
    ASSERT_GE(file.size(), 12u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "BOWG");
    uint32_t version, length;
    std::memcpy(&version, file.data() + 4, 4);
    std::memcpy(&length, file.data() + 8, 4);
    EXPECT_EQ(version, 1002u);
    EXPECT_EQ(length, streamOf(sampleValues()).size());
    std::map<std::string, std::string> values;
    ASSERT_TRUE(decodeValues(file, values));
    EXPECT_EQ(values, sampleValues());
}

// A file written now is byte for byte the file written before the compressor's state was sized to
// the stream (compress2 at its best), so an unchanged save still compares equal to the one on disk.
TEST(SaveFile, TheBodyIsTheBestCompressionOfTheStreamAtAnySize) {
    std::mt19937 random(11);
    const auto text = [&](size_t size) {
        std::string words;
        while (words.size() < size)
            words += "g.flag" + std::to_string(random() % 50) + (random() % 3 ? "=1;" : "=\"x\";");
        words.resize(size);
        return words;
    };
    const auto noise = [&](size_t size) {
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        return bytes;
    };
    for (const size_t size : {0, 1, 63, 64, 127, 128, 4095, 4096, 8191, 8192, 20000, 200000}) {
        for (const int kind : {0, 1, 2}) {
            SCOPED_TRACE(::testing::Message() << size << " bytes, kind " << kind);
            const std::string data = kind == 0   ? std::string(size, 'a')
                                     : kind == 1 ? text(size)
                                                 : noise(size);
            const CMemory stream(data.data(), uint32_t(data.size()));
            std::string header;
            Bytes body;
            ASSERT_FALSE(encodeSaveFile(stream, SAVE_KIND_GLOBAL, header, body));
            uLongf expectedSize = compressBound(data.size());
            Bytes expected(expectedSize);
            ASSERT_EQ(
                compress2(expected.data(), &expectedSize, stream.getData(), data.size(), Z_BEST_COMPRESSION),
                Z_OK);
            expected.resize(expectedSize);
            EXPECT_TRUE(body == expected);
        }
    }
}

TEST(SaveFile, IncompressibleStreamReadsBackByteForByte) {
    std::mt19937 random(7);
    std::string noise(5000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const std::map<std::string, std::string> values = {{"g.noise", noise}};
    const Bytes file = encodeValues(values);
    // The body is longer than the stream it holds.
    EXPECT_GT(file.size() - 12, streamOf(values).size());
    std::map<std::string, std::string> read;
    ASSERT_TRUE(decodeValues(file, read));
    EXPECT_EQ(read, values);
}

TEST(SaveFile, VersionsAndSizesAtTheLimits) {
    const Bytes stream = streamOf(sampleValues());
    const uint32_t length = static_cast<uint32_t>(stream.size());
    struct Case {
        const char* what;
        Bytes file;
        bool readable;
    };
    const Case cases[] = {
        {"version 999", fileOf(999, stream, length), false},
        {"version 1100", fileOf(1100, stream, length), false},
        {"version 1099 is compressed", fileOf(1099, stream, length), true},
        {"version 1001 is stored raw", fileOf(1001, stream, length), true},
        {"declared length one short", fileOf(1002, stream, length - 1), false},
        {"declared length one long", fileOf(1002, stream, length + 1), false},
        {"declared length above 64 MiB", fileOf(1002, stream, (64u << 20) + 1), false},
        {"declared length above 1032 times the body", fileOf(1002, stream, 0x7fffffff), false},
        {"seven bytes", Bytes{'B', 'O', 'W', 'G', 0xea, 0x03, 0}, false},
        {"eight bytes of version 1002 lack the length", Bytes{'B', 'O', 'W', 'G', 0xea, 0x03, 0, 0}, false},
        {"eight bytes of version 1001 hold no stream", Bytes{'B', 'O', 'W', 'G', 0xe9, 0x03, 0, 0}, false},
        {"another magic",
         [&] {
             Bytes file = fileOf(1002, stream, length);
             file[0] = 'C';
             return file;
         }(),
         false},
        {"bytes after the zlib stream",
         [&] {
             Bytes file = fileOf(1002, stream, length);
             file.push_back(0);
             return file;
         }(),
         false},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> values;
        EXPECT_EQ(decodeValues(c.file, values), c.readable) << c.what;
        if (c.readable) {
            EXPECT_EQ(values, sampleValues()) << c.what;
        }
    }
}

TEST(SaveFile, EveryTruncationAndEveryBodyBitFlipIsRefused) {
    const Bytes file = encodeValues(sampleValues());
    for (size_t size = 0; size < file.size(); ++size) {
        CSaveFileContents contents;
        EXPECT_TRUE(decodeSaveFile(file.data(), size, contents)) << "cut at " << size;
        EXPECT_FALSE(contents.serializer);
    }
    // A flipped bit of the magic or the length fails the header checks, one of the zlib stream the
    // stream's own checksum; the few bits that inflation ignores (the padding of the last byte among
    // them) change nothing, and the file then still holds exactly what was written. Kind and version flips
    // make other valid headers.
    const std::map<std::string, std::string> original = sampleValues();
    int refused = 0;
    for (size_t offset = 0; offset < file.size(); ++offset) {
        if (offset >= 3 && offset < 8) continue;
        for (int bit = 0; bit < 8; ++bit) {
            Bytes flipped = file;
            flipped[offset] ^= static_cast<uint8_t>(1 << bit);
            std::map<std::string, std::string> values;
            if (decodeValues(flipped, values)) {
                EXPECT_EQ(values, original) << "bit " << bit << " of byte " << offset;
            } else {
                ++refused;
            }
        }
    }
    EXPECT_GT(refused, static_cast<int>(file.size() - 5) * 8 - 16);
}

class SaveFileOnDisk : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (dir.path() / name).string(); }

    bool write(const std::string& name, const std::map<std::string, std::string>& values,
               std::string& error) {
        CSerializer serializer;
        fill(serializer, values);
        uint32_t length = 0;
        return writeSaveFile(path(name), serializer, SAVE_KIND_GLOBAL, length, error);
    }

    // The values of the file on disk; false when it does not load.
    bool read(const std::string& name, std::map<std::string, std::string>& values) {
        CSaveFileContents contents;
        if (readSaveFile(path(name), contents)) return false;
        return !contents.serializer->load(values, 2);
    }

    // Only the named files are in the folder: no temporary file is left behind.
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
            names.push_back(std::filesystem::relative(entry.path(), dir.path()).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    testing::TempDir dir;
};

TEST_F(SaveFileOnDisk, MissingDirectoriesAreCreated) {
    std::string error;
    ASSERT_FALSE(write("a/b/saveg.dat", sampleValues(), error)) << error;
    std::map<std::string, std::string> values;
    ASSERT_TRUE(read("a/b/saveg.dat", values));
    EXPECT_EQ(values, sampleValues());
    EXPECT_EQ(listing(), (std::vector<std::string>{"a", "a/b", "a/b/saveg.dat"}));
}

TEST_F(SaveFileOnDisk, AWriteFailingAtAnyStepKeepsThePreviousFile) {
    std::string error;
    ASSERT_FALSE(write("saveg.dat", sampleValues("old"), error)) << error;
    int step = 1;
    for (;; ++step) {
        platform::failReplaceStep(step);
        const bool failed = write("saveg.dat", sampleValues("new"), error);
        const bool injected = platform::replaceStepFailed();
        platform::failReplaceStep(0);
        std::map<std::string, std::string> values;
        ASSERT_TRUE(read("saveg.dat", values)) << "step " << step;
        EXPECT_EQ(listing(), std::vector<std::string>{"saveg.dat"}) << "step " << step;
        if (!injected) {
            // Past the last step: the write went through.
            EXPECT_FALSE(failed);
            EXPECT_EQ(values, sampleValues("new"));
            break;
        }
        EXPECT_TRUE(failed) << "step " << step;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(values, sampleValues("old")) << "step " << step;
    }
    // Creation, header, body, sync, close and rename.
    EXPECT_EQ(step, 7);
}

TEST_F(SaveFileOnDisk, AFullDiskFailsTheWriteAndKeepsThePreviousFile) {
    std::string error;
    ASSERT_FALSE(write("saveg.dat", sampleValues("old"), error)) << error;
    // The file-size limit makes the kernel refuse the write as a full disk would.
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 64;
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::map<std::string, std::string> big = sampleValues("new");
    big["g.big"] = std::string(4000, 'b');
    const bool failed = write("saveg.dat", big, error);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_TRUE(failed);
    EXPECT_NE(error.find("write failed"), std::string::npos) << error;
    std::map<std::string, std::string> values;
    ASSERT_TRUE(read("saveg.dat", values));
    EXPECT_EQ(values, sampleValues("old"));
    EXPECT_EQ(listing(), std::vector<std::string>{"saveg.dat"});
}

TEST_F(SaveFileOnDisk, OversizedAndMissingFilesAreRefusedWithoutReadingThem) {
    std::map<std::string, std::string> values;
    EXPECT_FALSE(read("missing.dat", values));
    // Sparse: 100 MiB of nothing behind a valid header.
    std::filesystem::path huge = dir.write("huge.dat", "BOWG\xea\x03\x00\x00\x00\x00\x00\x01");
    std::filesystem::resize_file(huge, 100u << 20);
    EXPECT_FALSE(read("huge.dat", values));
    std::filesystem::create_directory(dir.path() / "folder.dat");
    EXPECT_FALSE(read("folder.dat", values));
}

}  // namespace
}  // namespace velorin
