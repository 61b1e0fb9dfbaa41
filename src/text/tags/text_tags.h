#pragma once
// The tags that put text into the current message layer: "print" (plain script text), "rt" (line
// break), "rp" (page break), "ruby" / "/ruby" (a ruby group) and the layout rules "indent" and
// "prohibit". A page that overflows queues a click wait, a page break and the rest of its text.
#include <cstddef>
#include <string>
#include <vector>

#include "script/tag_context.h"

namespace velorin {

class CTextLayer;

class CTextTags : public ITagModule {
public:
    explicit CTextTags(ITagContext& context);

    void registerTags(CTagTable& table) override;
    void onBoot(bool reset) override;

    void tagPrint(CScriptBlock& tag, bool replay);
    void tagRt(CScriptBlock& tag, bool replay);
    void tagRp(CScriptBlock& tag, bool replay);
    void tagRuby(CScriptBlock& tag, bool replay);
    void tagEndRuby(CScriptBlock& tag, bool replay);
    void tagIndent(CScriptBlock& tag, bool replay);
    void tagProhibit(CScriptBlock& tag, bool replay);

    // A ruby group is open: printed text goes into its base until "/ruby".
    bool isRubyOpen() const { return rubyOpen_; }

private:
    // Logs a refusal of the layer (-1 too wide, -2 page full) with the text from the refused token on.
    void logRefusal(const CScriptBlock& tag, int32_t result, const std::string& rest);
    // A full page: the player clicks, the page clears, then the given tags go on.
    void queueNextPage(const std::vector<CScriptBlock>& tags);
    // The tags that print again, on the next page, the blocks a full page carried over, taken out
    // of the current page's record and of shown (the part of a refused print still to be recorded);
    // empty when the record does not end with them, and the layer then places them itself.
    std::vector<CScriptBlock> takeCarried(CTextLayer& layer, std::string& shown);

    ITagContext& context_;
    // The open ruby group (engine-wide, not per message layer).
    bool rubyOpen_ = false;
    std::string rubyBase_;
    std::string rubyText_;
    // Where the open group's "ruby" tag stands in its page's record, so that a group moved to the
    // next page leaves no half group behind; npos when it is not in the record.
    size_t rubyRecordAt_ = std::string::npos;
    std::string rubyRecordLayer_;
};

}  // namespace velorin
