#pragma once
// A small HTTP server for tests and benchmarks, on 127.0.0.1 and an ephemeral port, in a thread of
// its own. It reads each request whole (headers and Content-Length body), asks the handler how to
// answer, and answers with the pieces given, one send each, then closes or holds the connection.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velorin::testing {

class HttpTestServer {
public:
    struct Reply {
        // Sent one after another, each by its own send, with `pauseMs` between them.
        std::vector<std::string> pieces;
        int pauseMs = 0;
        // After the pieces: so many bytes of a repeating pattern (large bodies without the memory).
        uint64_t bulkBytes = 0;
        // Keep the connection open, silent, until the server stops (a server that never answers).
        bool hang = false;
    };
    using Handler = std::function<Reply(const std::string& request)>;

    explicit HttpTestServer(Handler handler);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    uint16_t port() const { return port_; }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // The requests received so far, whole.
    std::vector<std::string> requests() const;

    // A port on 127.0.0.1 on which nothing listens (bound, then released).
    static uint16_t closedPort();
    // "HTTP/1.1 <status>\r\n<headers>Content-Length: <n>\r\n\r\n<body>".
    static std::string response(const std::string& status, const std::string& body,
                                const std::string& headers = "");

private:
    void serve();
    void answer(int connection);

    Handler handler_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace velorin::testing
