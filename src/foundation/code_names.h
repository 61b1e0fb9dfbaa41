#pragma once
// ICodeNames: which files of the game the engine would load as code, by the game's own scripts. The
// file guard asks it before a name that a script, a save or a peer gives may create, replace or
// delete a file in the game folder; the core answers from the game's script set (the composition
// root installs it). Foundation knows no script: until a real one is installed, nothing is code by
// name (the guard's fixed code and settings extensions still hold).
#include <string>

namespace velorin {

class ICodeNames {
public:
    virtual ~ICodeNames() = default;
    // Why the engine would load `name` (engine form, relative to the game folder) as code: a script
    // the game's scripts use as a jump, call, macro, handler or include target whatever its
    // extension, or the one the script loader would complete it to ("NAME" for "NAME.iet"), or a
    // file the native loader would try for a module, or one that such a file leads to as a link. Null
    // when it would not.
    virtual const char* whyCode(const std::string& name) = 0;
    // Why the engine would load a place outside the game folder (`path`, absolute, as
    // platform::resolvePath gives it) as code: a code name of the game leads there through a link.
    virtual const char* whyLinkedTo(const std::string& path) {
        (void)path;
        return nullptr;
    }
};

// The installed port (a null one until install). Not owned; null installs the null port again.
ICodeNames& codeNames();
void installCodeNames(ICodeNames* names);

}  // namespace velorin
