/*
 * Evaluates an expression text against this variable table. parseExpression scans the text once,
 * left to right, into a flat list of value and operator tokens, and recurses once for each opening
 * parenthesis. foldLevel then collapses that list one precedence level at a time, using
 * kLevelMasks, and calls apply for each operator it folds. Every intermediate value is stored in
 * m_temporaries, and evaluate empties it once the result text is copied out, so token pointers are
 * valid only inside one evaluate call. Names are read and created through the virtual find and
 * setInt, so a subclass decides where they live.
 */
#include "script/values/expression.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "foundation/text.h"

namespace velorin {

namespace {

// Parentheses nest by recursion; a deeper text is refused as invalid instead of running the
// stack out. No script needs anywhere near this many levels.
constexpr int kMaxDepth = 1000;

// One mask per precedence level, tightest first, folded in this order: for 1+2*3 the first pass
// turns 2*3 into 6, and the second turns 1+6 into 7. Index 1 is the additive level, whose leading
// operator foldLevel leaves in place.
constexpr int kLevelMasks[] = {
    CCompute::OP_MUL | CCompute::OP_DIV | CCompute::OP_MOD,
    CCompute::OP_ADD | CCompute::OP_SUB,
    CCompute::OP_LT | CCompute::OP_GT | CCompute::OP_LE | CCompute::OP_GE,
    CCompute::OP_EQ | CCompute::OP_NE,
    CCompute::OP_AND,
    CCompute::OP_OR,
};

// Only these four bytes separate tokens; any other control byte starts a name.
bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Wrapping 32-bit arithmetic, computed unsigned so that overflow is defined.
int32_t wrap(uint32_t bits) { return static_cast<int32_t>(bits); }

}  // namespace

// The scan position. The text ends at `end` or at its first NUL byte, whichever comes first.
struct CCompute::CCursor {
    const char* p;
    const char* end;
    // Past `end` this returns NUL, so the scanner treats a NUL byte and the end of the view alike.
    char at(const char* q) const { return q < end ? *q : '\0'; }
    char peek(size_t offset = 0) const { return at(p + offset); }
};

int CCompute::operatorCode(const char* p, const char* end, int* length) {
    auto at = [&](const char* q) { return q < end ? *q : '\0'; };
    const char first = at(p);
    // The second byte is read only after a non-NUL first byte, so a NUL ends the operator search
    // as well as the text.
    const char second = first ? at(p + 1) : '\0';
    int code = 0;
    int size = 2;
    if (second == '=') {
        switch (first) {
            case '!':
                code = OP_NE;
                break;
            case '<':
                code = OP_LE;
                break;
            case '=':
                code = OP_EQ;
                break;
            case '>':
                code = OP_GE;
                break;
        }
    } else if (second == '&') {
        if (first == '&') code = OP_AND;
    } else if (second == '|') {
        if (first == '|') code = OP_OR;
    } else {
        // Any other second byte makes this a one-byte operator; a lone "=", "&", "|" or "!" gives
        // code 0.
        size = 1;
        switch (first) {
            case '%':
                code = OP_MOD;
                break;
            case '*':
                code = OP_MUL;
                break;
            case '+':
                code = OP_ADD;
                break;
            case '-':
                code = OP_SUB;
                break;
            case '/':
                code = OP_DIV;
                break;
            case '<':
                code = OP_LT;
                break;
            case '>':
                code = OP_GT;
                break;
        }
    }
    // Length 0 for no operator, so a caller that advances by it stays put.
    if (length) *length = code ? size : 0;
    return code;
}

void CCompute::addQuoteChar(char c) {
    m_quoteChars.insert(c);
    // The cast to unsigned char keeps bytes above 127 from indexing the mask below zero; the set
    // and the mask are kept in step.
    m_quoteMask[static_cast<unsigned char>(c)] = true;
}

void CCompute::setQuoteChars(const std::set<char>& chars) {
    m_quoteChars.clear();
    // Both are cleared first, so characters missing from the new set stop counting as quotes.
    std::fill(std::begin(m_quoteMask), std::end(m_quoteMask), false);
    for (char c : chars) addQuoteChar(c);
}

std::string CCompute::evaluate(std::string_view expression) {
    CCursor cursor{expression.data(), expression.data() + expression.size()};
    const CVariant* result = parseExpression(cursor, 0);
    // The result may point into m_temporaries, so its text is copied before they are cleared.
    std::string text = result ? result->getString() : std::string();
    m_temporaries.clear();
    return text;
}

// emplace_back on a deque leaves existing elements in place, so pointers already held in tokens
// stay valid.
CVariant* CCompute::makeInt(int32_t value) { return &m_temporaries.emplace_back(value); }

CVariant* CCompute::makeString(std::string text) { return &m_temporaries.emplace_back(std::move(text)); }

CVariant* CCompute::findOrCreate(const std::string& name) {
    // Through the virtual table operations, so that a store with scopes reads its innermost
    // scope first and creates missing names in its global table.
    CVariant* value = find(name);
    if (!value) {
        // setInt returns no pointer, so the new variable is found again through find.
        setInt(name, 0);
        value = find(name);
    }
    return value;
}

// Parses one nesting level and stops at its ')' or at the end of the text. While a name is being
// read, `segment` marks where its literal text resumes and `prefix` holds everything before it.
// For arr.(i) with i = 2, the '(' makes prefix "arr." and the recursion returns 2. The ')' is
// consumed by the recursion, so prefix becomes "arr.2", and the end of the text pushes the
// variable arr.2.
CVariant* CCompute::parseExpression(CCursor& cursor, int depth) {
    // Too deep: the null result makes the caller treat the text as invalid.
    if (depth > kMaxDepth) return nullptr;

    std::vector<CToken> tokens;
    bool inName = false;
    const char* segment = nullptr;  // start of the name's current literal segment
    std::string prefix;             // the name's text before `segment`, computed parts included

    // Callers call this only on a non-empty list.
    auto lastIsOperator = [&] { return tokens.back().kind == CToken::OPERATOR; };
    // Two values in a row make the expression invalid.
    auto valueMayFollow = [&] { return tokens.empty() || lastIsOperator(); };
    auto pushValue = [&](CVariant* value) { tokens.push_back({CToken::VALUE, value, 0}); };
    // Ends the name at the cursor; false when it follows another value.
    auto endName = [&] {
        inName = false;
        if (!valueMayFollow()) return false;
        prefix.append(segment, cursor.p);
        pushValue(findOrCreate(prefix));
        return true;
    };

    for (;;) {
        const char c = cursor.peek();
        if (inName) {
            if (c == '\0') {
                if (!endName()) return nullptr;
                break;
            }
            if (isWhite(c)) {
                if (!endName()) return nullptr;
                ++cursor.p;
                continue;
            }
            // A quote character inside a name makes the expression invalid.
            if (isQuoteChar(c)) return nullptr;
            if (c == '(') {
                prefix.append(segment, cursor.p);
                ++cursor.p;
                const CVariant* part = parseExpression(cursor, depth + 1);
                if (!part) return nullptr;
                prefix += part->getString();
                segment = cursor.p;
                continue;
            }
            if (c == ')') {
                if (!endName()) return nullptr;
                ++cursor.p;
                break;
            }
            if (operatorCode(cursor.p, cursor.end)) {
                // The operator itself is read outside the name on the next turn.
                if (!endName()) return nullptr;
                continue;
            }
            // Any other byte, digits included, belongs to the name, so "a1" is one name.
            ++cursor.p;
            continue;
        }

        if (c == '\0') break;
        if (isWhite(c)) {
            ++cursor.p;
            continue;
        }

        if (isDigit(c)) {
            // Saturates at the largest int32; the accumulator stops growing past that.
            constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
            int64_t number = 0;
            if (c == '0' && (cursor.peek(1) == 'x' || cursor.peek(1) == 'X')) {
                cursor.p += 2;
                for (int digit; (digit = hexDigitValue(cursor.peek())) >= 0; ++cursor.p)
                    number = std::min(number * 16 + digit, kMax + 1);
            } else {
                for (; isDigit(cursor.peek()); ++cursor.p)
                    number = std::min(number * 10 + (cursor.peek() - '0'), kMax + 1);
            }
            bool negate = false;
            if (!tokens.empty()) {
                // A number right after a value, as in (1)2, is invalid.
                if (!lastIsOperator()) return nullptr;
                const bool signPosition =
                    tokens.size() == 1 || tokens[tokens.size() - 2].kind == CToken::OPERATOR;
                // An operator that stands first or follows another operator is a sign. In 3*-2 the
                // list is [3, *, -], so the "-" is popped and -2 is pushed; in 2-5 the "-" follows
                // a value and stays binary.
                if (signPosition) {
                    const int sign = tokens.back().op;
                    if (sign != OP_ADD && sign != OP_SUB) return nullptr;
                    negate = sign == OP_SUB;
                    tokens.pop_back();
                }
            }
            const int32_t value = static_cast<int32_t>(std::min(number, kMax));
            pushValue(makeInt(negate ? -value : value));
            continue;
        }

        if (isQuoteChar(c)) {
            ++cursor.p;
            std::string text;
            bool closed = false;
            for (;;) {
                const char d = cursor.peek();
                if (d == '\0') break;
                ++cursor.p;
                if (isQuoteChar(d)) {
                    closed = true;
                    break;
                }
                int trail = 0;
                // For a lead byte, the number of trail bytes that isLeadByte reports is copied as
                // it stands. A NUL among those trail bytes leaves the literal unclosed.
                if (isLeadByte(static_cast<unsigned char>(d), &trail, m_charset)) {
                    text += d;
                    for (; trail > 0 && cursor.peek() != '\0'; --trail) text += *cursor.p++;
                    if (trail > 0) break;
                    continue;
                }
                // A backslash makes the next byte literal, so it can hold a quote character.
                if (d == '\\') {
                    if (cursor.peek() == '\0') break;
                    text += *cursor.p++;
                    continue;
                }
                text += d;
            }
            // An unclosed literal is dropped and ends the scan.
            if (!closed) break;
            if (!valueMayFollow()) return nullptr;
            pushValue(makeString(std::move(text)));
            continue;
        }

        int length = 0;
        // Operators are pushed even when two meet; foldLevel rejects such a pair.
        if (const int op = operatorCode(cursor.p, cursor.end, &length)) {
            tokens.push_back({CToken::OPERATOR, nullptr, op});
            cursor.p += length;
            continue;
        }

        if (c == '(') {
            if (!valueMayFollow()) return nullptr;
            ++cursor.p;
            // A null result from an invalid part is pushed anyway and rejected by the check after
            // the scan.
            pushValue(parseExpression(cursor, depth + 1));
            continue;
        }

        if (c == ')') {
            // Ends this level; at the outermost one whatever follows is ignored.
            ++cursor.p;
            break;
        }

        // Any other byte starts a name. A single "=" is not an operator, so in a = 1 it becomes a
        // second value right after a, and the text is invalid.
        inName = true;
        prefix.clear();
        segment = cursor.p;
        ++cursor.p;
    }

    // An empty text, or "()", evaluates to the empty text.
    if (tokens.empty()) return nullptr;
    for (const CToken& token : tokens)
        if (token.kind == CToken::VALUE && !token.value) return nullptr;
    for (size_t level = 0; level < std::size(kLevelMasks); ++level)
        if (!foldLevel(tokens, kLevelMasks[level], level == 1)) return nullptr;
    // Left over only when the text began with an operator that no number took as its sign.
    if (tokens.front().kind == CToken::OPERATOR) return nullptr;
    // Every operator has now been folded, and two values never stand next to each other, so one
    // value is left.
    return tokens.front().value;
}

// Compacts the list in place: `out` is the write index, each result replaces its left operand at
// out - 1, and ++i skips the right operand. For 8-3-2 at the additive level, 8-3 gives 5 in slot 0
// and then 5-2 gives 3. That is left association.
bool CCompute::foldLevel(std::vector<CToken>& tokens, int mask, bool skipLeadingOperator) {
    size_t out = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const CToken& token = tokens[i];
        const bool fold =
            token.kind == CToken::OPERATOR && (token.op & mask) && !(skipLeadingOperator && out == 0);
        if (!fold) {
            tokens[out++] = token;
            continue;
        }
        // The operator needs a value on each side; in 1+*2 the "*" follows the "+" and folding
        // fails.
        if (out == 0 || tokens[out - 1].kind != CToken::VALUE) return false;
        if (i + 1 >= tokens.size() || tokens[i + 1].kind != CToken::VALUE) return false;
        CVariant* result = apply(token.op, *tokens[out - 1].value, *tokens[i + 1].value);
        if (!result) return false;
        tokens[out - 1].value = result;
        ++i;
    }
    tokens.resize(out);
    return true;
}

