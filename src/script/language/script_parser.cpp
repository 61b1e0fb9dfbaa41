#include "script/language/script_parser.h"

#include <algorithm>
#include <cstring>

#include "foundation/text.h"

namespace velorin {

CScriptParser::CScriptParser() { setText(std::string_view(), 0); }

CScriptParser::~CScriptParser() = default;

void CScriptParser::setText(std::string_view text, int charset) {
    // The text ends at its first 0 byte, like the C strings scripts were read into.
    size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    start_ = text.data();
    cursor_ = start_;
    end_ = start_ + text.size();
    line_ = 1;
    lineStart_ = 1;
    charset_ = charset;
    maxTrail_ = 0;
    for (int c = 0; c < 256; ++c) {
        int trail = 0;
        trail_[c] =
            isLeadByte(static_cast<unsigned char>(c), &trail, charset) ? static_cast<uint8_t>(trail) : 0;
        maxTrail_ = std::max<unsigned>(maxTrail_, trail_[c]);
        updateStops(static_cast<unsigned char>(c));
    }
}

void CScriptParser::updateStops(unsigned char c) {
    const char ch = static_cast<char>(c);
    const uint64_t bit = uint64_t{1} << (c & 63);
    const bool blank = isBlankStart(ch, false, false);
    blankStops_[c >> 6] = blank ? (blankStops_[c >> 6] | bit) : (blankStops_[c >> 6] & ~bit);
    const bool text = blank || ch == '\n' || ch == escape_ || has(ch, kClickMark | kBracket);
    textStops_[c >> 6] = text ? (textStops_[c >> 6] | bit) : (textStops_[c >> 6] & ~bit);
    textSteps_[c] = text ? 0 : static_cast<uint8_t>(1 + trail_[c]);
    const bool open = has(ch, kBracket);
    openBrackets_[c >> 6] = open ? (openBrackets_[c >> 6] | bit) : (openBrackets_[c >> 6] & ~bit);
    attributeBytesValid_ = false;
}

void CScriptParser::onClickMark(char) {}
void CScriptParser::onLine(char, const std::string&, const std::vector<std::string>&) {}
void CScriptParser::onTag(char, char, std::string_view, CTagAttributes&) {}
void CScriptParser::onLineHead() {}
void CScriptParser::onText(std::string_view) {}
void CScriptParser::onLineEnd(const std::string&) {}
void CScriptParser::onBlankLine() {}
void CScriptParser::onOpenTag(OpenTag, std::string_view, int, int) {}
void CScriptParser::onCommentInText(std::string_view, int) {}

void CScriptParser::setClass(char c, uint8_t bit, bool on) {
    uint8_t& cls = class_[static_cast<unsigned char>(c)];
    cls = on ? (cls | bit) : (cls & ~bit);
    updateStops(static_cast<unsigned char>(c));
}

void CScriptParser::setLineCommandPrefixes(std::string_view prefixes) {
    for (int c = 0; c < 256; ++c) setClass(static_cast<char>(c), kPrefix, false);
    for (char c : prefixes) setClass(c, kPrefix, true);
}

void CScriptParser::addTagBracket(char open, char close) {
    closeBrackets_[static_cast<unsigned char>(open)] = close;
    setClass(open, kBracket, true);
}

void CScriptParser::addLineComment(std::string marker) {
    if (marker.empty()) return;
    setClass(marker[0], kCommentStart, true);
    lineComments_.push_back(std::move(marker));
}

void CScriptParser::addBlockComment(std::string open, std::string close) {
    if (open.empty() || close.empty()) return;
    setClass(open[0], kCommentStart, true);
    blockComments_.emplace_back(std::move(open), std::move(close));
}

bool CScriptParser::isBlankStart(char c, bool spaces, bool lineBreaks) const {
    return c == '\t' || c == '\r' || (spaces && c == ' ') || (lineBreaks && c == '\n') ||
           has(c, kCommentStart);
}

bool CScriptParser::skipBlanks(bool spaces, bool lineBreaks) {
    bool skipped = false;
    while (cursor_ < end_) {
        char c = *cursor_;
        if (c == '\t' || c == '\r') {
            // Passed over without advance(): a line of tabs and carriage returns is still blank.
            ++cursor_;
        } else if ((spaces && c == ' ') || (lineBreaks && c == '\n')) {
            advance();
        } else if (!has(c, kCommentStart)) {
            break;
        } else {
            bool matched = false;
            for (const std::string& marker : lineComments_) {
                if (!startsWith(marker)) continue;
                // The line break stays: it still ends the line for whoever reads on. It is searched
                // for, then made sure of as a character start.
                const char* from = cursor_;
                const char* p = cursor_;
                while (true) {
                    const void* lineBreak = std::memchr(p, '\n', static_cast<size_t>(end_ - p));
                    p = lineBreak ? static_cast<const char*>(lineBreak) : end_;
                    if (p == end_) break;
                    const char* start = characterStart(from, p);
                    if (start == p) break;
                    from = p = start;
                }
                if (p != cursor_) lineStart_ = 0;
                cursor_ = p;
                skippedLineComment_ = &marker;
                matched = true;
                break;
            }
            if (!matched) {
                for (const auto& [open, close] : blockComments_) {
                    if (!startsWith(open)) continue;
                    for (size_t i = 0; i < open.size(); ++i) advance();
                    skipBlockCommentBody(close);
                    matched = true;
                    break;
                }
            }
            if (!matched) break;
        }
        skipped = true;
    }
    return skipped;
}

namespace {

// A hand loop: the delimiter sets are a few bytes, and this runs for every scanned character.
bool isDelimiter(char c, const char* delimiters) {
    for (; *delimiters != '\0'; ++delimiters)
        if (*delimiters == c) return true;
    return false;
}

// By pointer and length: std::string's iterator-range append goes through its general replace.
void appendRange(std::string& out, const char* from, const char* to) {
    out.append(from, static_cast<size_t>(to - from));
}

}  // namespace

void CScriptParser::scan(const char* delimiters, std::string& out, bool stopAtBlanks) {
    ByteSet stops = stopAtBlanks ? blankStops_ : ByteSet{};
    insert(stops, '\n');
    insert(stops, static_cast<unsigned char>(escape_));
    for (const char* d = delimiters; *d != '\0'; ++d) insert(stops, static_cast<unsigned char>(*d));
    if (watchBrackets_)
        for (size_t i = 0; i < stops.size(); ++i) stops[i] |= openBrackets_[i];
    const char* piece = cursor_;
    while (cursor_ < end_) {
        skipCharacters(stops);
        if (cursor_ >= end_) break;
        char c = *cursor_;
        if (stopAtBlanks && isBlankStart(c, false, false)) {
            const char* before = cursor_;
            if (skipBlanks(false, false)) {
                appendRange(out, piece, before);
                return;
            }
        }
        if (isDelimiter(c, delimiters)) {
            appendRange(out, piece, cursor_);
            return;
        }
        if (c == escape_) {
            appendRange(out, piece, cursor_);
            advance();
            piece = cursor_;
            if (cursor_ < end_) consumeChar();
            continue;
        }
        if (watchBrackets_ && strayBracketLine_ == 0 &&
            contains(openBrackets_, static_cast<unsigned char>(c)))
            strayBracketLine_ = line_;
        consumeChar();
    }
    appendRange(out, piece, cursor_);
}

void CScriptParser::scanUntilRaw(const char* delimiters, std::string& out) { scan(delimiters, out, false); }

void CScriptParser::scanUntil(const char* delimiters, std::string& out) { scan(delimiters, out, true); }

void CScriptParser::parse() {
    while (cursor_ < end_) {
        // Most elements start on a byte that cannot begin a blank: no call for them.
        if (contains(blankStops_, static_cast<unsigned char>(*cursor_))) skipBlanks(false, false);
        // No end test here: a text that ends in a comment or tabs after its last line break still
        // reads (empty) text, so the last line gets its "print".
        if (cursor_ >= end_) {
            parseText();
            break;
        }
        char c = *cursor_;
        if (has(c, kClickMark)) {
            onClickMark(c);
            advance();
        } else if (has(c, kBracket)) {
            advance();
            parseTag(c);
        } else if (c == '\n') {
            if (lineStart_ > 0) onBlankLine();
            advance();
        } else if (c == escape_) {
            parseText();
        } else if (lineStart_ > 0 && has(c, kPrefix)) {
            advance();
            parseLine(c);
        } else if (lineStart_ > 0 && lineTags_ &&
                   ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '&')) {
            parseLine(0);
        } else {
            parseText();
        }
    }
}

