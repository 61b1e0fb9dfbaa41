// A key's handler block with only "handler", run while a macro waits for a click: the tag runs in a
// scope of its own and the macro goes on with its locals, in or out of the right-click routine.
#include <gtest/gtest.h>

#include "script/core_fixture.h"

namespace velorin::testing {
namespace {

constexpr int kKeyA = 65;

using HandlerBlockTest = CoreTest;

TEST_F(HandlerBlockTest, AHandlerOnlyBlockLeavesTheWaitingMacroItsLocals) {
    for (bool inRightClick : {false, true}) {
        SCOPED_TRACE(inRightClick);
        boot({{"main.iet", inRightClick ? "[rclick allow=1]\n@\n[exit]\n" : "[greet who=alice]\n[exit]\n"},
              {"rclick.iet", "[greet who=alice]\n[return]\n"},
              {"macro.iet",
               "*greet\n[var name=before data=\"$who\"]\n@\n[var name=after data=\"$who\"]\n"
               "[return]\n*note\n[var name=noted data=\"$key\"]\n[return]\n"}});
        CScriptBlock handler("setonpush", "handler", "note", 0);
        handler.setAttribute("key", "65");
        modes().setPushHandler(kKeyA, false, handler);
        frame();
        if (inRightClick) {
            input->decided = {2};
            frame();
            input->decided.clear();
            ASSERT_TRUE(modeScene()->inRightClickMode);
        }
        ASSERT_EQ(status(), CVelorin::STATUS_CLICK_WAIT);
        const size_t depth = core->getCallStack().size();
        const int rightClickDepth = modeScene()->rightClickCallDepth;

        input->decided = {kKeyA};
        frame();
        input->decided.clear();
        frame();
        EXPECT_EQ(core->getVariables().getInt("noted"), 65);
        EXPECT_EQ(status(), CVelorin::STATUS_CLICK_WAIT);
        EXPECT_EQ(core->getCallStack().size(), depth);
        EXPECT_EQ(modeScene()->inRightClickMode, inRightClick);
        EXPECT_EQ(modeScene()->rightClickCallDepth, rightClickDepth);

        input->decided = {1};
        frame();
        input->decided.clear();
        EXPECT_EQ(core->getVariables().getString("after"), "alice");
        EXPECT_EQ(core->getVariables().getString("before"), "alice");
        core.reset();
    }
}

}  // namespace
}  // namespace velorin::testing
