// Evaluates arbitrary bytes as an expression under each character set: any text must give a
// result or the empty text, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "script/values/velorin_variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (int charset = 0; charset <= 2; ++charset) {
        velorin::CVelorinVariables vars;
        vars.setCharset(charset);
        vars.addQuoteChar('\'');
        vars.setInt("i", 2);
        vars.setString("s", "05");
        vars.pushScope()->setString("i", "-2147483648");
        vars.evaluate(text);
    }
    return 0;
}