void CScriptParser::skipBlockCommentBody(const std::string& close) {
    // Character by character, as the body is read: line breaks count, and the marker is looked for
    // only at character starts. The search stops only at line breaks and the marker's first byte.
    const char first = close[0];
    if (first == '\n') {
        while (cursor_ < end_) {
            if (startsWith(close)) {
                for (size_t i = 0; i < close.size(); ++i) advance();
                return;
            }
            consumeChar();
        }
        return;
    }
    const char* from = cursor_;
    const char* p = cursor_;
    // Just after the last line break counted; the line-start count holds while nothing else follows.
    const char* afterBreak = cursor_;
    int lineStart = lineStart_;
    while (true) {
        while (p < end_ && *p != first && *p != '\n') ++p;
        if (p >= end_) break;
        const char* start = characterStart(from, p);
        if (start != p) {
            from = p = start;
            continue;
        }
        if (*p == '\n') {
            ++line_;
            lineStart = p == afterBreak ? lineStart + 1 : 1;
            from = p = afterBreak = p + 1;
            continue;
        }
        if (static_cast<size_t>(end_ - p) >= close.size() &&
            std::memcmp(p, close.data(), close.size()) == 0) {
            lineStart_ = p == afterBreak ? lineStart : 0;
            cursor_ = p;
            for (size_t i = 0; i < close.size(); ++i) advance();
            return;
        }
        from = p;
        p += 1 + std::min<std::ptrdiff_t>(trail_[static_cast<unsigned char>(*p)], end_ - p - 1);
    }
    lineStart_ = end_ == afterBreak ? lineStart : 0;
    cursor_ = end_;
}

