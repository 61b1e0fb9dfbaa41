#include "script/language/velorin_parser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "foundation/pack_file.h"
#include "platform/system/charset.h"

namespace velorin {
namespace {

const char kGoto[] = "\vgoto";
const char kIndex[] = "\vindex";
const char kLuaEnd[] = "[/lua]";

enum Message {
    kLineTagWithoutSettings,
    kLineTagWithoutEntry,
    kElseifWithoutIf,
    kElseifAfterElse,
    kElseWithoutIf,
    kElseAfterElse,
    kEndifWithoutIf,
    kEndloopWithoutLoop,
    kIfNotClosed,
    kLoopNotClosed,
    kScpsupportMode,
    kUnknownDirectiveHead,
    kUnknownDirectiveTail,
    kMessageCount
};

// The parser's messages in the game's character set, converted once per character set.
const std::string& message(Message id) {
    static const char* const kUtf8[kMessageCount] = {
        "スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、無視されます。",
        ("スクリプト内にラインタグを見つけましたが、タグ設定ファイルに該当のタグの設定が見つからないか、"
         "不足しているため、無視されます。"),
        "elseif に対応する if が見つかりません。",
        "else の次に elseif がきています。",
        "else に対応する if が見つかりません。",
        "else の次に else がきています。",
        "/if に対応する if が見つかりません。",
        "/loop に対応する loop が見つかりません。",
        "if に対応する /if が見つかりません。",
        "loop に対応する /loop が見つかりません。",
        "&scpsupport modeパラメータが不正です。",
        "未知のプリプロセッサ ",
        " が見つかりました。無視されます。",
    };
    static int charset = -1;
    static std::array<std::string, kMessageCount> converted;
    if (charset != platform::gameCharset()) {
        charset = platform::gameCharset();
        for (int i = 0; i < kMessageCount; ++i) converted[i] = platform::utf8ToGame(kUtf8[i]);
    }
    return converted[id];
}

// Leading blanks, an optional sign, digits up to the first other byte; no digits give 0.
int32_t decimal(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX) value = INT32_MAX + int64_t{1};
    }
    value = negative ? -value : value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// a < b as std::string compares them. Keys mostly differ in their first byte, which settles the
// order without a call.
bool keyLess(std::string_view a, std::string_view b) {
    if (!a.empty() && !b.empty() && a[0] != b[0])
        return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
    return a < b;
}

// a == b, settled without a call when the sizes or first bytes differ.
bool sameKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.empty() || a[0] == b[0]) && a == b;
}

}  // namespace

CVelorinParser::CVelorinParser() : tagSettings_(readTagSettings()) { init(); }

CVelorinParser::CVelorinParser(std::shared_ptr<const CIni> tagSettings)
    : tagSettings_(std::move(tagSettings)) {
    init();
}

CVelorinParser::~CVelorinParser() = default;

void CVelorinParser::init() {
    CAttributeStore& store = blocks_.getStore();
    dataKey_ = store.appendText("data");
    indexKey_ = store.appendText(kIndex);
    printName_ = store.appendText("print");
    clickName_ = store.appendText("@");
    gotoName_ = store.appendText(kGoto);
    addClickMark('@');
    setLineCommandPrefixes("*");
    addTagBracket('[', ']');
    addLineComment("//");
    addLineComment(";");
    addBlockComment("/*", "*/");
    lineTags_ = true;
}

std::shared_ptr<const CIni> CVelorinParser::readTagSettings() {
    CVelorinPackFile file;
    if (file.open("tag.ini")) return nullptr;
    long size = file.getSize();
    if (size < 0) return nullptr;
    std::string text(static_cast<size_t>(size), '\0');
    text.resize(file.read(text.data(), text.size()));
    auto ini = std::make_shared<CIni>();
    ini->setCharsetKind(0);
    ini->parse(text);
    return ini;
}

void CVelorinParser::setText(std::shared_ptr<const std::string> text, int charset) {
    CScriptParser::setText(*text, charset);
    source_ = std::move(text);
}

void CVelorinParser::setText(std::string_view text, int charset) {
    CScriptParser::setText(text, charset);
    source_.reset();
}

void CVelorinParser::parse() {
    if (!inserting_) {
        // Room for a block per 16 bytes and two attributes each spares the moves of growing lists;
        // scripts hold fewer (about one block per 24 bytes), and pages never written cost nothing.
        // Most texts are places in the script's text; only the few the parser puts together (and the
        // jump targets) are copied.
        const size_t source = static_cast<size_t>(end_ - start_);
        const size_t blocks = source / 16 + 16;
        blocks_.reserve(blocks_.size() + blocks);
        CAttributeStore& store = blocks_.getStore();
        store.reserve(store.getByteCount() + source / 16 + 256, store.size() + 2 * blocks);
        // Without a shared text, the blocks keep a copy: they may outlive the text they came from.
        const std::string_view parsed(start_, source);
        store.setSource(parsed, source_ ? source_ : std::make_shared<const std::string>(parsed));
    }
    CScriptParser::parse();
    if (!inserting_) closeOpenBlocks();
}

