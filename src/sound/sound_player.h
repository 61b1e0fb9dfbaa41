#pragma once
// Sound players: one PCM source played through one voice of the mixer, static (the whole sound in
// the voice) or streamed (a voice of two halves that `update` refills from the source once per
// frame while the other half plays). At the end of a sound played once the player stops and calls
// its end callback, from `update`.
#include <cstdint>
#include <functional>
#include <memory>

#include "sound/mixer.h"
#include "sound/sound.h"

namespace velorin {

class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;
    // True on failure.
    [[nodiscard]] virtual bool open(std::shared_ptr<ISound> sound, bool isStatic) = 0;
    virtual void close() = 0;
    // Once per frame: refills a stream half, or notices the end of the sound.
    virtual void update() = 0;
    // True on failure; playing already is no failure and changes nothing.
    [[nodiscard]] virtual bool play(bool loop) = 0;
    virtual void stop() = 0;
    // 0 stopped, 1 playing once, 2 playing in a loop.
    virtual int isPlaying() = 0;
    // The engine clock at the last successful play; 0 when stopped.
    virtual uint32_t getStartTime() = 0;
    virtual int getVolume() = 0;
    virtual int getPan() = 0;
    virtual std::function<void()> getEndCallback() = 0;
    // Permille, 1000 full volume.
    virtual void setVolume(int volume) = 0;
    // -1000 full left .. 1000 full right.
    virtual void setPan(int pan) = 0;
    virtual void setEndCallback(std::function<void()> callback) = 0;
    virtual void clearEndCallback() = 0;
};

class ISoundPlayerFactory {
public:
    virtual ~ISoundPlayerFactory() = default;
    virtual std::shared_ptr<ISoundPlayer> create() = 0;
};

class CSoundPlayer : public ISoundPlayer {
public:
    // Endless silence: the process-wide silent player's source.
    class CSilence : public ISound {
    public:
        [[nodiscard]] bool open(std::shared_ptr<CFile>) override { return true; }
        int preload() override { return 0; }
        int read(uint8_t* buffer, uint32_t count) override;
        int rewind() override { return 0; }
        uint32_t getSampleRate() override { return 44100; }
        uint16_t getBitsPerSample() override { return 16; }
        uint16_t getChannels() override { return 2; }
        uint32_t getDataSize() override { return 176400; }
        uint32_t getLoopDataSize() override { return 0; }
    };

    explicit CSoundPlayer(std::shared_ptr<CMixer> mixer);
    ~CSoundPlayer() override;
    CSoundPlayer(const CSoundPlayer&) = delete;
    CSoundPlayer& operator=(const CSoundPlayer&) = delete;

    [[nodiscard]] bool open(std::shared_ptr<ISound> sound, bool isStatic) override;
    void close() override;
    void update() override;
    [[nodiscard]] bool play(bool loop) override;
    void stop() override;
    int isPlaying() override { return state_; }
    uint32_t getStartTime() override { return startTime_; }
    int getVolume() override { return volume_; }
    int getPan() override { return pan_; }
    std::function<void()> getEndCallback() override { return endCallback_; }
    void setVolume(int volume) override;
    void setPan(int pan) override;
    void setEndCallback(std::function<void()> callback) override { endCallback_ = std::move(callback); }
    void clearEndCallback() override { endCallback_ = nullptr; }

    // Sets the player up for the source: a static voice holding the whole sound, or a stream voice
    // of two halves of `chunkMs` each. True on failure (the player is then closed).
    [[nodiscard]] bool create(std::shared_ptr<ISound> sound, bool isStatic, uint32_t chunkMs);

    // The voice, for tests; null when closed.
    const std::shared_ptr<CMixerVoice>& getVoice() const { return voice_; }
    // The process-wide silent player, once any player was set up.
    static CSoundPlayer* getSilentPlayer();

    // The conversions to a sound card's hundredths of a decibel.
    static int volumeToDb(int permille);
    static int panToDb(int pan);

private:
    // Reads from the source into `buffer`, starting again from its (loop) start when `loop` and
    // it ends; what is left stays silence. Bytes the source gave.
    uint32_t fillFromSource(uint8_t* buffer, uint32_t count, bool loop);
    uint8_t silenceByte() const { return format_.bitsPerSample == 8 ? 0x80 : 0; }
    void finish();

    std::shared_ptr<CMixer> mixer_;
    std::shared_ptr<CMixerVoice> voice_;
    CPcmFormat format_;
    uint32_t chunkBytes_ = 0;
    int state_ = 0;
    uint32_t startTime_ = 0;
    int volume_ = 1000;
    int pan_ = 0;
    std::function<void()> endCallback_;
    std::shared_ptr<ISound> source_;
    bool static_ = false;
    bool nextHalf_ = false;
    int endCountdown_ = 0;
};

// Makes players on one mixer: the given one, or the process-wide mixer, opened at the first player.
class CSoundPlayerFactory : public ISoundPlayerFactory {
public:
    CSoundPlayerFactory() = default;
    explicit CSoundPlayerFactory(std::shared_ptr<CMixer> mixer) : mixer_(std::move(mixer)) {}
    std::shared_ptr<ISoundPlayer> create() override {
        if (!mixer_) mixer_ = CMixer::getShared();
        return std::make_shared<CSoundPlayer>(mixer_);
    }

private:
    std::shared_ptr<CMixer> mixer_;
};

}  // namespace velorin
