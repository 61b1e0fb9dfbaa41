#include "script/tags/var_tag.h"

#include "script/tags/var_operations.h"
#include "script/values/velorin_variables.h"

namespace velorin {

void CVarTag::registerTags(CTagTable& table) { table.add("var", this, &CVarTag::tagVar, kDataTag); }

void CVarTag::tagVar(CScriptBlock& tag, bool) {
    // The name is taken as written, as stored games rely on; but a part in parentheses is computed
    // only in an expression, so such a name in a script writes a variable no expression can read.
    // Lua's tags (line -1) may name what Lua reads back by name.
    const std::string& name = tag.getAttribute("name");
    if (tag.getLine() > 0 && name.find('(') != std::string::npos)
        context_.logAttribute(LOG_LEVEL_WARNING, tag, "name", name,
                              "is taken as written: parentheses compute a part of a name only in an "
                              "expression; compute the whole name with one: name=\"$'b.' + i\"");
    if (tag.hasAttribute("data")) {
        variables().setString(tag.getAttribute("name"), tag.getAttribute("data"));
        return;
    }
    // An unknown or missing "system" does nothing and says nothing.
    if (VarOperation operation = findVarOperation(tag.getAttribute("system"))) operation(*this, tag);
}

}  // namespace velorin
