// CFontTags: its part of a scene save.
#include "text/tags/font_tags.h"

namespace velorin {
namespace {

// The one list of the saved fields, for the running values and the staged ones.
void bindFonts(CSceneFields& fields, bool& hasDefaultStyle, CFontProperty& defaultStyle,
               CFontTags::CStackRecords& stackRecords) {
    fields.optional("defaultStyle", hasDefaultStyle, defaultStyle);
    fields.field("fontStackRecords", stackRecords);
}

}  // namespace

// What a load read: the default style when the stream holds it, and the recorded stacks.
class CFontTags::CStaged : public ISceneStage {
public:
    explicit CStaged(CFontTags& owner) : owner_(owner) {}
    void transfer(CSceneFields& fields) override {
        bindFonts(fields, hasDefaultStyle_, defaultStyle_, stackRecords_);
    }
    void commit() override {
        if (hasDefaultStyle_) owner_.defaultStyle_ = std::move(defaultStyle_);
        owner_.stackRecords_ = std::move(stackRecords_);
    }

private:
    CFontTags& owner_;
    bool hasDefaultStyle_ = false;
    CFontProperty defaultStyle_;
    CStackRecords stackRecords_;
};

void CFontTags::transferScene(CSceneFields& fields) {
    hasDefaultStyle_ = true;
    bindFonts(fields, hasDefaultStyle_, defaultStyle_, stackRecords_);
}

std::unique_ptr<ISceneStage> CFontTags::stageScene() { return std::make_unique<CStaged>(*this); }

}  // namespace velorin
