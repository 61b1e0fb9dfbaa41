#pragma once
// CScriptParser: the general scanner under the script parser. It owns the cursor, the line count and
// the character classes (click marks, tag brackets, comment markers, line-command prefixes, the
// escape byte), runs the scanning loop, and reports what it finds through virtual callbacks that do
// nothing here. CVelorinParser gives them meaning.
//
// Every test for a mark, bracket, quote, escape or delimiter is made at a character start: a
// multibyte character is always consumed whole, so a Shift_JIS trail byte equal to '@', '[', '\' or
// ']' has no effect.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velorin {

// The attributes of one tag as the scanner read them, in source order. A key may come twice; the
// later one counts. Keys and values are views: of the source where they stand in it as one piece,
// otherwise of the attribute's own texts, which keep their capacity from tag to tag, so reading a
// tag allocates nothing once the parser has seen a few.
class CTagAttributes {
public:
    struct Attribute {
        std::string_view key;
        std::string_view value;
        // What key and value view when the scanner had to put them together.
        std::string keyText;
        std::string valueText;
    };

    void clear() { size_ = 0; }
    // A new last attribute with an empty key and value; its texts hold what they held (a reader
    // that fills them empties them first).
    Attribute& add() {
        if (size_ == capacity_) grow();
        Attribute& attribute = attributes_[size_++];
        attribute.key = attribute.value = std::string_view();
        return attribute;
    }
    void removeLast() { --size_; }
    // Adds an attribute, copies of `key` and `value`, that overrides any earlier one of the same key.
    void set(std::string_view key, std::string_view value) {
        Attribute& attribute = add();
        attribute.keyText.assign(key);
        attribute.valueText.assign(value);
        attribute.key = attribute.keyText;
        attribute.value = attribute.valueText;
    }
    // As set, with views that must last as long as these attributes are read.
    void setViews(std::string_view key, std::string_view value) {
        Attribute& attribute = add();
        attribute.key = key;
        attribute.value = value;
    }
    size_t size() const { return size_; }
    const Attribute& operator[](size_t i) const { return attributes_[i]; }

private:
    // Makes room for one more; views of an attribute's own texts follow them to their new place.
    void grow() {
        std::vector<Attribute> grown(attributes_.size() + 8);
        for (size_t i = 0; i < attributes_.size(); ++i) {
            Attribute& from = attributes_[i];
            Attribute& to = grown[i];
            const bool ownKey = from.key.data() == from.keyText.data();
            const bool ownValue = from.value.data() == from.valueText.data();
            to.keyText = std::move(from.keyText);
            to.valueText = std::move(from.valueText);
            to.key = ownKey ? std::string_view(to.keyText) : from.key;
            to.value = ownValue ? std::string_view(to.valueText) : from.value;
        }
        attributes_.swap(grown);
        capacity_ = attributes_.size();
    }

    std::vector<Attribute> attributes_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

class CScriptParser {
public:
    CScriptParser();
    virtual ~CScriptParser();
    CScriptParser(const CScriptParser&) = delete;
    CScriptParser& operator=(const CScriptParser&) = delete;

    // Points the parser at `text`, read up to its first 0 byte, in the character-set kind `charset`
    // (0 Shift_JIS, 1 EUC-JP, 2 UTF-8). The bytes are not copied: they must outlive parse().
    virtual void setText(std::string_view text, int charset);
    // Scans from the cursor to the end of the text.
    virtual void parse();

