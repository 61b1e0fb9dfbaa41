#pragma once
// The debug HTTP server: a developer on the same machine reads script variables, the script positions
// and the memory figures of the running game, and runs Lua in it. Requests are answered inside the
// frame update, on the engine's one thread. Because Lua can do anything the game can, every request
// must carry the run's random token (header "X-Velorin-Token" or query "token="), name a loopback Host
// and carry no Origin: a web page in the developer's browser can neither guess the token nor reach the
// server under a name of its own. Requests are read strictly (CHttpActor::strict_: GET or POST exactly,
// a path as the target, HTTP/1.0 or 1.1, one Host and one token, no NUL and no Transfer-Encoding), and
// one that is malformed is refused (400, 501 for another method, 505 for another version) before the
// token is looked at, so that the checks after it read the request one way only. Each response closes
// its connection; a refusal says why in its body.
#include <memory>
#include <string>

#include "net/http_actor.h"
#include "net/net_port.h"
#include "platform/net/server_socket.h"
#include "script/tag_context.h"

namespace velorin {

class CStage;

class CDebugActorFactory : public platform::CActorFactory {
public:
    // `stage` may be null (no surface cache to report).
    CDebugActorFactory(ITagContext& engine, CStage* stage, std::string token);
    std::unique_ptr<platform::CActor> create(int socket, const std::string& peer) override;

private:
    ITagContext& engine_;
    CStage* stage_;
    std::string token_;
};

class CDebugActor : public CHttpActor {
public:
    CDebugActor(int socket, std::string peer, ITagContext& engine, CStage* stage, std::string token);

    void onGet(const std::string& target) override;
    void onPost(const std::string& target, const char* body, uint32_t length) override;
    void onBadRequest(const std::string& status) override;
    // The connection ends once its response is out.
    bool isClosing() override { return answered_ && !hasPendingSend(); }

private:
    // True when the request may be served; otherwise answers 403.
    bool admit(const std::string& target);
    void reply(const std::string& status, const std::string& text);

    std::string getVariable(const std::string& name);
    std::string getTrace();
    std::string getMemory();
    std::string getAllVariables();
    // True when the body or the function failed; `error` then holds Lua's text.
    bool runLua(const std::string& function, const char* body, std::string& error);

    ITagContext& engine_;
    CStage* stage_;
    std::string token_;
    bool answered_ = false;
};

// The engine's debug server: polled once per frame, listening only while the debug mode is not 0.
class CDebugServer : public IDebugServer {
public:
    CDebugServer(ITagContext& engine, CStage* stage, uint16_t port, std::string token);
    void update() override;
    platform::CServerSocket& getSocket() { return socket_; }

    static constexpr size_t MAX_CONNECTIONS = 32;
    static constexpr uint32_t CONNECTION_LIFETIME_MS = 10000;

private:
    ITagContext& engine_;
    platform::CServerSocket socket_;
};

// The request target split into its route segments; the query is left out.
std::vector<std::string> splitDebugTarget(const std::string& target);
// The content of a JSON string (RFC 8259) for `text` in the game's character set `charset`:
// quotation marks, backslashes and control characters escaped, multibyte characters kept whole.
std::string jsonEscape(const std::string& text, int charset);
// True for localhost, 127.0.0.0/8 and [::1], with or without a port.
bool isLoopbackHost(const std::string& host);

}  // namespace velorin
