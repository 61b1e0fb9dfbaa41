#pragma once
// The engine core's input and key configuration: CVelorin::CVelorinInput, the window's input with
// one-frame overrides that Lua sets per key, which is also what image layers ask for the mouse, and
// CVelorin::CVelorinKeyConfig, the key roles with their built-in bindings, the Alt+Enter rule and their saved
// form.
#include <array>
#include <cstdint>
#include <memory>

#include "display/layer_input.h"
#include "foundation/serializer.h"
#include "input/input.h"
#include "input/input_port.h"
#include "input/key_config.h"
#include "platform/window/window.h"
#include "script/core/velorin.h"
#include "script/lua/lua_input.h"

namespace velorin {

class CVelorin::CVelorinInput : public CInput, public IInput, public ILuaInputQueries, public ILayerInput {
public:
    // Override bits: bit 0 marks an override, bits 1 to 5 are the answers of the five queries.
    static constexpr int OVERRIDE_PRESENT = 1 << 0;
    static constexpr int OVERRIDE_PUSH = 1 << 1;
    static constexpr int OVERRIDE_DOWN = 1 << 2;
    static constexpr int OVERRIDE_DOWN_EDGE = 1 << 3;
    static constexpr int OVERRIDE_UP_EDGE = 1 << 4;
    static constexpr int OVERRIDE_DECIDE = 1 << 5;
    static constexpr int OVERRIDE_REMOVE = -1;

    // The first one made is the process-wide input, for the layers too.
    explicit CVelorinInput(platform::HWND window);
    ~CVelorinInput() override;

    // The frame's state; then every override ends.
    void update(uint32_t now) override;
    // A key with an override answers each query from its bit; others answer as the devices say.
    bool isPush(int key) override;
    bool isDown(int key) override;
    bool isDownEdge(int key) override;
    bool isUpEdge(int key) override;
    bool isDecide(int key) override;
    void setWheel(bool up) override { CInputBase::setWheel(up); }
    void suspend() override { CInput::suspend(); }
    CPoint getMousePoint() override { return CInput::getMousePoint(); }
    CPoint getRawMousePoint() override { return CInput::getRawMousePoint(); }
    float getScale() override { return CInput::getScale(); }
    float getOffsetX() override { return CInput::getOffsetX(); }
    float getOffsetY() override { return CInput::getOffsetY(); }

    // Until the next update: OVERRIDE_REMOVE drops the key's override, any other value keeps its low
    // six bits and sets OVERRIDE_PRESENT (so a value of only that bit answers false to everything).
    // Keys outside 0..319 are ignored.
    void overrideKey(int key, int status) override;
    void overrideAllKeys(int status) override;
    int getOverride(int key) const;

private:
    // The override's bit for the query when the key has an override, else what the devices say.
    template <class Query>
    bool answer(int key, int bit, Query devices);

    std::array<uint8_t, KEY_COUNT> overrides_{};
};

class CVelorin::CVelorinKeyConfig : public CKeyConfig, public IKeyConfig, public ITransferable {
public:
    // Field tag of the role map in the saved form.
    static constexpr int32_t TAG_ROLE_KEYS = 1;

    // The built-in bindings, asked of the engine's input.
    explicit CVelorinKeyConfig(std::shared_ptr<IInput> input);

    // Also false while Alt is held and Enter decides, for a role that Enter belongs to: Alt+Enter
    // switches the display and never clicks.
    bool isDecide(int role) override;
    bool isDown(int role) override { return CKeyConfig::isDown(role); }

protected:
    // The role map only; the wheel bindings are not saved, so a loaded configuration keeps the
    // built-in wheel bindings.
    void transfer(CFieldTransfer& fields) override { fields.field(getRoleKeys(), TAG_ROLE_KEYS); }

    bool isKeyDown(int key) override { return input_ && input_->isDown(key); }
    bool isKeyDecide(int key) override { return input_ && input_->isDecide(key); }

private:
    std::shared_ptr<IInput> input_;
};

}  // namespace velorin
