#pragma once
// What a scene save needs of each owner of saved state (the core, the modes, the message layers,
// fonts, the text records, the backlog, the layer records, the sounds, the save data itself), and
// the recipe an owner follows.
//
// An owner keeps its saved fields together, best as a struct with one transfer list:
//
//     struct CMySceneState {
//         bool enabled = false;              // the values of a fresh boot
//         std::vector<std::string> names;
//         void transfer(CSceneFields& fields) {
//             fields.field("myEnabled", enabled);
//             fields.field("myNames", names);
//         }
//     };
//
// gives each name a row in the layout table (save/scene_layout.cpp), and implements ISceneOwner:
// transferScene lists its running fields (a save), stageScene a fresh copy that a load reads into
// (CStagedScene does it for such a struct). A load reads the whole stream into the stages, checks
// it, boots, then commits every stage; a damaged or refused save never reaches commit, so the
// running game stays as it was.
#include <memory>
#include <string_view>
#include <utility>

#include "save/scene_fields.h"

namespace velorin {

// What one owner read from a stream, held apart until the load is sure.
class ISceneStage {
public:
    virtual ~ISceneStage() = default;
    // The staged values, bound under the same names as the owner's running ones.
    virtual void transfer(CSceneFields& fields) = 0;
    // Makes the staged values the owner's (after the load's boot).
    virtual void commit() = 0;
};

class ISceneOwner {
public:
    virtual ~ISceneOwner() = default;
    // The owner's name in the layout table.
    virtual std::string_view getSceneOwner() const = 0;
    // The running values, bound for a save.
    virtual void transferScene(CSceneFields& fields) = 0;
    // Fresh values (those of a boot) for a load to read into.
    virtual std::unique_ptr<ISceneStage> stageScene() = 0;
    // After every stage is committed, while replayed tags cannot make the script wait: rebuilds
    // what the state describes (the records' tags run again). Owners go in the table's owner order.
    virtual void rebuildScene() {}
    // The load is over and the script may go on.
    virtual void finishScene() {}
};

// The stage of an owner whose saved fields are one struct State with transfer(CSceneFields&),
// default-constructed to a boot's values; commit assigns it to the owner's own State.
template <class State>
class CStagedScene : public ISceneStage {
public:
    explicit CStagedScene(State& owner) : owner_(owner) {}
    void transfer(CSceneFields& fields) override { staged_.transfer(fields); }
    void commit() override { owner_ = std::move(staged_); }
    State& getStaged() { return staged_; }

private:
    State& owner_;
    State staged_{};
};

}  // namespace velorin
