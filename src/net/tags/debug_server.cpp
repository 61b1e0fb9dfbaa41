/*
 * Answers debug HTTP requests from a developer on the same machine. CDebugServer owns the
 * listening socket and, through CDebugActorFactory, gives each accepted connection its own
 * CDebugActor sharing the engine, stage and token. An actor first runs admit (token, Origin,
 * Host), then routes on the first path segment to a text or JSON report or to Lua, and replies
 * once; answered_ then makes isClosing end the connection when the send is done. The free helpers
 * split targets, escape JSON and recognise loopback Host names, and are declared in the header for
 * use elsewhere.
 */
#include "net/tags/debug_server.h"

#include <algorithm>
#include <map>
#include <vector>

#include "display/stage.h"
#include "foundation/text.h"
#include "graphics/surface_manager.h"
#include "script/language/script_loader.h"
#include "script/services/lua_services.h"
#include "script/values/variant.h"
#include "script/values/velorin_variables.h"
#include "text/font_renderer.h"

namespace velorin {

namespace {

// Sent with every response through reply, so that no client guesses another type from the body.
const CHttpActor::Headers kReplyHeaders = {{"X-Content-Type-Options", "nosniff"}};
constexpr const char* kOk = "200 OK";

// Compares without stopping at the first difference, so that timing does not tell how much matched.
bool sameSecret(const std::string& a, const std::string& b) {
    // Only the lengths are compared up front; a token of another length is refused at once.
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    // XOR is zero only for equal bytes, so any differing pair leaves a bit set in `difference`.
    for (size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// The values of the query's "token=" fields, in order.
std::vector<std::string> queryTokens(const std::string& target) {
    std::vector<std::string> tokens;
    const size_t mark = target.find('?');
    // A target without '?' offers no query token.
    if (mark == std::string::npos) return tokens;
    std::vector<std::string> fields;
    split(target.substr(mark + 1), fields, "&");
    for (const std::string& field : fields)
        if (field.compare(0, 6, "token=") == 0) tokens.push_back(field.substr(6));
    return tokens;
}

// "name,bytes," for each surface in name order, then their sum and a line feed.
void writeSurfaces(const CSurfaceManager::SurfaceList& surfaces, std::string& out) {
    uint64_t sum = 0;
    for (const auto& [name, surface] : surfaces) {
        // A null surface is listed with 0 bytes.
        const size_t bytes = surface ? surface->getByteSize() : 0;
        out += name + "," + std::to_string(bytes) + ",";
        sum += bytes;
    }
    out += std::to_string(sum) + "\n";
}

}  // namespace

std::string jsonEscape(const std::string& text, int charset) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        int trail = 0;
        // isLeadByte reports through `trail` how many bytes follow the lead byte.
        if (byte >= 0x80 && isLeadByte(byte, &trail, charset)) {
            // A Shift_JIS trail byte may be 0x5C; it belongs to its character and is no backslash.
            // A byte that cannot be a trail byte (a broken character) is read on its own.
            const unsigned char lowestTrail = charset == kCharsetShiftJis ? 0x40 : 0x80;
            out += static_cast<char>(byte);
            // Copies at most `trail` bytes raw, stopping at one below `lowestTrail` or at the end.
            // For Shift_JIS the pair 0x95 0x5C is copied unchanged, so the 0x5C is not escaped as
            // a backslash. For other character sets an ASCII byte after a lead byte is left to the
            // switch below.
            for (; trail > 0 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= lowestTrail;
                 --trail)
                out += text[++i];
            continue;
        }
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 15];
                } else {
                    out += static_cast<char>(byte);
                }
        }
    }
    return out;
}

std::vector<std::string> splitDebugTarget(const std::string& target) {
    // Drops the query and then the leading '/': "/var/score?token=x" becomes "var/score" and then
    // {"var", "score"}.
    std::string path = target.substr(0, target.find('?'));
    if (!path.empty()) path.erase(0, 1);
    std::vector<std::string> segments;
    split(path, segments, "/");
    // Ensures segments[0] exists, which onGet and onPost index without checking.
    if (segments.empty()) segments.emplace_back();
    return segments;
}

