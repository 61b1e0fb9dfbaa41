#pragma once
// The tags that ask the player for text: "dialog" (a message, a question or a prompt in a dialog the
// engine draws, status 9 until it is answered) and "ime" (with type "field" a text field over the
// game screen, else a line typed into the current message layer; status 4 until Enter). Both take the main
// window's keys while they are shown and are drawn over the stage.
#include <memory>

#include "input/text_entry_port.h"
#include "script/tag_context.h"

namespace velorin {

class CEngineDialog;
class CInputWindowPainter;
class CStage;

class CInputWindowTags : public ITagModule, public IInputWindowsOwner {
public:
    // `stage` may be null (a stand-in screen): nothing is drawn then.
    CInputWindowTags(ITagContext& context, CStage* stage);
    ~CInputWindowTags() override;

    void registerTags(CTagTable& table) override;
    // Draws the dialog and the text field as they stand.
    void onFrame() override;

    void tagDialog(CScriptBlock& tag, bool replay);
    void tagIme(CScriptBlock& tag, bool replay);

    // The dialog the core closes on a window button (made here when the core has none of ours).
    CEngineDialog& getDialog();
    // The open windows and where their results go.
    CInputWindows& getInputWindows() override { return windows_; }

private:
    // "ime" without type "field": the line typed into the current message layer.
    void openImeLine(const CScriptBlock& tag);
    // The pictures of the dialog and the text field, made on first use; null without a stage.
    CInputWindowPainter* painter();
    // The pictures as the windows stand now.
    void repaint();

    ITagContext& context_;
    CStage* stage_;
    std::unique_ptr<CInputWindowPainter> painter_;
    CInputWindows windows_;
};

}  // namespace velorin
