#pragma once
// The process-wide settings store: "ini." settings from system.ini, the command line
// ("ApplicationArguments"), the program's paths, and what start-up has to say before the engine
// log exists ("StartupLog", a level-1 line). Written by the shell at start-up and read by every
// other part afterwards.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>

namespace velorin {

class CDynamicVariables {
public:
    using StringMap = std::map<std::string, std::string>;

    // The store, created empty at the first call. Stays valid until releaseInstance.
    static CDynamicVariables& getInstance();
    // Deletes the store; the next getInstance creates a new, empty one.
    static void releaseInstance();

    CDynamicVariables();
    virtual ~CDynamicVariables();
    CDynamicVariables(const CDynamicVariables&) = delete;
    CDynamicVariables& operator=(const CDynamicVariables&) = delete;

    // Stores the value under the key, replacing whatever was there (its type included).
    void set(const std::string& key, int32_t value);
    void set(const std::string& key, bool value);
    void set(const std::string& key, const std::string& value);
    void set(const std::string& key, const char* value);  // keeps literals from turning into bool
    void set(const std::string& key, const StringMap& value);

    // Copies of the value. An absent key reads 0, false, "" or the empty map. A key that holds
    // another type is a programming error: it is reported on stderr and reads the empty value.
    int32_t getInt(const std::string& key) const;
    bool getBool(const std::string& key) const;
    std::string getString(const std::string& key) const;
    StringMap getMap(const std::string& key) const;

    // True when the key is absent (`out` is left alone); otherwise copies the text into `out`
    // and returns false.
    [[nodiscard]] bool tryGet(const std::string& key, std::string& out) const;

    bool contains(const std::string& key) const;

private:
    using Value = std::variant<int32_t, bool, std::string, StringMap>;

    template <typename T>
    T read(const std::string& key) const;

    std::unordered_map<std::string, Value> values_;
};

}  // namespace velorin
