#pragma once
// The script status and the execution position (caret) of the engine core. Both sit below the core
// so that tag modules can read and move a position without including the core.
#include <cstdint>
#include <deque>
#include <string>

#include "foundation/serializer.h"
#include "script/language/script_block.h"

namespace velorin {

// Names a wait that an end from outside the frame's own checks finishes (a tween's end, an input
// window's close, a transition's end): the position holds it while it waits and the end presents it,
// so that an end reaches the wait it was made for and no other. Never reused; 0 names none.
using WaitToken = uint64_t;

// The script status kept in the current caret. 10 to 12 are set by nothing in the engine.
struct CScriptStatus {
    enum STATUS : int32_t {
        STATUS_RUN = 0,
        STATUS_CLICK_WAIT = 1,
        STATUS_TRANSITION = 2,
        STATUS_STOP = 3,
        STATUS_WAIT = 4,
        STATUS_HIDE = 5,
        STATUS_BACKLOG = 6,
        STATUS_VIDEO = 7,
        STATUS_HTTP = 8,
        STATUS_DIALOG = 9,
        STATUS_RESTORE = 13,
        STATUS_END = 14,
    };

    // The statuses in which a player's or the clock's event runs its handler at once; in the others
    // (a transition, a modal screen, a restore) it waits until the status comes back.
    static bool runsHandlers(STATUS status) {
        return status == STATUS_RUN || status == STATUS_CLICK_WAIT || status == STATUS_STOP ||
               status == STATUS_WAIT;
    }

    // What a load makes of the status a saved caret holds.
    enum class ON_LOAD {
        // The save brings back what ends the wait (a click, a handler of the game), or it is none.
        STAYS,
        // Nothing the save brings back would end the wait: it ends at the load, and the script goes
        // on with its next tag.
        ENDS,
    };
    // Every status has its row; a status added without one does not build.
    static ON_LOAD onLoad(STATUS status);
};

// An execution position: a script file, the index of the next block to run, what the script waits
// for, tags queued to run before the next block, and the script status.
class CCaret : public CScriptStatus, public ITransferable {
public:
    CCaret() = default;
    CCaret(std::string file, int32_t blockIndex) : file(std::move(file)), blockIndex(blockIndex) {}

    STATUS getStatus() const { return status; }
    // The status becomes the previous status, then `s` the status (also when both are equal). The
    // wait held so far is left with its status.
    void setStatus(STATUS s) {
        previousStatus = status;
        status = s;
        forgetWait();
    }
    // The previous status comes back; the previous status stays as it was.
    void restoreStatus() {
        status = previousStatus;
        forgetWait();
    }
    // The wait is gone without its end (the routine above this position was left for elsewhere):
    // should the position ever run again, a wait kept at its tag (a text entry) begins anew and any
    // other wait is over.
    void abandonWait() {
        if (wait == 0) return;
        if (entryBlock >= 0) blockIndex = entryBlock;
        restoreStatus();
    }
    // Where a save puts the position: at the tag of the wait it keeps there (a text entry), else where
    // it stands.
    int32_t getSavedBlockIndex() const { return entryBlock >= 0 ? entryBlock : blockIndex; }
    // True when any of the five wait flags is set.
    bool isWaiting() const { return timed || textShown || textCleared || soundEffect || media; }
    // No deadline and no wait flag.
    void clearWaits();

    std::string file;  // key of the script in the loaded scripts; empty: no script
    int32_t blockIndex = 0;
    uint32_t waitDeadline = 0;  // engine-clock ms; 0: none
    bool timed = false;
    bool textShown = false;
    bool textCleared = false;
    bool soundEffect = false;
    int32_t soundId = 0;
    bool media = false;
    std::string mediaLayerId;
    std::deque<CScriptBlock> queuedTags;
    // A copy of the block at its position, taken when a game is saved, so that a restore can find
    // the position again in a changed script. Saved with the caret for a caret on the call stack;
    // the current caret's goes in a field of its own (caretBlock) and comes back here for the load.
    CScriptBlock positionBlock;
    STATUS status = STATUS_RUN;
    STATUS previousStatus = STATUS_RUN;
    // The wait that an outside end finishes; 0: none. Not saved.
    WaitToken wait = 0;
    // For a wait that a load must make anew, opened by a tag of the script as written (a text entry,
    // whose typing was never confirmed; a wait for a movie layer, which the load starts again): that
    // tag's block, where a save puts the position, running, so that the load runs the tag again.
    // -1: none.
    int32_t entryBlock = -1;
    // The caret a handler block with only "handler" runs in: its return leaves right-click mode
    // and its depth alone.
    bool handlerFrame = false;

    // The call that began the routine this caret runs, which its jumps keep: a jump out of the
    // script the call went to leaves that call open. A call tag's routine may go on in another
    // script (and return from there), so only macros' and handlers' calls are named. Not saved: a
    // caret a load brought back knows none.
    struct CRoutine {
        enum KIND : uint8_t {
            KIND_NONE,
            KIND_MACRO,
            // A macro run as a handler's tag.
            KIND_HANDLER_MACRO,
            // A handler's label with call=1.
            KIND_HANDLER_CALL,
        };
        KIND kind = KIND_NONE;
        // The macro, or the label called.
        std::string name;
        // The script the call went to, as it is filed.
        std::string script;
    };
    CRoutine routine;

private:
    void forgetWait() {
        wait = 0;
        entryBlock = -1;
    }

protected:
    // A caret saved while it waits comes back running (the interrupted status as its previous
    // one); a modal status comes back as the status below it; a text entry comes back running at
    // its tag. The wait flags, the deadline and
    // the media layer are not saved. A load ends the wait of a status that onLoad says ends, in
    // whatever file it was written: the caret comes back running, that status as its previous one.
    void transfer(CFieldTransfer& fields) override;
};

}  // namespace velorin
