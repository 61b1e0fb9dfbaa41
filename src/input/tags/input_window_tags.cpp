/*
 * Carries out the "dialog" and "ime" tags: each puts its window into windows_, begins a wait on
 * the context and wires the window's callbacks so that closing it or pressing Enter ends that
 * wait. The constructor hooks the main window's messages, keyed by this object's address, and
 * routes them to the open dialog first, then the text field, then the typed line; the destructor
 * unhooks with the same key. onFrame hands the dialog and the text field to the painter, which is
 * made on first use and only when there is a stage. A wait's cancel callback drops or destroys its
 * window and calls repaint, so the picture goes at once.
 */
#include "input/tags/input_window_tags.h"

#include <cstdint>

#include "app/main_window.h"
#include "display/stage.h"
#include "display/stage_port.h"
#include "input/tags/ime_text_layer.h"
#include "input/tags/input_window_painter.h"
#include "input/tags/input_windows.h"
#include "platform/system/charset.h"
#include "script/values/attribute_values.h"
#include "text/text_layer.h"

namespace velorin {

CInputWindowTags::CInputWindowTags(ITagContext& context, CStage* stage) : context_(context), stage_(stage) {
    // Without a main window no handler is added, and the destructor finds no window to remove it
    // from.
    CMainWindow* window = context_.getWindow();
    if (!window) return;
    // The dialog, while open, takes the window's keys and clicks; else a text field takes the
    // characters.
    window->addMessageHandler(reinterpret_cast<uintptr_t>(this),
                              [this](platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                                     platform::LPARAM lParam, platform::LRESULT* result) {
                                  // The windows are looked up anew on each message, so a dialog or
                                  // field made after the hook was added is still reached.
                                  CInputWindows& windows = windows_;
                                  // The slot may hold a dialog that is not ours, which the cast
                                  // turns into null; a dialog of ours that is closed lets the
                                  // message fall through to the text field.
                                  auto* dialog = dynamic_cast<CEngineDialog*>(windows.dialog.get());
                                  if (dialog && dialog->dialog.isOpen())
                                      return dialog->dialog.onMessage(hwnd, message, wParam, lParam, result);
                                  if (auto* field = dynamic_cast<CEngineTextField*>(windows.textField.get()))
                                      return field->field.onMessage(hwnd, message, wParam, lParam, result);
                                  if (auto* line = dynamic_cast<CEngineImeLine*>(windows.imeLine.get()))
                                      return line->ime.onMessage(hwnd, message, wParam, lParam, result);
                                  return true;
                              });
}

CInputWindowTags::~CInputWindowTags() {
    if (CMainWindow* window = context_.getWindow())
        window->removeMessageHandler(reinterpret_cast<uintptr_t>(this));
}

void CInputWindowTags::registerTags(CTagTable& table) {
    table.add("dialog", this, &CInputWindowTags::tagDialog);
    table.add("ime", this, &CInputWindowTags::tagIme);
}

void CInputWindowTags::onFrame() {
    CInputWindowPainter* shown = painter();
    if (!shown) return;
    CInputWindows& windows = windows_;
    auto* dialog = dynamic_cast<CEngineDialog*>(windows.dialog.get());
    auto* field = dynamic_cast<CEngineTextField*>(windows.textField.get());
    // A null pointer here tells the painter to take that window's picture off the stage.
    shown->paint(dialog ? &dialog->dialog : nullptr, field ? &field->field : nullptr);
}

CInputWindowPainter* CInputWindowTags::painter() {
    // Made at most once; without a stage it stays null, which is why every caller checks the
    // result.
    if (!painter_ && stage_) painter_ = std::make_unique<CInputWindowPainter>(*stage_);
    return painter_.get();
}

CEngineDialog& CInputWindowTags::getDialog() {
    std::shared_ptr<IDialog>& dialog = windows_.dialog;
    auto* ours = dynamic_cast<CEngineDialog*>(dialog.get());
    // An empty slot, or one holding some other IDialog, gets a new CEngineDialog; assigning it
    // releases this slot's hold on the previous one.
    if (!ours) {
        auto made = std::make_shared<CEngineDialog>();
        ours = made.get();
        dialog = std::move(made);
    }
    return *ours;
}

void CInputWindowTags::tagDialog(CScriptBlock& tag, bool) {
    // While the script is being skipped to a debug target the tag does nothing: no dialog opens
    // and no wait begins.
    if (context_.getDebugSkipTarget() != 0) return;
    CInputWindows& windows = windows_;
    const bool withCancel = tag.hasAttribute("varname");
    const bool withTextField = tag.hasAttribute("textfield");
    windows.dialogResultVariable = withCancel ? tag.getAttribute("varname") : "";
    windows.dialogTextVariable = withTextField ? tag.getAttribute("textfield") : "";
    // A negative size keeps every character, as 0 does.
    const int size = withTextField ? attributeToInt(tag.getAttribute("textfieldsize")) : 0;
    // For example textfieldsize=20 keeps 20, while -5 or a missing attribute give 0.
    windows.dialogTextFieldSize = size > 0 ? size : 0;

    CDialog& dialog = getDialog().dialog;
    dialog.setCharset(context_.getCharset());
    CMainWindow* window = context_.getWindow();
    // The cancel callback destroys the dialog and repaints at once, so its picture does not
    // outlive the wait.
    const WaitToken wait = context_.beginWait(
        STATUS_DIALOG,
        [this] {
            getDialog().dialog.destroy();
            repaint();
        },
        true);
    // The close callback carries the wait token, so the result ends this dialog's wait and no
    // other.
    const bool failed = dialog.open(
        window ? window->getHandle() : nullptr, tag.getAttribute("title"), tag.getAttribute("message"),
        withCancel, withTextField,
        [this, wait](int result, const std::string& text) { context_.onDialogClosed(wait, result, text); });
    // Only the painter knows how tall the title is; the dialog moves down to keep it all in sight.
    if (CInputWindowPainter* shown = painter(); shown && !failed)
        dialog.makeRoomAbove(shown->getCaptionRoom(dialog));
    // Nothing would ever end the wait: the dialog ends as cancelled.
    if (failed) context_.onDialogClosed(wait, 0, "");
}

void CInputWindowTags::tagIme(CScriptBlock& tag, bool) {
    CInputWindows& windows = windows_;
    const std::string type = tag.getAttribute("type");
    // The comparison is exact, so "Field" opens the line and logs the warning below.
    if (type != "field") {
        // Anything but "field" means the line; a value that is there but unknown is most likely a typo.
        if (!type.empty())
            context_.log(LOG_LEVEL_WARNING, "%s(%d): [%s] type=%s %s", context_.getCaret().file.c_str(),
                         tag.getLine(), tag.getName().c_str(), type.c_str(),
                         platform::utf8ToGame("は不明な値です。入力行を開きます。").c_str());
        openImeLine(tag);
        return;
    }
    const CRect rect(attributeToInt(tag.getAttribute("left")), attributeToInt(tag.getAttribute("top")),
                     attributeToInt(tag.getAttribute("width")), attributeToInt(tag.getAttribute("height")));
    // The rectangle is kept in game coordinates; only the shown window gets screen coordinates.
    windows.textFieldRect = rect;
    auto field = std::make_unique<CEngineTextField>(context_.getCharset());
    // The reference stays valid after the move below, since moving the unique_ptr keeps the same
    // object.
    CEngineTextField& shown = *field;
    const WaitToken wait = context_.beginWait(
        STATUS_WAIT,
        [this, made = &shown] {
            // A later "ime" may have replaced this field; the pointer check keeps an older wait
            // from removing the newer field.
            if (windows_.textField.get() != made) return;
            windows_.textField.reset();
            repaint();
        },
        true);
    const std::string variable = tag.getAttribute("varname");
    // The variable name is copied into the callback; with no varname each change is ignored.
    field->field.setOnChange([this, variable](const std::string& text) {
        if (!variable.empty()) context_.onInputText(variable, text);
    });
    field->field.setOnEnter([this, wait] { context_.onInputClosed(wait); });
    // Assigning here destroys any text field that was shown before.
    windows.textField = std::move(field);
    const IStage& stage = context_.getStage();
    const float scale = stage.getScreenScale();
    const float offsetX = stage.getScreenOffsetX();
    const float offsetY = stage.getScreenOffsetY();
    // Game pixels are scaled and shifted into window pixels: left=100 with scale 1.5 and offset 20
    // gives x=170, and width 200 gives 300; sizes are scaled but not shifted, and casts drop
    // fractions.
    shown.show(static_cast<int>(static_cast<float>(rect.getLeft()) * scale + offsetX),
               static_cast<int>(static_cast<float>(rect.getTop()) * scale + offsetY),
               static_cast<int>(static_cast<float>(rect.getWidth()) * scale),
               static_cast<int>(static_cast<float>(rect.getHeight()) * scale), tag.getAttribute("default"));
}

void CInputWindowTags::openImeLine(const CScriptBlock& tag) {
    std::shared_ptr<IImeLayer> layer;
    // Only a current message layer that is a CTextLayer gives the line somewhere to draw;
    // otherwise the layer stays null.
    if (stage_)
        if (auto text = std::dynamic_pointer_cast<CTextLayer>(stage_->currentMessageLayer))
            layer = std::make_shared<CImeTextLayer>(std::move(text), context_.getCharset());
    auto line = std::make_unique<CEngineImeLine>();
    CIme& ime = line->ime;
    // The previous line goes first, so that its end of the system's text input comes before the
    // new line's start.
    windows_.imeLine = std::move(line);
    const WaitToken wait = context_.beginWait(
        STATUS_WAIT,
        [this, made = windows_.imeLine.get()] {
            if (windows_.imeLine.get() != made) return;
            static_cast<CEngineImeLine*>(windows_.imeLine.get())->ime.withdraw();
            windows_.imeLine.reset();
        },
        true);
    const std::string variable = tag.getAttribute("varname");
    (void)ime.open(std::move(layer), tag.getAttribute("default"));
    ime.setOnChange([this, variable](const std::string& text) {
        if (!variable.empty()) context_.onInputText(variable, text);
    });
    // Enter ends the wait taken above through onInputClosed.
    ime.setOnEnter([this, wait] { context_.onInputClosed(wait); });
}

void CInputWindowTags::repaint() {
    // What the game left goes before the next picture, not a frame later.
    if (painter_) onFrame();
}

}  // namespace velorin
