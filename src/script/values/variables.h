#pragma once
// CVariables: a table from variable name to CVariant. Names are byte texts compared
// exactly; any text is a valid name, the empty one included.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "script/values/variant.h"

namespace velorin {

// Lets the tables be searched with a string_view without building a std::string.
struct CVariableNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

class CVariables {
public:
    // Node-based: a pointer to a stored value stays valid while other names are added, which
    // the expression evaluator relies on within one evaluation.
    using Table = std::unordered_map<std::string, CVariant, CVariableNameHash, std::equal_to<>>;

    CVariables() = default;
    CVariables(const CVariables&) = delete;
    CVariables& operator=(const CVariables&) = delete;
    virtual ~CVariables() = default;

    // The stored value, or null; nothing is created.
    virtual CVariant* find(std::string_view name);
    // 0 / "" for a missing variable; nothing is created.
    virtual int32_t getInt(std::string_view name);
    virtual std::string getString(std::string_view name);
    // Create the variable (as the integer 0) when missing, then set it.
    virtual void setInt(std::string_view name, int32_t value);
    virtual void setString(std::string_view name, std::string text);
    // The empty name erases everything; an existing name erases that variable only;
    // otherwise every variable named name + "." + anything (a whole array or record).
    virtual void erase(std::string_view name);

    const Table& table() const { return m_table; }

protected:
    CVariant* findOwn(std::string_view name);
    CVariant& findOrInsertOwn(std::string_view name);
    // Erases every own variable for which `predicate` (name) holds.
    void eraseOwnIf(const std::function<bool(const std::string&)>& predicate);

    Table m_table;
};

}  // namespace velorin
