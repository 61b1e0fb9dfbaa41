/*
 * Runs one non-blocking HTTP request through CHttpSocket. start makes the socket for the URL's
 * host and port, using a NAT64 address when the machine lacks usable IPv4, and sends a GET or a
 * POST. update, called each frame, flushes pending bytes and then reads the response. Every ending
 * goes through setResult: a failure to start, send or receive, or a complete response. setResult
 * builds the code and text, drops the socket and calls the handler once.
 */
#include "net/velorin_http.h"

#include <cstdio>

#include "foundation/binary_stream.h"
#include "net/multipart.h"
#include "net/url.h"
#include "platform/net/client_socket.h"
#include "platform/system/charset.h"

namespace velorin {

namespace {

// Only the three negative codes should reach here; any other code gets the receive message.
const char* failureMessage(int code) {
    switch (code) {
        case CVelorinHttp::RESULT_START_FAILED:
            return "ドメインが見つからないか、不正なURLです";
        case CVelorinHttp::RESULT_SEND_FAILED:
            return "サーバとの通信に失敗しました";
        default:
            return "サーバからの受信に失敗しました";
    }
}

}  // namespace

CVelorinHttp::CVelorinHttp(std::optional<bool> nat64) : nat64_(nat64) {}

// An empty local IPv4 address, or a link-local 169.254.x.x one, counts as having no usable IPv4.
bool CVelorinHttp::detectNat64() {
    const std::string local = platform::getLocalIpv4Address();
    return local.empty() || local.compare(0, 8, "169.254.") == 0;
}

// For code -2, site 4 and error 12, the text is the send-failure message followed by "(4,12)".
std::string CVelorinHttp::formatFailure(int code, int32_t site, uint32_t errorCode) {
    char pair[32];
    std::snprintf(pair, sizeof pair, "(%d,%d)", static_cast<int>(site), static_cast<int>(errorCode));
    return platform::utf8ToGame(failureMessage(code)) + pair;
}

// A negative code reads the socket's error pair, so the socket must still exist here. The save
// refusal is copied out before the socket goes, which lets the handler read it; it is cleared
// again once the handler returns.
void CVelorinHttp::setResult(int code, const std::string* body) {
    std::string text;
    if (code < 0) {
        text = formatFailure(code, socket_->getErrorSite(), socket_->getErrorCode());
    } else if (body) {
        text = body->c_str();  // up to the first NUL
    }
    saveRefusal_ = socket_->getSaveRefusal();
    // The socket goes before the handler runs, so that a handler may start the next request.
    socket_.reset();
    if (onResult_) onResult_(code, text);
    saveRefusal_ = nullptr;
}

void CVelorinHttp::start(const CHttpRequest& request, ResultHandler onResult) {
    // A start while a request runs is ignored, and its handler is never called.
    if (socket_) return;
    onResult_ = std::move(onResult);
    const CUrl url(request.url);
    std::string host = url.getHost();
    if (!nat64_) nat64_ = detectNat64();
    if (*nat64_) {
        const std::string synthesised = platform::makeNat64Address(host);
        if (!synthesised.empty()) host = synthesised;
    }
    // The socket is made before the https check because setResult reads its error pair. An https
    // URL then ends at once with code -1.
    socket_ = std::make_shared<CHttpSocket>(host, url.getPort());
    socket_->setNonBlocking(true);
    if (clock_) socket_->setClock(clock_);
    if (url.isHttps()) {
        setResult(RESULT_START_FAILED, nullptr);
        return;
    }
    if (request.saveFile) socket_->setSaveFile(*request.saveFile);
    bool failed;
    // get, request and sendPost all return true on failure.
    if (!request.post) {
        socket_->setHeaders(request.headers);
        failed = socket_->get(url.getRequestPath());
    } else {
        failed = sendPost(request, url.getRequestPath(), request.headers);
    }
    if (failed) setResult(RESULT_START_FAILED, nullptr);
}

bool CVelorinHttp::sendPost(const CHttpRequest& request, const std::string& path,
                            std::map<std::string, std::string> headers) {
    // A single file field is enough to turn the whole body into multipart.
    bool anyFile = false;
    for (const CHttpFormField& field : request.fields) anyFile = anyFile || field.isFile;
    if (!anyFile) {
        // Values go as they are: a script that needs percent-encoding applies it itself.
        std::string body;
        for (const CHttpFormField& field : request.fields) {
            if (!body.empty()) body += '&';
            body += field.name + "=" + field.value;
        }
        headers["Content-Type"] = "application/x-www-form-urlencoded";
        socket_->setHeaders(std::move(headers));
        // An empty body still passes a valid pointer, with length 0.
        static const uint8_t kNoBytes = 0;
        const uint8_t* bytes = body.empty() ? &kNoBytes : reinterpret_cast<const uint8_t*>(body.data());
        return socket_->request(path, bytes, static_cast<uint32_t>(body.size()));
    }
    MultiPartList parts;
    for (const CHttpFormField& field : request.fields) {
        if (field.isFile) {
            parts.push_back(std::make_shared<CMimeMultiPart>(makeFormDataHeader(field.name, &field.fileName),
                                                             field.file));
        } else {
            parts.push_back(
                std::make_shared<CMimeMultiPart>(makeFormDataHeader(field.name, nullptr), field.value));
        }
    }
    auto stream = std::make_shared<CBinaryStream>();
    std::string boundary;
    // writeMultipartBody fills in the boundary, which the Content-Type must then carry.
    writeMultipartBody(boundary, stream, parts);
    headers["Content-Type"] = "multipart/form-data; boundary=" + boundary;
    socket_->setHeaders(std::move(headers));
    const std::shared_ptr<CMemory> bytes = stream->getBuffer();
    return socket_->request(path, bytes->getData(), bytes->getSize());
}

// Reading starts only once sending has finished; while bytes remain, each call only flushes.
// Returns false in the frame the result is delivered, and true from the next call on, because
// setResult has dropped the socket.
bool CVelorinHttp::update() {
    if (!socket_) return true;
    if (socket_->getPendingSendBytes() != 0) {
        if (socket_->flushRequest()) setResult(RESULT_SEND_FAILED, nullptr);
        return false;
    }
    std::string body;
    uint64_t length = 0;
    switch (socket_->readResponse(&body, length)) {
        case CHttpSocket::RESULT_FAILED:
            setResult(RESULT_RECEIVE_FAILED, nullptr);
            break;
        case CHttpSocket::RESULT_COMPLETE:
            // Any HTTP status, 404 included, is reported as a non-negative code together with its
            // body.
            setResult(socket_->getStatusCode(), &body);
            break;
        case CHttpSocket::RESULT_IN_PROGRESS:
            break;
    }
    return false;
}

}  // namespace velorin
