/*
 * Converts a text style between a tagged field stream, the comma-separated text the variable
 * queries report, and a map of script-tag attributes. Numbers go out in decimal, scales as
 * percents, colours in hex, and layer mode, alignment and style by name. setFromAttributes reads
 * these back through the same name tables. A value with no name in its table is left out of the
 * text and, when read, leaves its field unchanged.
 */
#include "text/font_property.h"

#include <cstdint>
#include <utility>

#include "foundation/fixed_point.h"
#include "foundation/text.h"

namespace velorin {
namespace {

// Names by value, in the order the text form writes them.
constexpr std::pair<int32_t, const char*> kLayerModes[] = {
    {0, "normal"}, {1, "add"}, {2, "multiply"}, {4, "screen"}};
constexpr std::pair<int32_t, const char*> kAlignments[] = {
    {0, "left"}, {1, "center"}, {2, "right"}, {3, "equalize"}};
// One bit per style, in the order toString lists them; "outline_shadow" is read by parseStyle but
// never written, so its two bits come out as "shadow" and "outline".
constexpr std::pair<uint32_t, const char*> kStyleNames[] = {
    {1, "single"},  {2, "shadow"},     {4, "outline"},   {8, "bold"},
    {16, "italic"}, {32, "underline"}, {64, "strikeout"}};

// Linear search for the first name whose number matches; null makes toString leave that key out.
template <class Table>
const char* nameOf(const Table& table, int32_t value) {
    for (const auto& [number, name] : table) {
        if (number == value) return name;
    }
    return nullptr;
}

// True when the name is not in the table; the value then stays.
template <class Table>
bool valueOf(const Table& table, const std::string& name, int32_t& value) {
    for (const auto& [number, text] : table) {
        if (name == text) {
            value = number;
            return false;
        }
    }
    return true;
}

// ORs the bit of each known comma-separated part, so order and repeats don't matter:
// "bold,underline,bold" gives 8 | 32 = 40, and unknown parts add nothing.
uint32_t parseStyle(const std::string& text) {
    std::vector<std::string> parts;
    split(text, parts, ",");
    uint32_t flags = 0;
    for (const std::string& part : parts) {
        if (part == "outline_shadow")
            flags |= CTextLayer::CProperty::STYLE_SHADOW | CTextLayer::CProperty::STYLE_OUTLINE;
        for (const auto& [bit, name] : kStyleNames) {
            if (part == name) flags |= bit;
        }
    }
    return flags;
}

void append(std::string& out, const char* key, const std::string& value) {
    out += ',';
    out += key;
    out += ',';
    out += value;
}

}  // namespace

// Fields are matched by tag number, not by the order of these calls, so face (1) and kerning (33,
// 34) can sit out of sequence; changing a number leaves values already streamed under the old one
// unread.
void CFontProperty::transfer(CFieldTransfer& s) {
    s.field(left, 3);
    s.field(top, 4);
    s.field(width, 5);
    s.field(height, 6);
    s.field(entirealpha, 10);
    s.field(entireanchorx, 7);
    s.field(entireanchory, 8);
    s.field(anchorcenter, 9);
    s.field(entirexscale, 11);
    s.field(entireyscale, 12);
    s.field(entirerotate, 13);
    s.field(layermode, 14);
    s.field(visible, 15);
    s.field(alpha, 16);
    s.field(xscale, 17);
    s.field(yscale, 18);
    s.field(rotate, 19);
    s.field(face, 1);
    s.field(rubyface, 2);
    s.field(size, 20);
    s.field(rubysize, 21);
    s.field(spacetop, 22);
    s.field(spacemiddle, 23);
    s.field(spacebottom, 24);
    s.field(kerning, 33);
    s.field(rubykerning, 34);
    s.field(color, 25);
    s.field(shadowcolor, 26);
    s.field(outlinecolor, 27);
    s.field(align, 28);
    s.field(style, 29);
    s.field(vertical, 30);
    s.field(hung, 31);
}

// A missing tag leaves its field, so each result is ignored on purpose.

std::string CFontProperty::toString() const {
    std::string out = "font";
    // The four scales are turned into percents by fixedToPercent; setFromAttributes turns them
    // back with percentToFixed.
    const std::pair<const char*, int32_t> numbers[] = {
        {"left", left},
        {"top", top},
        {"width", width},
        {"height", height},
        {"entirealpha", entirealpha},
        {"entireanchorx", entireanchorx},
        {"entireanchory", entireanchory},
        {"entirerotate", entirerotate},
        {"alpha", alpha},
        {"rotate", rotate},
        {"size", size},
        {"rubysize", rubysize},
        {"spacetop", spacetop},
        {"spacemiddle", spacemiddle},
        {"spacebottom", spacebottom},
        {"kerning", kerning},
        {"rubykerning", rubykerning},
        {"entirexscale", fixedToPercent(entirexscale)},
        {"entireyscale", fixedToPercent(entireyscale)},
        {"xscale", fixedToPercent(xscale)},
        {"yscale", fixedToPercent(yscale)},
    };
    for (const auto& [key, value] : numbers) append(out, key, velorin::toString(value));
    append(out, "color", toHexString(color, true, true));
    append(out, "shadowcolor", toHexString(shadowcolor, true, true));
    append(out, "outlinecolor", toHexString(outlinecolor, true, true));
    append(out, "face", face);
    append(out, "rubyface", rubyface);
    append(out, "anchorcenter", anchorcenter ? "1" : "0");
    append(out, "visible", visible ? "1" : "0");
    append(out, "vertical", vertical ? "1" : "0");
    append(out, "hung", hung ? "1" : "0");
    // Layer mode 3 has no entry, so a layermode of 3 writes no pair, and reading the text back
    // keeps whatever was set.
    if (const char* name = nameOf(kLayerModes, layermode)) append(out, "layermode", name);
    if (const char* name = nameOf(kAlignments, align)) append(out, "align", name);
    out += ",style,";
    bool first = true;
    for (const auto& [bit, name] : kStyleNames) {
        if (!(style & bit)) continue;
        // Names are joined by a backslash and a comma, e.g. 40 as "bold\,underline", set apart
        // from the plain commas between pairs; bits outside the table are not written, and a style
        // of 0 leaves the value empty.
        if (!first) out += "\\,";
        out += name;
        first = false;
    }
    return out;
}

// Each key is compared with every name of every table; no name appears in two tables, so a key
// sets at most one field.
void CFontProperty::setFromAttributes(const Attributes& attributes) {
    const std::pair<const char*, int32_t*> integers[] = {
        {"left", &left},
        {"top", &top},
        {"width", &width},
        {"height", &height},
        {"entirealpha", &entirealpha},
        {"entireanchorx", &entireanchorx},
        {"entireanchory", &entireanchory},
        {"entirerotate", &entirerotate},
        {"alpha", &alpha},
        {"rotate", &rotate},
        {"spacetop", &spacetop},
        {"spacemiddle", &spacemiddle},
        {"spacebottom", &spacebottom},
        {"kerning", &kerning},
        {"rubykerning", &rubykerning},
    };
    const std::pair<const char*, uint8_t*> sizes[] = {{"size", &size}, {"rubysize", &rubysize}};
    const std::pair<const char*, int32_t*> scales[] = {{"entirexscale", &entirexscale},
                                                       {"entireyscale", &entireyscale},
                                                       {"xscale", &xscale},
                                                       {"yscale", &yscale}};
    const std::pair<const char*, uint32_t*> colors[] = {
        {"color", &color}, {"shadowcolor", &shadowcolor}, {"outlinecolor", &outlinecolor}};
    const std::pair<const char*, std::string*> faces[] = {{"face", &face}, {"rubyface", &rubyface}};
    const std::pair<const char*, bool*> flags[] = {
        {"anchorcenter", &anchorcenter}, {"visible", &visible}, {"vertical", &vertical}, {"hung", &hung}};

    for (const auto& [key, value] : attributes) {
        for (const auto& [name, field] : integers) {
            if (key == name) *field = decimalToInt(value);
        }
        for (const auto& [name, field] : sizes) {
            // A size is one byte: the number keeps its low 8 bits, so 300 becomes 44 and -1
            // becomes 255.
            if (key == name) *field = static_cast<uint8_t>(static_cast<uint32_t>(decimalToInt(value)));
        }
        for (const auto& [name, field] : scales) {
            if (key == name) *field = percentToFixed(decimalToInt(value));
        }
        for (const auto& [name, field] : colors) {
            if (key == name) *field = hexToUint(value);
        }
        for (const auto& [name, field] : faces) {
            if (key == name) *field = value;
        }
        for (const auto& [name, field] : flags) {
            if (key == name) *field = decimalToInt(value) != 0;
        }
        // Other names leave the field as it was.
        if (key == "layermode") (void)valueOf(kLayerModes, value, layermode);
        // An alignment name missing from the table leaves align as it was; "equalize" sets 3.
        if (key == "align") (void)valueOf(kAlignments, value, align);
        // Unlike the other lookups, style is replaced outright: "bold,glow" gives 8 and a text
        // with no known part gives 0.
        if (key == "style") style = parseStyle(value);
    }
}

}  // namespace velorin
