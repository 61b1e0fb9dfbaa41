/*
 * Builds the sound data the tests feed in: WAVE files assembled byte by byte from a WaveLayout,
 * Ogg Vorbis streams encoded with libvorbis and libogg, and 16-bit PCM patterns. Every multi-byte
 * field goes through the little-endian helpers, and every RIFF chunk goes through putChunk, so
 * sizes and padding follow one rule. makeWave lays out the chunks in the order the layout asks and
 * only then writes the RIFF header, whose size it takes from the finished body. encodeOgg follows
 * the libvorbis encode order: header pages first, then audio in blocks of at most 1024 frames,
 * then an end-of-stream write and a final flush.
 */
#include "sound/sound_data.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace velorin::testing {
namespace {

// Low byte first, i.e. little-endian, as RIFF needs.
void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
}

void putU16(std::string& out, uint16_t v) {
    out.push_back(char(v));
    out.push_back(char(v >> 8));
}

// A negative sizeField writes the body's real length, while any other value lets the size field
// differ from the bytes that follow. An odd-length body gets one zero pad byte, which the size
// field does not count.
void putChunk(std::string& out, const std::string& id, const std::string& body, int64_t sizeField = -1) {
    out += id;
    putU32(out, uint32_t(sizeField < 0 ? body.size() : uint64_t(sizeField)));
    out += body;
    if (body.size() & 1) out.push_back('\0');
}

}  // namespace

std::string makeWave(const WaveLayout& layout, const std::string& pcm) {
    std::string fmt;
    // Whole bytes only, e.g. 16 bits gives 2.
    const uint32_t bytesPerSample = layout.bitsPerSample / 8;
    putU16(fmt, layout.formatTag);
    putU16(fmt, layout.channels);
    putU32(fmt, layout.sampleRate);
    // Computed in int64_t so that a negative byteRateError is added before the cast to uint32_t;
    // the default layout gives 2*44100*2 = 176400.
    putU32(fmt,
           uint32_t(int64_t(layout.channels) * layout.sampleRate * bytesPerSample + layout.byteRateError));
    // Channels times bytes per sample (4 for 16-bit stereo), then the test's error.
    putU16(fmt, uint16_t(int(layout.channels * bytesPerSample) + layout.blockAlignError));
    putU16(fmt, layout.bitsPerSample);

    std::string body = "WAVE";
    for (const auto& [id, chunk] : layout.before) putChunk(body, id, chunk);
    if (layout.dataFirst) putChunk(body, "data", pcm, layout.dataSizeField);
    putChunk(body, "fmt ", fmt);
    for (const auto& [id, chunk] : layout.between) putChunk(body, id, chunk);
    if (!layout.dataFirst) putChunk(body, "data", pcm, layout.dataSizeField);
    std::string file = "RIFF";
    // The RIFF size covers "WAVE" and every padded chunk, but not the 8 bytes of "RIFF" and the
    // size field itself.
    putU32(file, uint32_t(body.size()));
    return file + body;
}

std::string encodeOgg(const std::vector<int16_t>& samples, int channels, int sampleRate, float quality) {
    vorbis_info info;
    vorbis_info_init(&info);
    // Test data cannot be made for an unsupported channels, rate or quality combination, so the
    // run aborts.
    if (vorbis_encode_init_vbr(&info, channels, sampleRate, quality) != 0) std::abort();
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed stream serial number keeps the encoded bytes repeatable from run to run.
    ogg_stream_init(&stream, 0x5eed);

    std::string out;
    ogg_page page;
    auto appendPage = [&out](const ogg_page& p) {
        out.append(reinterpret_cast<const char*>(p.header), size_t(p.header_len));
        out.append(reinterpret_cast<const char*>(p.body), size_t(p.body_len));
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    while (ogg_stream_flush(&stream, &page) != 0) appendPage(page);

    // Takes every block that is ready, analyses it, passes it through bitrate management, and
    // moves each packet out; ogg_stream_pageout emits only full pages, and the rest waits for the
    // final flush.
    auto drain = [&] {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) appendPage(page);
            }
        }
    };
    const size_t frames = samples.size() / size_t(channels);
    for (size_t start = 0; start < frames; start += 1024) {
        const size_t n = std::min<size_t>(1024, frames - start);
        float** buffer = vorbis_analysis_buffer(&dsp, int(n));
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = samples[(start + i) * size_t(channels) + size_t(c)] / 32768.0f;
        vorbis_analysis_wrote(&dsp, int(n));
        drain();
    }
    // Writing zero frames marks the end of the stream, so the drain that follows releases the last
    // blocks.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0) appendPage(page);

    // Clears the states in the reverse order of their init calls.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::vector<int16_t> sine(size_t frames, int channels, int sampleRate, double hz, double amplitude) {
    std::vector<int16_t> out(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            // Channel c lags by c quarter periods, so the right side (c = 1) sits pi/2 behind the
            // left.
            const double phase = 2 * M_PI * hz * double(i) / sampleRate - c * M_PI / 2;
            out[i * size_t(channels) + size_t(c)] = int16_t(std::lround(amplitude * std::sin(phase)));
        }
    }
    return out;
}

std::vector<int16_t> noise(size_t count, uint32_t seed) {
    std::vector<int16_t> out(count);
    // Seed 0 gives the state 1 rather than 0, a state that xorshift never leaves.
    uint32_t x = seed * 2654435761u + 1;
    for (int16_t& s : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Each sample is the top 16 bits of the state.
        s = int16_t(x >> 16);
    }
    return out;
}

std::string pcmBytes(const std::vector<int16_t>& samples) {
    std::string out;
    out.reserve(samples.size() * 2);
    for (int16_t s : samples) putU16(out, uint16_t(s));
    return out;
}

std::vector<int16_t> samplesOf(const std::string& bytes) {
    // An odd trailing byte is dropped.
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = int16_t(uint16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8));
    return out;
}

}  // namespace velorin::testing
