/*
 * Saves a surface as a PNG under a script's name. The name gets its extension, the file guard
 * turns it into a path, and the surface is encoded under a lock. Then the parent folders are made
 * and the file is replaced, with each failing step returning its own result.
 */
#include "graphics/png_save.h"

#include <string_view>

#include "foundation/file_guard.h"
#include "foundation/file_name.h"
#include "graphics/png_writer.h"
#include "graphics/surface_lock.h"
#include "platform/files/fs.h"

namespace velorin {

PngSaveResult savePngToSaveFolder(const std::string& file, const std::shared_ptr<ISurface>& surface,
                                  PngSave& out) {
    out.name = file;
    // "shot" becomes "shot.png"; "shot.jpg" is kept as it is.
    if (CFileName(out.name).getExtension().empty()) out.name += ".png";
    const char* refused = nullptr;
    const std::optional<platform::CGuardedPath> path =
        CFileGuard::writePath(CFileRoots::fromSettings(), out.name, &refused);
    if (!path) {
        out.why = refused ? refused : "refused";
        return PngSaveResult::REFUSED;
    }
    if (!surface) return PngSaveResult::NOT_ENCODED;
    PngWriteBuffer png;
    bool failed;
    {
        // The lock ends with this block, before any folder or file work.
        SurfaceLock lock(*surface);
        failed = writePng(surface, png, -1, {});
    }
    if (failed) return PngSaveResult::NOT_ENCODED;
    if (platform::createParentDirectories(*path).failed()) {
        out.why = "no directory";
        return PngSaveResult::NOT_WRITTEN;
    }
    std::string error;
    if (platform::replaceFile(
            *path, {std::string_view(reinterpret_cast<const char*>(png.data.get()), png.size)}, error)
            .failed()) {
        out.why = error;
        return PngSaveResult::NOT_WRITTEN;
    }
    // Built from the guarded path's folder and relative part.
    out.path = platform::toEnginePath(path->folder() + "/" + path->relative());
    return PngSaveResult::WRITTEN;
}

}  // namespace velorin