void CVelorinParser::parseInline(const std::string& text) {
    if (inserting_) return;
    // Our own copy: a directive inside the inserted text may replace the command being read.
    const std::string inserted = text;
    const char* start = start_;
    const char* cursor = cursor_;
    const char* end = end_;
    const int lineStart = lineStart_;
    const size_t leadingSpaces = plainLeadingSpaces_;
    size_t nul = inserted.find('\0');
    start_ = cursor_ = inserted.data();
    end_ = start_ + (nul == std::string::npos ? inserted.size() : nul);
    lineStart_ = 1;
    inserting_ = true;
    CScriptParser::parse();
    inserting_ = false;
    start_ = start;
    cursor_ = cursor;
    end_ = end;
    lineStart_ = lineStart;
    plainLeadingSpaces_ = leadingSpaces;
}

void CVelorinParser::addError(const std::string& text) { addErrorAt(line_, text); }

void CVelorinParser::addErrorAt(int32_t line, const std::string& text) {
    std::string entry = "(";
    entry += std::to_string(line);
    entry += "): ";
    entry += text;
    messages_.push_back(std::move(entry));
}

void CVelorinParser::onOpenTag(OpenTag how, std::string_view name, int line, int at) {
    // The scan reads on as it always has; these say where a slip of the author's went, since what
    // it swallowed would otherwise vanish without a word.
    std::string text = "\"[" + std::string(name) + "\" ";
    switch (how) {
        case OpenTag::kRunsIntoTag:
            text += "has no \"]\" before the \"[\" on line " + std::to_string(at) +
                    ": what stands between is read as its attributes";
            break;
        case OpenTag::kOpenAtEnd:
            text += "is never closed with \"]\": the rest of the file is read into it and dropped";
            break;
        case OpenTag::kQuoteOpenAtEnd:
            text += "opens a quoted value on line " + std::to_string(at) +
                    " that is never closed: the rest of the file is read into it and dropped";
            break;
    }
    addErrorAt(line, text);
}

void CVelorinParser::onCommentInText(std::string_view marker, int line) {
    // An inserted command is the author's settings, not a line of the script.
    if (inserting_) return;
    const std::string shown(marker);
    std::string escaped;
    for (const char c : marker) escaped += {'\\', c};
    warnings_.push_back(
        "(" + std::to_string(line) + "): \"" + shown +
        "\" inside a line of text begins a comment: the rest of the line is not read, any \"@\" "
        "or tag in it too (write \"" +
        escaped + "\" to show it as text)");
}

void CVelorinParser::setTarget(int32_t block, int32_t target) {
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, target);
    const std::string_view value(digits, static_cast<size_t>(written.ptr - digits));
    // A control block's target is the entry appendBlock gave it, the only one with the parser's key.
    blocks_.setAttribute(static_cast<size_t>(block), kIndex, value);
}

void CVelorinParser::appendBlock(CAttributeStore::Text name, const CTagAttributes& attributes, bool control) {
    CAttributeStore& store = blocks_.getStore();
    const size_t count = attributes.size();
    const uint32_t first = store.size();
    if (count <= 1 && !control) {
        if (count == 1)
            (void)store.addEntry({store.addText(attributes[0].key), store.addText(attributes[0].value)});
        blocks_.append(name, line_, first, static_cast<uint32_t>(count));
        return;
    }
    // Sorted by key; of equal keys the later one counts, as it would have replaced the earlier.
    // An insertion sort: tags carry a few attributes, and std::stable_sort would allocate a buffer.
    // Most tags fit the array on the stack.
    uint32_t few[16];
    if (count > std::size(few)) order_.resize(count);
    uint32_t* const order = count > std::size(few) ? order_.data() : few;
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = i;
        for (; at > 0 && keyLess(attributes[i].key, attributes[order[at - 1]].key); --at)
            order[at] = order[at - 1];
        order[at] = i;
    }
    bool targetAdded = false;
    auto addTarget = [&] {
        // Every control block gets its target before the parse ends (closeOpenBlocks).
        (void)store.addEntry({indexKey_, CAttributeStore::Text{0, 0}});
        targetAdded = true;
    };
    for (size_t i = 0; i < count; ++i) {
        const CTagAttributes::Attribute& attribute = attributes[order[i]];
        if (i + 1 < count && sameKey(attributes[order[i + 1]].key, attribute.key)) continue;
        // The parser's own key replaces one of the script's.
        if (control && attribute.key == kIndex) continue;
        if (control && !targetAdded && std::string_view(kIndex) < attribute.key) addTarget();
        (void)store.addEntry({store.addText(attribute.key), store.addText(attribute.value)});
    }
    if (control && !targetAdded) addTarget();
    blocks_.append(name, line_, first, store.size() - first);
}

