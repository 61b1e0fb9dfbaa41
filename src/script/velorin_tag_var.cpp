// CVelorin: the "var" tag. Only the assignment form is here so far; the system operations join it.
#include "script/velorin.h"

namespace velorin {

void CVelorin::tagVar(CScriptBlock& tag, bool) {
    if (tag.hasAttribute("data")) variables->setString(tag.getAttribute("name"), tag.getAttribute("data"));
}

}  // namespace velorin
