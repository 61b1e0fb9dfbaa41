// CVelorin: the "var" tag. With "data" it assigns a text; otherwise its "system" attribute names an
// operation (script/var_operations.h) that writes its result into the variables named by "name".
#include "script/var_operations.h"
#include "script/velorin.h"

namespace velorin {

void CVelorin::tagVar(CScriptBlock& tag, bool) {
    if (tag.hasAttribute("data")) {
        variables->setString(tag.getAttribute("name"), tag.getAttribute("data"));
        return;
    }
    // An unknown or missing "system" does nothing and says nothing.
    if (VarOperation operation = findVarOperation(tag.getAttribute("system"))) operation(*this, tag);
}

}  // namespace velorin
