// Pack reads against their peer, plain stdio reads of the same files loose on disk, in one process.
// The data (about 200 MB: many small entries and a few large ones) is generated in a temporary
// directory at start and read once before timing, so both sides read from the page cache; a read
// that does not bring every byte back ends the benchmark with an error.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/pack_file.h"
#include "foundation/pack_writer.h"
#include "setup_check.h"

namespace {

using namespace velorin;
namespace fs = std::filesystem;

struct Dataset {
    std::string root;
    std::vector<std::string> entryPaths;  // engine form, as stored in the pack
    std::vector<std::string> loosePaths;  // OS paths of the same files
    size_t totalBytes = 0;
    size_t largest = 0;
};

constexpr const char* kProgram = "bench_pack_read";

void writeOrDie(const std::string& path, const std::string& bytes) {
    if (testing::writeBytes(path, bytes)) bench::failSetUp(kProgram, "cannot write " + path);
}

Dataset& dataset() {
    static Dataset d = [] {
        Dataset d;
        std::string pattern = (fs::temp_directory_path() / "velorin-pack-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) bench::failSetUp(kProgram, "cannot make a folder like " + pattern);
        d.root = pattern;
        fs::create_directories(d.root + "/pack");
        // 24,000 small entries of 512 B to 12 KB (about 150 MB) and 4 entries of 12 MB.
        std::vector<testing::PackEntry> entries;
        for (int i = 0; i < 24000; ++i) {
            size_t size = 512 + (static_cast<size_t>(i) * 7919u) % (12 * 1024 - 512);
            std::string dir = "d" + std::to_string(i % 64);
            entries.push_back({dir + "\\f" + std::to_string(i) + ".bin", testing::patternBytes(size, i)});
        }
        for (int i = 0; i < 4; ++i)
            entries.push_back(
                {"large\\big" + std::to_string(i) + ".bin", testing::patternBytes(12 << 20, 100000 + i)});
        for (const auto& e : entries) {
            std::string os = d.root + "/loose/" + e.path;
            std::replace(os.begin(), os.end(), '\\', '/');
            fs::create_directories(fs::path(os).parent_path());
            writeOrDie(os, e.data);
            d.entryPaths.push_back(e.path);
            d.loosePaths.push_back(os);
            d.totalBytes += e.data.size();
            d.largest = std::max(d.largest, e.data.size());
        }
        writeOrDie(d.root + "/pack/data.pfs", testing::buildPack(entries, {.version = 6}));
        writeOrDie(d.root + "/pack/scrambled.pfs", testing::buildPack(entries, {.version = 9}));
        // An index of 100,000 entries (tiny data) for the open benchmark.
        std::vector<testing::PackEntry> many;
        for (int i = 0; i < 100000; ++i)
            many.push_back({"dir" + std::to_string(i % 100) + "\\entry" + std::to_string(i) + ".png", "x"});
        writeOrDie(d.root + "/pack/index100k.pfs", testing::buildPack(many, {.version = 7}));
        fs::current_path(d.root + "/pack");
        return d;
    }();
    return d;
}

std::vector<char>& buffer() {
    static std::vector<char> b(dataset().largest);
    return b;
}

// The bytes read; an entry that does not open adds none.
size_t readPackOnce(const std::string& pack) {
    rootPackPath = pack;
    size_t total = 0;
    CVelorinPackFile f;
    for (const std::string& path : dataset().entryPaths) {
        if (f.open(path)) continue;
        total += f.read(buffer().data(), static_cast<size_t>(f.getSize()));
        f.close();
    }
    return total;
}

size_t readLooseOnce() {
    size_t total = 0;
    for (const std::string& path : dataset().loosePaths) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) continue;
        std::fseek(f, 0, SEEK_END);
        long size = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        total += std::fread(buffer().data(), 1, static_cast<size_t>(size), f);
        std::fclose(f);
    }
    return total;
}

// Reads once untimed, which must bring every byte of the data set, then times the reads.
template <class Read>
void timeReads(benchmark::State& state, Read read) {
    if (bench::countDiffers(state, "bytes read", int64_t(read()), int64_t(dataset().totalBytes))) return;
    size_t bytes = 0;
    for (auto _ : state) bytes = read();
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.counters["entries"] = static_cast<double>(dataset().entryPaths.size());
}

void BM_ReadLooseFiles(benchmark::State& state) { timeReads(state, readLooseOnce); }
void BM_ReadPackEntries(benchmark::State& state) {
    timeReads(state, [] { return readPackOnce("data.pfs"); });
}
void BM_ReadScrambledPackEntries(benchmark::State& state) {
    timeReads(state, [] { return readPackOnce("scrambled.pfs"); });
}

void BM_OpenIndex100k(benchmark::State& state) {
    dataset();
    CVelorinPackFile f;
    for (auto _ : state) {
        // Dropping the previous index is not part of opening one.
        state.PauseTiming();
        clearPackCaches();
        state.ResumeTiming();
        auto index = f.loadPackInfo("index100k.pfs");
        if (bench::countDiffers(state, "entries of the index", index ? int64_t(index->entries.size()) : 0,
                                100000))
            break;
    }
}

BENCHMARK(BM_ReadLooseFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPackEntries)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadScrambledPackEntries)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenIndex100k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    dataset();
    const int status = velorin::bench::runBenchmarks(argc, argv);
    std::error_code ec;
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dataset().root, ec);
    return status;
}
