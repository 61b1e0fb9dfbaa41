/*
 * Builds the default registry and opens sounds by name. loadFile asks the guard for a readable
 * path and opens it with a file from the factory, then tries loaders on it. The member load tries
 * every loader in turn and keeps the first source that opens.
 */
#include "sound/sound_loader.h"

#include <algorithm>

#include "foundation/file_guard.h"
#include "foundation/file_name.h"

namespace velorin {

CVorbisLoader::CVorbisLoader() : TSoundLoader({"ogg", "OGG"}) {}

CWaveLoader::CWaveLoader() : TSoundLoader({"wav", "WAV"}) {}

CSoundLoaders::CSoundLoaders(std::shared_ptr<CFileFactory> files) : files_(std::move(files)) {}

std::shared_ptr<CSoundLoaders> CSoundLoaders::makeDefault() {
    auto loaders = std::make_shared<CSoundLoaders>(std::make_shared<CVelorinPackFileFactory>());
    (void)loaders->addLoader(std::make_shared<CVorbisLoader>());
    (void)loaders->addLoader(std::make_shared<CWaveLoader>());
    return loaders;
}

// Duplicates are compared by pointer: the same loader object is kept once, but two separate
// instances of one kind both stay.
bool CSoundLoaders::addLoader(std::shared_ptr<ISoundLoader> loader) {
    if (!loader) return true;
    if (std::find(loaders_.begin(), loaders_.end(), loader) == loaders_.end())
        loaders_.push_back(std::move(loader));
    return false;
}

bool CSoundLoaders::load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) {
    for (const auto& loader : loaders_) {
        if (!loader->load(sound, file)) return false;
    }
    // Emptied even when no loader is registered.
    sound.reset();
    return true;
}

bool CSoundLoaders::loadFile(std::shared_ptr<ISound>& sound, const std::string& name) {
    sound.reset();
    if (!files_) return true;
    std::shared_ptr<CFile> file = files_->create();
    if (!file) return true;
    std::vector<std::string> extensions;
    // As pictures: the game's data or a file of the save folder, opened where the guard judged it.
    const std::optional<platform::CGuardedPath> path = CFileGuard::readPath(CFileRoots::fromSettings(), name);
    if (!path) return true;
    if (!file->open(*path)) {
        // The loader of the name's own extension first, then whichever reads it.
        const std::string extension = CFileName(name).getExtension();
        if (!extension.empty()) {
            for (const auto& loader : loaders_) {
                loader->getExtensions(extensions);
                if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) continue;
                // A loader of the matching extension that fails does not end the search; the
                // general pass below tries every loader again, that one included.
                if (!loader->load(sound, file)) return false;
            }
        }
        if (!load(sound, file)) return false;
    }
    // Reached when the name itself did not open or nothing read it. With the default loaders,
    // "bell" then tries "bell.ogg", "bell.OGG", "bell.wav" and "bell.WAV" in turn.
    for (const auto& loader : loaders_) {
        loader->getExtensions(extensions);
        for (const std::string& extension : extensions) {
            if (file->open(path->withSuffix("." + extension))) continue;
            if (!loader->load(sound, file)) return false;
        }
    }
    sound.reset();
    return true;
}

}  // namespace velorin
