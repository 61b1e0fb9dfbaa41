#pragma once
// CHttpSocket: the engine's HTTP/1.1 client on the client socket. It writes one GET or POST request
// and reads the response one received block per call, with bodies framed by Content-Length, by
// chunked coding or by the end of the connection, follows redirects of GET requests and hands the
// body over in memory or written to a file. It is polled and never waits.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/staged_file.h"
#include "platform/net/client_socket.h"

namespace velorin {

class CHttpSocket : public platform::CClientSocket {
public:
    enum RESULT { RESULT_FAILED, RESULT_IN_PROGRESS, RESULT_COMPLETE };

    // Failure sites of the response reader (recorded with code 0) and of the request's bounds.
    enum : int32_t {
        SITE_BAD_REQUEST = 101,        // a header name that is no token, or CR, LF or NUL in the request
        SITE_PEER_CLOSED = 164,        // the peer closed before the response was complete
        SITE_STATUS_LINE = 234,        // the status line has no "\r\n" after its first blank
        SITE_HEADER_TOO_LONG = 240,    // the header block passed MAX_HEADER_BYTES
        SITE_HEADER_NAME = 254,        // a header line has an empty name
        SITE_HEADER_VALUE = 268,       // a header value is not ended by "\r\n"
        SITE_TRANSFER_ENCODING = 322,  // "transfer-encoding" other than "chunked"
        SITE_CONTENT_LENGTH = 336,     // a "content-length" that is no number, or several that differ
        SITE_WRITE_PART = 352,         // writing the part of a block that ends a Content-Length body
        SITE_WRITE = 367,              // writing a Content-Length body
        SITE_BODY_TOO_LARGE = 370,     // a body kept in memory passed the limit
        SITE_REDIRECT_LIMIT = 390,     // more than MAX_REDIRECTS redirects in a row
        SITE_REDIRECT_REFUSED = 391,   // a location with https or another scheme, or without a host
        SITE_CHUNK_SIZE = 420,         // a chunk-size line without a hexadecimal number, or too long
        SITE_CHUNK_WRITE_PART = 425,   // writing the part of a block that ends a chunk
        SITE_CHUNK_WRITE = 440,        // writing a chunk
        SITE_SAVE_FILE = 521,          // the finished download could not be put in place
    };
    static constexpr int MAX_REDIRECTS = 5;
    static constexpr uint32_t CONNECT_TIMEOUT_MS = 10000;
    static constexpr uint32_t SEND_TIMEOUT_MS = 30000;
    static constexpr uint32_t EXCHANGE_TIMEOUT_MS = 60000;
    static constexpr uint64_t DEFAULT_MAX_MEMORY_BODY = 64u << 20;
    // A download stops, as a write that failed, before it passes DOWNLOAD_MAX_BYTES or leaves less
    // than DOWNLOAD_DISK_RESERVE free on the disk it writes to: a server that never stops sending
    // must not fill the disk that the saves live on.
    static constexpr uint64_t DOWNLOAD_MAX_BYTES = 2ull << 30;
    static constexpr uint64_t DOWNLOAD_DISK_RESERVE = 64ull << 20;
    static constexpr size_t MAX_HEADER_BYTES = 64u << 10;
    static constexpr size_t MAX_CHUNK_LINE_BYTES = 1024;
    static constexpr const char* USER_AGENT = "CHttpSocket/1.0 (Windows) Velorin Framework";

    // A port of 0 means 80.
    CHttpSocket(std::string host, uint16_t port);
    // Deletes a download that was not completed.
    ~CHttpSocket() override;

    // Extra request headers, sent with every request (and every redirect), in name order.
    void setHeaders(std::map<std::string, std::string> headers) { extraHeaders_ = std::move(headers); }
    // The next body goes to this file of the save folder, as the file guard judged its name. It is
    // written to the file named by downloadTempPath and renamed over the target only once the
    // response is complete.
    void setSaveFile(const platform::CGuardedPath& path) {
        savePath_ = path;
        saveRefusal_ = nullptr;
    }
    // Why a download was not put in place because of where or what the file is (its folder does not
    // exist, or it is or would replace a library or program); null otherwise.
    const char* getSaveRefusal() const { return saveRefusal_; }
    // The reason given when the folder of the file does not exist: a download makes none.
    static constexpr const char* kNoFolder = "its folder does not exist, and a download makes no folder";
    static platform::CGuardedPath downloadTempPath(const platform::CGuardedPath& target) {
        return target.withSuffix(platform::temporaryPathBeside("", "download"));
    }
    // The millisecond clock the time-outs are measured with (by default the platform's).
    void setClock(std::function<uint32_t()> clock) { clock_ = std::move(clock); }
    // Off: a redirect is delivered as the response it is (readers that must stay off the network).
    void setFollowRedirects(bool follow) { followRedirects_ = follow; }
    // The largest body kept in memory.
    void setMaxMemoryBody(uint64_t bytes) { maxMemoryBody_ = bytes; }
    // Test seam: the bounds of every download from now on, of every socket (the callers make theirs
    // themselves). The defaults are DOWNLOAD_MAX_BYTES and DOWNLOAD_DISK_RESERVE.
    static void setDownloadLimits(uint64_t maxBytes, uint64_t diskReserve);

