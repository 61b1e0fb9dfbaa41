#pragma once
// CScriptLoader: the loading half of the engine's loadScript. It opens a script by its name, then by
// the name with ".iet", through the pack file class; reads a compiled file or parses the text; runs
// the code of every "lua" block at once through an ILuaRunner; and files the blocks and labels under
// the name that opened. A name is filed once: later loads find it and read nothing.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/file_factory.h"
#include "foundation/ini.h"
#include "script/language/script_block_list.h"
#include "script/language/velorin_parser.h"

namespace velorin {

// What the loader needs of the Lua bridge: running the code of a "lua" block.
class ILuaRunner {
public:
    virtual ~ILuaRunner() = default;
    // Runs `code` as Lua source. True on failure, with the error text in `error`.
    [[nodiscard]] virtual bool runLua(const std::string& code, std::string& error) = 0;
};

// One loaded file: its blocks in order (a block's position is its block index) and its labels,
// each the index of the block that follows the label.
struct CScriptFile {
    CScriptBlockList blocks;
    std::map<std::string, int32_t> labels;
    // The lines read as line tags (none in a compiled file).
    CVelorinParser::LineTags lineTags;
};

class CScriptLoader {
public:
    // Receives each log line (without indentation or "\n") with its level.
    using LogCallback = std::function<void(int level, const std::string& text)>;

    // Opens scripts through `files`; null means the pack file class (disk first, then the packs).
    explicit CScriptLoader(std::shared_ptr<CFileFactory> files = nullptr);

    // The character-set kind scripts are parsed in: 0 Shift_JIS or 2 UTF-8.
    void setCharset(int kind) { charset_ = kind; }
    int getCharset() const { return charset_; }
    // Null leaves the code of "lua" blocks unrun (it is still dropped from the blocks).
    void setLuaRunner(ILuaRunner* runner) { lua_ = runner; }
    void setLogger(LogCallback log) { log_ = std::move(log); }

    // Loads the script `name` unless it is filed already. On success `name` holds the key it is filed
    // under: the name itself, or the name followed by ".iet" when only that opened (or is filed).
    // True on failure: neither name opens, or a compiled file is damaged; nothing is filed then.
    [[nodiscard]] bool loadScript(std::string& name);

    // True when `name` is filed, by the name itself or with ".iet".
    bool isFiled(const std::string& name) const {
        return scripts_.count(name) || scripts_.count(name + ".iet");
    }
    // True when `name` is filed, or opens by the name itself or with ".iet" (nothing is read).
    bool canOpen(const std::string& name) const;
    // The file filed under `name`, or null.
    const CScriptFile* find(const std::string& name) const;
    const std::map<std::string, CScriptFile>& getScripts() const { return scripts_; }
    // Forgets every loaded file (the debug reload).
    void clear() { scripts_.clear(); }

    // One file's bytes as blocks and labels, without running Lua: compiled or parsed in `charset`
    // with the given line-tag settings. Parser messages go to `messages`, each "(" line "): " text,
    // and its warnings, in the same form, to `warnings` when given.
    // True when a compiled file is damaged.
    // The blocks keep their share of `bytes`.
    [[nodiscard]] static bool readScript(std::shared_ptr<const std::string> bytes, int charset,
                                         std::shared_ptr<const CIni> tagSettings, CScriptFile& out,
                                         std::vector<std::string>& messages,
                                         std::vector<std::string>* warnings = nullptr);

    // What loadScript(name) would read, chosen as it chooses: `name` the name that opens (the name
    // itself, or with ".iet" when only that opens; empty when neither does) and `file` what it opens,
    // ambiguous too when both names open. A filed name is asked of the files all the same.
    struct CScriptOrigin {
        std::string name;
        CFileOrigin file;
    };
    CScriptOrigin whereLoads(const std::string& name) const;
    // What the file `name` opens as scripts are opened (no ".iet" added); nothing open: no identity.
    CFileOrigin whereOpens(const std::string& name) const;

    // The whole file `name` as scripts are opened (Lua's "file" and "include" read game files the
    // same way). True when it does not open.
    [[nodiscard]] bool readFile(const std::string& name, std::string& bytes);

private:
    void log(int level, const std::string& text) const;
    // Names the packs' entries that `name` (or the name with ".iet") gives in other letters only: a
    // pack answers an entry's exact letters, so the maker must hear which ones the script missed.
    void tellEntryLetters(const std::string& name) const;
    // The file a load of `name` reads, open, with the name that opened it in `key`; null when
    // neither the name nor the name with ".iet" opens.
    std::shared_ptr<CFile> openScript(const std::string& name, std::string& key) const;
    // The whole open file.
    static bool readAll(CFile& file, std::string& bytes);

    std::shared_ptr<CFileFactory> files_;
    int charset_ = 0;
    ILuaRunner* lua_ = nullptr;
    LogCallback log_;
    std::map<std::string, CScriptFile> scripts_;
};

}  // namespace velorin
