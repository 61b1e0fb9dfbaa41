#pragma once
// The tag table: every tag name the engine runs itself, with its handler. Tag modules fill it when
// the core is built; a name that no module registers reaches the macro lookup.
#include <functional>
#include <map>
#include <string>

#include "script/guard/tag_code.h"
#include "script/language/script_block.h"

namespace velorin {

// A tag handler: the tag (its attributes already evaluated) and the replay flag, true only while the
// save data replays recorded tags or when the "tag" tag passes its own flag on.
using TagHandler = std::function<void(CScriptBlock& tag, bool replay)>;

class CTagTable {
public:
    // A name has one owner. A second registration is a fault of the engine's own module list, so it
    // is refused loudly on stderr and the first handler stays: which module runs a tag never depends
    // on the order the modules were made in.
    // `code` says which attributes of the tag are code and how far it reaches (script/guard/tag_code.h).
    void add(const std::string& name, TagHandler handler, CTagCode code = {});
    // Replaces the handler of a name on purpose (or registers a name nobody took yet).
    void override(const std::string& name, TagHandler handler);
    // A member function of a tag module as the handler of a name.
    template <class Module>
    void add(const std::string& name, Module* module, void (Module::*handler)(CScriptBlock&, bool),
             CTagCode code = {}) {
        add(name, bind(module, handler), std::move(code));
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
    // What of the tag is code; null for a name nobody registered (a macro).
    const CTagCode* findCode(const std::string& name) const {
        auto found = codes_.find(name);
        return found == codes_.end() ? nullptr : &found->second;
    }
    // Whether the tag that a handler block's "handler" names takes the block's "file" as its own file
    // of the save folder: [setonclick handler=load file=quick.dat] names the save quick.dat, which
    // never counts as a script of the game though the handler's jump goes there.
    bool handlerTakesFile(const CScriptBlock::Attributes& attributes) const {
        const auto handler = attributes.find("handler");
        return handler != attributes.end() && declaresCode(findCode(handler->second), CODE_SAVE_FILE, "file");
    }
    // Calls visit(attribute, kind, value) for each attribute of a block named `tag` that the tag
    // declares as code, in the order of its declaration; a script that its handler's tag takes as a
    // file of the save folder comes as CODE_SAVE_FILE.
    template <class Visit>
    void forEachCode(const std::string& tag, const CScriptBlock::Attributes& attributes,
                     Visit&& visit) const {
        const bool handlerFile = handlerTakesFile(attributes);
        forEachCodeAttribute(
            findCode(tag), attributes, [&](const CCodeAttribute& declared, const std::string& value) {
                const bool taken = handlerFile && declared.kind == CODE_SCRIPT && declared.name == "file";
                visit(declared.name, taken ? CODE_SAVE_FILE : declared.kind, value);
            });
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
    std::map<std::string, CTagCode> codes_;
};

}  // namespace velorin