// Operands are read as integers only where a case calls a() or b(). A text reads through
// readNumber, so 'abc' < 'abd' compares 0 with 0. Each result is stored in m_temporaries.
CVariant* CCompute::apply(int op, const CVariant& left, const CVariant& right) {
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const auto a = [&] { return left.getInt(); };
    const auto b = [&] { return right.getInt(); };
    switch (op) {
        case OP_MUL:
            // The multiplication runs on unsigned values so it wraps: 65536 * 65536 gives 0.
            return makeInt(wrap(static_cast<uint32_t>(a()) * static_cast<uint32_t>(b())));
        case OP_DIV:
        case OP_MOD: {
            const int32_t x = a();
            const int32_t y = b();
            // The quotient of the smallest int32 by -1 does not fit: invalid, like a zero divisor.
            if (y == 0 || (x == kMin && y == -1)) return nullptr;
            // C++ division truncates toward zero: -7 / 2 is -3 and -7 % 2 is -1.
            return makeInt(op == OP_DIV ? x / y : x % y);
        }
        case OP_ADD:
            // Two numeric texts are added as numbers, so '1' + '2' is 3; 'a' + 1 joins the texts
            // to "a1".
            if (left.isNumber() && right.isNumber())
                return makeInt(wrap(static_cast<uint32_t>(a()) + static_cast<uint32_t>(b())));
            return makeString(left.getString() + right.getString());
        case OP_SUB:
            return makeInt(wrap(static_cast<uint32_t>(a()) - static_cast<uint32_t>(b())));
        case OP_LT:
            return makeInt(a() < b());
        case OP_GT:
            return makeInt(a() > b());
        case OP_LE:
            return makeInt(a() <= b());
        case OP_GE:
            return makeInt(a() >= b());
        case OP_EQ:
        case OP_NE: {
            const bool equal =
                (left.isString() || right.isString()) ? left.getString() == right.getString() : a() == b();
            return makeInt(equal == (op == OP_EQ));
        }
        case OP_AND:
            // Each result is 1 or 0.
            return makeInt(a() != 0 && b() != 0);
        case OP_OR:
            return makeInt(a() != 0 || b() != 0);
    }
    return nullptr;
}

}  // namespace velorin
