#pragma once
// Sound loaders: each makes one kind of source from an opened file; CSoundLoaders opens a sound by
// name through a file factory (disk, then packs) and finds the loader that reads it.
#include <memory>
#include <string>
#include <vector>

#include "foundation/file_factory.h"
#include "sound/sound.h"
#include "sound/vorbis.h"
#include "sound/wave.h"

namespace velorin {

class ISoundLoader {
public:
    virtual ~ISoundLoader() = default;
    // Replaces the list's contents with the extensions (without the dot) the loader stands for.
    virtual void getExtensions(std::vector<std::string>& extensions) = 0;
    // A new source over the opened file; true on failure, with `sound` emptied.
    [[nodiscard]] virtual bool load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) = 0;
};

// Makes a source of type T; the extensions are the loader's.
template <class T>
class TSoundLoader : public ISoundLoader {
public:
    explicit TSoundLoader(std::vector<std::string> extensions) : extensions_(std::move(extensions)) {}
    void getExtensions(std::vector<std::string>& extensions) override { extensions = extensions_; }
    [[nodiscard]] bool load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) override {
        auto source = std::make_shared<T>();
        if (source->open(std::move(file))) {
            sound.reset();
            return true;
        }
        sound = std::move(source);
        return false;
    }

private:
    std::vector<std::string> extensions_;
};

class CVorbisLoader : public TSoundLoader<CVorbis> {
public:
    CVorbisLoader();
};

class CWaveLoader : public TSoundLoader<CWave> {
public:
    CWaveLoader();
};

class CSoundLoaders : public ISoundLoader {
public:
    explicit CSoundLoaders(std::shared_ptr<CFileFactory> files);
    ~CSoundLoaders() override = default;

    // Leaves the list alone: the registry stands for no extension of its own.
    void getExtensions(std::vector<std::string>&) override {}
    // Every loader in registration order tries the file; the first that reads it wins.
    [[nodiscard]] bool load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) override;
    // Registers a loader once; true for a null one.
    [[nodiscard]] virtual bool addLoader(std::shared_ptr<ISoundLoader> loader);
    // Opens the sound of that name (game charset): the name itself, read first by the loader of its
    // extension, then by any loader; then the name with "." and each registered extension. On
    // success the source holds its file open. True on failure.
    [[nodiscard]] virtual bool loadFile(std::shared_ptr<ISound>& sound, const std::string& name);

    // The engine's registry: Vorbis first, then WAVE, over the pack file class.
    static std::shared_ptr<CSoundLoaders> makeDefault();

private:
    std::shared_ptr<CFileFactory> files_;
    std::vector<std::shared_ptr<ISoundLoader>> loaders_;
};

}  // namespace velorin