bool isLoopbackHost(const std::string& host) {
    if (host.empty()) return false;
    std::string name = host;
    if (name[0] == '[') {
        const size_t close = name.find(']');
        if (close == std::string::npos) return false;
        const std::string rest = name.substr(close + 1);
        // After ']' only nothing or ':' followed by digits may come: "[::1]:8080" passes, "[::1]x"
        // does not.
        if (!rest.empty() && (rest[0] != ':' || rest.find_first_not_of("0123456789", 1) != std::string::npos))
            return false;
        // Of the bracketed forms, only "::1" is accepted.
        return name.substr(1, close - 1) == "::1";
    }
    const size_t colon = name.find(':');
    if (colon != std::string::npos) {
        // The port, cut off at the first colon, must be all digits. An unbracketed "::1" fails
        // here, because the text after its first colon holds another ':'.
        if (name.find_first_not_of("0123456789", colon + 1) != std::string::npos) return false;
        name.resize(colon);
    }
    // "localhost" is matched without regard to case; any other name goes to the platform's
    // loopback check.
    return toLowerCase(name) == "localhost" || platform::isLoopbackAddress(name);
}

// ---- CDebugActorFactory ----

CDebugActorFactory::CDebugActorFactory(ITagContext& engine, CStage* stage, std::string token)
    : engine_(engine), stage_(stage), token_(std::move(token)) {}

std::unique_ptr<platform::CActor> CDebugActorFactory::create(int socket, const std::string& peer) {
    return std::make_unique<CDebugActor>(socket, peer, engine_, stage_, token_);
}

// ---- CDebugActor ----

CDebugActor::CDebugActor(int socket, std::string peer, ITagContext& engine, CStage* stage, std::string token)
    : CHttpActor(socket, std::move(peer)), engine_(engine), stage_(stage), token_(std::move(token)) {
    // Strict parsing, with the token header added to the headers that may occur once only, so that
    // a second token line is refused as malformed.
    contentType_ = "text/plain";
    strict_ = true;
    singleHeaders_.push_back("x-velorin-token");
}

void CDebugActor::reply(const std::string& status, const std::string& text) {
    // Only the first reply of a connection is sent; later calls do nothing.
    if (answered_) return;
    answered_ = true;
    sendResponse(status, text.data(), static_cast<uint32_t>(text.size()), false, kReplyHeaders);
}

void CDebugActor::onBadRequest(const std::string& status) {
    // "400 Bad Request" tells "Bad Request".
    reply(status, status.substr(status.find(' ') + 1) + "\n");
}

bool CDebugActor::admit(const std::string& target) {
    const Headers& headers = getHeaders();
    auto host = headers.find("host");
    // The parser has let one header line of the token through at most; with the query's fields, the
    // token must still come once, or two readers could each take another one.
    std::vector<std::string> offered = queryTokens(target);
    if (auto token = headers.find("x-velorin-token"); token != headers.end())
        offered.push_back(token->second);
    if (offered.size() > 1) {
        reply("400 Bad Request",
              "Bad Request: the token may come once only, in the header or in the query.\n");
        return false;
    }
    // The reason goes back to the developer; it never holds the token.
    const char* refusal = nullptr;
    // The checks run in a fixed order (Origin, then Host, then token), and the first failure names
    // the reason. An empty token_ refuses every request.
    if (headers.count("origin") != 0)
        refusal = "Forbidden: requests from web pages (with an Origin header) are refused.\n";
    else if (host == headers.end() || !isLoopbackHost(host->second))
        refusal = "Forbidden: the Host header must name localhost, 127.0.0.1 or [::1].\n";
    else if (token_.empty() || offered.empty() || !sameSecret(offered[0], token_))
        refusal =
            "Forbidden: the request needs this run's token (X-Velorin-Token header or token= query), "
            "which the game writes to debugserver.token in its save folder.\n";
    if (!refusal) return true;
    reply("403 Forbidden", refusal);
    return false;
}

void CDebugActor::onGet(const std::string& target) {
    // A request already answered, for example by onBadRequest, is not served again.
    if (answered_ || !admit(target)) return;
    const std::vector<std::string> segments = splitDebugTarget(target);
    const std::string name = segments.size() > 1 ? segments[1] : std::string();
    // "/var/score" reports one variable; "/trace" and "/memory_layer" report positions and memory;
    // any other first segment, "/" included, returns all variables as JSON.
    if (segments[0] == "var")
        reply(kOk, getVariable(name));
    else if (segments[0] == "trace")
        reply(kOk, getTrace());
    else if (segments[0] == "memory_layer")
        reply(kOk, getMemory());
    else
        reply(kOk, getAllVariables());
}