bool CScriptParser::commentAt(const char* p) const {
    // A byte loop: the markers are a few bytes long, too short to pay for a memcmp call.
    auto at = [&](const std::string& marker) {
        if (static_cast<size_t>(end_ - p) < marker.size()) return false;
        for (size_t i = 0; i < marker.size(); ++i)
            if (p[i] != marker[i]) return false;
        return true;
    };
    for (const std::string& marker : lineComments_)
        if (at(marker)) return true;
    for (const auto& [open, close] : blockComments_)
        if (at(open)) return true;
    return false;
}

const char* CScriptParser::characterStart(const char* from, const char* p) const {
    if (maxTrail_ == 0 || p == from) return p;
    if (maxTrail_ == 1) {
        // After a byte that cannot lead, a character starts; from there lead bytes pair with the
        // byte after them.
        const char* q = p;
        while (q > from && trail_[static_cast<unsigned char>(q[-1])] != 0) --q;
        return ((p - q) & 1) ? p + 1 : p;
    }
    // From the nearest start that nothing before it can run into (p itself in well-formed text).
    const char* q = from;
    for (const char* r = p; r > from && static_cast<unsigned>(p - r) <= maxTrail_; --r) {
        if (unreachable(from, r)) {
            q = r;
            break;
        }
    }
    while (q < p) q += 1 + trail_[static_cast<unsigned char>(*q)];
    return std::min(q, end_);
}

