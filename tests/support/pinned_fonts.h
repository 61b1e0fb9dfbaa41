#pragma once
// Pins fontconfig to tests/support/fonts.conf for the whole test program. fontconfig reads
// FONTCONFIG_FILE once, at its first use, so this runs before any test: include it in one source
// file of a test folder that draws with system fonts.
#include <cstdlib>

namespace velorin::testing {

inline const bool kFontsPinned = [] {
    setenv("FONTCONFIG_FILE", VELORIN_TEST_DATA "/../support/fonts.conf", 1);
    return true;
}();

}  // namespace velorin::testing
