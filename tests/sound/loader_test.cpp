// WAVE and Ogg Vorbis sources and the loader registry, on files the tests write.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/file_factory.h"
#include "foundation/pack_file.h"
#include "foundation/pack_writer.h"
#include "sound/sound_data.h"
#include "sound/sound_loader.h"
#include "sound/vorbis.h"
#include "sound/wave.h"
#include "support/temp_dir.h"

namespace velorin {
namespace {

using testing::WaveLayout;

// Reads until read returns zero or less, so a source that fails mid-stream yields only what came
// before the failure.
std::string readAll(ISound& sound, size_t chunk = 4096) {
    std::string out;
    std::vector<uint8_t> buffer(chunk);
    for (;;) {
        const int n = sound.read(buffer.data(), uint32_t(buffer.size()));
        if (n <= 0) return out;
        out.append(reinterpret_cast<const char*>(buffer.data()), size_t(n));
    }
}

std::shared_ptr<CFile> openFile(const std::string& path) {
    auto file = CVelorinPackFileFactory().create();
    // open returns nonzero on failure, and the tests pass nullptr on to the source's open in that
    // case.
    if (file->open(path)) return nullptr;
    return file;
}

class SoundFiles : public ::testing::Test {
protected:
    // Pack caches are cleared before and after each test because every test writes files of the
    // same names into its temporary directory.
    void SetUp() override { clearPackCaches(); }
    void TearDown() override { clearPackCaches(); }
    testing::CurrentTempDir dir;
};

using WaveTest = SoundFiles;

TEST_F(WaveTest, OpensPcmWhateverChunksSurroundItsHeader) {
    const std::string pcm = testing::pcmBytes(testing::noise(101, 1));  // 202 bytes
    struct Case {
        const char* what;
        WaveLayout layout;
    };
    WaveLayout listFirst;
    // A chunk of odd size is followed by a pad byte, so the parser must skip size + 1 to reach
    // "fmt ".
    listFirst.before = {{"LIST", "INFOabc"}};  // odd size: a pad byte follows
    WaveLayout between;
    between.between = {{"fact", "1234"}, {"junk", "x"}};
    WaveLayout eightBitMono;
    eightBitMono.channels = 1;
    eightBitMono.bitsPerSample = 8;
    eightBitMono.sampleRate = 11025;
    for (const Case& c : {Case{"plain", WaveLayout{}}, Case{"list first", listFirst},
                          Case{"chunks between", between}, Case{"8-bit mono", eightBitMono}}) {
        SCOPED_TRACE(c.what);
        dir.write("a.wav", testing::makeWave(c.layout, pcm));
        CWave wave;
        // Sources return false from open on success and true on failure.
        ASSERT_FALSE(wave.open(openFile("a.wav")));
        EXPECT_EQ(wave.getSampleRate(), c.layout.sampleRate);
        EXPECT_EQ(wave.getChannels(), c.layout.channels);
        EXPECT_EQ(wave.getBitsPerSample(), c.layout.bitsPerSample);
        EXPECT_EQ(wave.getDataSize(), pcm.size());
        // With no companion file the loop part is empty.
        EXPECT_EQ(wave.getLoopDataSize(), 0u);
        EXPECT_EQ(readAll(wave, 64), pcm);
        wave.rewind();
        // Reading in 64-byte chunks and, after rewind, in 4096-byte chunks must both give the same
        // bytes.
        EXPECT_EQ(readAll(wave), pcm);
    }
}

TEST_F(WaveTest, RefusesWhatIsNotConsistentPcm) {
    const std::string pcm(64, '\x11');
    struct Case {
        const char* what;
        WaveLayout layout;
    };
    std::vector<Case> cases;
    // Each case starts from the default layout and changes one field, so only that field makes the
    // header inconsistent.
    auto add = [&cases](const char* what, auto edit) {
        WaveLayout layout;
        edit(layout);
        cases.push_back({what, layout});
    };
    add("float format", [](WaveLayout& s) { s.formatTag = 3; });
    add("three channels", [](WaveLayout& s) { s.channels = 3; });
    add("no channels", [](WaveLayout& s) { s.channels = 0; });
    add("byte rate one over", [](WaveLayout& s) { s.byteRateError = 1; });
    add("8-bit byte rate one over", [](WaveLayout& s) {
        s.channels = 1;
        s.bitsPerSample = 8;
        s.byteRateError = 1;
    });
    add("block align off", [](WaveLayout& s) { s.blockAlignError = -1; });
    add("data before fmt", [](WaveLayout& s) { s.dataFirst = true; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("bad.wav", testing::makeWave(c.layout, pcm));
        CWave wave;
        EXPECT_TRUE(wave.open(openFile("bad.wav")));
        uint8_t buffer[16];
        // After a failed open, a read returns 0 bytes rather than garbage.
        EXPECT_EQ(wave.read(buffer, sizeof buffer), 0);
    }
    // Not RIFF, not WAVE.
    std::string good = testing::makeWave({}, pcm);
    // Offsets 0 and 8 are the "RIFF" and "WAVE" tags of the standard RIFF header.
    for (size_t at : {size_t(0), size_t(8)}) {
        std::string bad = good;
        bad[at] = 'X';
        dir.write("bad.wav", bad);
        CWave wave;
        EXPECT_TRUE(wave.open(openFile("bad.wav"))) << at;
    }
}

TEST_F(WaveTest, EveryTruncatedHeaderFailsAndALyingDataSizeIsClamped) {
    const std::string pcm = testing::pcmBytes(testing::noise(50, 2));
    WaveLayout layout;
    layout.before = {{"LIST", "abcdef"}};
    const std::string whole = testing::makeWave(layout, pcm);
    const size_t header = whole.size() - pcm.size();
    // Every prefix shorter than the whole header, including the empty file, must fail to open.
    for (size_t length = 0; length < header; ++length) {
        dir.write("cut.wav", whole.substr(0, length));
        CWave wave;
        EXPECT_TRUE(wave.open(openFile("cut.wav"))) << length;
    }
    // The header promises a gigabyte and the file holds 100 bytes: the data is what is there.
    layout.dataSizeField = 1 << 30;
    dir.write("lying.wav", testing::makeWave(layout, pcm));
    CWave wave;
    ASSERT_FALSE(wave.open(openFile("lying.wav")));
    EXPECT_EQ(wave.getDataSize(), pcm.size());
    EXPECT_EQ(readAll(wave), pcm);
    // A chunk size beyond the file before "fmt " ends the search instead of seeking past the end.
    WaveLayout huge;
    std::string bytes = testing::makeWave(huge, pcm);
    // Inserted right after the 12-byte RIFF/WAVE header, ahead of "fmt ".
    bytes.insert(12, std::string("JUNK\xff\xff\xff\x7f", 8));
    dir.write("huge.wav", bytes);
    CWave broken;
    EXPECT_TRUE(broken.open(openFile("huge.wav")));
}

TEST_F(WaveTest, IntroContinuesIntoItsLoopPartAndRewindsToIt) {
    const std::string intro = testing::pcmBytes(testing::noise(30, 3));
    const std::string loop = testing::pcmBytes(testing::noise(20, 4));
    dir.write("bgm_a.wav", testing::makeWave({}, intro));
    dir.write("bgm_b.wav", testing::makeWave({}, loop));
    // bgm_b.wav becomes bgm_a.wav's loop part; bgm_A.wav and solo_a.wav are checked below to open
    // with none.
    dir.write("bgm_A.wav", testing::makeWave({}, intro));
    dir.write("solo_a.wav", testing::makeWave({}, intro));

    CWave wave;
    ASSERT_FALSE(wave.open(openFile("bgm_a.wav")));
    EXPECT_EQ(wave.getDataSize(), intro.size());
    EXPECT_EQ(wave.getLoopDataSize(), loop.size());
    // One read crosses from the intro into the loop part.
    std::vector<uint8_t> buffer(intro.size() + 10);
    // 60 intro bytes plus 10 loop bytes come back in one call with the full count.
    ASSERT_EQ(wave.read(buffer.data(), uint32_t(buffer.size())), int(buffer.size()));
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), intro + loop.substr(0, 10));
    EXPECT_EQ(readAll(wave), loop.substr(10));
    wave.rewind();
    // rewind returns to the start of the loop part, not the intro.
    EXPECT_EQ(readAll(wave), loop);