void CScriptParser::parseText() {
    if (lineStart_ > 0) onLineHead();
    // Most texts are one piece of the source (no escape or comment inside): they are handed on as a
    // view of it, and copied together only when a second piece comes.
    std::string& text = text_;
    text.clear();
    std::string_view single;
    bool joined = false;
    auto join = [&](const char* from, const char* to) {
        if (!joined) text.assign(single);
        joined = true;
        appendRange(text, from, to);
    };
    // The common case, the first piece, inline; joining pieces is the rare one.
    auto add = [&](const char* from, const char* to) __attribute__((always_inline)) {
        if (from == to) return;
        if (!joined && single.empty())
            single = std::string_view(from, static_cast<size_t>(to - from));
        else
            join(from, to);
    };
    auto whole = [&] { return joined ? std::string_view(text) : single; };
    plainLeadingSpaces_ = 0;
    // Counting leading spaces ends at the first other character; when that is plain text, the bulk
    // skip below takes it with the rest.
    bool leading =
        !(cursor_ < end_ && *cursor_ != ' ' && textSteps_[static_cast<unsigned char>(*cursor_)] != 0);
    const char* last = nullptr;
    const char* lastEnd = nullptr;
    const char* piece = cursor_;
    while (true) {
        if (!leading) {
            if (const char* passed = skipTextCharacters()) {
                last = passed;
                lastEnd = cursor_;
            }
        }
        if (cursor_ >= end_) {
            add(piece, cursor_);
            onText(whole());
            return;
        }
        char c = *cursor_;
        if (isBlankStart(c, false, false)) {
            const char* before = cursor_;
            skippedLineComment_ = nullptr;
            if (skipBlanks(false, false)) {
                // Only after text: a comment after nothing but blanks (a tag's, a mark's) is meant.
                if (skippedLineComment_ && !leading) onCommentInText(*skippedLineComment_, line_);
                add(piece, before);
                piece = cursor_;
                continue;
            }
        }
        if (has(c, kClickMark | kBracket)) {
            add(piece, cursor_);
            onText(whole());
            return;
        }
        if (c == '\n') {
            add(piece, cursor_);
            onText(whole());
            onLineEnd(last ? std::string(last, lastEnd) : std::string());
            advance();
            return;
        }
        if (c == escape_) {
            add(piece, cursor_);
            advance();
            piece = cursor_;
            if (cursor_ < end_) {
                leading = false;
                last = cursor_;
                consumeChar();
                lastEnd = cursor_;
            }
            continue;
        }
        if (leading) {
            if (c == ' ')
                ++plainLeadingSpaces_;
            else
                leading = false;
        }
        last = cursor_;
        consumeChar();
        lastEnd = cursor_;
    }
}

void CScriptParser::parseLine(char prefix) {
    static const std::vector<std::string> kNoValues;
    skipBlanks(true, false);
    std::string name;
    scanUntil(" \n", name);
    if (cursor_ >= end_ || *cursor_ == '\n') {
        // A name alone ends the text as it ends a line: a command without values.
        advance();
        if (!name.empty()) onLine(prefix, name, kNoValues);
        return;
    }
    skipBlanks(true, false);
    std::vector<std::string> values;
    while (true) {
        std::string value;
        scanUntilRaw(",\r\n", value);
        values.push_back(std::move(value));
        if (cursor_ >= end_) break;
        bool comma = *cursor_ == ',';
        advance();
        if (!comma) break;
    }
    // The terminator is already consumed, so the line tag carries the line counter as it now stands.
    if (!name.empty()) onLine(prefix, name, values);
}

