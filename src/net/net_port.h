#pragma once
// What the engine core asks of the network and debugging subsystem.
#include <cstddef>
#include <string>

namespace velorin {

// The running HTTP request.
class IHttpRequest {
public:
    virtual ~IHttpRequest() = default;
    // Polls the request; true once it is over (its result is stored by then).
    virtual bool update() = 0;
    // Drops the running request.
    virtual void cancel() = 0;
};

// The shared-memory channel to a debugger process.
class IDebugChannel {
public:
    virtual ~IDebugChannel() = default;
    // Sends one message. True when it was not sent.
    [[nodiscard]] virtual bool send(const void* bytes, size_t length) = 0;
    // Polls the channel; once per frame.
    virtual void update() = 0;
};

// The debug HTTP server.
class IDebugServer {
public:
    virtual ~IDebugServer() = default;
    virtual void update() = 0;
};

// The debugger channel and the debug server that the debug tags open, as the core polls them once
// per frame.
class IDebugLinks {
public:
    virtual ~IDebugLinks() = default;
    // Hands the channel the log text of the frame and polls it (debug mode 2 only).
    virtual void pollChannel(const std::string& text) = 0;
    // Answers the debug server's requests.
    virtual void pollServer() = 0;
};

// A request that ends at once.
class CMinimalHttp : public IHttpRequest {
public:
    bool update() override { return true; }
    void cancel() override {}
};

}  // namespace velorin
