#pragma once
// A booted core whose var tag the tests call directly, one attribute map at a time.
#include <string>

#include "script/core_fixture.h"
#include "script/tags/var_tag.h"

namespace velorin::testing {

class VarTagTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        boot({{"main.iet", ""}});
        takeLog();
    }

    // Runs a var tag on script line 7 of the current script.
    void var(const CScriptBlock::Attributes& attributes) {
        CScriptBlock tag("var", 7);
        tag.getAttributes() = attributes;
        core->findModule<CVarTag>()->tagVar(tag, false);
    }

    std::string text(const std::string& name) { return core->getVariables().getString(name); }
    int32_t number(const std::string& name) { return core->getVariables().getInt(name); }
    bool exists(const std::string& name) { return core->getVariables().find(name) != nullptr; }
    // True when the variable exists and was written as an integer.
    bool isInteger(const std::string& name) {
        const CVariant* value = core->getVariables().find(name);
        return value && !value->isString();
    }
};

}  // namespace velorin::testing
