// Parse throughput of a generated 5 MB script (tags, labels, comments, ASCII text after tags and
// Japanese Shift_JIS message text, including kanji whose trail byte is '\\', '[' or '@'), against a
// plain scan of the same bytes that only finds every '[' and line break with memchr: the floor any
// scanner of this text pays.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/charset.h"
#include "script/velorin_parser.h"

namespace {

std::string sjis(const char* utf8) {
    std::string out;
    // A half-converted script would measure something else: stop instead.
    if (velorin::platform::convertCharset(utf8, "UTF-8", "CP932", out)) {
        std::fprintf(stderr, "bench_parse: the script text does not convert to CP932\n");
        std::exit(1);
    }
    return out;
}

const std::string& script() {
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
        const size_t target = 5u << 20;
        for (size_t i = 0; out.size() < target; ++i) out += lines[i % std::size(lines)];
        return out;
    }();
    return text;
}

void BM_Parse(benchmark::State& state) {
    const std::string& text = script();
    size_t blocks = 0;
    for (auto _ : state) {
        velorin::CVelorinParser parser(nullptr);
        parser.setText(text, 0);
        parser.parse();
        blocks = parser.getBlocks().size();
        benchmark::DoNotOptimize(blocks);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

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
