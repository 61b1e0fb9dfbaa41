#pragma once
// The save tags: "save" and "load" write and read scene saves, "autosave" picks the automatic save
// mode, "takess" keeps a screenshot and "savess" stores it, scaled, as a PNG file in the save
// directory (save-slot thumbnails).
#include "script/tag_context.h"

namespace velorin {

class CStage;

class CSaveTags : public ITagModule {
public:
    // `stage` may be null (a screen without a layer tree): no screenshot is then ever taken.
    CSaveTags(ITagContext& context, CStage* stage) : context_(context), stage_(stage) {}

    void registerTags(CTagTable& table) override;

    void tagSave(CScriptBlock& tag, bool replay);
    void tagLoad(CScriptBlock& tag, bool replay);
    void tagAutosave(CScriptBlock& tag, bool replay);
    void tagTakess(CScriptBlock& tag, bool replay);
    void tagSavess(CScriptBlock& tag, bool replay);

private:
    ITagContext& context_;
    CStage* stage_;
};

}  // namespace velorin
