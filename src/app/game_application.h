#pragma once
// CGameApplication: the message loop with a paced frame update and draw between messages.
#include <cstdint>
#include <memory>

namespace velorin {

class CFps;

class CGameApplication {
public:
    explicit CGameApplication(uint32_t frameRate);
    virtual ~CGameApplication();

    // Handles every pending message before the next frame; between messages waits for the frame,
    // updates, and draws unless the frame is late. Returns 0 at WM_QUIT.
    virtual int run();
    virtual void update() = 0;
    virtual void draw() = 0;

    const std::shared_ptr<CFps>& getFps() const { return fps_; }

protected:
    std::shared_ptr<CFps> fps_;
};

}  // namespace velorin
