/*
 * Builds a CVelorin whose services are swapped for recording fakes. Scripts come from an in-memory
 * map through CMemoryFileFactory. The save data, Lua bridge, message layer and stage push short
 * texts onto one shared Calls vector, so a test can check what the core did and in what order.
 * CoreTest starts the headless platform and the settings singleton in SetUp; boot() then builds
 * the core through makeCore() and starts it, and frame() runs one update at the virtual clock's
 * time before moving the clock on. Keys, layers and tweens are public fields that the test sets
 * before a frame, and TearDown destroys the core before releasing the settings and the platform.
 */
#pragma once
// A CVelorin on recording fakes, with its scripts in memory and its log captured, driven frame by
// frame on the headless virtual clock.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "display/tags/event_tags.h"
#include "display/tags/layer_tags.h"
#include "display/tags/tween_tags.h"
#include "engine/default_services.h"
#include "foundation/dynamic_variables.h"
#include "foundation/file_factory.h"
#include "foundation/serializer.h"
#include "foundation/timer.h"
#include "input/minimal_touch.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/system/charset.h"
#include "script/core/velorin.h"
#include "script/services/minimal_services.h"
#include "script/tags/mode_tags.h"
#include "support/headless_env.h"

namespace velorin::testing {

using Files = std::map<std::string, std::string>;

// A read-only file served from a shared map of path to bytes.
class CMemoryFile : public CFile {
public:
    // Every file from one factory shares the same map, so scripts that makeCore writes into it
    // after the factory exists are still found by later opens.
    explicit CMemoryFile(std::shared_ptr<Files> files) : files_(std::move(files)) {}
    // A clone starts closed over the same map; the bool argument is ignored.
    std::shared_ptr<CFile> clone(bool) const override { return std::make_shared<CMemoryFile>(files_); }
    // Returns false on success and true when the path is not in the map; on that failure the file
    // is left closed.
    bool open(const char* path) override {
        auto found = files_->find(path);
        if (found == files_->end()) {
            close();
            return true;
        }
        // The bytes are copied, so later edits to the map do not reach a file that is already
        // open.
        bytes_ = found->second;
        path_ = path;
        position_ = 0;
        open_ = true;
        return false;
    }
    // A read is clipped to the bytes left, so a read at the end returns 0. For example, with 10
    // bytes, position 8 and length 5, left is 2, so count is 2 and the position becomes 10.
    size_t read(void* buffer, size_t length) override {
        if (!open_) return 0;
        const size_t left = bytes_.size() - static_cast<size_t>(position_);
        const size_t count = length < left ? length : left;
        std::memcpy(buffer, bytes_.data() + position_, count);
        position_ += static_cast<long>(count);
        return count;
    }
    // whence 0 measures from the start, 1 from the current position and any other value from the
    // end. The result is -1 when closed, 1 when the target falls outside 0..size, and 0 otherwise.
    int seek(long offset, int whence) override {
        if (!open_) return -1;
        const long base = whence == 0 ? 0 : whence == 1 ? position_ : static_cast<long>(bytes_.size());
        // Seeking exactly to the size is allowed. With size 10, position 4, whence 1 and offset 7,
        // the target is 11, so the seek is refused and the position stays at 4.
        if (base + offset < 0 || base + offset > static_cast<long>(bytes_.size())) return 1;
        position_ = base + offset;
        return 0;
    }
    // Both this and getSize report -1 while the file is closed.
    long tell() override { return open_ ? position_ : -1; }
    long getSize() override { return open_ ? static_cast<long>(bytes_.size()) : -1; }
    // Returns 0 only if the file was open and -1 on a second close. The old bytes stay held until
    // the next open replaces them.
    int close() override {
        const bool wasOpen = open_;
        open_ = false;
        path_.clear();
        return wasOpen ? 0 : -1;
    }
    const std::string& getPath() const override { return path_; }

private:
    std::shared_ptr<Files> files_;
    std::string bytes_;
    bool open_ = false;
};

// Hands every file it creates the same shared map.
class CMemoryFileFactory : public CFileFactory {
public:
    explicit CMemoryFileFactory(std::shared_ptr<Files> files) : files_(std::move(files)) {}
    std::shared_ptr<CFile> create() override { return std::make_shared<CMemoryFile>(files_); }

private:
    std::shared_ptr<Files> files_;
};

// Every call the core makes on the fakes, in order, as short texts.
using Calls = std::vector<std::string>;

// Records each save-data call. A snapshot writes a single int32 42 that restoreSnapshot reads
// back, so a round trip is recorded as "restoreSnapshot 42".
class FakeSaveData : public ISaveData {
public:
    explicit FakeSaveData(Calls& calls) : calls_(calls) {}
    // Every load is recorded and returns true; the bool argument is ignored.
    bool load(const std::string& file, bool) override {
        calls_.push_back("load " + file);
        return true;
    }
    // The text puts the file in quotes, adds "backlog " when asked and ends in "forced" or
    // "dirty", for example "save '' forced" for an empty name.
    void save(const std::string& file, bool withBacklog, bool forceGlobal) override {
        calls_.push_back("save '" + file + "' " + (withBacklog ? "backlog " : "") +
                         (forceGlobal ? "forced" : "dirty"));
    }
    void takeSnapshot(CSerializer& serializer, bool withBacklog) override {
        calls_.push_back(std::string("takeSnapshot") + (withBacklog ? " backlog" : ""));
        serializer.save(int32_t(42));
    }
    void restoreSnapshot(CSerializer& serializer) override {
        int32_t value = 0;
        serializer.load(value);
        calls_.push_back("restoreSnapshot " + std::to_string(value));
    }

private:
    Calls& calls_;
};

// Lua bridge that runs nothing. A true result means failure, with lastError set; the test picks
// which names fail through the four public name sets.
class FakeLua : public ILuaBridge {
public:
    explicit FakeLua(Calls& calls) : calls_(calls) {}
    // Every chunk is recorded and reported as run without error.
    bool doString(const std::string& code) override {
        calls_.push_back("lua " + code);
        return false;
    }
    // The call is recorded either way. Only names in failing fail, and they set lastError to "no
    // <name>".
    bool call(const std::string& function) override {
        calls_.push_back("call " + function);
        if (!failing.count(function)) return false;
        lastError = "no " + function;
        return true;
    }
    bool callFunction(const std::string& function, const CScriptBlock::Attributes&) override {
        return call(function);
    }
    // A name in foreign fails without being recorded. Any other name goes through call and is
    // recorded as "call <name>".
    bool callGameFunction(const std::string& function, const CScriptBlock::Attributes& attributes) override {
        if (!foreign.count(function)) return callFunction(function, attributes);
        lastError = function + " is no function of the game";
        return true;
    }
    // Every name is the game's own but those the test calls foreign.
    bool isGameFunction(const std::string& function) override { return !foreign.count(function); }
    // Records the tag's name. A name in filterFails fails with "filter broke"; otherwise consumed
    // is true only for names in swallowed.
    bool filterTag(const CScriptBlock& tag, bool& consumed) override {
        calls_.push_back("filter " + tag.getName());
        if (filterFails.count(tag.getName())) {
            lastError = "filter broke";
            return true;
        }
        consumed = swallowed.count(tag.getName()) > 0;
        return false;
    }
    const std::string& getLastError() const override { return lastError; }