void CVelorinParser::appendJump(int32_t target) {
    // Not tagAttributes_: an "elseif" appends its jump while its own attributes wait there.
    appendBlock(gotoName_, noAttributes_, true);
    blocks_.setLine(blocks_.size() - 1, 0);
    if (target >= 0) setTarget(nextIndex() - 1, target);
}

void CVelorinParser::onClickMark(char) { blocks_.append(clickName_, line_, blocks_.getStore().size(), 0); }

void CVelorinParser::onText(std::string_view text) {
    // The leading spaces that stood plain in the source go; an escaped space keeps itself and all after it.
    const size_t removed = std::min(plainLeadingSpaces_, text.size());
    if (removed > 0) {
        if (removed == text.size()) return;
        text.remove_prefix(removed);
    }
    CAttributeStore& store = blocks_.getStore();
    const uint32_t first = store.size();
    (void)store.addEntry({dataKey_, store.addText(text)});
    blocks_.append(printName_, line_, first, 1);
}

void CVelorinParser::onLine(char prefix, const std::string& name, const std::vector<std::string>& values) {
    if (prefix == '*') {
        labels_[name] = nextIndex();
        return;
    }
    LineTag& lineTag = readLineTags_[line_];
    lineTag = LineTag{name, commandLine_, false};
    CTagAttributes& attributes = tagAttributes_;
    attributes.clear();
    if (!values.empty()) {
        if (!tagSettings_) {
            addError(message(kLineTagWithoutSettings));
            lineTag.dropped = true;
            return;
        }
        for (size_t i = 0; i < values.size(); ++i) {
            std::string key = tagSettings_->getString(name, std::to_string(i));
            if (key.empty()) {
                addError(message(kLineTagWithoutEntry));
                lineTag.dropped = true;
                return;
            }
            attributes.set(key, values[i]);
        }
    }
    onTag(0, 0, name, attributes);
}

void CVelorinParser::parseLine(char prefix) {
    commandLine_ = line_;
    CScriptParser::parseLine(prefix);
}

void CVelorinParser::onTag(char, char, std::string_view name, CTagAttributes& attributes) {
    if (name.empty()) return;
    if (name[0] == '&') {
        CScriptBlock::Attributes map;
        for (size_t i = 0; i < attributes.size(); ++i)
            map[std::string(attributes[i].key)] = std::string(attributes[i].value);
        onDirective(std::string(name), map);
        return;
    }
    // Only names that begin like a control tag need the comparisons below.
    const char first = name[0];
    if (first != 'i' && first != 'e' && first != 'l' && first != '/') {
        appendBlock(blocks_.getStore().addText(name), attributes, false);
        return;
    }
    bool control = false;
    if (name == "if") {
        ifStack_.push_back(OpenIf{nextIndex(), line_, jumps_.size()});
        control = true;
    } else if (name == "elseif" || name == "else") {
        const bool isElse = name == "else";
        if (ifStack_.empty()) {
            addError(message(isElse ? kElseWithoutIf : kElseifWithoutIf));
            return;
        }
        OpenIf& open = ifStack_.back();
        if (open.pending < 0) {
            addError(message(isElse ? kElseAfterElse : kElseifAfterElse));
            return;
        }
        // The branch before ends with a jump to the end of the whole "if".
        jumps_.push_back(nextIndex());
        appendJump(-1);
        // The failed condition before lands on this "elseif", or at the start of the else branch.
        setTarget(open.pending, nextIndex());
        if (isElse) {
            open.pending = -1;
            return;
        }
        open.pending = nextIndex();
        control = true;
    } else if (name == "/if") {
        if (ifStack_.empty()) {
            addError(message(kEndifWithoutIf));
            return;
        }
        OpenIf& open = ifStack_.back();
        if (open.pending >= 0) setTarget(open.pending, nextIndex());
        for (size_t i = open.jumps; i < jumps_.size(); ++i) setTarget(jumps_[i], nextIndex());
        jumps_.resize(open.jumps);
        ifStack_.pop_back();
        return;
    } else if (name == "loop") {
        loopStack_.push_back(nextIndex());
        control = true;
    } else if (name == "/loop") {
        if (loopStack_.empty()) {
            addError(message(kEndloopWithoutLoop));
            return;
        }
        const int32_t loop = loopStack_.back();
        loopStack_.pop_back();
        appendJump(loop);
        setTarget(loop, nextIndex());
        return;
    } else if (name == "lua") {
        readLua(attributes);
    }
    appendBlock(blocks_.getStore().addText(name), attributes, control);
}

