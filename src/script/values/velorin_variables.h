#pragma once
// CVelorinVariables: the engine's variable store.
//
// The first two bytes of a name decide its lifetime: "s." system variables (kept in the
// system data file), "g." global variables (kept in the global data file), "t." temporary
// variables (never saved), anything else a game variable (saved with each scene save).
//
// Every script call pushes a scope of local variables and its return pops it. Reads look in
// the innermost scope first (scopes below it are never consulted), then in the store's own
// (global) table; writes and erasures act on the global table only. An assignment that
// changes nothing changes nothing, not even the value's kind; a real change of a "g."
// variable raises the global dirty flag so that the global data file gets rewritten.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/serializer.h"
#include "script/values/expression.h"

namespace velorin {

class CVelorinVariables : public CCompute, public ITransferable {
public:
    CVelorinVariables() = default;
    ~CVelorinVariables() override = default;

    CVariant* find(std::string_view name) override;
    void setInt(std::string_view name, int32_t value) override;
    void setString(std::string_view name, std::string text) override;
    // The empty name erases every global variable except the "s." ones; other names follow
    // the table rule (that variable, or else the whole array under it). Scopes are untouched.
    void erase(std::string_view name) override;
    // Erases every global variable whose name starts with neither "g." nor "s.".
    virtual void eraseNonPersistent();

    // Stores a text in the global table as it is: no change detection, no dirty flag.
    // Loading uses it, and so may other parts that restore a value rather than assign one.
    void setStringDirect(std::string_view name, std::string text);

    // A new empty scope with the store's character set, appended as the innermost.
    CVelorinVariables* pushScope();
    // Deletes the innermost scope with its variables; nothing when there is none.
    void popScope();
    // The innermost scope, or null.
    CVelorinVariables* topScope();
    size_t getScopeCount() const { return m_scopes.size(); }

    bool isGlobalDirty() const { return m_globalDirty; }
    void setGlobalDirty(bool dirty) { m_globalDirty = dirty; }

    // Saves every global variable whose name starts with `prefix` as a map name -> text under
    // the field tag.
    void savePrefixed(CSerializer& serializer, const std::string& prefix, int32_t tag);
    // Reads such a map and stores each entry as a text (setStringDirect); variables missing
    // from the map keep their values.
    void loadPrefixed(CSerializer& serializer, int32_t tag);
    // Stores each entry as a text (setStringDirect), taking the texts out of the map.
    void setStringsDirect(std::map<std::string, std::string>& texts);

    // Copies every global variable (scopes excluded) into `out` as name -> text, in name order.
    void getAll(std::map<std::string, std::string>& out) const;

protected:
    // The store's part of a scene save: quote characters (tag 1), the game variables as texts
    // (tag 2) and the scopes, outermost first, each saved the same way (tag 3). A load replaces the
    // quote characters when the stream has them, erases every non-persistent variable, stores the
    // saved game variables as texts and replaces the scopes. "g." and "s." variables are left as
    // they were.
    void transfer(CFieldTransfer& fields) override;

private:
    // The global variables whose names pass the test, as name -> text in name order: the stream's
    // bytes then depend only on the variables, not on hashing.
    template <class Keep>
    std::map<std::string, std::string> textsWhere(Keep keep) const;

    std::deque<std::unique_ptr<CVelorinVariables>> m_scopes;
    bool m_globalDirty = false;
};

}  // namespace velorin
