#pragma once
// Save-file synchronisation: one save file kept in step with a server's copy for a player (id and
// password) of a game (application name). The server is asked for its copy's time; a newer server
// copy is downloaded over the local file, a newer local file is uploaded, equal times transfer
// nothing. Times are UTC seconds since 1970. The exchange is polled: a game polls it once per frame
// and keeps drawing meanwhile, each wait bounded by the HTTP client's time-outs.
//
// A download lands beside the save file and replaces it only when the response is complete with
// status 200; the file it replaces is kept as "<name>.bak". A failed download leaves the old file.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/files/guarded_path.h"

namespace velorin {

class CHttpSocket;

struct CSaveSyncRequest {
    // The save file, relative to the save folder ('\' or '/' between folders).
    std::string file;
    // The synchronisation endpoint, without a query.
    std::string server;
    std::string appname;
    std::string id;
    std::string pass;
};

class CSaveSync {
public:
    // `saveDirectory`: the engine path the file is relative to ("" for the current directory).
    explicit CSaveSync(std::string saveDirectory);
    // Drops a synchronisation still running (cancel).
    ~CSaveSync();
    CSaveSync(const CSaveSync&) = delete;
    CSaveSync& operator=(const CSaveSync&) = delete;

    // The whole synchronisation at once, polling with the pause between polls. "" on success,
    // otherwise the message of the failure (getResult).
    std::string sync(const CSaveSyncRequest& request);

    // Starts a synchronisation that poll carries on; one refused at once is over when this returns.
    void start(const CSaveSyncRequest& request);
    // Carries the exchange on as far as the network allows, waiting at most `waitMs` for it; true
    // once the synchronisation is over (or none was started).
    bool poll(uint32_t waitMs);
    bool isRunning() const {
        return phase_ == PHASE_INFO || phase_ == PHASE_DOWNLOAD || phase_ == PHASE_UPLOAD;
    }
    // Once over: "" on success, otherwise the message of the failure, the engine's own in the game's
    // character set or the server's text as it came.
    const std::string& getResult() const { return result_; }
    // Drops a running synchronisation without a result; the save file stays as it was.
    void cancel();

    // The clock the HTTP time-outs are measured with, and the pause between the polls of sync.
    void setClock(std::function<uint32_t()> clock) { clock_ = std::move(clock); }
    void setPause(std::function<void()> pause) { pause_ = std::move(pause); }

    // The local file's paths for `file` (the file, its backup and its staged download); true when the
    // name is refused: it leaves the save folder, or one of the three is a file the engine loads as
    // code or settings (getRefusal then names it and says why).
    [[nodiscard]] bool resolve(const std::string& file);
    static std::string backupPath(const std::string& path) { return path + ".bak"; }
    static std::string stagedPath(const std::string& path) { return path + ".sync"; }
    // After a name was refused: " (<name>: <reason>)", for the log line; "" otherwise.
    const std::string& getRefusal() const { return refusal_; }

    static constexpr const char* MESSAGE_CONNECT = "サーバへの接続に失敗しました";
    static constexpr const char* MESSAGE_TRANSFER = "サーバとの通信中に問題が発生しました";
    static constexpr const char* MESSAGE_BAD_INFO = "情報取得中にサーバが不正な応答を返しました";
    static constexpr const char* MESSAGE_NO_FILE = "指定されたファイルが開けません";
    static constexpr const char* MESSAGE_BAD_UPLOAD = "アップロード中にサーバが不正な応答を返しました";

private:
    enum PHASE { PHASE_IDLE, PHASE_INFO, PHASE_DOWNLOAD, PHASE_UPLOAD, PHASE_DONE };
    enum STEP { STEP_WAITING, STEP_FAILED, STEP_COMPLETE };

    // Starts a request on a new socket for `url` (a GET without `body`); "" or the failure message.
    std::string open(const std::string& url, const std::string* body, const std::string& contentType,
                     const platform::CGuardedPath* saveFile);
    // One flush or read of the running request.
    STEP step();
    // The running request's response is complete: the next request, or the end.
    void advance();
    void startDownload();
    void startUpload(int64_t localTime);
    // Puts the complete download in place; "" or the failure message.
    std::string placeDownload();
    // Ends with `message`: one of the engine's own (in UTF-8), or the server's text (`own` false).
    void finish(const std::string& message, bool own = true);
    void dropStagedDownload();

    std::string saveDirectory_;
    std::function<uint32_t()> clock_;
    std::function<void()> pause_;

    PHASE phase_ = PHASE_IDLE;
    CSaveSyncRequest request_;
    std::optional<platform::CGuardedPath> path_;
    std::optional<platform::CGuardedPath> backup_;
    std::optional<platform::CGuardedPath> staged_;
    // True while the staged download may be on disk.
    bool stagedActive_ = false;
    std::string query_;
    std::string answer_;
    std::unique_ptr<CHttpSocket> socket_;
    std::string result_;
    std::string refusal_;
};

}  // namespace velorin
