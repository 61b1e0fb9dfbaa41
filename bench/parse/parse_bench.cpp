// Parse throughput of a generated 5 MB script (tags, labels, comments, ASCII text after tags and
// Japanese Shift_JIS message text, including kanji whose trail byte is '\\', '[' or '@'), against a
// plain scan of the same bytes that only finds every '[' and line break with memchr: the floor any
// scanner of this text pays. Before timing, the parse is checked against the parse of one cycle of
// the script's lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/charset.h"
#include "script/language/velorin_parser.h"
#include "setup_check.h"

namespace {

constexpr const char* kProgram = "bench_parse";

std::string sjis(const char* utf8) {
    std::string out;
    // A half-converted script would measure something else: stop instead.
    if (velorin::platform::convertCharset(utf8, "UTF-8", "CP932", out).failed())
        velorin::bench::failSetUp(kProgram, "the script text does not convert to CP932");
    return out;
}

// The ten lines the script repeats.
const std::string& cycle() {
    static const std::string text = [] {
        const std::string lines[] = {
            sjis("「表示テストです。ソフトウェアの能力を確かめます」\n"),
            sjis("[font size=24 color=0xffffff]彼女はそう言って、窓の外を見た。[r]\n"),
            "[lyc id=bg file=\"bg/room_evening.png\" left=0 top=0][trans time=500 rule=\"rule/wipe.png\"]\n",
            sjis("　表現、十分、ソース。@\n"),
            "*label_0001\n",
            "; a comment line that the parser skips\n",
            sjis("[if exp=\"f.flag == 1\"]選択肢Ａ[elseif exp=\"f.flag == 2\"]選択肢Ｂ[else]選択肢Ｃ[/if]\n"),
            "[splay file=\"bgm/theme01.ogg\" loop=1 vol=800]Some ASCII text after a tag.\n",
            sjis("[ruby text=\"かんじ\"]漢字[/ruby]の読み方 /* inline comment */ を示す。\n"),
            "[wait time=300]\n",
        };
        std::string out;
        for (const std::string& line : lines) out += line;
        return out;
    }();
    return text;
}

constexpr int kCycleLines = 10;

// Whole cycles up to 5 MB, shared as the script loader shares a file's bytes with its blocks.
const std::shared_ptr<const std::string>& sharedScript() {
    static const std::shared_ptr<const std::string> text = [] {
        std::string out;
        while (out.size() < (5u << 20)) out += cycle();
        return std::make_shared<const std::string>(std::move(out));
    }();
    return text;
}

const std::string& script() { return *sharedScript(); }

velorin::CScriptBlockList parse(const std::string& text) {
    velorin::CVelorinParser parser(nullptr);
    parser.setText(text, 0);
    parser.parse();
    return std::move(parser.getBlocks());
}

// The 5 MB parse must be the parse of one cycle, repeated: each cycle's blocks those of the first,
// with lines and jump targets moved by whole cycles. Checked once, before any timing.
void checkAgainstOneCycle() {
    static const bool checked = [] {
        const velorin::CScriptBlockList reference = parse(cycle());
        const velorin::CScriptBlockList blocks = parse(script());
        const size_t cycles = script().size() / cycle().size();
        bool same = !reference.empty() && blocks.size() == cycles * reference.size();
        for (size_t i = 0; same && i < blocks.size(); ++i) {
            const size_t k = i / reference.size();
            velorin::CScriptBlock expected = reference[i % reference.size()];
            if (expected.getLine() > 0)
                expected.setLine(expected.getLine() + static_cast<int32_t>(k) * kCycleLines);
            if (expected.hasAttribute("\vindex")) {
                const int target = std::atoi(expected.getAttribute("\vindex").c_str());
                expected.setAttribute("\vindex", std::to_string(target + k * reference.size()));
            }
            same = blocks[i] == expected;
            if (!same)
                std::fprintf(stderr, "bench_parse: block %zu differs: %s\n", i,
                             velorin::CScriptBlock(blocks[i]).toString().c_str());
        }
        if (!same)
            velorin::bench::failSetUp(kProgram, "the 5 MB parse is not the parse of its cycle repeated");
        return true;
    }();
    (void)checked;
}

// The parse as the script loader runs it: the blocks keep a share of the text.
void BM_Parse(benchmark::State& state) {
    checkAgainstOneCycle();
    size_t blocks = 0;
    for (auto _ : state) {
        velorin::CVelorinParser parser(nullptr);
        parser.setText(sharedScript(), 0);
        parser.parse();
        blocks = parser.getBlocks().size();
        benchmark::DoNotOptimize(blocks);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * script().size()));
    state.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

// The same from a text the parser only views: the blocks copy it.
void BM_ParseCopied(benchmark::State& state) {
    checkAgainstOneCycle();
    const std::string& text = script();
    for (auto _ : state) {
        velorin::CVelorinParser parser(nullptr);
        parser.setText(text, 0);
        parser.parse();
        benchmark::DoNotOptimize(parser.getBlocks().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseCopied)->Unit(benchmark::kMillisecond);

void BM_PlainScan(benchmark::State& state) {
    const std::string& text = script();
    for (auto _ : state) {
        size_t brackets = 0;
        size_t lines = 0;
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
            const char* lineEnd = nl ? nl : end;
            for (const char* q = p;
                 (q = static_cast<const char*>(std::memchr(q, '[', lineEnd - q))) != nullptr; ++q)
                ++brackets;
            ++lines;
            p = lineEnd + 1;
        }
        benchmark::DoNotOptimize(brackets);
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond);

}  // namespace
