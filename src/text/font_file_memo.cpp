/*
 * Tells a font memo whether its answers are stale: the file-system change count, character set and
 * game and save roots are compared with those last seen and recorded anew when any differs.
 */
#include "text/font_file_memo.h"

#include "foundation/file_guard.h"
#include "platform/files/fs.h"
#include "platform/system/charset.h"

namespace velorin {

bool CFontFileStamp::stale() {
    const uint64_t changes = platform::fileSystemChanges();
    const int charset = platform::gameCharset();
    CFileRoots roots = CFileRoots::fromSettings();
    if (changes == changes_ && charset == charset_ && roots.game == game_ && roots.save == save_)
        return false;
    changes_ = changes;
    charset_ = charset;
    game_ = std::move(roots.game);
    save_ = std::move(roots.save);
    return true;
}

}  // namespace velorin
