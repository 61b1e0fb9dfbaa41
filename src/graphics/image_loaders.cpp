#include "graphics/image_loaders.h"

#include <algorithm>

#include "foundation/file_guard.h"
#include "foundation/file_name.h"
#include "foundation/pack_file.h"
#include "graphics/grey_picture.h"

namespace velorin {

CImageLoaders::CImageLoaders(std::shared_ptr<CFileFactory> fileFactory)
    : fileFactory_(std::move(fileFactory)) {}

void CImageLoaders::getExtensions(std::vector<std::string>&) {}

bool CImageLoaders::load(const std::shared_ptr<ISurface>& surface, const std::shared_ptr<CFile>& file) {
    for (const auto& loader : loaders_) {
        if (!loader->load(surface, file)) return false;
    }
    return true;
}

bool CImageLoaders::addLoader(const std::shared_ptr<IImageLoader>& loader) {
    if (!loader) return true;
    if (std::find(loaders_.begin(), loaders_.end(), loader) == loaders_.end()) loaders_.push_back(loader);
    return false;
}

bool CImageLoaders::loadFile(const std::shared_ptr<ISurface>& surface, const std::string& name, ImageUse use,
                             std::string* diskPath) {
    return loadOpened(
        surface, name, [&name](CFile& file, const std::string& suffix) { return file.open(name + suffix); },
        use, diskPath);
}

bool CImageLoaders::loadFile(const std::shared_ptr<ISurface>& surface, const platform::CGuardedPath& path,
                             ImageUse use, std::string* diskPath) {
    return loadOpened(
        surface, path.relative(),
        [&path](CFile& file, const std::string& suffix) {
            return suffix.empty() ? file.open(path) : file.open(path.withSuffix(suffix));
        },
        use, diskPath);
}

bool CImageLoaders::loadScriptFile(const std::shared_ptr<ISurface>& surface, const std::string& name,
                                   ImageUse use, std::string* diskPath) {
    const std::optional<platform::CGuardedPath> path = CFileGuard::readPath(CFileRoots::fromSettings(), name);
    return !path || loadFile(surface, *path, use, diskPath);
}

bool CImageLoaders::loadOpened(const std::shared_ptr<ISurface>& surface, const std::string& name,
                               const std::function<bool(CFile&, const std::string&)>& open, ImageUse use,
                               std::string* diskPath) {
    if (!fileFactory_ || !surface) return true;
    const std::shared_ptr<CFile> file = fileFactory_->create();
    if (!file) return true;
    std::vector<std::string> extensions;
    auto read = [&] {
        // The loaders give a grey file its one channel; a layer draws no one-byte picture.
        if (use == ImageUse::PICTURE && widenGreyPicture(*surface)) return true;
        if (diskPath) {
            const auto* packed = dynamic_cast<const CPackFile*>(file.get());
            *diskPath = packed && !packed->getPackName().empty() ? std::string() : file->getPath();
        }
        return false;
    };

    if (!open(*file, "")) {
        // The loaders that claim the extension go first; extensions compare byte for byte, so
        // "Png" claims nothing and the file is simply tried by every loader below.
        const std::string extension = CFileName(name).getExtension();
        std::vector<const IImageLoader*> tried;
        if (!extension.empty()) {
            for (const auto& loader : loaders_) {
                loader->getExtensions(extensions);
                if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) continue;
                if (!loader->load(surface, file)) return read();
                tried.push_back(loader.get());
            }
        }
        // A file saved under the wrong extension is still read by the loader of its real format.
        // Loaders are deterministic, so one that already failed on this file is not asked again.
        for (const auto& loader : loaders_) {
            if (std::find(tried.begin(), tried.end(), loader.get()) != tried.end()) continue;
            if (!loader->load(surface, file)) return read();
        }
    }

    // A name without extension (or one that cannot be decoded) is tried with every extension appended.
    for (const auto& loader : loaders_) {
        loader->getExtensions(extensions);
        for (const std::string& extension : extensions) {
            if (!open(*file, "." + extension) && !loader->load(surface, file)) return read();
        }
    }
    return true;
}

}  // namespace velorin
