#pragma once
// The tags that work on the pixels of an image layer: "lyedit" filters them in place (after making
// the picture the layer's own, so that other layers and later loads of the file keep theirs), and
// "lysave" writes them as a PNG file into the save folder.
#include <memory>

#include "display/layer_set.h"
#include "script/tag_context.h"

namespace velorin {

class CStage;

class CImageEditTags : public ITagModule {
public:
    // `stage` may be null (a screen without a layer tree): the tags then find no layer.
    CImageEditTags(ITagContext& context, CStage* stage) : context_(context), stage_(stage) {}

    void registerTags(CTagTable& table) override;

    void tagLyedit(CScriptBlock& tag, bool replay);
    void tagLysave(CScriptBlock& tag, bool replay);

private:
    // The layer at the tag's "id" and its surface; null (after the log line) when there is no such
    // layer or it has no surface.
    std::shared_ptr<CLayerSet> findPictureLayer(const CScriptBlock& tag, std::shared_ptr<ISurface>& surface);
    // "file(line): [tag key="value"] message" at the level; the message is given in UTF-8.
    void logAbout(int level, const CScriptBlock& tag, const char* key, const char* message);

    ITagContext& context_;
    CStage* stage_;
};

}  // namespace velorin
