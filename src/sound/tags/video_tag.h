#pragma once
// The "video" tag: without "id" a movie file plays full-window and the script waits in status 7
// until it ends or the player skips it; with "id" a frame movie (".mjv") plays in a new image layer
// at that path and the script goes on.
#include "script/tag_context.h"
#include "sound/video_port.h"

namespace velorin {

class CStage;

class CVideoTag : public ITagModule, public IVideoSkip {
public:
    // `stage` may be null (a screen without a layer tree): then no movie plays in either form.
    CVideoTag(ITagContext& context, CStage* stage) : context_(context), stage_(stage) {}

    void registerTags(CTagTable& table) override;
    void tagVideo(CScriptBlock& tag, bool replay);
    int getSkipMode() const override { return skipMode_; }

private:
    void playFullWindow(CScriptBlock& tag);
    void playInLayer(CScriptBlock& tag, bool replay);
    // The level-1 line "[video file="..."] <text>" at the tag's position.
    void logFile(const CScriptBlock& tag, const std::string& text);

    ITagContext& context_;
    CStage* stage_;
    int skipMode_ = 0;
};

}  // namespace velorin