    for (const char* name : {"bgm_A.wav", "solo_a.wav"}) {
        CWave single;
        ASSERT_FALSE(single.open(openFile(name)));
        EXPECT_EQ(single.getLoopDataSize(), 0u) << name;
        EXPECT_EQ(readAll(single), intro);
    }
}

using VorbisTest = SoundFiles;

TEST_F(VorbisTest, DecodesWhatWasEncodedFromDiskAndFromMemoryAlike) {
    const auto samples = testing::sine(22050, 2, 22050, 440, 12000);
    dir.write("tone.ogg", testing::encodeOgg(samples, 2, 22050));
    CVorbis vorbis;
    ASSERT_FALSE(vorbis.open(openFile("tone.ogg")));
    EXPECT_EQ(vorbis.getSampleRate(), 22050u);
    EXPECT_EQ(vorbis.getChannels(), 2);
    EXPECT_EQ(vorbis.getBitsPerSample(), 16);
    // The data size is two bytes for each 16-bit sample.
    EXPECT_EQ(vorbis.getDataSize(), samples.size() * 2);
    const std::string decoded = readAll(vorbis, 1000);
    ASSERT_EQ(decoded.size(), samples.size() * 2);
    // Lossy, but the tone is there: the decoded samples stay near the originals.
    const auto got = testing::samplesOf(decoded);
    double error = 0;
    for (size_t i = 0; i < got.size(); ++i) error += std::abs(got[i] - samples[i]);
    // The check uses the mean absolute difference per sample, so it does not depend on the tone's
    // exact phase.
    EXPECT_LT(error / double(got.size()), 600.0);

    vorbis.rewind();
    EXPECT_EQ(readAll(vorbis), decoded);
    // After preload, reads in 777-byte chunks give the same bytes as streaming did.
    vorbis.preload();
    EXPECT_EQ(readAll(vorbis, 777), decoded);
    vorbis.rewind();
    EXPECT_EQ(readAll(vorbis), decoded);
}

TEST_F(VorbisTest, ReadsThroughAPackEntryAndJoinsIntroAndLoop) {
    const auto intro = testing::sine(4000, 1, 8000, 300, 9000);
    const auto loop = testing::sine(3000, 1, 8000, 500, 9000);
    const std::string introOgg = testing::encodeOgg(intro, 1, 8000);
    const std::string loopOgg = testing::encodeOgg(loop, 1, 8000);
    ASSERT_FALSE(testing::writeBytes(
        (dir.path() / "root.pfs").string(),
        testing::buildPack({{"bgm\\song_a.ogg", introOgg}, {"bgm\\song_b.ogg", loopOgg}})));
    CVorbis vorbis;
    // The backslash path is found inside root.pfs, and song_b is joined as the loop part.
    ASSERT_FALSE(vorbis.open(openFile("bgm\\song_a.ogg")));
    EXPECT_EQ(vorbis.getDataSize(), 8000u);
    EXPECT_EQ(vorbis.getLoopDataSize(), 6000u);
    // The first pass gives the intro's 8000 bytes and the loop's 6000, 14000 in all; after rewind
    // only the loop's 6000 come back.
    EXPECT_EQ(readAll(vorbis).size(), 14000u);
    vorbis.rewind();
    EXPECT_EQ(readAll(vorbis).size(), 6000u);
}

TEST_F(VorbisTest, RefusesWhatIsNotVorbis) {
    const std::string ogg = testing::encodeOgg(testing::sine(2000, 1, 8000, 300, 9000), 1, 8000);
    // Empty bytes, a bare page tag, a stream cut after 100 bytes and a WAVE file all fail to open.
    for (const std::string& bytes : {std::string(), std::string("OggS"), ogg.substr(0, 100),
                                     testing::makeWave({}, std::string(40, '\0'))}) {
        dir.write("x.ogg", bytes);
        CVorbis vorbis;
        EXPECT_TRUE(vorbis.open(openFile("x.ogg")));
        uint8_t buffer[16];
        // Unlike CWave's 0, a read after a failed Vorbis open returns -1.
        EXPECT_EQ(vorbis.read(buffer, sizeof buffer), -1);
    }
}

using LoaderTest = SoundFiles;

TEST_F(LoaderTest, FindsTheFileByExtensionAndTheLoaderByContent) {
    const std::string pcm = testing::pcmBytes(testing::noise(40, 5));
    const std::string wav = testing::makeWave({}, pcm);
    const std::string ogg = testing::encodeOgg(testing::sine(1000, 1, 8000, 300, 9000), 1, 8000);
    dir.write("se01.WAV", wav);
    dir.write("se02.ogg", ogg);
    dir.write("se02.wav", wav);
    dir.write("fake.ogg", wav);
    dir.write("voice.Ogg", ogg);
    auto loaders = CSoundLoaders::makeDefault();

    struct Case {
        const char* name;
        bool vorbis;
    };
    // The bare names "se01" and "se02" are found by extension, including an upper-case one. With
    // both se02.ogg and se02.wav present, "se02" opens the Ogg one. fake.ogg holds WAVE bytes and
    // still gets CWave, so the content picks the loader.
    for (const Case& c : {Case{"se01", false}, Case{"se02", true}, Case{"se02.wav", false},
                          Case{"fake.ogg", false}, Case{"voice.Ogg", true}}) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<ISound> sound;
        ASSERT_FALSE(loaders->loadFile(sound, c.name));
        ASSERT_TRUE(sound);
        EXPECT_EQ(dynamic_cast<CVorbis*>(sound.get()) != nullptr, c.vorbis);
    }
    std::shared_ptr<ISound> sound = std::make_shared<CWave>();
    EXPECT_TRUE(loaders->loadFile(sound, "missing"));
    // A failed load resets the passed pointer to null, even when it held a source before.
    EXPECT_FALSE(sound);
    dir.write("garbage.wav", "not a sound at all");
    EXPECT_TRUE(loaders->loadFile(sound, "garbage.wav"));
    // A file that exists but that no loader accepts fails the same way.
    EXPECT_FALSE(sound);

    // A loader is registered once; a null one is refused.
    auto registry = std::make_shared<CSoundLoaders>(std::make_shared<CVelorinPackFileFactory>());
    auto wave = std::make_shared<CWaveLoader>();
    EXPECT_FALSE(registry->addLoader(wave));
    // Adding the same loader again still returns success.
    EXPECT_FALSE(registry->addLoader(wave));
    EXPECT_TRUE(registry->addLoader(nullptr));
    dir.write("se03.ogg", ogg);
    EXPECT_TRUE(registry->loadFile(sound, "se03"));  // no Vorbis loader: "se03.ogg" is tried by none
    // The registry holds only the WAVE loader, so se01.WAV loads through it.
    ASSERT_FALSE(registry->loadFile(sound, "se01"));
}

}  // namespace
}  // namespace velorin