    // Builds the request and sends it: a POST when `body` is given (even of length 0), else a GET.
    // True on failure. The request is normally still on its way: the caller calls flushRequest while
    // getPendingSendBytes is not 0, then readResponse.
    [[nodiscard]] bool request(const std::string& path, const uint8_t* body, uint32_t length);
    [[nodiscard]] bool get(const std::string& path) { return request(path, nullptr, 0); }
    // One flush of the request, after the connect and send time-outs. True on failure.
    [[nodiscard]] bool flushRequest();

    // Reads what has arrived; on complete, a body kept in memory is moved to `body` (which may be
    // null for a download) and `length` is the body's length, or the file's for a download.
    RESULT readResponse(std::string* body, uint64_t& length);
    // The reader's half of readResponse: one received block (or, with `peerClosed`, the end of the
    // connection; or neither, to go on with bytes left from the last block), read as far as it goes.
    RESULT readBlock(std::unique_ptr<uint8_t[]> block, uint32_t count, bool peerClosed, std::string* body,
                     uint64_t& length);
    int getStatusCode() const { return statusCode_; }
    // A header of the last response by lower-case name ("" when absent).
    std::string getResponseHeader(const std::string& name) const;
    // Drops the response being read, all received bytes or all but those of the current block.
    void reset(bool keepLastBlock);

    // The bytes of the request `request` would send (tests compare them).
    [[nodiscard]] bool buildRequest(const std::string& path, const uint8_t* body, uint32_t length,
                                    std::string& out) const;

private:
    [[nodiscard]] bool sendRequest(const std::string& path, const uint8_t* body, uint32_t length);
    [[nodiscard]] bool timedOut();
    RESULT fail(int32_t site);
    RESULT failWithSocketError();
    [[nodiscard]] bool writeBody(const uint8_t* data, uint64_t length);
    // True when `more` bytes of a download would pass its bounds.
    [[nodiscard]] bool downloadWouldOverflow(uint64_t more) const;
    // The steps of the reader; each returns false to go on, true when the call ends with `result`.
    bool readHeaderBlock(RESULT& result);
    bool parseHeaderBlock(RESULT& result);
    bool followRedirect(RESULT& result);
    bool chooseFraming(RESULT& result);
    bool readBody(uint64_t length, int32_t partSite, int32_t wholeSite, RESULT& result);
    bool readLineEnd(bool keep);
    bool complete(std::string* body, uint64_t& length, RESULT& result);
    // The download's temporary file, created; null when it cannot be (kNoFolder is then told when
    // its folder is missing).
    std::FILE* openDownload();
    void beginResponse();
    void consume(size_t count);
    void closeSaveFile(bool keep);

    std::map<std::string, std::string> extraHeaders_;
    bool isPost_ = false;
    std::string lastPath_;
    int redirects_ = 0;
    bool followRedirects_ = true;
    std::function<uint32_t()> clock_;
    uint32_t requestStart_ = 0;
    uint32_t hopStart_ = 0;
    uint64_t maxMemoryBody_ = DEFAULT_MAX_MEMORY_BODY;

    int state_ = 0;
    std::unique_ptr<uint8_t[]> block_;
    size_t position_ = 0;
    size_t left_ = 0;
    std::string headerText_;
    int lineEnd_ = 0;
    int statusCode_ = 0;
    std::map<std::string, std::string> responseHeaders_;
    std::vector<std::string> contentLengths_;
    bool readToClose_ = false;
    uint64_t contentLength_ = 0;
    uint64_t received_ = 0;
    uint64_t chunkSize_ = 0;
    std::string chunkSizeText_;
    uint64_t bodySize_ = 0;
    std::string body_;
    std::optional<platform::CGuardedPath> savePath_;
    std::FILE* saveFile_ = nullptr;
    const char* saveRefusal_ = nullptr;
};

}  // namespace velorin
