// The global data file with 10,000 "g." variables and 100,000 already-read marks: saving (the
// serializer stream of the variable store and the read marks, compressed into the file's bytes) and
// loading (checks, inflation, reading the stream back into a variable store and a mark table),
// against their peer, zlib alone compressing and inflating the same stream at the same level. A load
// is measured twice: the format's own part (checks, inflation, the serializer's table) and the whole
// load, which adds building the engine's tables. The disk write (synced, renamed) and the disk read
// are measured apart, as they cost the same for any format. A save or load that fails, or a load
// that does not bring every variable back, ends its benchmark with an error.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "save/save_file.h"
#include "script/values/velorin_variables.h"
#include "setup_check.h"

namespace {

using namespace velorin;
using ReadMarks = std::map<std::string, std::set<int32_t>>;
using bench::setUpFails;

constexpr const char* kProgram = "bench_save";

constexpr int kVariables = 10000;
constexpr int kScripts = 100;
constexpr int kMarksPerScript = 1000;

struct Dataset {
    CVelorinVariables variables;
    ReadMarks marks;
    std::vector<uint8_t> stream;      // the serializer stream the file holds
    std::vector<uint8_t> compressed;  // zlib alone over it
    std::vector<uint8_t> file;        // the whole save file
    std::string directory;
};

void serialize(CVelorinVariables& variables, const ReadMarks& marks, CSerializer& serializer) {
    serializer.save(marks, 1);
    variables.savePrefixed(serializer, "g.", 2);
}

// What the global data reader does with a checked stream: a mark table and a variable store.
// Returns the variables read.
size_t readTables(CSerializer& serializer) {
    ReadMarks marks;
    std::map<std::string, std::string> texts;
    serializer.load(marks, 1);
    serializer.load(texts, 2);
    CVelorinVariables variables;
    for (auto& [name, text] : texts) variables.setStringDirect(name, std::move(text));
    benchmark::DoNotOptimize(marks.size());
    return texts.size();
}

Dataset& dataset() {
    static Dataset d;
    static bool made = [] {
        for (int i = 0; i < kVariables; ++i) {
            const std::string name = "g.flag" + std::to_string(i);
            if (i % 3 == 0) {
                d.variables.setString(name, "route " + std::to_string(i % 17) + " cleared");
            } else {
                d.variables.setInt(name, i * 7 % 1000);
            }
        }
        for (int s = 0; s < kScripts; ++s) {
            std::set<int32_t>& marks = d.marks["scenario\\chapter" + std::to_string(s) + ".iet"];
            // Most blocks of a script read, a few skipped.
            for (int i = 0, index = 0; i < kMarksPerScript; ++index)
                if (index % 11 != 5) marks.insert(index), ++i;
        }
        CSerializer serializer;
        serialize(d.variables, d.marks, serializer);
        const auto memory = serializer.finish();
        d.stream.assign(memory->getData(), memory->getData() + memory->getSize());
        uLongf size = compressBound(d.stream.size());
        d.compressed.resize(size);
        if (compress2(d.compressed.data(), &size, d.stream.data(), d.stream.size(), Z_BEST_COMPRESSION) !=
            Z_OK)
            bench::failSetUp(kProgram, "zlib does not compress the stream");
        d.compressed.resize(size);
        std::string header;
        std::vector<uint8_t> body;
        if (encodeSaveFile(*memory, SAVE_KIND_GLOBAL, header, body))
            bench::failSetUp(kProgram, "the stream does not encode as a save file");
        d.file.assign(header.begin(), header.end());
        d.file.insert(d.file.end(), body.begin(), body.end());
        std::string pattern = (std::filesystem::temp_directory_path() / "velorin-save-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) bench::failSetUp(kProgram, "cannot make a folder like " + pattern);
        d.directory = pattern;
        std::fprintf(stderr, "stream %zu bytes, file %zu bytes\n", d.stream.size(), d.file.size());
        return true;
    }();
    (void)made;
    return d;
}

void BM_Save_Format(benchmark::State& state) {
    Dataset& d = dataset();
    uint32_t hint = 2048;
    for (auto _ : state) {
        CSerializer serializer(static_cast<int32_t>(hint));
        serialize(d.variables, d.marks, serializer);
        const auto stream = serializer.finish();
        while (hint < stream->getSize()) hint *= 2;
        std::string header;
        std::vector<uint8_t> body;
        benchmark::DoNotOptimize(encodeSaveFile(*stream, SAVE_KIND_GLOBAL, header, body));
    }
    state.SetBytesProcessed(state.iterations() * d.stream.size());
}

void BM_Save_ZlibAlone(benchmark::State& state) {
    Dataset& d = dataset();
    for (auto _ : state) {
        uLongf size = compressBound(d.stream.size());
        std::vector<uint8_t> out(size);
        benchmark::DoNotOptimize(
            compress2(out.data(), &size, d.stream.data(), d.stream.size(), Z_BEST_COMPRESSION));
    }
    state.SetBytesProcessed(state.iterations() * d.stream.size());
}

// The format's own part of a load: the header and size checks, inflation to exactly the recorded
// length and the serializer's table.
void BM_Load_Format(benchmark::State& state) {
    Dataset& d = dataset();
    for (auto _ : state) {
        CSaveFileContents contents;
        if (setUpFails(state, !decodeSaveFile(d.file.data(), d.file.size(), contents), "the file is refused"))
            break;
        benchmark::DoNotOptimize(contents.serializer.get());
    }
    state.SetBytesProcessed(state.iterations() * d.stream.size());
}

// Reads the file in memory, or at `path`, into the tables: the variables read, or 0 when refused.
size_t loadTables(const std::string& path = "") {
    const Dataset& d = dataset();
    CSaveFileContents contents;
    const bool refused =
        path.empty() ? decodeSaveFile(d.file.data(), d.file.size(), contents) : readSaveFile(path, contents);
    return refused ? 0 : readTables(*contents.serializer);
}

// A whole load: the format, then the stream read into a mark table and a variable store.
void BM_Load_IntoTables(benchmark::State& state) {
    Dataset& d = dataset();
    if (bench::countDiffers(state, "variables loaded", int64_t(loadTables()), kVariables)) return;
    for (auto _ : state) benchmark::DoNotOptimize(loadTables());
    state.SetBytesProcessed(state.iterations() * d.stream.size());
}

void BM_Load_ZlibAlone(benchmark::State& state) {
    Dataset& d = dataset();
    for (auto _ : state) {
        std::vector<uint8_t> out(d.stream.size());
        uLongf size = out.size();
        benchmark::DoNotOptimize(uncompress(out.data(), &size, d.compressed.data(), d.compressed.size()));
    }
    state.SetBytesProcessed(state.iterations() * d.stream.size());
}

// The whole save to disk: the format's work plus a synced write and a rename.
void BM_Save_ToDisk(benchmark::State& state) {
    Dataset& d = dataset();
    const std::string path = d.directory + "/saveg.dat";
    for (auto _ : state) {
        CSerializer serializer(1 << 20);
        serialize(d.variables, d.marks, serializer);
        uint32_t length = 0;
        std::string error;
        if (setUpFails(state, !writeSaveFile(path, serializer, SAVE_KIND_GLOBAL, length, error), error))
            break;
    }
}

// The whole load from disk: the file read, the format and the tables.
void BM_Load_FromDisk(benchmark::State& state) {
    Dataset& d = dataset();
    const std::string path = d.directory + "/saveg.dat";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    const bool written = out && std::fwrite(d.file.data(), 1, d.file.size(), out) == d.file.size();
    if (out) std::fclose(out);
    if (setUpFails(state, written, "cannot write " + path) ||
        bench::countDiffers(state, "variables loaded", int64_t(loadTables(path)), kVariables))
        return;
    for (auto _ : state) benchmark::DoNotOptimize(loadTables(path));
}

BENCHMARK(BM_Save_Format)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save_ZlibAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_Format)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_IntoTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_ZlibAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save_ToDisk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_FromDisk)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const int status = velorin::bench::runBenchmarks(argc, argv);
    std::filesystem::remove_all(dataset().directory);
    return status;
}
