#pragma once
// The tags that move the script: jumps and calls with their returns, conditions and loops (compiled
// into "\vgoto"), waits and stops, the end, macros, Lua calls, tags built from text ("tag") and the
// restart of the game ("reset").
#include "script/tag_context.h"

namespace velorin {

class CFlowTags : public ITagModule {
public:
    explicit CFlowTags(ITagContext& context) : context_(context) {}

    void registerTags(CTagTable& table) override;

    void tagGoto(CScriptBlock& tag, bool replay);
    void tagIf(CScriptBlock& tag, bool replay);
    void tagTag(CScriptBlock& tag, bool replay);
    void tagStop(CScriptBlock& tag, bool replay);
    void tagJump(CScriptBlock& tag, bool replay);
    void tagCall(CScriptBlock& tag, bool replay);
    void tagReturn(CScriptBlock& tag, bool replay);
    void tagExit(CScriptBlock& tag, bool replay);
    void tagLua(CScriptBlock& tag, bool replay);
    void tagClickWait(CScriptBlock& tag, bool replay);
    void tagWait(CScriptBlock& tag, bool replay);
    void tagMacroadd(CScriptBlock& tag, bool replay);
    void tagMacrodel(CScriptBlock& tag, bool replay);
    void tagCalllua(CScriptBlock& tag, bool replay);
    void tagReset(CScriptBlock& tag, bool replay);

private:
    // "jump" and "call" to a file or label that does not exist.
    void logPlaceNotFound(const CScriptBlock& tag);
    // The text-in tweens "@", "stop" and "wait" start on the current message layer; with
    // `skippedListWhileSkipping`, none while skipping.
    void startTextInTweens(bool skippedListWhileSkipping);
    // The number of blocks of the current caret's file; -1 when it has none (no file, or never loaded).
    int32_t currentBlockCount() const;

    ITagContext& context_;
};

}  // namespace velorin
