#include "script/values/expression.h"

#include <gtest/gtest.h>

#include <string>

namespace velorin {
namespace {

class ExpressionTest : public ::testing::Test {
protected:
    ExpressionTest() { vars.addQuoteChar('\''); }
    std::string eval(const std::string& expression) { return vars.evaluate(expression); }
    CCompute vars;
};

struct Case {
    const char* expression;
    const char* result;
};

// Expressions over literals only, and their result texts ("" means invalid).
TEST_F(ExpressionTest, LiteralExpressions) {
    const Case cases[] = {
        // precedence and association
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"8 - 2 - 1", "5"},
        {"2 * 3 % 4", "2"},
        {"100 / 10 / 5", "2"},
        {"1 + 2 < 4 == 1", "1"},
        {"1 || 0 && 0", "1"},
        {"(1 || 0) && 0", "0"},
        {"1+2*3-4/2", "5"},
        // every operator
        {"6 * 7", "42"},
        {"7 / 2", "3"},
        {"-7 / 2", "-3"},
        {"7 % 3", "1"},
        {"-7 % 3", "-1"},
        {"7 % -3", "1"},
        {"2 + 3", "5"},
        {"2 - 3", "-1"},
        {"2 < 3", "1"},
        {"3 < 3", "0"},
        {"3 > 2", "1"},
        {"2 > 3", "0"},
        {"3 <= 3", "1"},
        {"4 <= 3", "0"},
        {"3 >= 3", "1"},
        {"2 >= 3", "0"},
        {"3 == 3", "1"},
        {"3 == 4", "0"},
        {"3 != 4", "1"},
        {"3 != 3", "0"},
        {"2 && 3", "1"},
        {"2 && 0", "0"},
        {"0 || 0", "0"},
        {"0 || -1", "1"},
        // signs
        {"-5", "-5"},
        {"+4", "4"},
        {"3 - -2", "5"},
        {"3 * -2", "-6"},
        {"3 - +2", "1"},
        {"--5", ""},
        {"-(1)", ""},
        {"* 2", ""},
        {"1 * * 2", ""},
        // numbers
        {"0x1F + 1", "32"},
        {"0XfF", "255"},
        {"0x", "0"},
        {"007", "7"},
        {"2147483647", "2147483647"},
        {"2147483648", "2147483647"},
        {"99999999999999999999", "2147483647"},
        {"0xFFFFFFFF", "2147483647"},
        {"-2147483648", "-2147483647"},
        {"1.5", ""},
        {"12abc", ""},
        // 32-bit wrapping
        {"2147483647 + 1", "-2147483648"},
        {"-2147483647 - 2", "2147483647"},
        {"65536 * 65536", "0"},
        {"65537 * 65537", "131073"},
        // division faults and the quotient that does not fit
        {"1 / 0", ""},
        {"5 % 0", ""},
        {"(-2147483647 - 1) / -1", ""},
        {"(-2147483647 - 1) % -1", ""},
        {"(-2147483647 - 1) / 1", "-2147483648"},
        {"(-2147483647 - 1) % 2", "0"},
        {"5 % -1", "0"},
        {"1 + 1 / 0 * 0", ""},
        // text literals, escapes, concatenation
        {"'abc'", "abc"},
        {"''", ""},
        {"'abc' + 1", "abc1"},
        {"1 + 'abc'", "1abc"},
        {"'a' + 'b' + 'c'", "abc"},
        {"'1' + 1", "2"},
        {"'0x10' + 1", "17"},
        {"'-' + 1", "1"},
        {"' 1' + 1", " 11"},
        {"'1' + '2'", "3"},
        {"'it\\'s'", "it's"},
        {"'a\\\\b'", "a\\b"},
        {"'a\\nb'", "anb"},
        {"'abc' * 2", "0"},
        {"'7' * '6'", "42"},
        // comparisons as text or number
        {"'1' == 1", "1"},
        {"'01' == 1", "0"},
        {"'01' + 0 == 1", "1"},
        {"'01' != 1", "1"},
        {"'abc' == 'abc'", "1"},
        {"'abc' == 'abd'", "0"},
        {"'abc' < 'abd'", "0"},
        {"'2' < '10'", "1"},
        {"'0x10' > 15", "1"},
        {"'a' && 1", "0"},
        // structure faults
        {"1 +", ""},
        {"1 2", ""},
        {"", ""},
        {"   \t\r\n", ""},
        {"()", ""},
        {"(1) (2)", ""},
        {"1 (2)", ""},
        {"'a' 'b'", ""},
        {"1 'a'", ""},
        {"1 + ()", ""},
        {"(1 +) * 2", ""},
        {"&& 1", ""},
        {"1 ||", ""},
        {"1 = 1", ""},
        {"1 += 2", ""},
        // parentheses
        {"1 + 2) * 10", "3"},
        {"(1 + 2", "3"},
        {"((((4))))", "4"},
        {"(2 * (3 + 4)) - 1", "13"},
        // unclosed literals end the scan and are dropped
        {"'abc", ""},
        {"1 + 'abc", ""},
        {"'abc\\", ""},
        {"'abc\\'", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.expression), c.result) << c.expression;
}

TEST_F(ExpressionTest, VariablesInExpressions) {
    vars.setInt("i", 2);
    vars.setInt("arr.2", 20);
    vars.setInt("arr.3.x", 31);
    vars.setInt("p12", 12);
    vars.setString("s", "05");
    vars.setString("t", "hello");
    vars.setString("x", "y");
    const Case cases[] = {
        {"i", "2"},          {"i * 10 + 1", "21"}, {"arr.(i)", "20"},   {"arr.(i + 1).x", "31"},
        {"p(1)(2)", "12"},   {"arr.(i)+1", "21"},  {"(i)", "2"},        {"s", "05"},
        {"s == 5", "0"},      // a text compares as a text
        {"s + 0 == 5", "1"},  // until arithmetic makes it a number
        {"s + 1", "6"},      {"t + i", "hello2"},  {"i + t", "2hello"}, {"t == 'hello'", "1"},
        {"i==2", "1"},       {"i!=2", "0"},        {"i<3&&i>1", "1"},   {"-i", ""},  // no sign before a name
        {"i i", ""},         {"i 'a'", ""},        {"i'a'", ""},  // a quote character inside a name
        {"arr.(1/0)", ""},   {"arr.(", ""},                       // an empty computed part is invalid
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.expression), c.result) << c.expression;
}