    // Names whose call fails, names that are not the game's, tags the filter consumes, and tags
    // whose filter fails.
    std::set<std::string> failing;
    std::set<std::string> foreign;
    std::set<std::string> swallowed;
    std::set<std::string> filterFails;
    // Set by each failure and not cleared by a later success.
    std::string lastError;

private:
    Calls& calls_;
};

// Keys are set by the test for the frames that follow; update takes nothing.
class FakeInput : public IInput {
public:
    // Only counts updates; the key sets stay as the test left them until the test changes them.
    void update(uint32_t) override { ++updates; }
    bool isDown(int key) override { return down.count(key) > 0; }
    // A decided key is pushed too; `pushed` alone stands for a key's auto-repeat.
    bool isPush(int key) override { return decided.count(key) > 0 || pushed.count(key) > 0; }
    // isDecide reads only decided, and isDown reads the separate down set.
    bool isDecide(int key) override { return decided.count(key) > 0; }
    void setWheel(bool) override {}
    // Counts suspensions without touching the key sets.
    void suspend() override { ++suspensions; }

    std::set<int> decided;
    std::set<int> pushed;
    std::set<int> down;
    int updates = 0;
    int suspensions = 0;
};

// Touch that reports itself unavailable, keeps the last long-press setting and counts updates.
class FakeTouch : public ITouch {
public:
    void update() override { ++updates; }
    void setLongPressEnabled(bool enabled) override { longPress = enabled; }
    bool isAvailable() const override { return false; }

