/*
 * Synchronises one save file with a server over plain HTTP. start checks the file, its backup and
 * its staging name with the file guard and sends a mode=info request. advance compares the
 * server's time with the file's modification time, then starts a download into the staged file, a
 * multipart upload, or finishes. poll drives the socket in bounded steps, and sync repeats it.
 * result_ holds the message, empty on success.
 */
#include "net/save_sync.h"

#include <cstdio>
#include <vector>

#include "foundation/binary_stream.h"
#include "foundation/encoders.h"
#include "foundation/file_guard.h"
#include "foundation/memory.h"
#include "foundation/text.h"
#include "net/http_socket.h"
#include "net/multipart.h"
#include "net/url.h"
#include "platform/files/fs.h"
#include "platform/system/charset.h"
#include "platform/system/clock.h"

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
    // The result is never empty, so callers may read reply[0] without a size check.
    if (out.empty()) out.emplace_back();
    return out;
}

// The leading decimal digits of a field; 0 when there are none.
int64_t leadingNumber(const std::string& text) {
    int64_t value = 0;
    for (char c : text) {
        // Stops before value * 10 + 9 could pass INT64_MAX, keeping the value reached so far.
        if (c < '0' || c > '9' || value > (INT64_MAX - 9) / 10) break;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool readWholeFile(const platform::CGuardedPath& path, std::string& bytes) {
    std::FILE* file = platform::openFile(path, "rb");
    // True means failure, both when the file cannot be opened and when a read error occurs.
    if (!file) return true;
    char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0) bytes.append(buffer, count);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed;
}

// Steps of the exchange a poll may take while the socket has work; a bound on one frame's share.
constexpr int kStepsPerPoll = 64;

}  // namespace

CSaveSync::CSaveSync(std::string saveDirectory)
    : saveDirectory_(std::move(saveDirectory)),
      clock_(platform::timeGetTime),
      pause_([] { platform::sleepMs(1); }) {}

CSaveSync::~CSaveSync() { cancel(); }

// True on failure. path_, backup_ and staged_ are checked in that order against roots whose save
// folder is this object's, and the first refused name sets refusal_.
bool CSaveSync::resolve(const std::string& file) {
    CFileRoots roots = CFileRoots::fromSettings();
    roots.save = saveDirectory_;
    // A download replaces the file and keeps the old one as "<name>.bak", and is staged under
    // "<name>.sync": none of the three may be a file the engine loads as code or settings.
    const std::pair<std::string, std::optional<platform::CGuardedPath>*> names[] = {
        {file, &path_}, {backupPath(file), &backup_}, {stagedPath(file), &staged_}};
    for (const auto& [name, path] : names) {
        const char* why = nullptr;
        *path = CFileGuard::writePath(roots, name, &why);
        if (!*path) {
            refusal_ = refusalNote(name, why);
            return true;
        }
    }
    return false;
}

// Gives "" once the request has been handed to a new socket, which replaces any earlier one, and
// MESSAGE_CONNECT otherwise.
std::string CSaveSync::open(const std::string& url, const std::string* body, const std::string& contentType,
                            const platform::CGuardedPath* saveFile) {
    const CUrl parsed(url);
    // Credentials are never sent in the clear to a URL that asks for TLS, nor to another scheme.
    if (parsed.isHttps() || parsed.hasForeignScheme() || parsed.getHost().empty()) return MESSAGE_CONNECT;
    socket_ = std::make_unique<CHttpSocket>(parsed.getHost(), parsed.getPort());
    socket_->setNonBlocking(true);
    socket_->setClock(clock_);
    if (!contentType.empty()) socket_->setHeaders({{"Content-Type", contentType}});
    if (saveFile) socket_->setSaveFile(*saveFile);
    answer_.clear();
    const bool failed =
        body ? socket_->request(parsed.getRequestPath(), reinterpret_cast<const uint8_t*>(body->data()),
                                static_cast<uint32_t>(body->size()))
             : socket_->get(parsed.getRequestPath());
    return failed ? MESSAGE_CONNECT : "";
}

