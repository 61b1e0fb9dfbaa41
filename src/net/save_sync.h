#pragma once
// Save-file synchronisation: one save file kept in step with a server's copy for a player (id and
// password) of a game (application name). The server is asked for its copy's time; a newer server
// copy is downloaded over the local file, a newer local file is uploaded, equal times transfer
// nothing. Times are UTC seconds since 1970. The exchange runs to its end in the caller's frame,
// polling with a short sleep, each wait bounded by the HTTP client's time-outs.
//
// A download lands beside the save file and replaces it only when the response is complete with
// status 200; the file it replaces is kept as "<name>.bak". A failed download leaves the old file.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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

    // "" on success, otherwise the message of the failure: the engine's own in the game's character
    // set, or the server's text as it came.
    std::string sync(const CSaveSyncRequest& request);

    // The clock the HTTP time-outs are measured with, and the pause between polls.
    void setClock(std::function<uint32_t()> clock) { clock_ = std::move(clock); }
    void setPause(std::function<void()> pause) { pause_ = std::move(pause); }

    // The local file's path for `file`; true when the name is refused (outside the save folder).
    [[nodiscard]] bool resolve(const std::string& file, std::string& path) const;
    static std::string backupPath(const std::string& path) { return path + ".bak"; }

    static constexpr const char* MESSAGE_CONNECT = "サーバへの接続に失敗しました";
    static constexpr const char* MESSAGE_TRANSFER = "サーバとの通信中に問題が発生しました";
    static constexpr const char* MESSAGE_BAD_INFO = "情報取得中にサーバが不正な応答を返しました";
    static constexpr const char* MESSAGE_NO_FILE = "指定されたファイルが開けません";
    static constexpr const char* MESSAGE_BAD_UPLOAD = "アップロード中にサーバが不正な応答を返しました";

private:
    std::string run(const CSaveSyncRequest& request);
    // Starts a request on a new socket for `url` (a GET without `body`); "" or the failure message.
    std::string start(std::unique_ptr<CHttpSocket>& socket, const std::string& url, const std::string* body,
                      const std::string& contentType, const std::string& saveFile);
    // Polls until the response is complete; true on failure. `body` may be null (a download).
    bool wait(CHttpSocket& socket, std::string* body);
    std::string download(const CSaveSyncRequest& request, const std::string& query, const std::string& path);
    std::string upload(const CSaveSyncRequest& request, const std::string& path, int64_t localTime);

    std::string saveDirectory_;
    std::function<uint32_t()> clock_;
    std::function<void()> pause_;
};

}  // namespace velorin
