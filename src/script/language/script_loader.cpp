/*
 * Finds, reads and parses scripts through a file factory and files each loaded script under the
 * name it opened as. loadScript is the main path. It reuses a script already filed as NAME or
 * NAME.iet, otherwise opens NAME and then NAME.iet and reads every byte. It warns about UTF-8 text
 * in a Shift_JIS game and passes the bytes to readScript, which uses either the compiled-script
 * reader or the parser with tag.ini. It then runs the code of lua blocks, notes dropped line tags
 * and files the result. canOpen, whereLoads and whereOpens answer questions about a name without
 * loading it.
 */
#include "script/language/script_loader.h"

#include <algorithm>

#include "foundation/file_guard.h"
#include "foundation/pack_file.h"
#include "foundation/text.h"
#include "foundation/unicode.h"
#include "platform/system/charset.h"
#include "script/core/engine_log.h"
#include "script/language/compiled_script.h"
#include "script/language/line_tag_notice.h"
#include "script/language/velorin_parser.h"

namespace velorin {

// With no factory given, scripts are opened through the pack file factory.
CScriptLoader::CScriptLoader(std::shared_ptr<CFileFactory> files)
    : files_(files ? std::move(files) : std::make_shared<CVelorinPackFileFactory>()) {}

// Null when nothing is filed under exactly this name; this lookup does not try ".iet".
const CScriptFile* CScriptLoader::find(const std::string& name) const {
    auto it = scripts_.find(name);
    return it == scripts_.end() ? nullptr : &it->second;
}

bool CScriptLoader::canOpen(const std::string& name) const {
    if (isFiled(name)) return true;
    // Same order as openScript: the name as given, then with ".iet". A false return from open
    // means the file opened.
    for (const std::string& key : {name, name + ".iet"}) {
        std::shared_ptr<CFile> file = files_->create();
        if (file && !file->open(key)) return true;
    }
    return false;
}

void CScriptLoader::log(int level, const std::string& text) const {
    if (log_) log_(level, text);
}

// True on failure: no file object, a failed open, or a failed read.
bool CScriptLoader::readFile(const std::string& name, std::string& bytes) {
    std::shared_ptr<CFile> file = files_->create();
    return !file || file->open(name) || readAll(*file, bytes);
}

bool CScriptLoader::readAll(CFile& file, std::string& bytes) {
    long size = file.getSize();
    // A negative size means the size could not be read.
    if (size < 0) return true;
    bytes.assign(static_cast<size_t>(size), '\0');
    // The text is trimmed to the bytes actually read, so a short read leaves no trailing zeros.
    bytes.resize(file.read(bytes.data(), bytes.size()));
    return false;
}

// `key` is set only when a file opens; null when neither name opens.
std::shared_ptr<CFile> CScriptLoader::openScript(const std::string& name, std::string& key) const {
    for (const std::string& tried : {name, name + ".iet"}) {
        std::shared_ptr<CFile> file = files_->create();
        if (!file || file->open(tried)) continue;
        key = tried;
        return file;
    }
    return nullptr;
}

void CScriptLoader::tellEntryLetters(const std::string& name) const {
    // Only the pack file class reads packs.
    if (!dynamic_cast<CPackFile*>(files_->create().get())) return;
    for (const std::string& tried : {name, name + ".iet"}) {
        // The first name with entries that differ only in letter case gets the warning, and the
        // return below keeps it to one warning.
        const std::vector<CPackEntryName> entries = packEntriesNamedBy(tried);
        if (entries.empty()) continue;
        std::string listed;
        for (const CPackEntryName& entry : entries) {
            if (!listed.empty()) listed += ", ";
            listed += "\"" + shownName(entry.entry) + "\" of \"" + shownName(entry.pack) + "\"";
        }
        log(LOG_LEVEL_WARNING, "script \"" + shownName(tried) + "\" differs from the " +
                                   (entries.size() > 1 ? "entries " : "entry ") + listed +
                                   " in letters only, so it does not open: entries are matched by their "
                                   "exact letters; write the name in the entry's letters");
        return;
    }
}

CScriptLoader::CScriptOrigin CScriptLoader::whereLoads(const std::string& name) const {
    CScriptOrigin where;
    const std::shared_ptr<CFile> file = openScript(name, where.name);
    // Neither name opens: an empty origin.
    if (!file) return where;
    where.file = file->origin();
    // "NAME" beside "NAME.iet": the name answers two files.
    if (where.name == name && !whereOpens(name + ".iet").identity.empty()) {
        where.file.ambiguous = true;
        where.file.answers = {name, name + ".iet"};
    }
    return where;
}

// An empty origin when the name does not open.
CFileOrigin CScriptLoader::whereOpens(const std::string& name) const {
    std::shared_ptr<CFile> file = files_->create();
    return !file || file->open(name) ? CFileOrigin() : file->origin();
}

bool CScriptLoader::readScript(std::shared_ptr<const std::string> bytes, int charset,
                               std::shared_ptr<const CIni> tagSettings, CScriptFile& out,
                               std::vector<std::string>& messages, std::vector<std::string>* warnings) {
    // True only for a broken compiled script. A compiled script leaves `messages`, `warnings` and
    // the line tags untouched.
    if (isCompiledScript(*bytes)) {
        std::vector<CScriptBlock> blocks;
        if (readCompiledScript(*bytes, blocks, out.labels)) return true;
        // Each push_back copies the block's texts into the list's store.
        for (const CScriptBlock& block : blocks) out.blocks.push_back(block);
        return false;
    }
    CVelorinParser parser(std::move(tagSettings));
    parser.setText(std::move(bytes), charset);
    parser.parse();
    out.blocks = std::move(parser.getBlocks());
    out.labels = std::move(parser.getLabels());
    out.lineTags = std::move(parser.getLineTags());
    // The parser's messages and warnings are copied.
    messages = parser.getMessages();
    if (warnings) *warnings = parser.getWarnings();
    return false;
}

bool CScriptLoader::loadScript(std::string& name) {
    const std::string withExtension = name + ".iet";
    // Already filed as given: nothing is read, and `name` stays as it is.
    if (scripts_.count(name)) return false;
    if (scripts_.count(withExtension)) {
        // Filed with the extension: `name` is turned into that key.
        name = withExtension;
        return false;
    }
    std::string key;
    std::string bytes;
    const std::shared_ptr<CFile> file = openScript(name, key);
    if (!file) {
        // The file does not open. Before failing, a pack entry whose name differs only in letter
        // case is reported.
        tellEntryLetters(name);
        return true;
    }
    if (readAll(*file, bytes)) return true;

    // A script saved as UTF-8 in a Shift_JIS game parses, and every text in it shows garbled.
    if (charset_ == kCharsetShiftJis && !isCompiledScript(bytes) &&
        looksLikeUtf8(bytes.data(), bytes.size())) {
        // The reported line is the one holding the first non-ASCII byte: with bytes "a\nb\né", no
        // newline precedes "a", two precede "é", so line = 1 + 2 = 3.
        const size_t first =
            std::find_if(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; }) - bytes.begin();
        const auto line =
            1 + std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(first), '\n');
        log(LOG_LEVEL_ERROR, key + "(" + std::to_string(line) +
                                 "): the script is UTF-8, but without CHARSET=utf-8 in system.ini the game "
                                 "reads it as Shift_JIS and its text shows garbled");
    }

    CScriptFile script;
    std::vector<std::string> messages;
    std::vector<std::string> warnings;
    // "tag.ini" is read afresh for every text file, so edits to it reach the next load.
    auto settings = isCompiledScript(bytes) ? nullptr : CVelorinParser::readTagSettings();
    // A compiled script gets no tag settings.
    if (readScript(std::make_shared<const std::string>(std::move(bytes)), charset_, std::move(settings),
                   script, messages, &warnings)) {
        // Only a compiled script can fail here. The message is converted to the game's character
        // set before it is logged.
        log(LOG_LEVEL_ERROR,
            key + platform::utf8ToGame(": コンパイル済みスクリプトが壊れているため、読み込めません。"));
        return true;
    }

    // The code of a file runs before its blocks are filed; the block keeps its place, not its code.
    for (size_t i = 0; i < script.blocks.size(); ++i) {
        const CScriptBlockView block = script.blocks[i];
        if (block.getName() != "lua") continue;
        std::string error;
        // Without a Lua runner the code does not run, but it is still cleared below.
        if (lua_ && lua_->runLua(std::string(block.getAttribute("script")), error))
            log(LOG_LEVEL_ERROR, key + "(" + std::to_string(block.getLine()) + "): [Lua] " + error);
        // The attribute stays, with an empty value, so the block keeps its place and index.
        script.blocks.setAttribute(i, "script", std::string_view());
    }

    for (const auto& [blockLine, lineTag] : script.lineTags) {
        // A dropped line tag made no block, so this note is its only trace, written whatever the
        // log level.
        if (lineTag.dropped) noteUnusedLineTag(key, lineTag.line, lineTag.name, true);
    }
    // The script is filed before its messages are logged, and each message is prefixed with the
    // key it opened as.
    scripts_.emplace(key, std::move(script));
    for (const std::string& message : messages) log(LOG_LEVEL_ERROR, key + message);
    for (const std::string& warning : warnings) log(LOG_LEVEL_WARNING, key + warning);
    // The caller learns the key actually opened, for example "start.iet" when only that file
    // exists.
    name = key;
    return false;
}

}  // namespace velorin