    int getLine() const { return line_; }
    int getCharset() const { return charset_; }

protected:
    // The callbacks. `values` of onLine is empty for a line without values; `lastChar` of onLineEnd is
    // the last character gathered into the line's text. onTag may change the attributes it is given;
    // they, the name of onTag and the text of onText last until the scanner reads on.
    virtual void onClickMark(char mark);
    virtual void onLine(char prefix, const std::string& name, const std::vector<std::string>& values);
    virtual void onTag(char open, char close, std::string_view name, CTagAttributes& attributes);
    virtual void onLineHead();
    virtual void onText(std::string_view text);
    virtual void onLineEnd(const std::string& lastChar);
    virtual void onBlankLine();
    // How a tag was left open. kRunsIntoTag: the bracket of another tag stands among its attributes
    // before its close, so what lies between became attributes (it is still read as a tag);
    // kOpenAtEnd: the text ends inside it; kQuoteOpenAtEnd: a quoted value of it runs to the end.
    // `line` is the line of its bracket, `at` that of the other bracket or of the quote. Only the
    // last two drop the tag; nothing here changes what the scan reads.
    enum class OpenTag { kRunsIntoTag, kOpenAtEnd, kQuoteOpenAtEnd };
    virtual void onOpenTag(OpenTag how, std::string_view name, int line, int at);
    // A line comment that begins after message text on the same line: `marker` ("//" or ";") on
    // `line`. The rest of the line, its click marks and tags included, is a comment; a slip that is
    // easy to make in prose, so the engine's parser points it out. Nothing here changes the scan.
    virtual void onCommentInText(std::string_view marker, int line);

    // A command line after its prefix (0 for a line tag): the name, then comma-separated values.
    virtual void parseLine(char prefix);
    // A tag after its opening bracket: the name, then keyed, quoted and positional attributes.
    virtual void parseTag(char open);
    // Message text up to a click mark, a tag bracket or the end of the line.
    virtual void parseText();
    // Passes over tabs, carriage returns, comments, and (when asked) spaces and line breaks. True
    // when it passed over anything.
    virtual bool skipBlanks(bool spaces, bool lineBreaks);
    // Appends the text up to the first of `delimiters` to `out`; the escape byte takes the next
    // character literally. The cursor stops on the delimiter.
    virtual void scanUntilRaw(const char* delimiters, std::string& out);
    // As scanUntilRaw, but a tab, carriage return or comment also ends the scan (after it).
    virtual void scanUntil(const char* delimiters, std::string& out);

    // Consumes one byte: a line break counts a line and a line start, any other byte ends the line
    // start. Nothing at the end of the text.
    void advance() {
        if (cursor_ >= end_) return;
        if (*cursor_ == '\n') {
            ++line_;
            ++lineStart_;
        } else {
            lineStart_ = 0;
        }
        ++cursor_;
    }
    // Consumes one whole character (a multibyte character with its trail bytes, never past the end).
    void consumeChar() {
        unsigned trail = trail_[static_cast<unsigned char>(*cursor_)];
        advance();
        if (trail) cursor_ += std::min<std::ptrdiff_t>(trail, end_ - cursor_);
    }
    bool atEnd() const { return cursor_ >= end_; }
    bool startsWith(std::string_view s) const {
        // A byte loop: the markers are a few bytes long, too short to pay for a memcmp call.
        if (static_cast<size_t>(end_ - cursor_) < s.size()) return false;
        for (size_t i = 0; i < s.size(); ++i)
            if (cursor_[i] != s[i]) return false;
        return true;
    }

    // Character classes; the engine's parser fills them in its constructor.
    void addClickMark(char c) { setClass(c, kClickMark, true); }
    void setLineCommandPrefixes(std::string_view prefixes);
    void addLineCommandPrefix(char c) { setClass(c, kPrefix, true); }
    void addTagBracket(char open, char close);
    void addLineComment(std::string marker);
    void addBlockComment(std::string open, std::string close);

    const char* start_ = nullptr;
    const char* cursor_ = nullptr;
    const char* end_ = nullptr;
    int line_ = 1;
    // Line breaks consumed since the last other byte; above 0 means the cursor is at a line start.
    int lineStart_ = 1;
    int charset_ = 0;
    bool lineTags_ = true;
    char escape_ = '\\';