// Names end only at white space, ")", an operator or the end: "=", "!", single "&" and "|"
// belong to the name, and "+=" is not an operator.
TEST_F(ExpressionTest, NameCharacters) {
    vars.setInt("a", 1);
    vars.setInt("b", 1);
    EXPECT_EQ(eval("a=b"), "0");
    EXPECT_NE(vars.find("a=b"), nullptr);
    EXPECT_EQ(eval("a == b"), "1");
    EXPECT_EQ(eval("a+=b"), "0");
    EXPECT_NE(vars.find("a+=b"), nullptr);
    vars.setString("$x!&|_.9", "v");
    EXPECT_EQ(eval("$x!&|_.9"), "v");
}

TEST_F(ExpressionTest, ReadingCreatesMissingVariablesEvenWhenInvalid) {
    EXPECT_EQ(eval("missing"), "0");
    ASSERT_NE(vars.find("missing"), nullptr);
    EXPECT_FALSE(vars.find("missing")->isString());
    EXPECT_EQ(eval("a1 / 0 + b1"), "");
    EXPECT_NE(vars.find("a1"), nullptr);
    EXPECT_NE(vars.find("b1"), nullptr);
    // "&&" and "||" evaluate both sides.
    EXPECT_EQ(eval("0 && c1"), "0");
    EXPECT_NE(vars.find("c1"), nullptr);
    // A name right after a value is refused before it is looked up.
    EXPECT_EQ(eval("1 d1"), "");
    EXPECT_EQ(vars.find("d1"), nullptr);
}

