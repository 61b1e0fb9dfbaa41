// A 100 MB body from a server on 127.0.0.1, read by the HTTP client into a file and into memory,
// against its peer: the curl program fetching the same URL (into a file, and to /dev/null for the
// memory case, a file in /dev/shm and /dev/null, curl having no memory target). Both poll as fast as
// they can; the server is the same.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/file_guard.h"
#include "net/http_socket.h"
#include "platform/files/fs.h"
#include "setup_check.h"
#include "support/http_test_server.h"

namespace {

using namespace velorin;
using bench::setUpFails;
constexpr uint64_t kBodyBytes = 100ull << 20;

testing::HttpTestServer& server() {
    static testing::HttpTestServer instance([](const std::string&) {
        testing::HttpTestServer::Reply reply;
        reply.pieces = {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBodyBytes) + "\r\n\r\n"};
        reply.bulkBytes = kBodyBytes;
        return reply;
    });
    return instance;
}

const std::string& scratchFile() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("velorin-http-bench-" + std::to_string(getpid()) + ".bin"))
            .string();
    return path;
}

// The scratch file as the file guard hands a download's target out: a file of the temporary folder.
const platform::CGuardedPath& scratchTarget() {
    static const platform::CGuardedPath path = *CFileGuard::writePath(
        {"", platform::toEnginePath(std::filesystem::path(scratchFile()).parent_path().string())},
        std::filesystem::path(scratchFile()).filename().string());
    return path;
}

void download(benchmark::State& state, bool toFile) {
    for (auto _ : state) {
        CHttpSocket socket("127.0.0.1", server().port());
        socket.setNonBlocking(true);
        socket.setClock([] {
            return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now().time_since_epoch())
                                             .count());
        });
        socket.setMaxMemoryBody(kBodyBytes);
        if (toFile) socket.setSaveFile(scratchTarget());
        std::string body;
        uint64_t length = 0;
        CHttpSocket::RESULT result = CHttpSocket::RESULT_IN_PROGRESS;
        if (socket.get("/big")) result = CHttpSocket::RESULT_FAILED;
        while (result == CHttpSocket::RESULT_IN_PROGRESS) {
            if (socket.getPendingSendBytes() != 0) {
                if (socket.flushRequest()) result = CHttpSocket::RESULT_FAILED;
            } else {
                result = socket.readResponse(toFile ? nullptr : &body, length);
            }
        }
        if (setUpFails(state, result == CHttpSocket::RESULT_COMPLETE, "the server's answer did not arrive") ||
            bench::countDiffers(state, "bytes downloaded", int64_t(length), int64_t(kBodyBytes)))
            return;
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodyBytes));
}

void curl(benchmark::State& state, const std::string& target) {
    const std::string command = "curl -s -f -o " + target + " " + server().url("/big");
    for (auto _ : state) {
        if (setUpFails(state, std::system(command.c_str()) == 0, "curl failed (is it installed?)")) return;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodyBytes));
}

void BM_HttpClientToFile(benchmark::State& state) { download(state, true); }
void BM_CurlToFile(benchmark::State& state) { curl(state, scratchFile()); }
void BM_HttpClientToMemory(benchmark::State& state) { download(state, false); }
// curl has no memory target: a file on the memory file system keeps the body in memory as ours does,
// /dev/null keeps nothing (an upper bound no client that keeps the body can reach).
void BM_CurlToShm(benchmark::State& state) {
    if (setUpFails(state, std::filesystem::is_directory("/dev/shm"), "no /dev/shm")) return;
    const std::string target = "/dev/shm/velorin-http-bench-" + std::to_string(getpid()) + ".bin";
    curl(state, target);
    std::remove(target.c_str());
}
void BM_CurlToNull(benchmark::State& state) { curl(state, "/dev/null"); }

BENCHMARK(BM_HttpClientToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_HttpClientToMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlToShm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlToNull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    const int status = velorin::bench::runBenchmarks(argc, argv);
    std::remove(scratchFile().c_str());
    return status;
}
