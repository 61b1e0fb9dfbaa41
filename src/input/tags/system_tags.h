#pragma once
// The system tags: the mouse cursor ("mouse"), the window title ("caption"), the browser
// ("openbrowser"), plain files in the save folder ("file"), native plug-ins ("callnative"), the
// avoid screen's image ("avoid"), and "statusbar", "vibrate", "trophy" and "purchase", which are
// accepted and do nothing. The stage's widgets ("slider", "uidel") are the display's ui tags.
#include <string>

#include "script/tag_context.h"

namespace velorin {

class CSystemTags : public ITagModule {
public:
    explicit CSystemTags(ITagContext& context) : context_(context) {}

    void registerTags(CTagTable& table) override;
    // Takes the engine's messages into the game's character set.
    void onBoot(bool reset) override;

    void tagMouse(CScriptBlock& tag, bool replay);
    void tagCaption(CScriptBlock& tag, bool replay);
    void tagOpenbrowser(CScriptBlock& tag, bool replay);
    void tagFile(CScriptBlock& tag, bool replay);
    void tagCallnative(CScriptBlock& tag, bool replay);
    void tagAvoid(CScriptBlock& tag, bool replay);
    void tagAccepted(CScriptBlock& tag, bool replay);

private:
    // One level-1 line "file(line): [tag] message".
    void logTag(const CScriptBlock& tag, const std::string& message);
    void copyFile(const CScriptBlock& tag);
    void deleteFile(const CScriptBlock& tag);

    ITagContext& context_;
    struct CTexts {
        std::string sourceNotFound;
        std::string cannotCreateTarget;
        std::string copyFailed;
        std::string notDeleted;
        std::string notOpened;
        std::string badLibraryName;
        std::string noLibrary;
        std::string noFunction;
    } texts_;
};

}  // namespace velorin
