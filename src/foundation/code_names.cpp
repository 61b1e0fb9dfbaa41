/*
 * One pointer holds the installed port; installing null restores the built-in port, whose whyCode
 * answers null for every name.
 */
#include "foundation/code_names.h"

namespace velorin {

namespace {

class CNoCodeNames final : public ICodeNames {
public:
    const char* whyCode(const std::string&) override { return nullptr; }
};

CNoCodeNames noCodeNames;
ICodeNames* installed = &noCodeNames;

}  // namespace

ICodeNames& codeNames() { return *installed; }

void installCodeNames(ICodeNames* names) { installed = names ? names : &noCodeNames; }

}  // namespace velorin
