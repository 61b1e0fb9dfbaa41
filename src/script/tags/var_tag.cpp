#include "script/tags/var_tag.h"

#include "script/tags/var_operations.h"
#include "script/velorin_variables.h"

namespace velorin {

void CVarTag::registerTags(CTagTable& table) { table.add("var", this, &CVarTag::tagVar, kDataTag); }

void CVarTag::tagVar(CScriptBlock& tag, bool) {
    if (tag.hasAttribute("data")) {
        variables().setString(tag.getAttribute("name"), tag.getAttribute("data"));
        return;
    }
    // An unknown or missing "system" does nothing and says nothing.
    if (VarOperation operation = findVarOperation(tag.getAttribute("system"))) operation(*this, tag);
}

}  // namespace velorin
