#pragma once
// The HTTP tags "httpget" and "httppost": the script waits in status 8 while its one request runs,
// then the variables named by "varname_code" and "varname_data" receive the result and the tag's
// handler runs. The engine core polls the request through the module, which is its HTTP port.
#include "net/net_port.h"
#include "net/velorin_http.h"
#include "script/tag_context.h"

namespace velorin {

class CHttpTags : public ITagModule, public IHttpRequest {
public:
    explicit CHttpTags(ITagContext& context);
    // With the NAT64 choice made by the caller (tests), instead of the machine's (empty).
    CHttpTags(ITagContext& context, std::optional<bool> nat64);

    void registerTags(CTagTable& table) override;
    // A new game does not receive the answer to the old one's request.
    void onBoot(bool reset) override;

    void tagHttp(CScriptBlock& tag, bool replay);
    // The core's poll in status 8, and its cancel.
    // What status 8 waits for: the request and a save synchronisation ("unison"). True once both
    // are over.
    bool update() override;
    void cancel() override;
    CVelorinHttp& getHttp() { return http_; }

private:
    // Fills the request from the tag. True when it must not be sent (already logged).
    bool readRequest(const CScriptBlock& tag, CHttpRequest& request);
    bool readFields(const CScriptBlock& tag, CHttpRequest& request);
    // Refuses a text that could end a header line or a field early; logs with the attribute's name.
    bool refuseUnsafe(const CScriptBlock& tag, const std::string& key);
    void setResult(int code, const std::string& text);
    // The one line for a "filename" that takes no write: refused by name, or the download's bytes
    // refused where they would be put in place.
    void logUnwritable(const CScriptBlock& tag, const char* why);

    ITagContext& context_;
    CVelorinHttp http_;
    CScriptBlock tag_;
    // False for a request that is itself the handler run of an HTTP tag's block.
    bool runsHandler_ = true;
};

}  // namespace velorin
