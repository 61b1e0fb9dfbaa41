#pragma once
// What the engine core asks of the backlog.
namespace velorin {

class IMessageLayer;

class IBacklog {
public:
    virtual ~IBacklog() = default;
    // Shows the newest recorded page on the layer. True (nothing shown) without a layer or a page.
    virtual bool openLastPage(IMessageLayer* layer) = 0;
    // Turns one page back or forward; true when the backlog is to be left.
    virtual bool turnPage(bool previous, bool next) = 0;
    // Leaves the backlog view.
    virtual void close() = 0;
};

}  // namespace velorin
