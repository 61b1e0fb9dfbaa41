#pragma once
// CImageLoaders: turns a file name into pixels. It opens the file through its factory (so through
// the pack archives) and lets its loaders try it: the loader that claims the name's extension
// first, then every loader in turn, then the name with each known extension appended. What the
// picture is read for decides its kind once the loader has read it (ImageUse).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/file_factory.h"
#include "graphics/image_loader.h"
#include "platform/files/guarded_path.h"

namespace velorin {

// What a picture file is read for. A file of one grey channel (a grey PNG or JPEG) gives a one-byte
// surface to LEVELS and a 32-bit one to PICTURE; every other file gives the same kind to both.
enum class ImageUse {
    PICTURE,  // a picture that a layer shows
    LEVELS,   // grey levels read as they are: masks, rule pictures
};

class CImageLoaders : public IImageLoader {
public:
    explicit CImageLoaders(std::shared_ptr<CFileFactory> fileFactory);
    ~CImageLoaders() override = default;

    // Leaves the list as it is: the collection claims no extension of its own.
    void getExtensions(std::vector<std::string>& extensions) override;
    // Each loader in order tries the file; the first that succeeds ends the call with false.
    [[nodiscard]] bool load(const std::shared_ptr<ISurface>& surface,
                            const std::shared_ptr<CFile>& file) override;

    // Appends a loader. True only for an empty pointer; a loader already in the list is not added
    // twice (and that is no failure).
    bool addLoader(const std::shared_ptr<IImageLoader>& loader);
    // Fills the surface from the named file, in the kind `use` asks for. True when no loader could
    // read it, under the name itself or with any loader's extension appended, or when the picture
    // cannot be made of that kind. On success `diskPath`, when given, holds the path of the file read
    // when it came from the disk, "" when from a pack.
    // This form is for the engine's own names (settings, tools).
    [[nodiscard]] bool loadFile(const std::shared_ptr<ISurface>& surface, const std::string& name,
                                ImageUse use = ImageUse::PICTURE, std::string* diskPath = nullptr);
    // The same at the path the file guard made of a name.
    [[nodiscard]] bool loadFile(const std::shared_ptr<ISurface>& surface, const platform::CGuardedPath& path,
                                ImageUse use = ImageUse::PICTURE, std::string* diskPath = nullptr);
    // The same for a name a script gives (and so maybe a save's variables): only the game's data or a
    // file of the save folder is read, at the path the file guard judged.
    [[nodiscard]] bool loadScriptFile(const std::shared_ptr<ISurface>& surface, const std::string& name,
                                      ImageUse use = ImageUse::PICTURE, std::string* diskPath = nullptr);

private:
    // Fills the surface from the file `open` opens with a suffix ("" for the name itself).
    [[nodiscard]] bool loadOpened(const std::shared_ptr<ISurface>& surface, const std::string& name,
                                  const std::function<bool(CFile&, const std::string&)>& open, ImageUse use,
                                  std::string* diskPath);

    std::shared_ptr<CFileFactory> fileFactory_;
    std::vector<std::shared_ptr<IImageLoader>> loaders_;
};

}  // namespace velorin