    bool longPress = false;
    int updates = 0;
};

// Message layer whose tween state is two flags. stopTweens records the call and sets tweensDone;
// startTweens and resetTweens only record.
class FakeMessageLayer : public IMessageLayer {
public:
    explicit FakeMessageLayer(Calls& calls) : calls_(calls) {}
    // Records the list's size and whether only new tweens start, for example "startTweens 2 new".
    void startTweens(const CTweenList& list, bool onlyNew) override {
        calls_.push_back("startTweens " + std::to_string(list.size()) + (onlyNew ? " new" : " all"));
    }
    void stopTweens() override {
        calls_.push_back("stopTweens");
        tweensDone = true;
    }
    void resetTweens() override { calls_.push_back("resetTweens"); }
    bool areTweensDone() override { return tweensDone; }
    bool areClearTweensDone() override { return clearTweensDone; }
    void setLinksCovered(bool covered) override { calls_.push_back(covered ? "coverLinks" : "uncoverLinks"); }

    // Both flags start true, so the layer reports its tweens done until a test sets them false.
    bool tweensDone = true;
    bool clearTweensDone = true;

private:
    Calls& calls_;
};

// Layer whose state is public fields. alpha and alphaSetting are kept apart, so a test can give
// the layer an opacity setting of its own that differs from the alpha it shows now.
class FakeLayer : public IStageLayer {
public:
    int getAlpha() const override { return alpha; }
    void setAlpha(int value) override { alpha = value; }
    int getAlphaSetting() const override { return alphaSetting; }
    void setVisible(bool value) override { visible = value; }
    void setX(int value) override { x = value; }
    void setY(int value) override { y = value; }
    // finishTweens only counts and addTween only records ids; no tween of the layer's own ever
    // moves.
    void finishTweens() override { ++tweensFinished; }
    void addTween(int id) override { tweenIds.push_back(id); }
    bool isMediaPlaying() override { return mediaPlaying; }

    // alpha and alphaSetting both start at 255, and visible starts false.
    int alpha = 255;
    int alphaSetting = 255;
    bool visible = false;
    int x = 0;
    int y = 0;
    int tweensFinished = 0;
    std::vector<int> tweenIds;
    bool mediaPlaying = false;
};

// Stage that records its side effects onto the shared Calls and answers every other query from
// public fields.
class FakeStage : public IStage {
public:
    explicit FakeStage(Calls& calls) : messageLayer(calls), calls_(calls) {}
    void update() override { ++updates; }
    void draw() override {}
    bool isSoftwareRenderer() const override { return softwareRenderer; }
    void setCharset(int value) override { charset = value; }
    void resetLayers() override { calls_.push_back("resetLayers"); }
    void applyScreenSize() override { calls_.push_back("applyScreenSize"); }
    // Fixed values that no call changes: scale 1.5, x offset 10 and y offset 0.
    float getScreenScale() const override { return 1.5f; }
    float getScreenOffsetX() const override { return 10.0f; }
    float getScreenOffsetY() const override { return 0.0f; }
    int getTransitionMode() const override { return transitionMode; }
    void setTransitionMode(int mode) override { transitionMode = mode; }
    void setTransitionLayerAlpha(int alpha) override { transitionAlpha = alpha; }
    // A flip records itself and ends any transition by putting the mode back to 0.
    void flip() override {
        calls_.push_back("flip");
        transitionMode = 0;
    }
    bool isMoviePlaying() override { return moviePlaying; }
    void stopMovie() override {
        calls_.push_back("stopMovie");
        moviePlaying = false;
    }
    void suspendDrag(bool suspend) override { calls_.push_back(suspend ? "suspendDrag" : "resumeDrag"); }
    // Hands out the stored shared pointer itself, so the core's handle and the test's FakeLayer
    // are one object. An unknown path gives nullptr.
    std::shared_ptr<IStageLayer> findLayer(const std::string& path) override {
        auto found = layers.find(path);
        return found == layers.end() ? nullptr : found->second;
    }
    // Records every attach and succeeds only for a path present in layers; detach always succeeds.
    bool attachWaitGlyph(const std::string& path) override {
        calls_.push_back("attach " + path);
        return layers.count(path) > 0;
    }
    bool detachWaitGlyph(const std::string& path) override {
        calls_.push_back("detach " + path);
        return true;
    }
    IMessageLayer* getCurrentMessageLayer() override { return &messageLayer; }
    // Only the empty name and "backlog" resolve, both to the single message layer; any other name
    // gives nullptr.
    IMessageLayer* findMessageLayer(const std::string& name) override {
        return name == "" || name == "backlog" ? &messageLayer : nullptr;
    }
    void setOverlayImage(const std::string& file) override { calls_.push_back("overlay " + file); }
    void clearOverlay() override { calls_.push_back("clearOverlay"); }

