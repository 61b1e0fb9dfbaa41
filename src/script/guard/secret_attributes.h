#pragma once
// Attributes whose values are credentials: the trace of the engine log writes them as "***".
#include <string>

#include "script/language/script_block.h"

namespace velorin {

// True for "pass", and for "header_valueN" whose "header_keyN" names Authorization,
// Proxy-Authorization or Cookie (in any case).
bool isSecretAttribute(const CScriptBlock::Attributes& attributes, const std::string& key);

}  // namespace velorin