// poll is given no wait time here, so pause_ sleeps 1 ms between polls until the exchange ends.
std::string CSaveSync::sync(const CSaveSyncRequest& request) {
    start(request);
    while (!poll(0)) pause_();
    return result_;
}

void CSaveSync::start(const CSaveSyncRequest& request) {
    cancel();
    refusal_.clear();
    request_ = request;
    if (resolve(request.file)) return finish(MESSAGE_NO_FILE);
    // The query is reused for the download request, and only the part after the last '\' is sent
    // as the file name.
    query_ = "&appname=" + urlEncode(request.appname) + "&id=" + urlEncode(request.id) +
             "&pass=" + urlEncode(request.pass) + "&filename=" + urlEncode(fileNamePart(request.file));
    const std::string failure = open(request.server + "?mode=info" + query_, nullptr, "", nullptr);
    if (!failure.empty()) return finish(failure);
    phase_ = PHASE_INFO;
}

// True once the exchange is over. A step that must wait uses waitMs only on the first wait of this
// call. When the socket is not ready, the call returns early.
bool CSaveSync::poll(uint32_t waitMs) {
    bool waited = false;
    for (int i = 0; i < kStepsPerPoll && isRunning(); ++i) {
        switch (step()) {
            case STEP_FAILED:
                // A refusal reported by the socket concerns the staged file, so the note names the
                // staging path.
                if (const char* why = socket_->getSaveRefusal())
                    refusal_ = refusalNote(stagedPath(request_.file), why);
                finish(MESSAGE_TRANSFER);
                break;
            case STEP_COMPLETE:
                advance();
                break;
            case STEP_WAITING:
                // One wait per poll; after it, only what is ready at once.
                if (!socket_->waitReady(waited ? 0 : waitMs)) return !isRunning();
                waited = true;
                break;
        }
    }
    return !isRunning();
}

CSaveSync::STEP CSaveSync::step() {
    // No response is read while request bytes are still pending.
    if (socket_->getPendingSendBytes() != 0) return socket_->flushRequest() ? STEP_FAILED : STEP_WAITING;
    uint64_t length = 0;
    switch (socket_->readResponse(phase_ == PHASE_DOWNLOAD ? nullptr : &answer_, length)) {
        case CHttpSocket::RESULT_FAILED:
            return STEP_FAILED;
        case CHttpSocket::RESULT_COMPLETE:
            return STEP_COMPLETE;
        case CHttpSocket::RESULT_IN_PROGRESS:
            break;
    }
    return STEP_WAITING;
}

void CSaveSync::advance() {
    const int status = socket_->getStatusCode();
    socket_.reset();
    if (phase_ == PHASE_DOWNLOAD) {
        // An error page must never become a save.
        if (status != 200) return finish(MESSAGE_TRANSFER);
        return finish(placeDownload());
    }
    // For the upload reply, "NG,text" gives the server's text without conversion, and anything
    // other than OK gives MESSAGE_BAD_UPLOAD.
    const std::vector<std::string> reply = fields(answer_);
    if (phase_ == PHASE_UPLOAD) {
        if (reply[0] == "NG" && reply.size() >= 2) return finish(reply[1], false);
        return finish(reply[0] == "OK" ? "" : MESSAGE_BAD_UPLOAD);
    }
    // The info reply needs at least two fields led by OK or NG; for example, "OK,120" makes
    // serverTime 120.
    if (reply.size() < 2 || (reply[0] != "OK" && reply[0] != "NG")) return finish(MESSAGE_BAD_INFO);
    if (reply[0] == "NG") return finish(reply[1], false);
    const int64_t serverTime = leadingNumber(reply[1]);
    int64_t localTime = 0;
    // A file that is missing or has no readable time counts as 0, so any positive server time
    // leads to a download.
    if (platform::fileModificationTime(platform::toEnginePath(path_->folder() + "/" + path_->relative()),
                                       localTime)
            .failed())
        localTime = 0;
    if (serverTime > localTime) return startDownload();
    if (localTime > serverTime) return startUpload(localTime);
    finish("");
}

