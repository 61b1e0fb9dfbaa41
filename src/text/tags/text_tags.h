#pragma once
// The tags that put text into the current message layer: "print" (plain script text), "rt" (line
// break), "rp" (page break), "ruby" / "/ruby" (a ruby group) and the layout rules "indent" and
// "prohibit". A page that overflows queues a click wait, a page break and the rest of its text.
// The module keeps the text records, which a scene save carries and a load replays.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "save/scene_port.h"
#include "script/tag_context.h"
#include "text/message_tag_records.h"
#include "text/page_tag_recorder.h"
#include "text/tags/text_records.h"

namespace velorin {

class CTextLayer;

class CTextTags : public ITagModule, public ISceneOwner, public IMessageTagRecords, public IPageTagRecorder {
public:
    explicit CTextTags(ITagContext& context);

    void registerTags(CTagTable& table) override;
    // Also empties the records.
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

    CTextRecords& getRecords() { return records_; }

    // ---- a scene save's part: the records (the message layers replay them) ----
    std::string_view getSceneOwner() const override { return "text"; }
    void transferScene(CSceneFields& fields) override { records_.transfer(fields); }
    std::unique_ptr<ISceneStage> stageScene() override;

    // A tag of another folder that belongs to the current page (a voice spoken with its text).
    void recordPageTag(const CScriptBlock& tag) override { record(tag); }
    // The page's text tags from the records, its start's styles from the font tags' records.
    bool getMessageTagRecord(const std::string& layer, std::vector<std::string>& fonts,
                             std::vector<std::string>& tags) const override;

private:
    // Appends the tag to the current message layer's page record.
    void record(const CScriptBlock& tag);
    // Logs a refusal of the layer (-1 too wide, -2 page full) with the text from the refused token on.
    void logRefusal(const CScriptBlock& tag, int32_t result, const std::string& rest);
    // A full page: the player clicks, the page clears, then the given tags go on.
    void queueNextPage(const std::vector<CScriptBlock>& tags);
    // The tags that print again, on the next page, the blocks a full page carried over, taken out
    // of the current page's record and of shown (the part of a refused print still to be recorded);
    // empty when the record does not end with them, and the layer then places them itself.
    std::vector<CScriptBlock> takeCarried(CTextLayer& layer, std::string& shown);

    ITagContext& context_;
    CTextRecords records_;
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
