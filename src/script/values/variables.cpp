/*
 * Keeps variables in one hash table. Reads go through the virtual find, which a subclass may
 * redirect, while the base setters write through findOrInsertOwn into the own table. Erasing by
 * name can remove a whole dotted family of names.
 */
#include "script/values/variables.h"

namespace velorin {

CVariant* CVariables::findOwn(std::string_view name) {
    auto it = m_table.find(name);
    return it == m_table.end() ? nullptr : &it->second;
}

CVariant& CVariables::findOrInsertOwn(std::string_view name) {
    auto it = m_table.find(name);
    // A missing name is inserted as a default CVariant, the integer 0, before the caller sets it.
    if (it == m_table.end()) it = m_table.emplace(std::string(name), CVariant()).first;
    return it->second;
}

void CVariables::eraseOwnIf(const std::function<bool(const std::string&)>& predicate) {
    std::erase_if(m_table, [&](const auto& entry) { return predicate(entry.first); });
}

CVariant* CVariables::find(std::string_view name) { return findOwn(name); }

int32_t CVariables::getInt(std::string_view name) {
    const CVariant* value = find(name);
    return value ? value->getInt() : 0;
}

std::string CVariables::getString(std::string_view name) {
    const CVariant* value = find(name);
    return value ? value->getString() : std::string();
}

void CVariables::setInt(std::string_view name, int32_t value) { findOrInsertOwn(name).setInt(value); }

void CVariables::setString(std::string_view name, std::string text) {
    findOrInsertOwn(name).setString(std::move(text));
}

void CVariables::erase(std::string_view name) {
    if (name.empty()) {
        m_table.clear();
        return;
    }
    // An exact match wins. erase("arr") removes only "arr" when it exists, which leaves "arr.0" in
    // place.
    auto it = m_table.find(name);
    if (it != m_table.end()) {
        m_table.erase(it);
        return;
    }
    // Otherwise "arr." + anything goes: "arr.0" and "arr.x.y" are erased, "array" is kept.
    const std::string prefix = std::string(name) + '.';
    eraseOwnIf([&](const std::string& key) { return key.starts_with(prefix); });
}

}  // namespace velorin
