// Pack reads against their peer, plain stdio reads of the same files loose on disk, in one process.
// The data (about 200 MB: many small entries and a few large ones) is generated in a temporary
// directory at start and read once before timing, so both sides read from the page cache.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/pack_file.h"
#include "foundation/pack_writer.h"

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

void writeOrDie(const std::string& path, const std::string& bytes) {
    if (testing::writeBytes(path, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

Dataset& dataset() {
    static Dataset d = [] {
        Dataset d;
        std::string pattern = (fs::temp_directory_path() / "velorin-pack-bench-XXXXXX").string();
        d.root = mkdtemp(pattern.data());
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

size_t readPackOnce(const std::string& pack) {
    rootPackPath = pack;
    size_t total = 0;
    CVelorinPackFile f;
    for (const std::string& path : dataset().entryPaths) {
        if (f.open(path)) std::abort();
        total += f.read(buffer().data(), static_cast<size_t>(f.getSize()));
        f.close();
    }
    return total;
}

size_t readLooseOnce() {
    size_t total = 0;
    for (const std::string& path : dataset().loosePaths) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) std::abort();
        std::fseek(f, 0, SEEK_END);
        long size = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        total += std::fread(buffer().data(), 1, static_cast<size_t>(size), f);
        std::fclose(f);
    }
    return total;
}

void report(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.counters["entries"] = static_cast<double>(dataset().entryPaths.size());
}

void BM_ReadLooseFiles(benchmark::State& state) {
    readLooseOnce();
    size_t bytes = 0;
    for (auto _ : state) bytes = readLooseOnce();
    report(state, bytes);
}

void BM_ReadPackEntries(benchmark::State& state) {
    readPackOnce("data.pfs");
    size_t bytes = 0;
    for (auto _ : state) bytes = readPackOnce("data.pfs");
    report(state, bytes);
}

void BM_ReadScrambledPackEntries(benchmark::State& state) {
    readPackOnce("scrambled.pfs");
    size_t bytes = 0;
    for (auto _ : state) bytes = readPackOnce("scrambled.pfs");
    report(state, bytes);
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
        if (!index || index->entries.size() != 100000) std::abort();
    }
}

BENCHMARK(BM_ReadLooseFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPackEntries)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadScrambledPackEntries)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenIndex100k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    dataset();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dataset().root, ec);
    return 0;
}
