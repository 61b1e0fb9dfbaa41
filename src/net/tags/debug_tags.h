#pragma once
// The developer's tags: "debug" changes the log's mode and level and starts the debugger channel and
// the debug HTTP server, "debugprint" writes a line to the log, "debugreload" loads the running
// scripts again. None of them is recorded for saves.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "net/net_port.h"
#include "platform/files/guarded_path.h"
#include "script/tag_context.h"

namespace velorin {

class CStage;

class CDebugTags : public ITagModule, public IDebugLinks {
public:
    // `stage` may be null (the debug server then reports no surfaces).
    CDebugTags(ITagContext& context, CStage* stage);
    // Tells the debugger that the engine ends, and removes the token file: a token that outlives its
    // run only invites reuse.
    ~CDebugTags() override;

    void registerTags(CTagTable& table) override;

    void tagDebug(CScriptBlock& tag, bool replay);
    void tagDebugprint(CScriptBlock& tag, bool replay);
    void tagDebugreload(CScriptBlock& tag, bool replay);

    // The channel name the debugger process creates.
    static constexpr const char* CHANNEL_NAME = "Velorin_Debug";
    // The file in the save folder that holds the debug server's token.
    static constexpr const char* TOKEN_FILE = "debugserver.token";

    // The name the channel opens; tests give each run a name of its own.
    void setChannelName(std::string name) { channelName_ = std::move(name); }

    // The run's debug server token; empty until the first server starts.
    const std::string& getToken() const { return token_; }

    void pollChannel(const std::string& text) override;
    void pollServer() override;
    // The channel to the debugger process, made by the first mode 2 and kept for the engine's life.
    const std::shared_ptr<IDebugChannel>& getChannel() const { return channel_; }
    void setChannel(std::shared_ptr<IDebugChannel> channel) { channel_ = std::move(channel); }
    const std::shared_ptr<IDebugServer>& getServer() const { return server_; }

private:
    void startServer(uint16_t port);

    ITagContext& context_;
    CStage* stage_;
    std::string token_;
    // The token file written for this run; empty until then.
    std::optional<platform::CGuardedPath> tokenFile_;
    std::shared_ptr<IDebugChannel> channel_;
    std::shared_ptr<IDebugServer> server_;
    std::string channelName_ = CHANNEL_NAME;
};

}  // namespace velorin
