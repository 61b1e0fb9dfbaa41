#pragma once
// CHttpActor: a server connection that reads HTTP/1.1 requests incrementally (GET and POST, folded
// header lines, bodies of a declared Content-Length) and writes HTTP/1.1 responses. A request may come
// in any number of blocks and several may follow one another in one block; each complete request
// reaches onGet or onPost once, as soon as its header (and, for a POST, its body) is complete.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/server_socket.h"

namespace velorin {

class CHttpActor : public platform::CActor {
public:
    using Headers = std::map<std::string, std::string>;

    CHttpActor(int socket, std::string peer);

    // Feeds the block to the parser; a malformed request reaches onBadRequest.
    bool onReceive(const char* data, uint32_t length) override;
    // Feeds one block to the request parser; true when the request is malformed (the parser then
    // stays where it stopped).
    bool parse(const char* data, uint32_t length);

    virtual void sendOk(const char* body, uint32_t length) { sendResponse("200 OK", body, length, true); }
    virtual void sendResponse(const std::string& status, const char* body, uint32_t length, bool keepAlive,
                              const Headers& extraHeaders);
    virtual void sendResponse(const std::string& status, const char* body, uint32_t length, bool keepAlive) {
        sendResponse(status, body, length, keepAlive, {});
    }
    virtual void onGet(const std::string& /*target*/) {}
    // `body` is NUL-terminated after `length` bytes.
    virtual void onPost(const std::string& /*target*/, const char* /*body*/, uint32_t /*length*/) {}
    // A request the parser refused, with the status that describes it ("400 Bad Request", "431 Request
    // Header Fields Too Large", "413 Content Too Large", "501 Not Implemented" for a method other than
    // GET and POST, "505 HTTP Version Not Supported"). The base class answers nothing.
    virtual void onBadRequest(const std::string& /*status*/) {}

    // The request being parsed (or the last one dispatched): its lower-case header names.
    const Headers& getHeaders() const { return headers_; }
    int getState() const { return state_; }

    // The request line and header together, and a declared body, may be at most this long.
    static constexpr size_t MAX_HEADER_BYTES = 8 * 1024;
    static constexpr uint32_t MAX_BODY_BYTES = 1024 * 1024;

protected:
    // The Content-Type of every response.
    std::string contentType_ = "text/html";
    // Refuses what another reader of the same bytes could take differently, so that no request slips
    // past the checks of the one reading it here: a method that is not exactly GET or POST (methods
    // are case-sensitive: "get" is another method), a NUL in the request line or the header, a target
    // that is not a path (an absolute URL, "*") or holds a control byte, a version other than
    // "HTTP/<digit>.<digit>", a header line without a colon, a name that is no token (a blank before
    // the colon included), a second line of one of `singleHeaders_`, and any Transfer-Encoding (bodies
    // are read by their length only). All of these answer 400, except a method that is a token (501)
    // and a well-formed version other than HTTP/1.0 and HTTP/1.1 (505).
    bool strict_ = false;
    // Lower-case names that may come once in a strict request.
    std::vector<std::string> singleHeaders_ = {"host", "content-length"};

private:
    // The request line is complete: true when a strict request's target or version is refused.
    bool endRequestLine();
    // Ends the header: fills the header map and dispatches what is complete. True when malformed.
    bool endHeader();
    // Dispatches a POST whose body is complete.
    void dispatchPost();
    bool fail(const char* status);

    int state_ = 0;
    std::string method_;
    bool isPost_ = false;
    std::string target_;
    std::string version_;
    bool sawCr_ = false;
    std::string line_;
    std::vector<std::string> headerLines_;
    Headers headers_;
    uint32_t contentLength_ = 0;
    uint32_t received_ = 0;
    std::string body_;
    // Request-line and header bytes of the current request.
    size_t headerBytes_ = 0;
    std::string failure_;
};

}  // namespace velorin
