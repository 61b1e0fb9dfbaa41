#pragma once
// What the engine core asks of the backlog.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace velorin {

class CBackLog;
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
    // The number of recorded pages (the length of the per-page tag lists).
    virtual size_t getPageCount() { return 0; }
    // One page's font-style stack at the start of the page (each style's text form, stack order) and
    // its recorded tags (each tag's text form, in order); nothing for a page that does not exist.
    virtual void getPageTexts(size_t, std::vector<std::string>&, std::vector<std::string>&) {}
    // The recorded pages with their scrolling view, which the backlog's tags and a scene save work
    // on; null for a backlog that keeps none.
    virtual std::shared_ptr<CBackLog> getPages() const { return nullptr; }
};

// A backlog that records nothing.
class CMinimalBacklog : public IBacklog {
public:
    bool openLastPage(IMessageLayer*) override { return true; }
    bool turnPage(bool, bool) override { return true; }
    void close() override {}
};

}  // namespace velorin