void CSaveSync::startDownload() {
    // The body lands in a file of its own and replaces the save file only once it is whole.
    stagedActive_ = true;
    const std::string failure = open(request_.server + "?mode=down" + query_, nullptr, "", &*staged_);
    if (!failure.empty()) return finish(failure);
    phase_ = PHASE_DOWNLOAD;
}

std::string CSaveSync::placeDownload() {
    // Any older backup is removed and the save is moved to the backup name. If the staged file
    // then cannot take the save's place, the backup is renamed back.
    const bool hadFile = platform::isRegularFile(*path_);
    const char* why = nullptr;
    if (hadFile) {
        (void)platform::removeFile(*backup_);
        if (platform::renameFile(*path_, *backup_, &why).failed()) {
            if (why) refusal_ = refusalNote(request_.file, why);
            return MESSAGE_TRANSFER;
        }
    }
    if (platform::renameFile(*staged_, *path_, &why).failed()) {
        if (why) refusal_ = refusalNote(request_.file, why);
        if (hadFile) (void)platform::renameFile(*backup_, *path_);
        return MESSAGE_TRANSFER;
    }
    // This is cleared only on success, so the file now in place is not removed by
    // dropStagedDownload.
    stagedActive_ = false;
    return "";
}

void CSaveSync::startUpload(int64_t localTime) {
    std::string bytes;
    if (readWholeFile(*path_, bytes)) return finish(MESSAGE_NO_FILE);
    MultiPartList parts;
    auto text = [&](const char* name, const std::string& value) {
        parts.push_back(std::make_shared<CMimeMultiPart>(makeFormDataHeader(name, nullptr), value));
    };
    text("mode", "up");
    text("appname", request_.appname);
    text("id", request_.id);
    text("pass", request_.pass);
    text("filename", fileNamePart(request_.file));
    text("filetime", std::to_string(localTime));
    // The header lines are joined with CRLF here, because writeMultipartBody adds only the blank
    // line after the header.
    parts.push_back(std::make_shared<CMimeMultiPart>(
        makeFormDataHeader("file", &request_.file) + "\r\nContent-Type: application/octet-stream",
        std::make_shared<CMemory>(bytes.data(), static_cast<uint32_t>(bytes.size()))));
    auto stream = std::make_shared<CBinaryStream>();
    std::string boundary;
    writeMultipartBody(boundary, stream, parts);
    const std::shared_ptr<CMemory> memory = stream->getBuffer();
    const std::string body(reinterpret_cast<const char*>(memory->getData()), memory->getSize());
    const std::string failure =
        open(request_.server, &body, "multipart/form-data; boundary=" + boundary, nullptr);
    if (!failure.empty()) return finish(failure);
    phase_ = PHASE_UPLOAD;
}

void CSaveSync::finish(const std::string& message, bool own) {
    // The socket goes first: it removes a download it did not complete.
    socket_.reset();
    dropStagedDownload();
    // Own messages are converted from UTF-8 for the game. Server text passed with own false is
    // kept as it is.
    result_ = own && !message.empty() ? platform::utf8ToGame(message) : message;
    phase_ = PHASE_DONE;
}

void CSaveSync::dropStagedDownload() {
    if (!stagedActive_ || !staged_) return;
    (void)platform::removeFile(*staged_);
    stagedActive_ = false;
}

// Unlike finish, this leaves result_ empty and the phase idle.
void CSaveSync::cancel() {
    socket_.reset();
    dropStagedDownload();
    result_.clear();
    phase_ = PHASE_IDLE;
}

}  // namespace velorin
