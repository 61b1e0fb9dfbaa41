#pragma once
// CCompute: a variable table that evaluates expression texts over its variables.
//
// An expression is a sequence of operands separated by infix operators. An operand is a
// number (decimal or "0x" hexadecimal, with a "+" or "-" sign where it stands first or right
// after an operator), a text literal between quote characters, a variable name whose parts
// may be computed by parenthesised expressions (arr.(i) names arr.2 when i is 2), or a
// parenthesised expression. One left-to-right scan builds a flat token list; then one pass
// per precedence level folds it, each level associating to the left. An invalid expression
// evaluates to the empty text, without a message.
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "script/values/variables.h"

namespace velorin {

class CCompute : public CVariables {
public:
    // Operator codes (bit flags); the comment gives the text and the precedence level,
    // 1 binding tightest.
    enum Operator : int {
        OP_MUL = 4,        // "*"  1
        OP_DIV = 8,        // "/"  1
        OP_MOD = 16,       // "%"  1
        OP_ADD = 32,       // "+"  2, a sum of numbers, else the texts joined
        OP_SUB = 64,       // "-"  2
        OP_LT = 512,       // "<"  3
        OP_GT = 1024,      // ">"  3
        OP_LE = 2048,      // "<=" 3
        OP_GE = 4096,      // ">=" 3
        OP_EQ = 8192,      // "==" 4, texts compared as texts
        OP_NE = 16384,     // "!=" 4
        OP_AND = 0x40000,  // "&&" 5, both sides always evaluated
        OP_OR = 0x80000,   // "||" 6
    };

    struct CToken {
        enum Kind : int { VALUE = 1, OPERATOR = 2 };
        int kind = VALUE;
        CVariant* value = nullptr;  // null when a parenthesised part was invalid
        int op = 0;
    };

    // The result's text, or "" when the expression is invalid. The text ends at its first
    // NUL byte. Reading a missing variable creates it with the integer 0, also when the
    // expression turns out invalid.
    std::string evaluate(std::string_view expression);

    void addQuoteChar(char c);
    bool isQuoteChar(char c) const { return m_quoteMask[static_cast<unsigned char>(c)]; }
    const std::set<char>& getQuoteChars() const { return m_quoteChars; }

    // Character-set kind (0 Shift_JIS, 1 EUC-JP, 2 UTF-8): multibyte characters inside text
    // literals are taken whole, so none of their bytes closes the literal or escapes.
    int getCharset() const { return m_charset; }
    void setCharset(int kind) { m_charset = kind; }

    // The code of the operator that starts at `p` (0 for none) and its length in bytes.
    // A two-byte operator is told by its second byte: when that is "=", only "!=", "<=",
    // "==" and ">=" count, so "+=" is no operator at all.
    static int operatorCode(const char* p, const char* end, int* length = nullptr);

protected:
    void setQuoteChars(const std::set<char>& chars);

    std::set<char> m_quoteChars;
    int m_charset = 0;

private:
    struct CCursor;

    CVariant* parseExpression(CCursor& cursor, int depth);
    // Folds the operators of one precedence level; false when the expression is invalid.
    bool foldLevel(std::vector<CToken>& tokens, int mask, bool skipLeadingOperator);
    CVariant* apply(int op, const CVariant& left, const CVariant& right);
    CVariant* findOrCreate(const std::string& name);
    CVariant* makeInt(int32_t value);
    CVariant* makeString(std::string text);

    bool m_quoteMask[256] = {};
    // Values the evaluator made during one evaluation; a deque keeps their addresses while
    // more are added. Emptied when the evaluation ends.
    std::deque<CVariant> m_temporaries;
};

}  // namespace velorin
