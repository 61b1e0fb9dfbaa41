/*
 * Checks the font style record that message layers use: its defaults, how `setFromAttributes`
 * reads tag attribute text into fields, how `toString` writes the fields back as comma-separated
 * key/value text, and how `CSerializer` saves and loads it under a tag. The default face comes
 * from the game charset, a process-wide setting, so each test that reads the face sets the charset
 * before it builds a `CFontProperty`. Each case starts from a fresh default object, so a value
 * that is not accepted shows up as the default.
 */
#include "text/font_property.h"

#include <gtest/gtest.h>

#include "platform/system/charset.h"

namespace velorin {
namespace {

TEST(FontProperty, DefaultsAndTheirTextForm) {
    // The charset must be set before construction, because the next test shows that the face is
    // chosen when the object is built.
    platform::setGameCharset(0);
    const CFontProperty style;
    // ＭＳ ゴシック in Shift_JIS.
    const std::string face = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";
    EXPECT_EQ(style.face, face);
    EXPECT_EQ(style.rubyface, face);
    // The default style is 0, and 0 has no style names, so the text ends with an empty value after
    // "style,". Other defaults show the output form: colours in hexadecimal with 0x and names for
    // layermode and align.
    EXPECT_EQ(style.toString(),
              "font,left,0,top,0,width,640,height,480,entirealpha,255,entireanchorx,0,entireanchory,0,"
              "entirerotate,0,alpha,255,rotate,0,size,24,rubysize,8,spacetop,0,spacemiddle,0,spacebottom,0,"
              "kerning,0,rubykerning,0,entirexscale,100,entireyscale,100,xscale,100,yscale,100,"
              "color,0xFFFFFF,shadowcolor,0x0,outlinecolor,0x0,face," +
                  face + ",rubyface," + face +
                  ",anchorcenter,1,visible,1,vertical,0,hung,1,layermode,normal,align,left,style,");
}

TEST(FontProperty, DefaultFaceFollowsTheGameCharset) {
    platform::setGameCharset(2);
    // Charset 2 gives the same face as UTF-8 text. The test ends on charset 0, so tests that
    // follow see the Shift_JIS default.
    EXPECT_EQ(CFontProperty().face, "ＭＳ ゴシック");
    platform::setGameCharset(0);
    EXPECT_EQ(CFontProperty().face, "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e");
}

struct AttributeCase {
    const char* key;
    const char* value;
    // The field as the text form writes it afterwards, or the value read by `field`.
    int64_t expected;
    // A plain function pointer, not a lambda that captures, so the cases can sit in one const
    // array of aggregates.
    int64_t (*field)(const CFontProperty&);
};

int64_t sizeOf(const CFontProperty& p) { return p.size; }
int64_t rubysizeOf(const CFontProperty& p) { return p.rubysize; }
int64_t leftOf(const CFontProperty& p) { return p.left; }
int64_t kerningOf(const CFontProperty& p) { return p.kerning; }
int64_t xscaleOf(const CFontProperty& p) { return p.xscale; }
int64_t entireyscaleOf(const CFontProperty& p) { return p.entireyscale; }
int64_t colorOf(const CFontProperty& p) { return p.color; }
int64_t outlinecolorOf(const CFontProperty& p) { return p.outlinecolor; }
int64_t verticalOf(const CFontProperty& p) { return p.vertical; }
int64_t hungOf(const CFontProperty& p) { return p.hung; }
int64_t layermodeOf(const CFontProperty& p) { return p.layermode; }
int64_t alignOf(const CFontProperty& p) { return p.align; }
int64_t styleOf(const CFontProperty& p) { return p.style; }

TEST(FontProperty, SetFromAttributesReadsEachKindOfValue) {
    // Scales are stored as 65536 per 100 percent, truncated: 50 gives 50*65536/100 = 32768, and 33
    // gives 2162688/100 = 21626. Sizes wrap modulo 256, so 300 gives 44 and -1 gives 255. A
    // kerning too large for int32 stops at 2147483647.
    const AttributeCase cases[] = {
        // Integers: blanks, one sign, digits up to the first other byte; no digits gives 0.
        {"left", "  -12px", -12, leftOf},
        {"left", "+7", 7, leftOf},
        {"left", "abc", 0, leftOf},
        {"left", "--3", 0, leftOf},
        {"kerning", "99999999999", 2147483647, kerningOf},
        // Sizes keep their low 8 bits.
        {"size", "300", 44, sizeOf},
        {"size", "-1", 255, sizeOf},
        {"rubysize", "12", 12, rubysizeOf},
        // Scales are percents.
        {"xscale", "50", 32768, xscaleOf},
        {"xscale", "-50", -32768, xscaleOf},
        {"xscale", "33", 21626, xscaleOf},
        {"entireyscale", "150", 98304, entireyscaleOf},
        // Colours are hexadecimal, with or without 0x.
        {"color", "ff0000", 0xFF0000, colorOf},
        {"color", "0xFF0000", 0xFF0000, colorOf},
        {"color", "0X00ff00", 0x00FF00, colorOf},
        {"color", "#FF0000", 0, colorOf},
        {"color", "12zz", 0x12, colorOf},
        {"outlinecolor", "", 0, outlinecolorOf},
        // Flags: a decimal that is not 0.
        {"vertical", "1", 1, verticalOf},
        {"vertical", "2", 1, verticalOf},
        {"hung", "0", 0, hungOf},
        {"hung", "yes", 0, hungOf},
        // Names; other names leave the field (the default here).
        {"layermode", "add", 1, layermodeOf},
        {"layermode", "multiply", 2, layermodeOf},
        {"layermode", "screen", 4, layermodeOf},
        {"layermode", "Add", 0, layermodeOf},
        {"align", "center", 1, alignOf},
        {"align", "right", 2, alignOf},
        {"align", "equalize", 3, alignOf},
        {"align", "middle", 0, alignOf},
        // Style: split at ",", unknown names dropped.
        {"style", "bold,unknown", 8, styleOf},
        {"style", "outline_shadow", 6, styleOf},
        {"style", "single,italic,underline,strikeout", 1 | 16 | 32 | 64, styleOf},
        // No escape character: the backslash stays with "bold", which is then no name.
        {"style", "bold\\,italic", 16, styleOf},
        {"style", "", 0, styleOf},
    };
    for (const AttributeCase& c : cases) {
        // A new object for each case, so "leave the field" compares against the defaults:
        // layermode 0 and align 0.
        CFontProperty style;
        style.setFromAttributes({{c.key, c.value}});
        EXPECT_EQ(c.field(style), c.expected) << c.key << "=" << c.value;
    }
}

TEST(FontProperty, SetFromAttributesLeavesWhatItIsNotGiven) {
    CFontProperty style;
    style.style = CFontProperty::STYLE_SHADOW | CFontProperty::STYLE_ITALIC;
    style.layermode = 2;
    // Keys that are unknown ("stack") or written in other letters ("Width") are ignored. Name
    // values are matched by exact case, so "Add" leaves layermode at 2.
    style.setFromAttributes({{"face", "menu"}, {"stack", "1"}, {"Width", "10"}, {"layermode", "Add"}});
    EXPECT_EQ(style.face, "menu");
    EXPECT_EQ(style.width, 640);
    EXPECT_EQ(style.layermode, 2);
    EXPECT_EQ(style.style, CFontProperty::STYLE_SHADOW | CFontProperty::STYLE_ITALIC);
    // A style value clears the flags set before.
    style.setFromAttributes({{"style", "bold"}});
    EXPECT_EQ(style.style, CFontProperty::STYLE_BOLD);
}

TEST(FontProperty, TextFormOfScalesColoursAndStyles) {
    CFontProperty style;
    style.setFromAttributes({{"xscale", "-50"},
                             {"yscale", "33"},
                             {"color", "abcdef"},
                             {"layermode", "screen"},
                             {"align", "equalize"},
                             {"style", "shadow,outline"},
                             {"face", "a"},
                             {"rubyface", "b"}});
    const std::string text = style.toString();
    // The stored 21626 is written back as 21626*100/65536 = 32.99, truncated to 32, so a percent
    // can be lost between reading and writing.
    EXPECT_NE(text.find(",xscale,-50,yscale,32,"), std::string::npos) << text;
    EXPECT_NE(text.find(",color,0xABCDEF,"), std::string::npos) << text;
    EXPECT_NE(text.find(",face,a,rubyface,b,"), std::string::npos) << text;
    // Commas inside the style value are written with a backslash before them. Reading does not
    // undo this, as the "bold\\,italic" case above shows.
    EXPECT_TRUE(text.ends_with(",layermode,screen,align,equalize,style,shadow\\,outline")) << text;

    // Values without a name write nothing for that key.
    style.layermode = 3;
    style.align = 7;
    // 0xFF has eight bits, but only seven have names (single 1 through strikeout 64), so bit 0x80
    // writes nothing.
    style.style = 0xFF;
    EXPECT_TRUE(style.toString().ends_with(
        ",hung,1,style,single\\,shadow\\,outline\\,bold\\,italic\\,underline\\,strikeout"))
        << style.toString();
}

// Every field is set away from its default, with negatives, 0, 255 and a full 32-bit colour, so a
// field dropped or mixed up in saving shows in the comparison.
CFontProperty unusualStyle() {
    CFontProperty style;
    style.left = -5;
    style.top = 6;
    style.width = 700;
    style.height = 100;
    style.entireanchorx = 11;
    style.entireanchory = -12;
    style.anchorcenter = false;
    style.entirealpha = 13;
    style.entirexscale = -32768;
    style.entireyscale = 98304;
    style.entirerotate = 359;
    style.layermode = 4;
    style.visible = false;
    style.alpha = 14;
    style.xscale = 1;
    style.yscale = 2;
    style.rotate = -90;
    style.face = "fonts\\menu.ttf";
    style.rubyface = "";
    style.size = 255;
    style.rubysize = 0;
    style.spacetop = 15;
    style.spacemiddle = 16;
    style.spacebottom = 17;
    style.kerning = -18;
    style.rubykerning = 19;
    style.color = 0xFFFFFFFF;
    style.shadowcolor = 0x123456;
    style.outlinecolor = 0x654321;
    style.align = 3;
    style.style = 0x7F;
    style.vertical = true;
    style.hung = false;
    return style;
}

TEST(FontProperty, SerializerRoundTripAndCopy) {
    CFontProperty saved = unusualStyle();
    CSerializer writer;
    // The same tag, 5, must be passed to load. The tag names the record in the stream.
    writer.save(saved, 5);
    std::shared_ptr<CMemory> stream = writer.finish();

    CSerializer reader;
    // setBuffer and load return false on success, which is why they are asserted false.
    ASSERT_FALSE(reader.setBuffer(stream));
    CFontProperty loaded;
    EXPECT_FALSE(reader.load(loaded, 5));
    EXPECT_FALSE(reader.failed());
    EXPECT_EQ(loaded.toString(), saved.toString());
    EXPECT_EQ(loaded.entireanchorx, 11);
    EXPECT_FALSE(loaded.anchorcenter);

    // Copy construction and assignment keep the face string and every other field.
    CFontProperty copy(saved);
    EXPECT_EQ(copy.toString(), saved.toString());
    CFontProperty assigned;
    assigned = saved;
    EXPECT_EQ(assigned.face, "fonts\\menu.ttf");
}

TEST(FontProperty, FieldsUnderTheirTagsAndMissingTagsLeaveFields) {
    // A stream that holds only the left edge (tag 3), the face (tag 1) and the kerning (tag 33).
    CSerializer writer;
    // Opens a scope under tag 9 that closeScope ends. Inside it, fields are found by their own
    // tags, in any order.
    writer.markTag(9, true);
    writer.save(int32_t(42), 3);
    writer.save(std::string("x"), 1);
    writer.save(int32_t(-4), 33);
    writer.closeScope();
    CSerializer reader;
    ASSERT_FALSE(reader.setBuffer(writer.finish()));
    CFontProperty style;
    style.width = 123;
    EXPECT_FALSE(reader.load(style, 9));
    EXPECT_EQ(style.left, 42);
    EXPECT_EQ(style.face, "x");
    EXPECT_EQ(style.kerning, -4);
    // Fields with no tag in the stream keep what they held before load: the width set by hand and
    // the default size of 24.
    EXPECT_EQ(style.width, 123);
    EXPECT_EQ(style.size, 24);
}

}  // namespace
}  // namespace velorin
