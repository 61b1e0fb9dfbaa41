#pragma once
// One owner's part of a scene save as a stream, and back into the owner as a load puts it: read
// into a stage, then committed. The stream holds only that owner's rows (no script position), so
// only damage fails the read.
#include <gtest/gtest.h>

#include <memory>

#include "save/scene_layout.h"
#include "save/scene_port.h"

namespace velorin::testing {

inline std::shared_ptr<CMemory> writeOwnerScene(ISceneOwner& owner, bool raw) {
    CSerializer out;
    out.setRaw(raw);
    CSceneFields running;
    owner.transferScene(running);
    writeScene(out, running, true);
    return out.finish();
}

inline void readOwnerScene(ISceneOwner& owner, const std::shared_ptr<CMemory>& stream, bool raw) {
    CSerializer in;
    in.setRaw(raw);
    ASSERT_FALSE(in.beginRead(stream, 0));
    std::unique_ptr<ISceneStage> stage = owner.stageScene();
    CSceneFields staged;
    stage->transfer(staged);
    (void)readScene(in, staged);
    ASSERT_FALSE(in.failed());
    stage->commit();
}

}  // namespace velorin::testing
