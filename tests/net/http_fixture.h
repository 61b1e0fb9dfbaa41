#pragma once
// Drives a CHttpSocket against the local test server on a clock the test owns.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/http_socket.h"
#include "support/http_test_server.h"

namespace velorin::testing {

class HttpTest : public ::testing::Test {
protected:
    std::unique_ptr<CHttpSocket> makeSocket(uint16_t port, const std::string& host = "127.0.0.1") {
        auto socket = std::make_unique<CHttpSocket>(host, port);
        socket->setNonBlocking(true);
        socket->setClock([this] { return now; });
        return socket;
    }

    // Polls as a frame loop would, with a real pause between polls, until the response is over
    // (at most about 5 s of real time; the test's clock does not move).
    CHttpSocket::RESULT run(CHttpSocket& socket, std::string* body, uint64_t& length) {
        for (int i = 0; i < 5000; ++i) {
            if (socket.getPendingSendBytes() != 0) {
                if (socket.flushRequest()) return CHttpSocket::RESULT_FAILED;
            } else {
                const CHttpSocket::RESULT result = socket.readResponse(body, length);
                if (result != CHttpSocket::RESULT_IN_PROGRESS) return result;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return CHttpSocket::RESULT_IN_PROGRESS;
    }

    // GETs the path from a server answering with `reply`; the body or the failure site.
    struct Outcome {
        CHttpSocket::RESULT result;
        std::string body;
        int status;
        int32_t site;
    };
    Outcome fetch(const HttpTestServer::Reply& reply, const std::string& path = "/") {
        HttpTestServer server([&](const std::string&) { return reply; });
        auto socket = makeSocket(server.port());
        Outcome outcome{CHttpSocket::RESULT_FAILED, "", 0, 0};
        EXPECT_FALSE(socket->get(path));
        uint64_t length = 0;
        outcome.result = run(*socket, &outcome.body, length);
        outcome.status = socket->getStatusCode();
        outcome.site = socket->getErrorSite();
        if (outcome.result == CHttpSocket::RESULT_COMPLETE) {
            EXPECT_EQ(length, outcome.body.size());
        }
        return outcome;
    }

    uint32_t now = 50000;
};

// Download bounds for one scope; the defaults come back at its end.
class DownloadLimits {
public:
    DownloadLimits(uint64_t maxBytes, uint64_t diskReserve) {
        CHttpSocket::setDownloadLimits(maxBytes, diskReserve);
    }
    ~DownloadLimits() {
        CHttpSocket::setDownloadLimits(CHttpSocket::DOWNLOAD_MAX_BYTES, CHttpSocket::DOWNLOAD_DISK_RESERVE);
    }
    DownloadLimits(const DownloadLimits&) = delete;
    DownloadLimits& operator=(const DownloadLimits&) = delete;
};

// A server that sends a body without end (read to the close), until its peer goes away.
inline HttpTestServer::Reply endlessBody() {
    HttpTestServer::Reply reply;
    reply.pieces = {"HTTP/1.1 200 OK\r\n\r\n"};
    reply.bulkBytes = UINT64_MAX;
    return reply;
}

// The names in a folder.
inline std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Every byte as a piece of its own.
inline std::vector<std::string> byteByByte(const std::string& text) {
    std::vector<std::string> pieces;
    for (char c : text) pieces.emplace_back(1, c);
    return pieces;
}

}  // namespace velorin::testing