void CScriptParser::makeAttributeBytes(char close) {
    for (int i = 0; i < 256; ++i) {
        const auto c = static_cast<unsigned char>(i);
        const bool blank =
            contains(blankStops_, c) || c == ' ' || c == '\n' || c == static_cast<unsigned char>(escape_);
        // An opening bracket among a tag's words is left to the general reading, which notes it.
        const bool valueStop =
            blank || c == static_cast<unsigned char>(close) || has(static_cast<char>(c), kBracket);
        const bool ascii = c < 0x80;
        uint8_t bits = 0;
        if (ascii && !valueStop && c != '=') bits |= kKeyByte;
        if (ascii && !valueStop) bits |= kNameByte;
        const bool quotedStop = c == '"' || c == '\n' || c == static_cast<unsigned char>(escape_);
        const bool single = trail_[c] == 0;
        if (!valueStop) bits |= single ? kValueByte | kPlainValueByte : kValueByte;
        if (!quotedStop) bits |= single ? kQuotedByte | kPlainQuotedByte : kQuotedByte;
        if (ascii && has(static_cast<char>(c), kCommentStart) && c != '\t' && c != '\r' && c != ' ' &&
            c != '\n' && c != static_cast<unsigned char>(escape_) && c != static_cast<unsigned char>(close))
            bits |= kCommentByte;
        attributeBytes_[c] = bits;
    }
    attributeClose_ = close;
    attributeBytesValid_ = true;
}

bool CScriptParser::readSimpleName(char close, std::string_view& name) {
    const char* p = cursor_;
    while (true) {
        p = skipAttributeBytes(p, kNameByte);
        if (p >= end_ || !(attributeBytes_[static_cast<unsigned char>(*p)] & kCommentByte) || commentAt(p))
            break;
        ++p;
    }
    if (p == cursor_ || p >= end_ || (*p != ' ' && *p != '\n' && *p != close)) return false;
    name = std::string_view(cursor_, static_cast<size_t>(p - cursor_));
    cursor_ = p;
    lineStart_ = 0;
    return true;
}

CScriptParser::SimpleAttribute CScriptParser::readSimpleAttribute(char close,
                                                                  CTagAttributes::Attribute& attribute) {
    // Nothing changes until the whole attribute has been seen to fit, so giving up costs only the look.
    const char* p = cursor_;
    const char* const key = p;
    p = skipAttributeBytes(p, kKeyByte);
    if (p == key || end_ - p < 2 || *p != '=') return SimpleAttribute::kNone;
    const char* const keyEnd = p++;
    // Whole characters, as the general scan takes them: a trail byte never ends the value.
    // An unquoted value also takes a comment byte where no comment begins.
    auto skipCharacters = [&](uint8_t kind, uint8_t plain, uint8_t comment) {
        while (true) {
            p = skipAttributeBytes(p, plain);
            if (p >= end_) return;
            const auto c = static_cast<unsigned char>(*p);
            if (!(attributeBytes_[c] & kind)) {
                if (!(attributeBytes_[c] & comment) || commentAt(p)) return;
                ++p;
                continue;
            }
            p += 1 + std::min<std::ptrdiff_t>(trail_[c], end_ - p - 1);
        }
    };
    if (*p == '"') {
        const char* const value = ++p;
        skipCharacters(kQuotedByte, kPlainQuotedByte, 0);
        if (p >= end_ || *p != '"') return SimpleAttribute::kNone;
        attribute.key = std::string_view(key, static_cast<size_t>(keyEnd - key));
        attribute.value = std::string_view(value, static_cast<size_t>(p - value));
        cursor_ = p + 1;
        lineStart_ = 0;
        return SimpleAttribute::kRead;
    }
    const char* const value = p;
    skipCharacters(kValueByte, kPlainValueByte, kCommentByte);
    if (p >= end_) return SimpleAttribute::kNone;
    const char c = *p;
    // A blank right after '=' is passed over before the value: not this shape.
    if (c != close && (p == value || (c != ' ' && c != '\n'))) return SimpleAttribute::kNone;
    attribute.key = std::string_view(key, static_cast<size_t>(keyEnd - key));
    attribute.value = std::string_view(value, static_cast<size_t>(p - value));
    cursor_ = p;
    lineStart_ = 0;
    return c == close ? SimpleAttribute::kReadAtClose : SimpleAttribute::kRead;
}