    // Leading spaces of the text handed to onText that stood plain (unescaped) in the source.
    size_t plainLeadingSpaces_ = 0;
    // The tag being read, reused from tag to tag.
    CTagAttributes tagAttributes_;
    // The marker of the last line comment skipBlanks passed over; parseText clears and reads it.
    const std::string* skippedLineComment_ = nullptr;
    // Off, every attribute takes the general reading; tests turn it off to compare the two.
    bool simpleAttributes_ = true;
    // While on, the scan notes the line of the first unescaped opening bracket it passes over in
    // strayBracketLine_ (the tag reader turns it on for names, keys and unquoted values).
    bool watchBrackets_ = false;
    int strayBracketLine_ = 0;

private:
    enum : uint8_t {
        kClickMark = 1,
        kBracket = 2,
        kPrefix = 4,
        kCommentStart = 8,  // first byte of a line or block comment marker
    };
    void setClass(char c, uint8_t bit, bool on);
    bool has(char c, uint8_t bit) const { return (class_[static_cast<unsigned char>(c)] & bit) != 0; }
    // At a tab, carriage return or comment marker, or a space or line break when asked.
    bool isBlankStart(char c, bool spaces, bool lineBreaks) const;
    void scan(const char* delimiters, std::string& out, bool stopAtBlanks);

    // A set of byte values.
    using ByteSet = std::array<uint64_t, 4>;
    static bool contains(const ByteSet& set, unsigned char c) { return ((set[c >> 6] >> (c & 63)) & 1) != 0; }
    static void insert(ByteSet& set, unsigned char c) { set[c >> 6] |= uint64_t{1} << (c & 63); }
    // Passes over whole characters whose first byte is not in `stops` (which holds '\n'), the bulk of
    // the text, in a loop with one test per character. Returns the start of the last one, or null.
    const char* skipCharacters(const ByteSet& stops) {
        const char* p = cursor_;
        const char* last = nullptr;
        while (p < end_) {
            const auto c = static_cast<unsigned char>(*p);
            if (contains(stops, c)) break;
            last = p++;
            if (const unsigned trail = trail_[c]) p += std::min<std::ptrdiff_t>(trail, end_ - p);
        }
        if (last) lineStart_ = 0;
        cursor_ = p;
        return last;
    }
    // skipCharacters(textStops_) with one table look-up per character: the step to the next
    // character, 0 at a stop.
    const char* skipTextCharacters() {
        const auto* p = reinterpret_cast<const unsigned char*>(cursor_);
        const size_t size = static_cast<size_t>(end_ - cursor_);
        size_t i = 0;
        size_t last = size;
        while (true) {
            // Eight bytes at a time while they are eight one-byte characters or four two-byte ones,
            // none a stop: their look-ups do not wait on each other, where each step of the walk
            // below waits for the one before.
            while (size - i >= 8) {
                const uint8_t* steps = textSteps_.data();
                const unsigned char* q = p + i;
                const unsigned evenAll = steps[q[0]] & steps[q[2]] & steps[q[4]] & steps[q[6]];
                const unsigned evenAny = steps[q[0]] | steps[q[2]] | steps[q[4]] | steps[q[6]];
                if (evenAll == 2 && evenAny == 2) {
                    last = i + 6;
                } else if (evenAll == 1 && evenAny == 1 &&
                           (steps[q[1]] & steps[q[3]] & steps[q[5]] & steps[q[7]]) == 1 &&
                           (steps[q[1]] | steps[q[3]] | steps[q[5]] | steps[q[7]]) == 1) {
                    last = i + 7;
                } else {
                    break;
                }
                i += 8;
            }
            // Then a few characters one by one: a stop, characters of mixed widths, the last bytes.
            bool stopped = false;
            for (int n = 0; n < 4 && i < size; ++n) {
                const uint8_t step = textSteps_[p[i]];
                if (step == 0) {
                    stopped = true;
                    break;
                }
                last = i;
                i += step;
            }
            if (stopped || i >= size) break;
        }
        if (i > size) i = size;
        cursor_ += i;
        if (last == size) return nullptr;
        lineStart_ = 0;
        return reinterpret_cast<const char*>(p + last);
    }
    // The first character start at or after p, for a walk of whole characters from `from` (a
    // character start at or before p).
    const char* characterStart(const char* from, const char* p) const;
    // Whether no byte in [from, p) could run into p as a trail byte, which makes p a character start.
    bool unreachable(const char* from, const char* p) const {
        for (std::ptrdiff_t j = 1; j <= static_cast<std::ptrdiff_t>(maxTrail_) && p - j >= from; ++j)
            if (trail_[static_cast<unsigned char>(p[-j])] >= j) return false;
        return true;
    }
    // Passes over the body of a block comment and its closing marker, or to the end of the text.
    void skipBlockCommentBody(const std::string& close);
    // Whether a line or block comment marker starts at p.
    bool commentAt(const char* p) const;
    void updateStops(unsigned char c);

