/*
 * Adds game rules to the variable table. Names are sorted into classes by prefix: "s." is system,
 * "g." global, "t." temporary and everything else game. find looks in the innermost local scope
 * first. setInt and setString skip writes that change nothing and mark m_globalDirty when a "g."
 * variable changes. transfer saves and loads the quote characters, the game variables and the
 * scope stack through CFieldTransfer, in a fixed order.
 */
#include "script/values/velorin_variables.h"

#include <map>
#include <set>
#include <string>

namespace velorin {

namespace {

// Tags that mark each section in the transferred stream.
constexpr int32_t kTagQuoteChars = 1;
constexpr int32_t kTagGameVariables = 2;
constexpr int32_t kTagScopes = 3;

bool isSystemName(std::string_view name) { return name.starts_with("s."); }
bool isGlobalName(std::string_view name) { return name.starts_with("g."); }
bool isTemporaryName(std::string_view name) { return name.starts_with("t."); }
bool isGameName(std::string_view name) {
    return !isSystemName(name) && !isGlobalName(name) && !isTemporaryName(name);
}

}  // namespace

// Only the innermost scope is searched, then the own table; outer scopes are skipped.
CVariant* CVelorinVariables::find(std::string_view name) {
    if (!m_scopes.empty()) {
        if (CVariant* local = m_scopes.back()->findOwn(name)) return local;
    }
    return findOwn(name);
}

void CVelorinVariables::setInt(std::string_view name, int32_t value) {
    // Writes always land in the own table, even while a scope is pushed.
    CVariant* existing = findOwn(name);
    // An equal value counts as no change: setting "g.x" to 5 while it holds the text "5" keeps the
    // text and leaves the flag alone.
    if (existing && existing->equalsInt(value)) return;
    if (isGlobalName(name)) m_globalDirty = true;
    if (existing)
        existing->setInt(value);
    else
        CVariables::setInt(name, value);
}

void CVelorinVariables::setString(std::string_view name, std::string text) {
    CVariant* existing = findOwn(name);
    // An integer 5 compared with "5" is equal here, so the value stays an integer.
    if (existing && existing->getString() == text) return;
    if (isGlobalName(name)) m_globalDirty = true;
    if (existing)
        existing->setString(std::move(text));
    else
        CVariables::setString(name, std::move(text));
}

void CVelorinVariables::setStringDirect(std::string_view name, std::string text) {
    findOrInsertOwn(name).setString(std::move(text));
}

void CVelorinVariables::erase(std::string_view name) {
    if (name.empty())
        eraseOwnIf([](const std::string& key) { return !isSystemName(key); });
    else
        CVariables::erase(name);
}

void CVelorinVariables::eraseNonPersistent() {
    eraseOwnIf([](const std::string& key) { return !isSystemName(key) && !isGlobalName(key); });
}

CVelorinVariables* CVelorinVariables::pushScope() {
    // Each scope takes the charset the store has at the moment of the push. The returned pointer
    // is owned by m_scopes and lives until popScope.
    auto scope = std::make_unique<CVelorinVariables>();
    scope->setCharset(getCharset());
    m_scopes.push_back(std::move(scope));
    return m_scopes.back().get();
}

void CVelorinVariables::popScope() {
    if (!m_scopes.empty()) m_scopes.pop_back();
}

CVelorinVariables* CVelorinVariables::topScope() {
    return m_scopes.empty() ? nullptr : m_scopes.back().get();
}

void CVelorinVariables::getAll(std::map<std::string, std::string>& out) const {
    // Entries of `out` with other names are kept; entries with the same name are overwritten.
    for (const auto& [name, value] : m_table) out[name] = value.getString();
}

template <class Keep>
std::map<std::string, std::string> CVelorinVariables::textsWhere(Keep keep) const {
    std::map<std::string, std::string> texts;
    for (const auto& [name, value] : m_table)
        if (keep(name)) texts.emplace(name, value.getString());
    return texts;
}

void CVelorinVariables::savePrefixed(CSerializer& serializer, const std::string& prefix, int32_t tag) {
    serializer.save(textsWhere([&prefix](const std::string& name) { return name.starts_with(prefix); }), tag);
}

void CVelorinVariables::loadPrefixed(CSerializer& serializer, int32_t tag) {
    std::map<std::string, std::string> saved;
    // The loaded texts are stored only when load returns false.
    if (!serializer.load(saved, tag)) setStringsDirect(saved);
}

void CVelorinVariables::setStringsDirect(std::map<std::string, std::string>& texts) {
    // Texts are moved out, so the map's entries are left emptied.
    for (auto& [name, text] : texts) setStringDirect(name, std::move(text));
}

void CVelorinVariables::transfer(CFieldTransfer& fields) {
    CSerializer& serializer = fields.getSerializer();
    const bool saving = fields.isSaving();

    std::set<char> quoteChars = getQuoteChars();
    fields.field(quoteChars, kTagQuoteChars);
    // Quote characters are replaced only when reading has not failed.
    if (!saving && !serializer.failed()) setQuoteChars(quoteChars);

    std::map<std::string, std::string> game;
    if (saving) {
        game = textsWhere([](const std::string& name) { return isGameName(name); });
    } else {
        // Before loading, every variable except the "s." and "g." ones is erased, so game
        // variables absent from the save do not survive the load.
        eraseNonPersistent();
    }
    fields.field(game, kTagGameVariables);
    if (!saving && !serializer.failed()) setStringsDirect(game);

    // Loaded scopes replace the current stack rather than being added to it.
    if (!saving) m_scopes.clear();
    fields.field(m_scopes, kTagScopes);
    if (saving) return;
    for (auto& scope : m_scopes) {
        // The stream may end inside the list; only whole scope objects are kept.
        if (scope) scope->setCharset(getCharset());
    }
    // Removes the null slots left where the stream ended inside the list.
    std::erase(m_scopes, nullptr);
}

}  // namespace velorin
