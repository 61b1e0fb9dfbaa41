#pragma once
// The message layers' shared state: which message layer is current, the tween lists its text and
// window run, the click-wait glyphs, the backlog's layer and indicators. The message-layer tags keep
// it; the core's waits and the mode tags read it.
#include <map>
#include <memory>
#include <string>

#include "display/stage_port.h"
#include "display/tween.h"
#include "foundation/point.h"
#include "foundation/serializer.h"
#include "text/backlog_port.h"
#include "text/tween_info.h"

namespace velorin {

// A layer shown with a mode (auto mode, the backlog) per message layer.
class CIconInfo : public ITransferable {
public:
    void transfer(CFieldTransfer& fields) override;

    bool shown = false;
    std::string layer;
};

// The click-wait glyph settings of one message layer; the page glyph is used when a page clear
// ("rp") follows.
class CGlyphInfo : public ITransferable {
public:
    void transfer(CFieldTransfer& fields) override;

    bool homing = false;
    bool hasGlyph = false;
    bool hasPageGlyph = false;
    std::string glyphLayer;
    std::string pageGlyphLayer;
    CPoint glyphPosition;
    CPoint pageGlyphPosition;
};

// The part of the message state that a scene save keeps, with its one transfer list: Fields binds
// each value under its name in a save's layout (a save binds the running values, a load a fresh
// copy). The defaults are a boot's.
struct CMessageSavedFields {
    std::string currentMessageLayer;
    std::map<std::string, CTweenList> textInTweens;
    std::map<std::string, CTweenList> showTweens;
    std::map<std::string, CTweenList> hideTweens;
    std::string backlogLayer = "backlog";
    std::map<std::string, CIconInfo> backlogIndicators;
    std::map<std::string, CGlyphInfo> clickWaitGlyphs;

    template <class Fields>
    void transfer(Fields& fields) {
        fields.field("currentMessageLayer", currentMessageLayer);
        fields.field("textInTweens", textInTweens);
        fields.field("showTweens", showTweens);
        fields.field("hideTweens", hideTweens);
        fields.field("backlogLayer", backlogLayer);
        fields.field("backlogIndicators", backlogIndicators);
        fields.field("clickWaitGlyphs", clickWaitGlyphs);
    }
};

class CMessageState : public CMessageSavedFields {
public:
    explicit CMessageState(IStage& stage) : stage_(stage) {}

    // A boot's fresh state; the backlog stays.
    void reset();

    // Starts the text-in tweens on the current message layer; with `skipped`, the list of a skip,
    // which starts nothing.
    void startTextInTweens(bool skipped);
    // The tweens the current message layer's window runs when the screen is covered (hide mode,
    // the backlog) or uncovered.
    const CTweenList& coverTweens(bool covered) const;
    // Shows the current message layer's click-wait glyph (its page glyph when a page clear comes
    // next), and hides the one that is up.
    void showClickGlyph(bool pageNext);
    void hideClickGlyph();
    // The layer of the current message layer's backlog indicator when it is to be shown, or null.
    const std::string* backlogIndicatorLayer() const;

    std::shared_ptr<IBacklog> backlog;
    // Text-in tweens started while skipping: always empty, so that skipped text starts nothing.
    CTweenList skippedTextInTweens;
    std::string shownGlyphName;

private:
    // The tween list kept for a message layer; an empty one when it has none.
    static const CTweenList& tweenListOf(const std::map<std::string, CTweenList>& lists,
                                         const std::string& layer);

    IStage& stage_;
};

// The module that keeps the message layers' state (the message-layer tags).
class IMessageStateOwner {
public:
    virtual ~IMessageStateOwner() = default;
    virtual CMessageState& getMessageState() = 0;
};

// The message layers' state of a tag context's modules, or null (a core built without the text
// tags).
template <class Context>
CMessageState* findMessageState(const Context& context) {
    IMessageStateOwner* owner = context.template findModule<IMessageStateOwner>();
    return owner ? &owner->getMessageState() : nullptr;
}

}  // namespace velorin
