#pragma once
// The "system" operations of the var tag. Each writes its result into the global variables named by
// the tag's "name" (or into names that begin with it) and never stops the script. The operations on
// variables, texts, the clock and the platform are in var_operations.cpp; the queries of the
// engine's screen, message layers, backlog, layers, sounds, files and fonts in
// var_queries.cpp.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "script/language/script_block.h"

namespace velorin {

class CVarTag;

using VarOperation = void (*)(CVarTag& var, const CScriptBlock& tag);

struct CVarOperationEntry {
    std::string_view name;
    VarOperation operation;
};

// The operations on variables, texts, the clock and the platform, and the queries of the engine's
// state, each in the order a "system" name is compared with them.
std::span<const CVarOperationEntry> getVarOperations();
std::span<const CVarOperationEntry> getVarQueries();

// The variable an operation writes: the tag's "name".
inline const std::string& resultName(const CScriptBlock& tag) { return tag.getAttribute("name"); }
// The variable of an array's item: "list.index".
std::string itemName(const std::string& list, size_t index);

// The operation called `system`, looked for among the operations and then the queries; null for a
// name that is none of them.
VarOperation findVarOperation(std::string_view system);

// Copies `text` with every numeric character reference ("&#" and decimal digits, or "&#x" and
// hexadecimal ones) replaced by the UTF-8 form of its code taken modulo 65536 as one UTF-16 unit. The
// byte after the digits ends the reference and is dropped whatever it is. A reference without digits
// stays as written; the code 0 adds nothing, so that the result stays a C string; a lone surrogate
// code becomes U+FFFD.
std::string characterReferencesToUtf8(const std::string& text);

// The iconv name of a var tag encoding name ("sjis", "euc", "jis", "utf8"), or null.
const char* varEncodingCharset(const std::string& name);

}  // namespace velorin
