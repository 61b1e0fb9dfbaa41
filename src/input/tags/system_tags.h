#pragma once
// The system tags: the mouse cursor ("mouse"), the window title ("caption"), the browser
// ("openbrowser"), plain files in the save folder ("file"), native plug-ins ("callnative"), the
// avoid screen's image ("avoid"), removing a UI element of the stage ("uidel"), and "statusbar",
// "vibrate", "trophy" and "purchase", which are accepted and do nothing.
#include <string>

#include "script/tag_context.h"

namespace velorin {

class CModeTags;
class CStage;

class CSystemTags : public ITagModule {
public:
    // `stage` may be null (a stand-in screen): "uidel" then has nothing to remove.
    CSystemTags(ITagContext& context, CStage* stage) : context_(context), stage_(stage) {}

    void registerTags(CTagTable& table) override;
    // Takes the engine's messages into the game's character set.
    void onBoot(bool reset) override;

    void tagMouse(CScriptBlock& tag, bool replay);
    void tagCaption(CScriptBlock& tag, bool replay);
    void tagOpenbrowser(CScriptBlock& tag, bool replay);
    void tagFile(CScriptBlock& tag, bool replay);
    void tagCallnative(CScriptBlock& tag, bool replay);
    void tagAvoid(CScriptBlock& tag, bool replay);
    void tagUidel(CScriptBlock& tag, bool replay);
    void tagAccepted(CScriptBlock& tag, bool replay);

    // The plain path in the save folder for a name a script gives, or "" when the name is refused
    // (empty, absolute, with a drive or a stream, or with a ".." level).
    static std::string savePath(const std::string& saveFolder, const std::string& name);

private:
    // One level-1 line "file(line): [tag] message".
    void logTag(const CScriptBlock& tag, const std::string& message);
    void copyFile(const CScriptBlock& tag);
    void deleteFile(const CScriptBlock& tag);

    ITagContext& context_;
    CStage* stage_;
    struct CTexts {
        std::string sourceNotFound;
        std::string cannotCreateTarget;
        std::string copyFailed;
        std::string outsideSaveFolder;
        std::string notOpened;
        std::string badLibraryName;
        std::string noLibrary;
        std::string noFunction;
    } texts_;
};

}  // namespace velorin
