#include "net/save_sync.h"

#include <cstdio>
#include <vector>

#include "foundation/binary_stream.h"
#include "foundation/encoders.h"
#include "foundation/memory.h"
#include "foundation/text.h"
#include "net/download_path.h"
#include "net/http_socket.h"
#include "net/multipart.h"
#include "net/url.h"
#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/fs.h"

namespace velorin {

namespace {

// What follows the last '\' of the file value; a '/' does not separate here.
std::string fileNamePart(const std::string& file) {
    const size_t separator = file.rfind('\\');
    return separator == std::string::npos ? file : file.substr(separator + 1);
}

std::vector<std::string> fields(const std::string& body) {
    std::vector<std::string> out;
    split(body, out, ",");
    if (out.empty()) out.emplace_back();
    return out;
}

// The leading decimal digits of a field; 0 when there are none.
int64_t leadingNumber(const std::string& text) {
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || value > (INT64_MAX - 9) / 10) break;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool readWholeFile(const std::string& path, std::string& bytes) {
    std::FILE* file = platform::openFile(path, "rb");
    if (!file) return true;
    char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0) bytes.append(buffer, count);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed;
}

}  // namespace

CSaveSync::CSaveSync(std::string saveDirectory)
    : saveDirectory_(std::move(saveDirectory)), clock_(platform::timeGetTime), pause_([] { platform::sleepMs(1); }) {}

bool CSaveSync::resolve(const std::string& file, std::string& path) const {
    return resolveDownloadPath(saveDirectory_, file, path);
}

std::string CSaveSync::start(std::unique_ptr<CHttpSocket>& socket, const std::string& url, const std::string* body,
                             const std::string& contentType, const std::string& saveFile) {
    const CUrl parsed(url);
    // Credentials are never sent in the clear to a URL that asks for TLS, nor to another scheme.
    if (parsed.isHttps() || parsed.hasForeignScheme() || parsed.getHost().empty()) return MESSAGE_CONNECT;
    socket = std::make_unique<CHttpSocket>(parsed.getHost(), parsed.getPort());
    socket->setNonBlocking(true);
    socket->setClock(clock_);
    if (!contentType.empty()) socket->setHeaders({{"Content-Type", contentType}});
    if (!saveFile.empty()) socket->setSaveFile(saveFile);
    const bool failed = body ? socket->request(parsed.getRequestPath(), reinterpret_cast<const uint8_t*>(body->data()),
                                               static_cast<uint32_t>(body->size()))
                             : socket->get(parsed.getRequestPath());
    return failed ? MESSAGE_CONNECT : "";
}

bool CSaveSync::wait(CHttpSocket& socket, std::string* body) {
    uint64_t length = 0;
    for (;;) {
        if (socket.getPendingSendBytes() != 0) {
            if (socket.flushRequest()) return true;
        } else {
            switch (socket.readResponse(body, length)) {
                case CHttpSocket::RESULT_FAILED: return true;
                case CHttpSocket::RESULT_COMPLETE: return false;
                case CHttpSocket::RESULT_IN_PROGRESS: break;
            }
        }
        pause_();
    }
}

std::string CSaveSync::sync(const CSaveSyncRequest& request) {
    const std::string result = run(request);
    for (const char* own : {MESSAGE_CONNECT, MESSAGE_TRANSFER, MESSAGE_BAD_INFO, MESSAGE_NO_FILE, MESSAGE_BAD_UPLOAD})
        if (result == own) return platform::utf8ToGame(result);
    return result;
}

std::string CSaveSync::run(const CSaveSyncRequest& request) {
    std::string path;
    if (resolve(request.file, path)) return MESSAGE_NO_FILE;
    const std::string query = "&appname=" + urlEncode(request.appname) + "&id=" + urlEncode(request.id) +
                              "&pass=" + urlEncode(request.pass) + "&filename=" + urlEncode(fileNamePart(request.file));
    std::string answer;
    {
        std::unique_ptr<CHttpSocket> socket;
        const std::string failure = start(socket, request.server + "?mode=info" + query, nullptr, "", "");
        if (!failure.empty()) return failure;
        if (wait(*socket, &answer)) return MESSAGE_TRANSFER;
    }
    const std::vector<std::string> info = fields(answer);
    if (info.size() < 2 || (info[0] != "OK" && info[0] != "NG")) return MESSAGE_BAD_INFO;
    if (info[0] == "NG") return info[1];
    const int64_t serverTime = leadingNumber(info[1]);

    int64_t localTime = 0;
    if (platform::fileModificationTime(path, localTime)) localTime = 0;
    if (serverTime > localTime) return download(request, query, path);
    if (localTime > serverTime) return upload(request, path, localTime);
    return "";
}

std::string CSaveSync::download(const CSaveSyncRequest& request, const std::string& query, const std::string& path) {
    // The body lands in a file of its own and replaces the save file only when it is whole and
    // the server said 200: an error page must never become a save.
    const std::string staged = path + ".sync";
    {
        std::unique_ptr<CHttpSocket> socket;
        const std::string failure = start(socket, request.server + "?mode=down" + query, nullptr, "", staged);
        if (!failure.empty()) return failure;
        const bool failed = wait(*socket, nullptr) || socket->getStatusCode() != 200;
        socket.reset();
        if (failed) {
            (void)platform::removeFile(staged);
            return MESSAGE_TRANSFER;
        }
    }
    const std::string backup = backupPath(path);
    const bool hadFile = platform::fileExists(path);
    if (hadFile) {
        (void)platform::removeFile(backup);
        if (platform::renameFile(path, backup)) {
            (void)platform::removeFile(staged);
            return MESSAGE_TRANSFER;
        }
    }
    if (platform::renameFile(staged, path)) {
        if (hadFile) (void)platform::renameFile(backup, path);
        (void)platform::removeFile(staged);
        return MESSAGE_TRANSFER;
    }
    return "";
}

std::string CSaveSync::upload(const CSaveSyncRequest& request, const std::string& path, int64_t localTime) {
    std::string bytes;
    if (readWholeFile(path, bytes)) return MESSAGE_NO_FILE;
    MultiPartList parts;
    auto text = [&](const char* name, const std::string& value) {
        parts.push_back(std::make_shared<CMimeMultiPart>(makeFormDataHeader(name, nullptr), value));
    };
    text("mode", "up");
    text("appname", request.appname);
    text("id", request.id);
    text("pass", request.pass);
    text("filename", fileNamePart(request.file));
    text("filetime", std::to_string(localTime));
    parts.push_back(std::make_shared<CMimeMultiPart>(
        makeFormDataHeader("file", &request.file) + "\r\nContent-Type: application/octet-stream",
        std::make_shared<CMemory>(bytes.data(), static_cast<uint32_t>(bytes.size()))));
    auto stream = std::make_shared<CBinaryStream>();
    std::string boundary;
    writeMultipartBody(boundary, stream, parts);
    const std::shared_ptr<CMemory> memory = stream->getBuffer();
    const std::string body(reinterpret_cast<const char*>(memory->getData()), memory->getSize());

    std::string answer;
    std::unique_ptr<CHttpSocket> socket;
    const std::string failure = start(socket, request.server, &body, "multipart/form-data; boundary=" + boundary, "");
    if (!failure.empty()) return failure;
    if (wait(*socket, &answer)) return MESSAGE_TRANSFER;
    const std::vector<std::string> reply = fields(answer);
    if (reply[0] == "NG" && reply.size() >= 2) return reply[1];
    if (reply[0] != "OK") return MESSAGE_BAD_UPLOAD;
    return "";
}

}  // namespace velorin