void CDebugActor::onPost(const std::string& target, const char* body, uint32_t /*length*/) {
    if (answered_ || !admit(target)) return;
    const std::vector<std::string> segments = splitDebugTarget(target);
    // An empty 200 would read as Lua that ran without an error.
    if (segments[0] != "lua") {
        reply("404 Not Found", "");
        return;
    }
    if (!body) {
        reply("400 Bad Request", "Invalid POST body.");
        return;
    }
    std::string error;
    const bool failed = runLua(segments.size() > 1 ? segments[1] : std::string(), body, error);
    // Success is a 200 with an empty body; failure is a 500 carrying the Lua error text.
    reply(failed ? "500 Internal Server Error" : kOk, error);
}

std::string CDebugActor::getVariable(const std::string& name) {
    const CVariant* variable = engine_.getVariables().find(name);
    // An unknown name still answers 200, with the text "undefined".
    return variable ? variable->getString() : "undefined";
}

std::string CDebugActor::getTrace() {
    std::string out;
    auto writePosition = [&](const CCaret& caret) {
        // A position past its file's blocks (or in a file no longer loaded) has no line to show.
        int32_t line = 0;
        const CScriptFile* script = engine_.findScript(caret.file);
        if (script && caret.blockIndex >= 0 && static_cast<size_t>(caret.blockIndex) < script->blocks.size())
            line = script->blocks[static_cast<size_t>(caret.blockIndex)].getLine();
        out += caret.file + "(" + std::to_string(line) + "): \n";
    };
    // The current position comes first, then each call-stack entry in the stack's order.
    writePosition(engine_.getCaret());
    for (const CCaret& caret : engine_.getCallStack()) writePosition(caret);
    return out;
}

std::string CDebugActor::getMemory() {
    std::string out;
    // With no stage both lists are empty and each writes "0\n", so the reply is "0\n0\n" followed
    // by the atlas size.
    const CSurfaceManager* surfaces = stage_ ? stage_->surfaceManager.get() : nullptr;
    writeSurfaces(surfaces ? surfaces->listSurfaces(false) : CSurfaceManager::SurfaceList{}, out);
    writeSurfaces(surfaces ? surfaces->listSurfaces(true) : CSurfaceManager::SurfaceList{}, out);
    out += std::to_string(getAtlasMemorySize()) + "\n";
    return out;
}

std::string CDebugActor::getAllVariables() {
    std::map<std::string, std::string> all;
    // std::map keeps the entries in name order, so the JSON keys come out sorted.
    engine_.getVariables().getAll(all);
    const int charset = engine_.getCharset();
    std::string out = "{";
    bool first = true;
    for (const auto& [name, value] : all) {
        if (!first) out += ",";
        first = false;
        out += "\n\t\"" + jsonEscape(name, charset) + "\": \"" + jsonEscape(value, charset) + "\"";
    }
    out += "\n}\n";
    return out;
}

bool CDebugActor::runLua(const std::string& function, const char* body, std::string& error) {
    ILuaBridge& lua = engine_.getLua();
    // callFunction runs only when doString returned false. When both return false, runLua reports
    // success and leaves `error` untouched.
    if (!lua.doString(body) && !lua.callFunction(function, {})) return false;
    error = lua.getLastError();
    return true;
}

// ---- CDebugServer ----

CDebugServer::CDebugServer(ITagContext& engine, CStage* stage, uint16_t port, std::string token)
    : engine_(engine), socket_(std::make_shared<CDebugActorFactory>(engine, stage, std::move(token)), port) {
    // Caps the number of open connections and how long each may stay open, in milliseconds.
    socket_.setLimits(MAX_CONNECTIONS, CONNECTION_LIFETIME_MS);
}

void CDebugServer::update() {
    // Debug mode 0 is a game as players run it: nothing listens.
    if (engine_.getDebugMode() == 0) {
        // Repeated on every frame while the mode stays 0.
        socket_.close();
        return;
    }
    (void)socket_.update();
}

}  // namespace velorin
