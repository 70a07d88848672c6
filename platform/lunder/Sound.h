// Sound: G.711 A-law samples of the one sounding port, decoded and played through Qt Multimedia
// on a thread of its own. Without an application object or an audio device it stays silent and
// every call still succeeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

class QThread;

namespace lunder {

class SoundOutput;

std::int16_t alawToLinear(std::uint8_t sample);

class Sound
{
public:
    static Sound& instance();

    // This port sounds from now on (the one sounding before falls silent).
    void play(int port);
    // Nothing sounds.
    void stop();
    // The port is going away: silence it if it is the one sounding.
    void forget(int port);
    int soundingPort();
    // The port's volume, 0..0xFFFF; applied whenever that port sounds.
    void setVolume(int port, unsigned short volume);

    // A-law samples (8 kHz mono) of a port; ignored unless that port sounds.
    void feed(int port, const std::uint8_t* alaw, std::size_t count);

    // Called by the output's pull device on the sound thread.
    std::size_t take(std::int16_t* out, std::size_t count);

private:
    Sound() = default;
    void ensureOutputLocked();
    void applyVolumeLocked();
    static void shutdown();

    std::mutex m_mutex;
    int m_port = -1;
    unsigned short m_volumes[64] = {};
    bool m_volumeSet[64] = {};
    std::deque<std::int16_t> m_pcm;
    bool m_outputTried = false;
    QThread* m_thread = nullptr;
    SoundOutput* m_output = nullptr;
};

} // namespace lunder
