/*
 * Keeps one lazily created store of typed values keyed by name, reached through getInstance. Each
 * set replaces the key's variant whatever it held. The getters share one template read, which
 * answers the type's empty value for an absent key, and also for a key of another type after a
 * report on stderr. tryGet and contains first ask only whether the key exists.
 */
#include "foundation/dynamic_variables.h"

#include <cstdio>

namespace velorin {
namespace {

constexpr size_t kInitialBuckets = 11;

// A function-local static, built at the first call; releaseInstance empties it and the next
// getInstance fills it again.
std::unique_ptr<CDynamicVariables>& instanceSlot() {
    static std::unique_ptr<CDynamicVariables> instance;
    return instance;
}

}  // namespace

CDynamicVariables& CDynamicVariables::getInstance() {
    auto& slot = instanceSlot();
    if (!slot) slot = std::make_unique<CDynamicVariables>();
    return *slot;
}

void CDynamicVariables::releaseInstance() { instanceSlot().reset(); }

CDynamicVariables::CDynamicVariables() : values_(kInitialBuckets) {}

CDynamicVariables::~CDynamicVariables() = default;

void CDynamicVariables::set(const std::string& key, int32_t value) { values_[key] = value; }

void CDynamicVariables::set(const std::string& key, bool value) { values_[key] = value; }

void CDynamicVariables::set(const std::string& key, const std::string& value) { values_[key] = value; }

void CDynamicVariables::set(const std::string& key, const char* value) {
    // A null pointer stores the empty string.
    values_[key] = std::string(value ? value : "");
}

void CDynamicVariables::set(const std::string& key, const StringMap& value) { values_[key] = value; }

template <typename T>
T CDynamicVariables::read(const std::string& key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return T();
    // Example: after set("ini.Width", 800), getString("ini.Width") finds an int32_t, not a string,
    // so it reports on stderr and gives "".
    if (const T* value = std::get_if<T>(&it->second)) return *value;
    // A caller asked for the wrong type: a bug in the engine, not in the game. Throwing would
    // cross module borders, so report it and answer as for an absent key.
    std::fprintf(stderr, "velorin: setting \"%s\" read with a type other than the one it holds\n",
                 key.c_str());
    return T();
}

int32_t CDynamicVariables::getInt(const std::string& key) const { return read<int32_t>(key); }

bool CDynamicVariables::getBool(const std::string& key) const { return read<bool>(key); }

std::string CDynamicVariables::getString(const std::string& key) const { return read<std::string>(key); }

CDynamicVariables::StringMap CDynamicVariables::getMap(const std::string& key) const {
    return read<StringMap>(key);
}

bool CDynamicVariables::tryGet(const std::string& key, std::string& out) const {
    if (!contains(key)) return true;
    // A key that holds another type still returns false, with out set to "" after the stderr
    // report.
    out = read<std::string>(key);
    return false;
}

bool CDynamicVariables::contains(const std::string& key) const { return values_.count(key) != 0; }

}  // namespace velorin