    FakeMessageLayer messageLayer;
    std::map<std::string, std::shared_ptr<FakeLayer>> layers;
    bool softwareRenderer = false;
    int charset = -1;
    int transitionMode = 0;
    int transitionAlpha = -1;
    bool moviePlaying = false;
    int updates = 0;

private:
    Calls& calls_;
};

// Sound set that answers from maps: an id missing from playing or startTimes gives 0, and end
// callbacks are stored so the test can inspect or call them.
class FakeSoundSet : public ISoundSet {
public:
    void update() override {}
    int isPlaying(int id) override {
        auto found = playing.find(id);
        return found == playing.end() ? 0 : found->second;
    }
    uint32_t getStartTime(int id) override {
        auto found = startTimes.find(id);
        return found == startTimes.end() ? 0 : found->second;
    }
    void setMute(bool value) override { muted = value; }
    void setEndCallback(int id, std::function<void()> callback) override {
        endCallbacks[id] = std::move(callback);
    }
    void clearEndCallback(int id) override { endCallbacks.erase(id); }
    // An id with no callback gives an empty function.
    std::function<void()> getEndCallback(int id) override {
        auto found = endCallbacks.find(id);
        return found == endCallbacks.end() ? nullptr : found->second;
    }

    std::map<int, std::function<void()>> endCallbacks;
    std::map<int, int> playing;
    std::map<int, uint32_t> startTimes;
    bool muted = false;
};

// Tweens only move when the test finishes them.
class FakeTweens : public ITweenRegistry {
public:
    // Frames move nothing; only registerTween and finishTween call a setter.
    void updateTweens() override {}
    // Ids count up from 1 and are never reused. The setter gets from at once, so its target shows
    // the start value as soon as the tween is registered. For example, the first tween from 128 to
    // 0 calls setter(128) and returns 1.
    int registerTween(std::function<void(int)> setter, int from, int to, uint32_t duration,
                      std::function<void()> onFinished) override {
        const int id = nextId++;
        tweens[id] = {std::move(setter), from, to, duration, std::move(onFinished)};
        if (tweens[id].setter) tweens[id].setter(from);
        return id;
    }
    // An unknown id does nothing. The tween is moved out and erased before any callback runs, so
    // an onFinished that registers or finishes tweens sees the map without it. The setter gets the
    // end value before onFinished runs.
    void finishTween(int id) override {
        auto found = tweens.find(id);
        if (found == tweens.end()) return;
        Tween tween = std::move(found->second);
        tweens.erase(found);
        if (tween.setter) tween.setter(tween.to);
        if (tween.onFinished) tween.onFinished();
    }
    // Stopping drops the tween without calling its setter or onFinished, so the target keeps its
    // last value.
    void stopTween(int id) override { tweens.erase(id); }

