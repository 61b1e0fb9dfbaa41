// The var tag's operations on variables, arrays, texts, the clock and the platform.
#include "script/tags/var_operations.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <random>
#include <vector>

#include "display/stage_port.h"
#include "foundation/encoders.h"
#include "foundation/text.h"
#include "foundation/timer.h"
#include "platform/system/charset.h"
#include "save/save_port.h"
#include "script/tags/var_tag.h"
#include "script/values/attribute_values.h"
#include "script/values/velorin_variables.h"
#include "sound/sound_port.h"
#include "text/backlog_port.h"
#include "text/message_state.h"

namespace velorin {

namespace {

// An implode walks every index up to the count a script wrote; beyond this many it would build a
// text of gigabytes and stall the frame, so a larger count is refused.
constexpr int32_t kMaxImplodeCount = 1 << 20;

// The operations' messages, in the game's character set; converted again only when the game's
// character set changes.
struct CVarTexts {
    std::string negativeRange;
    std::string rangeBeyondSource;
    std::string encodingMissing;
    std::string unknownTarget;
    std::string unknownSource;
    std::string emptyRandomRange;
    std::string implodeTooLarge;
};

// Returns statics that are rebuilt together whenever platform::gameCharset() differs from the
// value remembered at the last build, which starts at -1; between changes every call returns the
// same texts without converting them again.
const CVarTexts& varTexts() {
    static int charset = -1;
    static CVarTexts texts;
    if (charset != platform::gameCharset()) {
        using platform::utf8ToGame;
        charset = platform::gameCharset();
        texts.negativeRange =
            utf8ToGame("positionパラメータまたはlengthパラメータに負の値が設定されています。");
        texts.rangeBeyondSource = utf8ToGame(
            "positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えています。");
        texts.encodingMissing = utf8ToGame(
            "[var system=\"convert_encoding\"] "
            "変換元文字コード(from)または変換先文字コード(to)の指定がありません。");
        texts.unknownTarget = utf8ToGame(
            "[var system=\"convert_encoding\"] 変換先文字コード(to)に未知の文字コードが指定されています。");
        texts.unknownSource = utf8ToGame(
            "[var system=\"convert_encoding\"] 変換元文字コード(from)に未知の文字コードが指定されています。");
        texts.emptyRandomRange = utf8ToGame(
            "[var system=\"random\"] maxパラメータにminパラメータより小さい値が設定されています。");
        texts.implodeTooLarge = utf8ToGame("[var system=\"implode\"] 配列の要素数が多すぎます。");
    }
    return texts;
}

// Logs at error level as "file(line): message", with the file taken from the context's caret and
// the line from the tag, so the message points at the tag being run.
void logError(CVarTag& var, const CScriptBlock& tag, const std::string& message) {
    var.context().log(LOG_LEVEL_ERROR, "%s(%d): %s", var.context().getCaret().file.c_str(), tag.getLine(),
                      message.c_str());
}

// An attribute that has a default when the tag does not carry it (present but empty stays empty).
std::string attributeOr(const CScriptBlock& tag, const std::string& key, const char* fallback) {
    return tag.hasAttribute(key) ? tag.getAttribute(key) : std::string(fallback);
}

void varExist(CVarTag& var, const CScriptBlock& tag) {
    const std::string& target = tag.getAttribute("target");
    bool found = false;
    // With local set, only the top scope is searched, and a missing scope counts as not found;
    // otherwise the store's own find decides. Either way the result is 1 or 0.
    if (isSwitchOn(tag, "local")) {
        // Only the innermost scope's own variables count, not what a read would fall back to.
        CVelorinVariables* scope = var.variables().topScope();
        found = scope && scope->find(target);
    } else {
        found = var.variables().find(target) != nullptr;
    }
    var.variables().setInt(resultName(tag), found ? 1 : 0);
}

void deleteVariables(CVarTag& var, const CScriptBlock& tag) { var.variables().erase(resultName(tag)); }

void makeArray(CVarTag& var, const CScriptBlock& tag) {
    // Only name.size is reset to 0; items written earlier under name.0, name.1 and so on are left
    // alone, but implode stops at the size and so no longer reads them.
    var.variables().setInt(resultName(tag) + ".size", 0);
}

// Without bounds one draw of 0 to 65535; with them a uniform draw over [min, max], an absent bound
// reading 0 like every missing number.
void drawRandom(CVarTag& var, const CScriptBlock& tag) {
    if (!tag.hasAttribute("min") && !tag.hasAttribute("max")) {
        var.variables().setInt(resultName(tag), var.context().random());
        return;
    }
    // Both bounds are read even when only one is given, so min="5" alone asks for [5, 0] and is
    // refused below, while max="5" alone draws from [0, 5].
    const int64_t min = attributeToInt(tag.getAttribute("min"));
    const int64_t max = attributeToInt(tag.getAttribute("max"));
    if (max < min) {
        logError(var, tag, varTexts().emptyRandomRange);
        return;
    }
    // The bounds come from 32-bit attributes, so the drawn value always fits the int32_t it is
    // cast to; the draw uses the context's shared engine.
    std::uniform_int_distribution<int64_t> range(min, max);
    var.variables().setInt(resultName(tag), static_cast<int32_t>(range(var.context().getRandomEngine())));
}

void length(CVarTag& var, const CScriptBlock& tag) {
    // Counts bytes, not characters, so a two-byte character adds 2.
    var.variables().setInt(resultName(tag), static_cast<int32_t>(tag.getAttribute("source").size()));
}

void find(CVarTag& var, const CScriptBlock& tag) {
    const size_t at = tag.getAttribute("source").find(tag.getAttribute("string"));
    // Gives the byte offset of the first match; an empty string is found at 0, and one that is
    // absent gives -1.
    var.variables().setInt(resultName(tag), at == std::string::npos ? -1 : static_cast<int32_t>(at));
}

void substr(CVarTag& var, const CScriptBlock& tag) {
    const std::string& source = tag.getAttribute("source");
    const int64_t position = attributeToInt(tag.getAttribute("position"));
    const int64_t count = attributeToInt(tag.getAttribute("length"));
    if (position < 0 || count < 0) {
        logError(var, tag, varTexts().negativeRange);
        return;
    }
    // Compared in 64 bits, so a position and length near the int32 limit cannot wrap to a small
    // sum. For source "abcde", position 3 with length 2 passes and gives "de", while length 3 is
    // refused.
    if (position + count > static_cast<int64_t>(source.size())) {
        logError(var, tag, varTexts().rangeBeyondSource);
        return;
    }
    var.variables().setString(resultName(tag),
                              source.substr(static_cast<size_t>(position), static_cast<size_t>(count)));
}

void implode(CVarTag& var, const CScriptBlock& tag) {
    // Without source nothing is written, not even an empty result.
    if (!tag.hasAttribute("source")) return;
    const std::string& array = tag.getAttribute("source");
    const std::string delimiter = attributeOr(tag, "delimiter", ",");
    // A negative size skips the loop and stores an empty text; size 3 with items a, b and c and
    // the default delimiter gives "a,b,c".
    const int32_t count = var.variables().getInt(array + ".size");
    if (count > kMaxImplodeCount) {
        logError(var, tag, varTexts().implodeTooLarge);
        return;
    }
    std::string joined;
    for (int32_t i = 0; i < count; ++i) {
        if (i) joined += delimiter;
        joined += var.variables().getString(itemName(array, static_cast<size_t>(i)));
    }
    var.variables().setString(resultName(tag), std::move(joined));
}

void explode(CVarTag& var, const CScriptBlock& tag) {
    if (!tag.hasAttribute("source")) return;
    std::vector<std::string> parts;
    // The delimiter defaults to "," and the escape to a backslash; a present but empty attribute
    // is passed on empty.
    splitEscaped(tag.getAttribute("source"), parts, attributeOr(tag, "delimiter", ","),
                 attributeOr(tag, "escape", "\\"));
    const std::string& name = resultName(tag);
    // The size is written before the items; items beyond the new size that are left from an
    // earlier, longer array are not erased.
    var.variables().setInt(name + ".size", static_cast<int32_t>(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i) {
        var.variables().setString(itemName(name, i), std::move(parts[i]));
    }
}

// Characters that the target cannot hold become "?", as do bytes that are not text in the source.
std::string convertText(const std::string& text, const char* from, const char* to) {
    return platform::convertCharsetLenient(text, from, to, "?");
}

void convertEncoding(CVarTag& var, const CScriptBlock& tag) {
    if (!tag.hasAttribute("from") || !tag.hasAttribute("to")) {
        logError(var, tag, varTexts().encodingMissing);
        return;
    }
    const std::string& from = tag.getAttribute("from");
    const std::string& to = tag.getAttribute("to");
    const char* source = varEncodingCharset(from);
    const char* target = varEncodingCharset(to);
    // The source is checked first, so when both names are unknown only the source message is
    // logged.
    if (!source) {
        logError(var, tag, varTexts().unknownSource);
    } else if (!target || from == to) {
        logError(var, tag, varTexts().unknownTarget);
    } else {
        // A result is stored only when both names resolve; each refusal leaves name untouched.
        var.variables().setString(resultName(tag), convertText(tag.getAttribute("source"), source, target));
    }
}

void toUtf8(CVarTag& var, const CScriptBlock& tag) {
    // Always converts from CP932 to UTF-8, whatever the game's character set; to_sjis below does
    // the reverse.
    var.variables().setString(resultName(tag), convertText(tag.getAttribute("source"), "CP932", "UTF-8"));
}

void toSjis(CVarTag& var, const CScriptBlock& tag) {
    var.variables().setString(resultName(tag), convertText(tag.getAttribute("source"), "UTF-8", "CP932"));
}

void characterReferences(CVarTag& var, const CScriptBlock& tag) {
    var.variables().setString(resultName(tag), characterReferencesToUtf8(tag.getAttribute("source")));
}

void urlEncodeSource(CVarTag& var, const CScriptBlock& tag) {
    var.variables().setString(resultName(tag), urlEncode(tag.getAttribute("source")));
}

void urlDecodeSource(CVarTag& var, const CScriptBlock& tag) {
    var.variables().setString(resultName(tag), urlDecode(tag.getAttribute("source")));
}

void base64EncodeSource(CVarTag& var, const CScriptBlock& tag) {
    var.variables().setString(resultName(tag), encodeBase64(tag.getAttribute("source")));
}

void hmacSha1(CVarTag& var, const CScriptBlock& tag) {
    var.variables().setString(resultName(tag),
                              hmacSha1Base64(tag.getAttribute("key"), tag.getAttribute("message")));
}

void date(CVarTag& var, const CScriptBlock& tag) {
    std::array<int, 6> fields{};
    getLocalDateTime(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
    // kMembers follows the order of getLocalDateTime's out-parameters, so index i pairs each value
    // with its member name.
    static const char* const kMembers[] = {".year", ".month", ".day", ".hour", ".minute", ".second"};
    for (size_t i = 0; i < fields.size(); ++i)
        var.variables().setInt(resultName(tag) + kMembers[i], fields[i]);
}

void unixtime(CVarTag& var, const CScriptBlock& tag) {
    // Scripts see a signed 32-bit value, as they always have; it wraps in 2038.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // Keeps the low 32 bits and reads them as signed, so a time of 2147483648 seconds is stored as
    // -2147483648.
    var.variables().setInt(resultName(tag), static_cast<int32_t>(static_cast<uint32_t>(now)));
}

// Scripts branch on this answer, which has always named the system the engine first ran on.
void os(CVarTag& var, const CScriptBlock& tag) { var.variables().setString(resultName(tag), "windows"); }

// findVarOperation takes the first name that matches. Every name here and in the queries' table is
// distinct, so the order never changes which operation runs.
constexpr CVarOperationEntry kOperations[] = {
    {"var_exist", varExist},
    {"delete", deleteVariables},
    {"array", makeArray},
    {"random", drawRandom},
    {"length", length},
    {"find", find},
    {"substr", substr},
    {"implode", implode},
    {"explode", explode},
    {"convert_encoding", convertEncoding},
    {"to_utf8", toUtf8},
    {"to_sjis", toSjis},
    {"character_reference_to_utf8", characterReferences},
    {"url_encode", urlEncodeSource},
    {"url_decode", urlDecodeSource},
    {"base64_encode", base64EncodeSource},
    {"hmac_sha1_base64", hmacSha1},
    {"date", date},
    {"unixtime", unixtime},
    {"os", os},
};

// Writes at most three bytes, which covers every code below 0x10000; its caller passes only codes
// cut to 16 bits or 0xFFFD. For example, 0xE9 becomes C3 A9 and 0x3042 becomes E3 81 82.
void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The value of a digit in base 10 or 16, or -1.
int digitValue(char c, bool hexadecimal) {
    if (hexadecimal) return hexDigitValue(c);
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

}  // namespace

std::span<const CVarOperationEntry> getVarOperations() { return kOperations; }

std::string itemName(const std::string& list, size_t index) {
    // The index goes through toString as a 32-bit unsigned number, so itemName("list", 2) gives
    // "list.2".
    return list + "." + toString(static_cast<uint32_t>(index));
}

VarOperation findVarOperation(std::string_view system) {
    // Operations are searched before queries, each in table order, by exact comparison.
    for (std::span<const CVarOperationEntry> table : {getVarOperations(), getVarQueries()}) {
        for (const CVarOperationEntry& entry : table) {
            if (entry.name == system) return entry.operation;
        }
    }
    return nullptr;
}

const char* varEncodingCharset(const std::string& name) {
    // Only exact, case-sensitive matches count: "SJIS" or "utf-8" give null.
    if (name == "sjis") return "CP932";
    if (name == "euc") return "EUC-JP";
    if (name == "jis") return "ISO-2022-JP";
    if (name == "utf8") return "UTF-8";
    return nullptr;
}

std::string characterReferencesToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        // Anything but "&#" is copied one byte at a time, including an "&" at the very end of the
        // text.
        if (text[i] != '&' || i + 1 >= text.size() || text[i + 1] != '#') {
            out += text[i++];
            continue;
        }
        size_t p = i + 2;
        // Only an "x" or "X" right after "&#" selects hexadecimal, and the digits then start after
        // it.
        const bool hexadecimal = p < text.size() && (text[p] == 'x' || text[p] == 'X');
        if (hexadecimal) ++p;
        const size_t digits = p;
        const uint32_t base = hexadecimal ? 16 : 10;
        uint32_t code = 0;
        for (int value; p < text.size() && (value = digitValue(text[p], hexadecimal)) >= 0; ++p) {
            // Keeping 16 bits at every step gives the whole number modulo 65536.
            code = (code * base + static_cast<uint32_t>(value)) & 0xFFFF;
        }
        // With no digits, the "&#" and any "x" are copied as written, and scanning resumes at the
        // byte that stopped the digits, so "&#;" stays "&#;".
        if (p == digits) {
            out.append(text, i, p - i);
            i = p;
            continue;
        }
        // "&#x41;" gives "A"; "&#65601;" is 65601 mod 65536 = 65, also "A"; "&#55296;" is 0xD800
        // and becomes U+FFFD; "&#65536;" is 0 and adds nothing.
        if (code >= 0xD800 && code <= 0xDFFF) {
            appendUtf8(out, 0xFFFD);
        } else if (code != 0) {
            appendUtf8(out, code);
        }
        // Skips the ending byte too; when the digits reach the end of the text, i passes the size
        // and the loop stops.
        i = p + 1;
    }
    return out;
}

}  // namespace velorin
