/*
 * Tests CVariant, which holds either a 32-bit integer or a text. It checks a new value's default,
 * the decimal text of integers, and how texts read as numbers. It also checks which texts count as
 * numeric and that equalsInt respects that rule. Every numeric case runs through both the static
 * readNumber and a text value's getInt, so the two must agree.
 */
#include "script/values/variant.h"

#include <gtest/gtest.h>

#include <string>

namespace velorin {
namespace {

TEST(VariantTest, NewValueIsTheIntegerZero) {
    CVariant value;
    EXPECT_FALSE(value.isString());
    EXPECT_EQ(value.getInt(), 0);
    // A default value still converts to text and gives its digits.
    EXPECT_EQ(value.getString(), "0");
}

TEST(VariantTest, IntegerTextForms) {
    struct Case {
        int32_t value;
        const char* text;
    };
    // The extremes check that the sign and all ten digits survive, including INT32_MIN, whose
    // magnitude has no positive int32_t.
    for (const Case& c : {Case{0, "0"}, Case{42, "42"}, Case{-7, "-7"}, Case{INT32_MAX, "2147483647"},
                          Case{INT32_MIN, "-2147483648"}}) {
        CVariant value(c.value);
        EXPECT_EQ(value.getString(), c.text) << c.value;
        EXPECT_FALSE(value.isString());
    }
}

// The numeric reading is 32 bits wide whatever the width of long: numbers beyond 32
// unsigned bits read -1, numbers between 2^31 and 2^32 - 1 wrap to negative values.
TEST(VariantTest, NumericReadingOfTexts) {
    struct Case {
        const char* text;
        int32_t expected;
    };
    const Case cases[] = {
        {"12abc", 12},
        {"abc", 0},
        {"-5", -5},
        {"+5", 5},
        {"0x1F", 31},
        {"0X10", 16},
        {"0x", 0},
        {" 42", 42},
        {"\t\n-3", -3},
        {"-0x10", 0},
        {"4294967295", -1},
        {"4294967296", -1},
        {"99999999999999999999", -1},
        {"2147483648", INT32_MIN},
        {"3000000000", static_cast<int32_t>(3000000000u - 4294967296u)},
        {"-4294967295", 1},
        {"-2147483648", INT32_MIN},
        {"0xFFFFFFFF", -1},
        {"0x100000000", -1},
        {"", 0},
        {"-", 0},
        {"0x0x5", 0},
        {"0xg", 0},
        {"007", 7},
        {"1 2", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CVariant::readNumber(c.text), c.expected) << '"' << c.text << '"';
        CVariant value(std::string(c.text));
        EXPECT_EQ(value.getInt(), c.expected) << '"' << c.text << '"';
        // Reading a number out of a text value leaves it a text value.
        EXPECT_TRUE(value.isString());
    }
}

TEST(VariantTest, NumericTest) {
    // A lone minus, a bare 0x prefix and a number too wide for 32 bits all pass, though they read
    // 0, 0 and -1.
    for (const char* yes : {"0", "-", "-12", "0x", "0X1f", "0xABCDEF", "007", "99999999999"})
        EXPECT_TRUE(CVariant::isNumericText(yes)) << yes;
    // Spaces, a plus sign, a decimal point, an exponent and a minus before hex all fail, even
    // where readNumber still finds a value.
    for (const char* no : {"", " 42", "42 ", "--1", "+1", "1.5", "0xg", "-0x1", "x1", "1e3"})
        EXPECT_FALSE(CVariant::isNumericText(no)) << no;
    EXPECT_TRUE(CVariant(5).isNumber());
    EXPECT_FALSE(CVariant(std::string(" 42")).isNumber());
    EXPECT_EQ(CVariant(std::string(" 42")).getInt(), 42);
}

TEST(VariantTest, EqualsIntNeedsANumber) {
    EXPECT_TRUE(CVariant(std::string("5")).equalsInt(5));
    EXPECT_TRUE(CVariant(std::string("0x5")).equalsInt(5));
    EXPECT_TRUE(CVariant(std::string("-")).equalsInt(0));
    EXPECT_FALSE(CVariant(std::string("5a")).equalsInt(5));  // reads 5 but is not a number
    EXPECT_FALSE(CVariant(std::string(" 5")).equalsInt(5));
    EXPECT_TRUE(CVariant(-3).equalsInt(-3));
}

// The converted form is cached; every set must drop it.
TEST(VariantTest, SettingDropsTheCachedForm) {
    CVariant value(12);
    EXPECT_EQ(value.getString(), "12");
    value.setInt(-4);
    EXPECT_EQ(value.getString(), "-4");
    value.setString("0x20");
    // After setString the integer is parsed anew, here as hex 0x20 = 32.
    EXPECT_EQ(value.getInt(), 32);
    value.setString("9");
    EXPECT_EQ(value.getInt(), 9);
    EXPECT_EQ(value.getString(), "9");
    value.setInt(3);
    // setInt also turns the value from text back into an integer.
    EXPECT_FALSE(value.isString());
    EXPECT_EQ(value.getString(), "3");
    EXPECT_EQ(value.getInt(), 3);
}

}  // namespace
}  // namespace velorin