void CVelorinParser::readLua(CTagAttributes& attributes) {
    // The code is taken as it stands: no comments, escapes or blanks are interpreted in it.
    const size_t markLength = std::strlen(kLuaEnd);
    const char* code = cursor_;
    while (cursor_ < end_) {
        if (*cursor_ == '[' && startsWith(kLuaEnd)) {
            attributes.setViews("script", std::string_view(code, static_cast<size_t>(cursor_ - code)));
            // Passed over without advance(): when "[/lua]" starts a line, the line start stays.
            cursor_ += markLength;
            return;
        }
        consumeChar();
    }
}

void CVelorinParser::closeOpenBlocks() {
    // A control tag never closed jumps to the end of the file instead of having no target.
    const int32_t end = nextIndex();
    for (size_t k = 0; k < ifStack_.size(); ++k) {
        const OpenIf& open = ifStack_[k];
        addErrorAt(open.line, message(kIfNotClosed));
        if (open.pending >= 0) setTarget(open.pending, end);
        const size_t jumpsEnd = k + 1 < ifStack_.size() ? ifStack_[k + 1].jumps : jumps_.size();
        for (size_t i = open.jumps; i < jumpsEnd; ++i) setTarget(jumps_[i], end);
    }
    for (int32_t loop : loopStack_) {
        addErrorAt(blocks_[static_cast<size_t>(loop)].getLine(), message(kLoopNotClosed));
        setTarget(loop, end);
    }
    ifStack_.clear();
    jumps_.clear();
    loopStack_.clear();
}

void CVelorinParser::onLineHead() {
    if (!lineHeadCommand_.empty()) parseInline(lineHeadCommand_);
}

void CVelorinParser::onLineEnd(const std::string& lastChar) {
    auto it = lineEndTable_.find(lastChar);
    if (it == lineEndTable_.end()) it = lineEndTable_.find(std::string());
    if (it != lineEndTable_.end()) parseInline(it->second);
    if (!lineEndCommand_.empty()) parseInline(lineEndCommand_);
}

void CVelorinParser::onBlankLine() {
    if (!blankLineCommand_.empty()) parseInline(blankLineCommand_);
}

void CVelorinParser::onDirective(const std::string& name, const CScriptBlock::Attributes& attributes) {
    auto get = [&](const char* key) -> const std::string* {
        auto it = attributes.find(key);
        return it == attributes.end() ? nullptr : &it->second;
    };
    if (name == "&linetag") {
        const std::string* allow = get("allow");
        const std::string* prefix = get("prefix");
        if (allow && decimal(*allow) != 0) {
            if (prefix && !prefix->empty()) {
                // Only lines with the prefix are line tags from here on.
                addLineCommandPrefix((*prefix)[0]);
                lineTags_ = false;
            } else {
                setLineCommandPrefixes("*");
                lineTags_ = true;
            }
        } else {
            setLineCommandPrefixes("*");
            lineTags_ = false;
        }
    } else if (name == "&scpsupport") {
        const std::string* mode = get("mode");
        if (attributes.empty() || (mode && *mode == "init")) {
            lineEndTable_.clear();
        } else if (mode && (*mode == "add" || *mode == "addsp")) {
            const std::string* command = get("command");
            const std::string* character = get("char");
            std::string inserted;
            if (command && !command->empty() && (*command)[0] == '@')
                inserted = "@";
            else
                inserted = "[" + (command ? *command : std::string()) + "]";
            lineEndTable_[character ? *character : std::string()] += inserted;
        } else {
            addError(message(kScpsupportMode));
        }
    } else if (name == "&autoinsert") {
        const std::string* target = get("target");
        const std::string* command = get("command");
        std::string text = command ? *command : std::string();
        if (!target) return;
        if (*target == "blankline")
            blankLineCommand_ = std::move(text);
        else if (*target == "linehead")
            lineHeadCommand_ = std::move(text);
        else if (*target == "lineend")
            lineEndCommand_ = std::move(text);
    } else {
        addError(message(kUnknownDirectiveHead) + name + message(kUnknownDirectiveTail));
    }
}

}  // namespace velorin
