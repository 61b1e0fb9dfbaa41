/*
 * Turns a file's last-write time into script-visible text. formatDateTime fills the date tokens of
 * a format string with the fields of a std::tm. formatFileTime resolves the file name through the
 * file guard, reads the file's time and stores the formatted text in the variable store.
 */
#include "script/values/file_time_format.h"

#include <cstdio>
#include <optional>

#include "foundation/file_guard.h"
#include "foundation/file_name.h"
#include "foundation/os_functions.h"
#include "foundation/text.h"
#include "script/values/velorin_variables.h"

namespace velorin {

namespace {

std::string formatNumber(const char* format, int value) {
    char text[16];
    // Every value here formats to at most 11 characters, so the buffer is large enough.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

std::string formatDateTime(const std::string& format, const std::tm& time) {
    struct Pair {
        const char* longToken;
        const char* shortToken;
        int longValue;
        int shortValue;
        const char* longFormat;
        const char* shortFormat;
    };
    // std::tm counts years from 1900 and months from 0, so both are shifted here.
    const int year = time.tm_year + 1900;
    const Pair pairs[] = {
        {"yyyy", "yy", year, year % 100, "%d", "%02d"},
        {"MM", "M", time.tm_mon + 1, time.tm_mon + 1, "%02d", "%d"},
        {"dd", "d", time.tm_mday, time.tm_mday, "%02d", "%d"},
        {"hh", "h", time.tm_hour, time.tm_hour, "%02d", "%d"},
        {"mm", "m", time.tm_min, time.tm_min, "%02d", "%d"},
        {"ss", "s", time.tm_sec, time.tm_sec, "%02d", "%d"},
    };
    // Each replacement inserts only digits, and no token is made of digits, so a later pair never
    // matches text an earlier pair produced. With hours 9 and minutes 5, "hh:mm" becomes "09:mm"
    // and then "09:05".
    std::string text = format.empty() ? "yyyy/MM/dd hh:mm:ss" : format;
    for (const Pair& pair : pairs) {
        if (text.find(pair.longToken) != std::string::npos) {
            text = replaceAll(text, pair.longToken, formatNumber(pair.longFormat, pair.longValue));
        } else if (text.find(pair.shortToken) != std::string::npos) {
            text = replaceAll(text, pair.shortToken, formatNumber(pair.shortFormat, pair.shortValue));
        }
    }
    return text;
}

bool formatFileTime(CVelorinVariables& store, const std::string& name, const std::string& file,
                    const std::string& format, const char** refused) {
    // The name is a script's, and so may be a save's: a relative one is a file of the save folder, an
    // absolute one must name the save folder as "s.savepath" gives it.
    const CFileRoots roots = CFileRoots::fromSettings();
    const char* why = nullptr;
    // The guard chosen depends on whether the name is a confined relative path.
    const std::optional<platform::CGuardedPath> path = isConfinedRelativePath(file)
                                                           ? CFileGuard::savedPath(roots, file, &why)
                                                           : CFileGuard::readPath(roots, file, &why);
    if (refused) *refused = path ? nullptr : why;
    std::tm time{};
    // A refused path or a getFileTime result of 0 leaves the variable untouched.
    if (!path || getFileTime(*path, &time) == 0) return true;
    // Written directly, without the comparison and dirty marking of setString.
    store.setStringDirect(name, formatDateTime(format, time));
    return false;
}

}  // namespace velorin
