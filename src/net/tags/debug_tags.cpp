#include "net/tags/debug_tags.h"

#include <cstdlib>
#include <random>

#include "foundation/dynamic_variables.h"
#include "foundation/file_guard.h"
#include "net/net_port.h"
#include "net/tags/debug_server.h"
#include "platform/files/fs.h"
#include "platform/files/private_file.h"
#include "platform/net/process_communication.h"

namespace velorin {

namespace {

// The engine's end of the debugger channel: it sends, and ignores every reply.
class CDebuggerChannel : public IDebugChannel {
public:
    explicit CDebuggerChannel(const std::string& name) : channel_(name, 0) {}
    bool send(const void* bytes, size_t length) override { return channel_.send(bytes, length); }
    void update() override { (void)channel_.update(); }

private:
    platform::CProcessCommunication channel_;
};

std::string makeToken() {
    std::random_device source;
    static const char kDigits[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 8; ++i) {
        uint32_t bits = source();
        for (int j = 0; j < 4; ++j, bits >>= 4) token += kDigits[bits & 15];
    }
    return token;
}

// The token file's name as the log shows it.
std::string tokenPath() {
    std::string folder = CDynamicVariables::getInstance().getString("SaveDataPath");
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder + CDebugTags::TOKEN_FILE;
}

// The token file, reached through the save folder's handle like every file of it; the guard makes
// the save folder a first run may not have made yet.
std::optional<platform::CGuardedPath> tokenFile() {
    return CFileGuard::writePath(CFileRoots::fromSettings(), CDebugTags::TOKEN_FILE);
}

}  // namespace

CDebugTags::CDebugTags(ITagContext& context, CStage* stage) : context_(context), stage_(stage) {}

CDebugTags::~CDebugTags() {
    // The terminating zero is part of the message. A debugger that is gone cannot be told, and the
    // engine ends either way.
    if (channel_) (void)channel_->send("EXIT", 5);
    if (tokenFile_) (void)platform::removeFile(*tokenFile_);
}

void CDebugTags::pollChannel(const std::string& text) {
    if (!channel_) return;
    // Text the debugger could not take is dropped like the text of a frame without a channel.
    if (!text.empty()) (void)channel_->send(text.c_str(), text.size() + 1);
    channel_->update();
}

void CDebugTags::pollServer() {
    // Lua posted to the server may start a new server: the running one lives to the end of its poll.
    if (std::shared_ptr<IDebugServer> server = server_) server->update();
}

void CDebugTags::registerTags(CTagTable& table) {
    table.add("debug", this, &CDebugTags::tagDebug, kOutsideTag);
    table.add("debugprint", this, &CDebugTags::tagDebugprint, kDataTag);
    table.add("debugreload", this, &CDebugTags::tagDebugreload, kOutsideTag);
}

void CDebugTags::tagDebug(CScriptBlock& tag, bool) {
    CEngineLog& log = context_.getEngineLog();
    if (tag.hasAttribute("mode")) log.debugMode = std::atoi(tag.getAttribute("mode").c_str());
    if (tag.hasAttribute("level")) log.debugLevel = std::atoi(tag.getAttribute("level").c_str());
    // The channel lives as long as the engine, whatever the mode becomes later.
    if (log.debugMode == 2 && !channel_) channel_ = std::make_shared<CDebuggerChannel>(channelName_);
    if (tag.hasAttribute("server")) {
        const auto port = static_cast<uint16_t>(std::strtol(tag.getAttribute("server").c_str(), nullptr, 10));
        if (port >= 1024 && port <= 49151 && log.debugMode != 0) startServer(port);
    }
}

void CDebugTags::startServer(uint16_t port) {
    if (token_.empty()) {
        std::optional<platform::CGuardedPath> file = tokenFile();
        const std::string token = makeToken();
        if (!file || platform::writePrivateFile(*file, token + "\n").failed()) {
            // Without the file no tool could use the server; running it would only open a port.
            context_.log(LOG_LEVEL_ERROR, "debug server: %s cannot be written; the server does not start",
                         tokenPath().c_str());
            return;
        }
        token_ = token;
        tokenFile_ = std::move(file);
    }
    // The previous server goes first, with its connections, so that the new one can take its port.
    server_.reset();
    server_ = std::make_shared<CDebugServer>(context_, stage_, port, token_);
    context_.log(LOG_LEVEL_ERROR, "debug server: 127.0.0.1:%u, token in %s", static_cast<unsigned>(port),
                 tokenPath().c_str());
}

void CDebugTags::tagDebugprint(CScriptBlock& tag, bool) {
    const int level = std::atoi(tag.getAttribute("level").c_str());
    context_.log(level, "%s(%d): %s %s", context_.getCaret().file.c_str(), static_cast<int>(tag.getLine()),
                 "debugprint", tag.getAttribute("data").c_str());
}

void CDebugTags::tagDebugreload(CScriptBlock&, bool) { context_.reloadScripts(); }

}  // namespace velorin