    struct Tween {
        std::function<void(int)> setter;
        int from;
        int to;
        uint32_t duration;
        std::function<void()> onFinished;
    };
    // Keyed by id in ascending order, so rbegin() is the newest tween.
    std::map<int, Tween> tweens;
    int nextId = 1;
};

class FakeDialog : public IDialog {
public:
    void destroy() override { ++destroyed; }
    int destroyed = 0;
};

class FakeChannel : public IDebugChannel {
public:
    // Keeps each message's bytes as a string and returns false.
    bool send(const void* bytes, size_t length) override {
        sent.emplace_back(static_cast<const char*>(bytes), length);
        return false;
    }
    void update() override { ++updates; }
    std::vector<std::string> sent;
    int updates = 0;
};

// Owns the fakes and the core; each test builds its own core through boot() or makeCore().
class CoreTest : public ::testing::Test {
protected:
    // The settings singleton is released and refilled for every test, so no value carries over
    // between tests. The values set are the boot script, the charset and the debug settings.
    void SetUp() override {
        ASSERT_TRUE(startHeadless().ok());
        CDynamicVariables::releaseInstance();
        CDynamicVariables& settings = CDynamicVariables::getInstance();
        settings.set("ini.Boot", "main.iet");
        settings.set("ini.Charset", "utf-8");
        settings.set("ini.DebugMode", 1);
        settings.set("ini.DebugLevel", 3);
    }

    // The core goes first, while the settings and the platform it was built on still exist. The
    // game charset is then reset to 0 and the platform shut down.
    void TearDown() override {
        core.reset();
        CDynamicVariables::releaseInstance();
        platform::setGameCharset(0);
        platform::shutdown();
    }

    // Builds the core over the fakes; `files` are the game's scripts.
    void makeCore(const Files& scripts) {
        *files = scripts;
        // Starts from the defaults and replaces each factory with one that returns this fixture's
        // fakes, so the test holds pointers to exactly what the core uses.
        CCoreServices services = makeDefaultCoreServices();
        services.makeInput = [this](CMainWindow*) { return input; };
        services.makeTouch = [this](CMainWindow*) { return touch; };
        services.makeStage = [this](CMainWindow*) { return stage; };
        // Each request makes a new save data that records into the shared calls.
        services.makeSaveData = [this](ISaveHost&) { return std::make_shared<FakeSaveData>(calls); };
        services.makeLua = [this](ILuaHost&) { return lua; };
        services.makeDialog = [this] { return dialog; };
        // Each request makes a new set, which is also kept in soundSets in the order of creation.
        services.makeSoundSet = [this] {
            soundSets.push_back(std::make_shared<FakeSoundSet>());
            return soundSets.back();
        };
        services.makeTweenRegistry = [this] { return tweens; };
        services.scriptFiles = std::make_shared<CMemoryFileFactory>(files);
        services.console = [this](const std::string& line) { console.push_back(line); };
        // Runs after the fakes are in place, so an override can replace any of them. The core is
        // built with no window.
        adjustServices(services);
        core = std::make_unique<CVelorin>(nullptr, services);
    }

    // A test's own parts in place of the fakes.
    virtual void adjustServices(CCoreServices&) {}

    // The default services over the real stage without a window, with this test's input, touch,
    // Lua, dialog, scripts and console, effects that play nothing, and the tween registry given;
    // the save data is the caller's to choose.
    CCoreServices realStageServices(std::function<std::shared_ptr<ITweenRegistry>()> makeTweens) {
        // No stage or save-data factory is set here, so the default stage stays. Each sound set is
        // a new fake that the fixture does not keep.
        CCoreServices services = makeDefaultCoreServices();
        services.makeInput = [this](CMainWindow*) { return input; };
        services.makeTouch = [this](CMainWindow*) { return touch; };
        services.makeLua = [this](ILuaHost&) { return lua; };
        services.makeDialog = [this] { return dialog; };
        services.makeSoundSet = [] { return std::make_shared<FakeSoundSet>(); };
        services.makeTweenRegistry = std::move(makeTweens);
        services.scriptFiles = std::make_shared<CMemoryFileFactory>(files);
        services.console = [this](const std::string& line) { console.push_back(line); };
        return services;
    }

    // Builds and boots; the boot must succeed.
    void boot(const Files& scripts) {
        // start() returns false on success. The calls made while booting are cleared, so a test
        // sees only its own.
        makeCore(scripts);
        ASSERT_FALSE(core->start());
        calls.clear();
    }

    // One frame at the virtual clock's current time, which then moves on by `step` ms.
    void frame(uint32_t step = platform::headless::kFrameMs) {
        // The update gets the time before the clock moves, so the first frame after boot runs at
        // the clock's current time.
        core->update(CTimer::getInstance()->getTime());
        platform::headless::advanceTime(step);
    }