// The result of a lone variable is its value in its current form, and evaluating it does
// not change the stored value.
TEST_F(ExpressionTest, ResultIsTheVariablesCurrentForm) {
    vars.setString("h", "0x10");
    EXPECT_EQ(eval("h"), "0x10");
    EXPECT_EQ(eval("h + 0"), "16");
    EXPECT_TRUE(vars.find("h")->isString());
    EXPECT_EQ(vars.getString("h"), "0x10");
}

TEST_F(ExpressionTest, QuoteCharacters) {
    CCompute plain;
    EXPECT_EQ(plain.evaluate("'abc'"), "0");  // without quote characters "'" belongs to a name
    EXPECT_NE(plain.find("'abc'"), nullptr);
    plain.addQuoteChar('"');
    plain.addQuoteChar('\'');
    EXPECT_EQ(plain.evaluate("\"it'"), "it");  // any quote character closes the literal
    EXPECT_EQ(plain.evaluate("\"a\" + 'b'"), "ab");
}

// Multibyte characters inside a literal are taken whole: a Shift_JIS trail byte 0x5C is not
// an escape, nor is a trail byte that equals a quote character a closing quote.
TEST_F(ExpressionTest, MultibyteCharactersInLiterals) {
    const std::string so = "\x83\x5C";  // a Shift_JIS character whose trail byte is "\"
    EXPECT_EQ(eval("'" + so + "'"), so);
    EXPECT_EQ(eval("'" + so + "' + 'x'"), so + "x");

    CCompute euc;
    euc.setCharset(1);
    euc.addQuoteChar('\xA2');  // the trail byte of the EUC-JP character below
    EXPECT_EQ(euc.evaluate("\xA2\xB0\xA2\xA2"), "\xB0\xA2");
    // A lead byte whose trail runs into the end leaves the literal unclosed.
    EXPECT_EQ(eval("'\x83"), "");

    CCompute utf8;
    utf8.setCharset(2);
    utf8.addQuoteChar('\'');
    EXPECT_EQ(utf8.evaluate("'\xE3\x81\x82' + 1"),
              "\xE3\x81\x82"
              "1");
}

TEST_F(ExpressionTest, TextEndsAtItsFirstNul) {
    EXPECT_EQ(eval(std::string("1 + 2\0 * 10", 11)), "3");
    EXPECT_EQ(eval(std::string("'ab\0c'", 6)), "");
}

TEST_F(ExpressionTest, DeepNestingIsRefusedNotFatal) {
    EXPECT_EQ(eval(std::string(200, '(') + "7"), "7");
    EXPECT_EQ(eval(std::string(100000, '(') + "7"), "");
    EXPECT_EQ(eval("a" + std::string(100000, '(')), "");
}

TEST(OperatorCodeTest, TwoByteOperatorsAreToldByTheSecondByte) {
    struct Op {
        const char* text;
        int code;
        int length;
    };
    const Op ops[] = {
        {"*", CCompute::OP_MUL, 1},
        {"/", CCompute::OP_DIV, 1},
        {"%", CCompute::OP_MOD, 1},
        {"+", CCompute::OP_ADD, 1},
        {"-", CCompute::OP_SUB, 1},
        {"<", CCompute::OP_LT, 1},
        {">", CCompute::OP_GT, 1},
        {"<=", CCompute::OP_LE, 2},
        {">=", CCompute::OP_GE, 2},
        {"==", CCompute::OP_EQ, 2},
        {"!=", CCompute::OP_NE, 2},
        {"&&", CCompute::OP_AND, 2},
        {"||", CCompute::OP_OR, 2},
        {"+=", 0, 0},
        {"=", 0, 0},
        {"!", 0, 0},
        {"&", 0, 0},
        {"|", 0, 0},
        {"a&", 0, 0},
        {"<|", 0, 0},
        {"-1", CCompute::OP_SUB, 1},
        {"<>", CCompute::OP_LT, 1},
    };
    for (const Op& op : ops) {
        std::string text = op.text;
        int length = -1;
        EXPECT_EQ(CCompute::operatorCode(text.data(), text.data() + text.size(), &length), op.code)
            << op.text;
        EXPECT_EQ(length, op.length) << op.text;
    }
}

}  // namespace
}  // namespace velorin
