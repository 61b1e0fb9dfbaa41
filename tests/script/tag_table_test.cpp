// The tag table: a name has one owner unless a registration says it overrides, and the engine's
// own modules override each other only where the list below says so.
#include <cxxabi.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <typeinfo>

#include "script/core_fixture.h"

using namespace velorin;
using namespace velorin::testing;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

namespace {

// Names registered by more than one of the engine's modules, with the module whose handler runs.
// None today: every name has a single owner. An intended override belongs here.
const std::vector<std::pair<std::string, std::string>> kOverrides = {};

// What a handler of the table does when run.
std::string run(const CTagTable& table, const std::string& name) {
    const TagHandler* handler = table.find(name);
    if (!handler) return "none";
    CScriptBlock tag(name, 1);
    (*handler)(tag, false);
    return tag.getAttribute("ran");
}

TagHandler marking(const std::string& mark) {
    return [mark](CScriptBlock& tag, bool) { tag.setAttribute("ran", mark); };
}

struct TwoHandlers {
    void one(CScriptBlock& tag, bool) { tag.setAttribute("ran", "one"); }
    void two(CScriptBlock& tag, bool) { tag.setAttribute("ran", "two"); }
};

TEST(TagTableTest, ASecondRegistrationIsRefusedAndTheFirstStaysUnlessItOverrides) {
    CTagTable table;
    TwoHandlers module;
    table.add("t", marking("first"));
    table.add("m", &module, &TwoHandlers::one);

    CaptureStderr();
    table.add("t", marking("second"));
    table.add("m", &module, &TwoHandlers::two);
    EXPECT_EQ(GetCapturedStderr(),
              "velorin: the tag \"t\" is registered twice; the first registration stays\n"
              "velorin: the tag \"m\" is registered twice; the first registration stays\n");
    EXPECT_EQ(run(table, "t"), "first");
    EXPECT_EQ(run(table, "m"), "one");

    CaptureStderr();
    table.override("t", marking("third"));
    table.override("m", &module, &TwoHandlers::two);
    // Overriding a name nobody registered simply registers it.
    table.override("new", marking("new"));
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(run(table, "t"), "third");
    EXPECT_EQ(run(table, "m"), "two");
    EXPECT_EQ(run(table, "new"), "new");
    EXPECT_EQ(table.size(), 3u);
}

// The class name of a module, without the namespace.
std::string className(const ITagModule& module) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(module).name(), nullptr, nullptr, &status);
    std::string name = status == 0 ? demangled : typeid(module).name();
    std::free(demangled);
    const size_t colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

class DefaultTagTableTest : public CoreTest {};

TEST_F(DefaultTagTableTest, TheEngineModulesRegisterNamesTwiceOnlyAsListedOverrides) {
    CaptureStderr();
    makeCore({{"main.iet", ""}});
    EXPECT_THAT(GetCapturedStderr(), Not(HasSubstr("registered twice")));

    // Each module into a table of its own, to see who registers which name.
    std::map<const ITagModule*, CTagTable> own;
    std::map<std::string, std::vector<const ITagModule*>> registrants;
    for (const std::unique_ptr<ITagModule>& module : core->getModules()) {
        CTagTable& table = own[module.get()];
        module->registerTags(table);
        for (const auto& [name, handler] : table) registrants[name].push_back(module.get());
    }
    // A module's handlers are closures of a type of that module's class, so the core's handler
    // shows which registrant won.
    std::vector<std::pair<std::string, std::string>> overrides;
    for (const auto& [name, modules] : registrants) {
        if (modules.size() < 2) continue;
        const std::type_info& winner = core->getTagTable().find(name)->target_type();
        for (const ITagModule* module : modules) {
            if (own[module].find(name)->target_type() == winner)
                overrides.emplace_back(name, className(*module));
        }
    }
    EXPECT_EQ(overrides, kOverrides);
}

}  // namespace
