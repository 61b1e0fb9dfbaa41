// A download into the save directory: a link planted under its temporary name is never written
// through, and a folder that leads outside takes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/file_guard.h"
#include "net/http_fixture.h"
#include "platform/files/save_directory.h"
#include "support/temp_dir.h"

using namespace velorin;
using namespace velorin::testing;

namespace {

// Reads the whole file as raw bytes, so the test compares exact contents with no newline
// translation.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

// The save directory holds a folder link that leads outside, and the download's temporary name is
// taken in advance by a file link to a file outside. Neither link may carry a write out of the
// save directory.
TEST_F(HttpTest, DownloadsNeverWriteThroughLinks) {
    TempDir dir;
    const std::filesystem::path save = dir.path() / "save";
    const std::filesystem::path outside = dir.path() / "outside";
    dir.write("outside/victim.txt", "keep");
    std::filesystem::create_directories(save);
    std::filesystem::create_directory_symlink(outside, save / "linked");
    platform::setSaveDirectory(platform::toEnginePath(save.string()));
    const CFileRoots roots{"", platform::toEnginePath(save.string())};
    // The guarded path for file.bin under the save root; the same roots later produce the path
    // through the linked folder.
    const platform::CGuardedPath target = *CFileGuard::writePath(roots, "file.bin");
    // Joins the temporary name that the socket derives for this target onto the save directory, so
    // the planted link sits exactly where the download first writes.
    const std::filesystem::path planted = save / CHttpSocket::downloadTempPath(target).relative();
    std::filesystem::create_symlink(outside / "victim.txt", planted);

    // The first download may fail or land beside the link; the second has nowhere to land.
    for (const platform::CGuardedPath& path : {target, *CFileGuard::writePath(roots, "linked/victim.txt")}) {
        // Both downloads get a complete 200 response, so any failure comes from the path and not
        // from the transfer.
        HttpTestServer server([](const std::string&) {
            HttpTestServer::Reply reply;
            reply.pieces = {HttpTestServer::response("200 OK", "downloaded")};
            return reply;
        });
        auto socket = makeSocket(server.port());
        socket->setSaveFile(path);
        ASSERT_FALSE(socket->get("/"));
        uint64_t length = 0;
        ::testing::internal::CaptureStderr();
        const CHttpSocket::RESULT result = run(*socket, nullptr, length);
        // Only the path through the linked folder must fail; the first target may complete beside
        // the planted link.
        if (path.relative() != target.relative()) {
            EXPECT_EQ(result, CHttpSocket::RESULT_FAILED);
        }
        ::testing::internal::GetCapturedStderr();
        // Whatever the result, the file behind the links keeps its contents.
        EXPECT_EQ(readFile(outside / "victim.txt"), "keep") << path.relative();
    }
    // Clears the process-wide save directory so later tests do not resolve paths against this
    // temporary one.
    platform::setSaveDirectory("");
    // The outside folder still holds its single file, so neither download created anything there.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(outside), std::filesystem::directory_iterator()),
        1);
}
