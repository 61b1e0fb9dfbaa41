/*
 * Turns a map of script attributes into calls on a display object. Two tables pair each numeric or
 * flag property name with the setter it calls, and the two parsers read four comma-separated parts
 * into a rectangle. isLayerProperty checks names against the same tables plus "clip" and
 * "layermode", so a name added to a table is accepted by the check and applied by
 * setLayerProperties alike.
 */
#include "display/tags/layer_properties.h"

#include <vector>

#include "foundation/fixed_point.h"
#include "foundation/text.h"
#include "script/values/attribute_values.h"

namespace velorin {

namespace {

// Reads four decimal parts, or nothing when the count is not four.
bool readFour(const std::vector<std::string>& parts, int (&values)[4]) {
    // A part count of three or five, as in "0,0,100", returns false before any value is read, so
    // the caller's rectangle stays untouched.
    if (parts.size() != 4) return false;
    for (int i = 0; i < 4; ++i) values[i] = attributeToInt(parts[i]);
    return true;
}

const std::string* findValue(const std::map<std::string, std::string>& attributes, const char* key) {
    auto found = attributes.find(key);
    return found == attributes.end() ? nullptr : &found->second;
}

using IntSetter = void (IDisplayObject::*)(int);
// With `percent` set, the number passes through percentToFixed before the setter: xscale="50"
// calls setXScale(percentToFixed(50)), while left="50" calls setX(50).
struct IntProperty {
    const char* key;
    IntSetter setter;
    bool percent;
};
const IntProperty kInts[] = {
    {"left", &IDisplayObject::setX, false},          {"top", &IDisplayObject::setY, false},
    {"alpha", &IDisplayObject::setAlpha, false},     {"anchorx", &IDisplayObject::setAnchorX, false},
    {"anchory", &IDisplayObject::setAnchorY, false}, {"rotate", &IDisplayObject::setRotate, false},
    {"xscale", &IDisplayObject::setXScale, true},    {"yscale", &IDisplayObject::setYScale, true},
};
using FlagSetter = void (IDisplayObject::*)(bool);
const std::pair<const char*, FlagSetter> kFlags[] = {
    {"reversex", &IDisplayObject::setReverseX},
    {"reversey", &IDisplayObject::setReverseY},
    {"visible", &IDisplayObject::setVisible},
};

}  // namespace

bool parseClipRect(const std::string& text, CRect& rect) {
    std::vector<std::string> parts;
    split(text, parts, ",");
    int v[4];
    if (!readFour(parts, v)) return false;
    // The final true differs from parseDragArea's false, matching the header's reading of this
    // text as a size and that one as two corners.
    rect = CRect(v[0], v[1], v[2], v[3], true);
    return true;
}

bool parseDragArea(const std::string& text, CRect& rect) {
    std::vector<std::string> parts;
    // An escaped separator stays inside its part, so the text must still yield exactly four parts
    // after unescaping.
    splitEscaped(text, parts, ",", "\\");
    int v[4];
    if (!readFour(parts, v)) return false;
    rect = CRect(v[0], v[1], v[2], v[3], false);
    return true;
}

bool isLayerProperty(const std::string& name) {
    for (const IntProperty& property : kInts) {
        if (name == property.key) return true;
    }
    for (const auto& [key, setter] : kFlags) {
        if (name == key) return true;
    }
    return name == "clip" || name == "layermode";
}

void setLayerProperties(const std::shared_ptr<IDisplayObject>& object,
                        const std::map<std::string, std::string>& attributes) {
    // A null object takes none of the properties, and no attribute is read.
    if (!object) return;
    for (const IntProperty& property : kInts) {
        if (const std::string* value = findValue(attributes, property.key)) {
            const int number = attributeToInt(*value);
            (object.get()->*property.setter)(property.percent ? percentToFixed(number) : number);
        }
    }
    for (const auto& [key, setter] : kFlags) {
        if (const std::string* value = findValue(attributes, key))
            (object.get()->*setter)(attributeToFlag(*value));
    }
    if (const std::string* value = findValue(attributes, "clip")) {
        CRect clip;
        // Text that fails to parse leaves the object's current clip in place.
        if (parseClipRect(*value, clip)) object->setClip(clip);
    }
    if (const std::string* value = findValue(attributes, "layermode")) {
        // Colour keying (mode 3) is set by its own tag, so it has no name here.
        static const std::pair<const char*, int> kModes[] = {
            {"normal", 0}, {"add", 1}, {"multiply", 2}, {"screen", 4}};
        for (const auto& [name, mode] : kModes) {
            // The names are distinct, so at most one matches; an unknown name leaves the mode
            // unchanged.
            if (*value == name) object->setLayerMode(mode);
        }
    }
}

}  // namespace velorin