void CScriptParser::parseTag(char open) {
    const char close = closeBrackets_[static_cast<unsigned char>(open)];
    const int tagLine = line_;
    watchBrackets_ = true;
    strayBracketLine_ = 0;

    if (simpleAttributes_ && (!attributeBytesValid_ || attributeClose_ != close)) makeAttributeBytes(close);
    std::string_view name;
    if (!simpleAttributes_ || !readSimpleName(close, name)) {
        skipBlanks(true, false);
        name_.clear();
        const char nameDelimiters[] = {' ', '\n', close, '\0'};
        scanUntil(nameDelimiters, name_);
        name = name_;
    }
    CTagAttributes& attributes = tagAttributes_;
    attributes.clear();
    auto finish = [&] {
        watchBrackets_ = false;
        if (strayBracketLine_ != 0) onOpenTag(OpenTag::kRunsIntoTag, name, tagLine, strayBracketLine_);
        advance();
        if (!name.empty()) onTag(open, close, name, attributes);
    };
    // A word without "=" is the value of the key that counts the positional attributes so far.
    auto makePositional = [](CTagAttributes::Attribute& attribute, int positional) {
        attribute.valueText.swap(attribute.keyText);
        attribute.value = attribute.valueText;
        attribute.keyText = std::to_string(positional);
        attribute.key = attribute.keyText;
    };
    if (cursor_ < end_ && *cursor_ == close) {
        finish();
        return;
    }
    if (simpleAttributes_)
        skipTagBlanks();
    else
        skipBlanks(true, true);
    int positional = 0;
    while (cursor_ < end_) {
        // The bracket after the last attribute (the general reading finds an empty key there).
        if (*cursor_ == close) {
            finish();
            return;
        }
        CTagAttributes::Attribute& attribute = attributes.add();
        if (simpleAttributes_) {
            const SimpleAttribute simple = readSimpleAttribute(close, attribute);
            if (simple == SimpleAttribute::kRead) {
                skipTagBlanks();
                continue;
            }
            if (simple == SimpleAttribute::kReadAtClose) {
                finish();
                return;
            }
        }
        attribute.keyText.clear();
        const char keyDelimiters[] = {' ', '\n', '=', close, '\0'};
        scanUntil(keyDelimiters, attribute.keyText);
        attribute.key = attribute.keyText;
        if (cursor_ < end_ && *cursor_ == close) {
            if (attribute.key.empty())
                attributes.removeLast();
            else
                makePositional(attribute, positional);
            finish();
            return;
        }
        if (cursor_ >= end_ || *cursor_ != '=') skipBlanks(true, true);
        if (cursor_ < end_ && *cursor_ == '=') {
            advance();
            skipBlanks(true, true);
            if (cursor_ < end_ && *cursor_ == '"') {
                const int quoteLine = line_;
                advance();
                attribute.valueText.clear();
                watchBrackets_ = false;
                scanUntilRaw("\"", attribute.valueText);
                watchBrackets_ = true;
                attribute.value = attribute.valueText;
                if (cursor_ >= end_) {
                    watchBrackets_ = false;
                    onOpenTag(OpenTag::kQuoteOpenAtEnd, name, tagLine, quoteLine);
                    return;
                }
                advance();
            } else {
                attribute.valueText.clear();
                const char valueDelimiters[] = {' ', '\n', close, '\0'};
                scanUntil(valueDelimiters, attribute.valueText);
                attribute.value = attribute.valueText;
                if (cursor_ < end_ && *cursor_ == close) {
                    if (attribute.key.empty()) attributes.removeLast();
                    finish();
                    return;
                }
            }
            if (attribute.key.empty()) attributes.removeLast();
            skipBlanks(true, true);
        } else {
            makePositional(attribute, positional);
            ++positional;
        }
    }
    // A tag that the text ends inside is dropped.
    watchBrackets_ = false;
    onOpenTag(OpenTag::kOpenAtEnd, name, tagLine, line_);
}

}  // namespace velorin
