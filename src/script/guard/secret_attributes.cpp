/*
 * Decides whether an attribute's value is a credential: the "pass" key, or a header value whose
 * paired header key names Authorization, Proxy-Authorization or Cookie.
 */
#include "script/guard/secret_attributes.h"

namespace velorin {

namespace {

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

bool isSecretAttribute(const CScriptBlock::Attributes& attributes, const std::string& key) {
    if (key == "pass") return true;
    static const std::string kHeaderValue = "header_value";
    if (key.compare(0, kHeaderValue.size(), kHeaderValue) != 0) return false;
    // The suffix picks the pair: "header_value2" looks up "header_key2", and a bare "header_value"
    // looks up "header_key".
    auto name = attributes.find("header_key" + key.substr(kHeaderValue.size()));
    if (name == attributes.end()) return false;
    // Only ASCII letters are lowered, so "COOKIE" matches.
    const std::string header = lowerAscii(name->second);
    return header == "authorization" || header == "proxy-authorization" || header == "cookie";
}

}  // namespace velorin
