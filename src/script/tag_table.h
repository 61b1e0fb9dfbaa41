#pragma once
// The tag table: every tag name the engine runs itself, with its handler. Tag modules fill it when
// the core is built; a name that no module registers reaches the macro lookup.
#include <functional>
#include <map>
#include <string>

#include "script/script_block.h"

namespace velorin {

// A tag handler: the tag (its attributes already evaluated) and the replay flag, true only while the
// save data replays recorded tags or when the "tag" tag passes its own flag on.
using TagHandler = std::function<void(CScriptBlock& tag, bool replay)>;

class CTagTable {
public:
    // A name has one owner. A second registration is a fault of the engine's own module list, so it
    // is refused loudly on stderr and the first handler stays: which module runs a tag never depends
    // on the order the modules were made in.
    void add(const std::string& name, TagHandler handler);
    // Replaces the handler of a name on purpose (or registers a name nobody took yet).
    void override(const std::string& name, TagHandler handler);
    // A member function of a tag module as the handler of a name.
    template <class Module>
    void add(const std::string& name, Module* module, void (Module::*handler)(CScriptBlock&, bool)) {
        add(name, bind(module, handler));
    }
    template <class Module>
    void override(const std::string& name, Module* module, void (Module::*handler)(CScriptBlock&, bool)) {
        override(name, bind(module, handler));
    }
    // The handler of a name, or null.
    const TagHandler* find(const std::string& name) const {
        auto found = handlers_.find(name);
        return found == handlers_.end() ? nullptr : &found->second;
    }
    size_t count(const std::string& name) const { return handlers_.count(name); }
    size_t size() const { return handlers_.size(); }
    auto begin() const { return handlers_.begin(); }
    auto end() const { return handlers_.end(); }

private:
    template <class Module>
    static TagHandler bind(Module* module, void (Module::*handler)(CScriptBlock&, bool)) {
        return [module, handler](CScriptBlock& tag, bool replay) { (module->*handler)(tag, replay); };
    }

    std::map<std::string, TagHandler> handlers_;
};

}  // namespace velorin