    // Runs frames until the status is `status` (at most `limit` frames); true when it got there.
    bool runUntil(int status, int limit = 200) {
        // The status is checked before each frame, so a core already in that status runs no frame
        // at all. With limit 200, at most 200 frames run.
        for (int i = 0; i < limit; ++i) {
            if (core->getStatus() == status) return true;
            frame();
        }
        return core->getStatus() == status;
    }

    // A key decided for one frame, then a few frames for the handler it ran to reach a wait.
    void pressKey(int key) {
        // The key is decided for exactly one frame, then three more frames run with nothing
        // pressed, four frames in all.
        input->decided = {key};
        frame();
        input->decided.clear();
        for (int i = 0; i < 3; ++i) frame();
    }

    // The effect set the current boot made.
    FakeSoundSet& effects() {
        // The static cast does not check the type; it relies on the effect set being one of the
        // FakeSoundSet objects the factory made.
        return *std::static_pointer_cast<FakeSoundSet>(core->getSounds().getSets().se);
    }

    // The log lines written so far, without their line ends, and forgets them.
    std::vector<std::string> takeLog() {
        // At most one trailing newline is removed from each line.
        std::vector<std::string> lines;
        for (std::string line : console) {
            if (!line.empty() && line.back() == '\n') line.pop_back();
            lines.push_back(line);
        }
        console.clear();
        return lines;
    }

    // The log lines written so far that contain `text`; all of them are forgotten.
    std::vector<std::string> takeLogWith(const std::string& text) {
        // Lines without the text are lost as well, because takeLog has already emptied the
        // console.
        std::vector<std::string> found;
        for (const std::string& line : takeLog()) {
            if (line.find(text) != std::string::npos) found.push_back(line);
        }
        return found;
    }

    CVelorin::STATUS status() const { return core->getCaret().getStatus(); }

    // The tag modules of the core.
    CModeTags& modes() { return *core->findModule<CModeTags>(); }
    // The modes' part of a scene save as it stands, and a change of it put back as a load puts it.
    std::unique_ptr<CModeSceneState> modeScene() {
        // A copy, so later changes to the modes do not show in it.
        return std::make_unique<CModeSceneState>(modes().getSceneState());
    }
    void editModes(const std::function<void(CModeSceneState&)>& edit) {
        // Stages a scene and copies the current state into it, so the edit starts from what
        // stands; the test changes it and commit applies it as a load would. The reference
        // dynamic_cast throws std::bad_cast if the staged scene has another type.
        std::unique_ptr<ISceneStage> stage = modes().stageScene();
        CModeSceneState& staged = dynamic_cast<CStagedScene<CModeSceneState>&>(*stage).getStaged();
        staged = modes().getSceneState();
        edit(staged);
        stage->commit();
    }
    CEventTags& events() { return *core->findModule<CEventTags>(); }
    CLayerTags& layerTags() { return *core->findModule<CLayerTags>(); }
    CTweenTags& tweenTags() { return *core->findModule<CTweenTags>(); }

    // Shared with every memory-file factory, so makeCore's assignment reaches files the core opens
    // later.
    std::shared_ptr<Files> files = std::make_shared<Files>();
    // The recording fakes hold a reference to calls, so calls is declared before the members that
    // are built from it.
    Calls calls;
    std::vector<std::string> console;
    std::shared_ptr<FakeInput> input = std::make_shared<FakeInput>();
    std::shared_ptr<FakeTouch> touch = std::make_shared<FakeTouch>();
    std::shared_ptr<FakeStage> stage = std::make_shared<FakeStage>(calls);
    std::shared_ptr<FakeLua> lua = std::make_shared<FakeLua>(calls);
    std::shared_ptr<FakeDialog> dialog = std::make_shared<FakeDialog>();
    std::shared_ptr<FakeTweens> tweens = std::make_shared<FakeTweens>();
    std::vector<std::shared_ptr<FakeSoundSet>> soundSets;
    // Declared last, so it is destroyed first, before the fakes it uses; TearDown also resets it
    // explicitly.
    std::unique_ptr<CVelorin> core;
};

}  // namespace velorin::testing