    // For the simple reading of the tags closed by attributeClose_, per byte value: may it stand in a
    // key, a tag name, an unquoted value, a quoted value without ending it? Keys and names take ASCII
    // only; a value takes whole characters. Made when first needed, again after any class changes.
    // The plain kinds are the same bytes less the lead bytes of multibyte characters.
    enum : uint8_t {
        kKeyByte = 1 << 0,
        kNameByte = 1 << 1,
        kValueByte = 1 << 2,
        kQuotedByte = 1 << 3,
        kPlainValueByte = 1 << 4,
        kPlainQuotedByte = 1 << 5,
        // An ASCII byte that may begin a comment marker and is none of the other stops: part of a
        // name or unquoted value wherever no comment begins at it.
        kCommentByte = 1 << 6,
    };
    void makeAttributeBytes(char close);
    enum class SimpleAttribute { kNone, kRead, kReadAtClose };
    // Reads an attribute of the shape key=value or key="value" (an ASCII key, no blank, comment, escape
    // or line break anywhere, the value ended by a space, line break or the bracket) into `attribute`,
    // as views of the source. Any other shape gives kNone and leaves the cursor and `attribute` (empty)
    // as they were, for the general reading. kRead leaves the cursor after the value, kReadAtClose on
    // the closing bracket.
    // (Both simple readers are inlined into parseTag, their only caller: they run for every tag.)
    [[gnu::always_inline]] inline SimpleAttribute readSimpleAttribute(char close,
                                                                      CTagAttributes::Attribute& attribute);
    // The first byte at or after p whose attribute bits lack all of `bits`, or end_; four at a time.
    const char* skipAttributeBytes(const char* p, uint8_t bits) const {
        auto in = [&](const char* q) {
            return (attributeBytes_[static_cast<unsigned char>(*q)] & bits) != 0;
        };
        for (; end_ - p >= 4; p += 4) {
            if (!in(p)) return p;
            if (!in(p + 1)) return p + 1;
            if (!in(p + 2)) return p + 2;
            if (!in(p + 3)) return p + 3;
        }
        while (p < end_ && in(p)) ++p;
        return p;
    }
    // A tag name of ASCII name bytes ended by a space, line break or the bracket, as a view of the
    // source in `name`; false, with nothing changed, for any other.
    [[gnu::always_inline]] inline bool readSimpleName(char close, std::string_view& name);
    // skipBlanks(true, true), with its commonest case, plain spaces, passed over here.
    void skipTagBlanks() {
        const char* p = cursor_;
        while (p < end_ && *p == ' ') ++p;
        if (p != cursor_) {
            cursor_ = p;
            lineStart_ = 0;
        }
        if (p < end_ && (*p == '\n' || contains(blankStops_, static_cast<unsigned char>(*p))))
            skipBlanks(true, true);
    }

    std::array<uint8_t, 256> class_{};
    std::array<uint8_t, 256> trail_{};
    // The bytes that start a blank (tabs, carriage returns, comment markers), and those that message
    // text must look at: blanks, line breaks, the escape byte, click marks and tag brackets.
    ByteSet blankStops_{};
    ByteSet textStops_{};
    ByteSet openBrackets_{};
    std::array<uint8_t, 256> textSteps_{};
    // The most trail bytes a character of the character set has.
    unsigned maxTrail_ = 0;
    std::array<uint8_t, 256> attributeBytes_{};
    char attributeClose_ = 0;
    bool attributeBytesValid_ = false;
    // Message text, reused from text to text, and a tag name the scanner put together.
    std::string text_;
    std::string name_;
    // The closing bracket of each opening one, 0 for bytes that open no tag.
    std::array<char, 256> closeBrackets_{};
    std::vector<std::string> lineComments_;
    std::vector<std::pair<std::string, std::string>> blockComments_;
};

}  // namespace velorin
