#pragma once
// CVelorinHttp: the one HTTP request a script runs at a time. It makes the socket, sends the request
// (a GET, or a POST of form fields, urlencoded or multipart), is polled once per frame and reports
// the result once: the status code and the body, or a negative code and a message that ends with
// the socket's error pair.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/memory.h"
#include "net/http_socket.h"

namespace velorin {

// One form field of a POST: a text value, or the bytes of a file sent under its file name.
struct CHttpFormField {
    std::string name;
    std::string value;
    bool isFile = false;
    std::shared_ptr<CMemory> file;
    std::string fileName;
};

struct CHttpRequest {
    bool post = false;
    std::string url;
    std::map<std::string, std::string> headers;
    // The file of the save folder the body is written to; none keeps it in memory.
    std::optional<platform::CGuardedPath> saveFile;
    std::vector<CHttpFormField> fields;
};

class CVelorinHttp {
public:
    // Result codes below zero.
    enum : int { RESULT_START_FAILED = -1, RESULT_SEND_FAILED = -2, RESULT_RECEIVE_FAILED = -3 };
    // The code and the text: the body up to its first NUL, or the failure's message with "(site,code)".
    using ResultHandler = std::function<void(int code, const std::string& text)>;

    // `nat64` empty: the machine's answer (detectNat64), asked at the first request rather than at
    // every start.
    explicit CVelorinHttp(std::optional<bool> nat64);
    virtual ~CVelorinHttp() = default;
    // True when this machine has no usable IPv4 address, so IPv4 hosts are reached through NAT64.
    static bool detectNat64();
    // The failure text of a negative code, in the game's character set, with the error pair.
    static std::string formatFailure(int code, int32_t site, uint32_t errorCode);

    // The clock the time-outs are measured with (the engine's).
    void setClock(std::function<uint32_t()> clock) { clock_ = std::move(clock); }
    bool isRunning() const { return socket_ != nullptr; }
    // Starts the request; a request that fails at once has delivered its result when this returns.
    void start(const CHttpRequest& request, ResultHandler onResult);
    // Once per frame: true when no request runs; false while one runs and in the frame it ends in.
    bool update();
    // Drops the running request without a result.
    void cancel() { socket_.reset(); }
    // While the result handler runs: why a complete download was not put in place (it is, or would
    // replace, a library or program), else null.
    const char* getSaveRefusal() const { return saveRefusal_; }
    // The socket of the running request (tests read its error record).
    const CHttpSocket* getSocket() const { return socket_.get(); }

private:
    void setResult(int code, const std::string* body);
    [[nodiscard]] bool sendPost(const CHttpRequest& request, const std::string& path,
                                std::map<std::string, std::string> headers);

    std::optional<bool> nat64_;
    std::function<uint32_t()> clock_;
    std::shared_ptr<CHttpSocket> socket_;
    ResultHandler onResult_;
    const char* saveRefusal_ = nullptr;
};

}  // namespace velorin
