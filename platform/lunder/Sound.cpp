/*
 * Turns the sounding port's samples into 16-bit PCM in a queue that the audio device drains from
 * another thread. Data goes from feed into the queue and out through readData and take, both ends
 * under the one mutex. The first play builds the output; until it exists, feed drops what it gets.
 * The device objects are reached by queued calls, so they are made, used and deleted on the sound
 * thread.
 */
#include "Sound.h"

#include "SoundOutput.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace lunder {

namespace {
// At most one second of sound waits; older samples go first when a port feeds too fast.
constexpr std::size_t kMaxPendingSamples = 8000;
} // namespace

// The top bit set means a positive value. 0xD5 becomes 0x80 after the XOR and gives 8; 0xAA
// becomes 0xFF, so (240 + 264) << 6 gives 32256, the largest magnitude, which still fits 16 bits.
std::int16_t alawToLinear(std::uint8_t sample)
{
    sample ^= 0x55;
    int value = (sample & 0x0F) << 4;
    const int segment = (sample & 0x70) >> 4;
    if (segment == 0)
        value += 8;
    else
        value = (value + 0x108) << (segment - 1);
    return std::int16_t((sample & 0x80) ? value : -value);
}

Sound& Sound::instance()
{
    static Sound sound;
    return sound;
}

void Sound::play(int port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Samples of the port before must not play under the new one; a repeated play of the same port
    // keeps its queue.
    if (m_port != port)
        m_pcm.clear();
    m_port = port;
    ensureOutputLocked();
    applyVolumeLocked();
}

void Sound::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_port = -1;
    m_pcm.clear();
}

void Sound::forget(int port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_port == port) {
        m_port = -1;
        m_pcm.clear();
    }
    // The next port to get this number starts at the default volume again.
    if (port >= 0 && port < 64)
        m_volumeSet[port] = false;
}

int Sound::soundingPort()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_port;
}

void Sound::setVolume(int port, unsigned short volume)
{
    if (port < 0 || port >= 64)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Kept even while another port sounds; play applies it later.
    m_volumes[port] = volume;
    m_volumeSet[port] = true;
    if (port == m_port)
        applyVolumeLocked();
}

void Sound::feed(int port, const std::uint8_t* alaw, std::size_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (port != m_port || !m_output)
        return;
    for (std::size_t i = 0; i < count; ++i)
        m_pcm.push_back(alawToLinear(alaw[i]));
    // With 7900 samples waiting and 400 added, the oldest 300 go.
    if (m_pcm.size() > kMaxPendingSamples)
        m_pcm.erase(m_pcm.begin(), m_pcm.begin() + std::ptrdiff_t(m_pcm.size() - kMaxPendingSamples));
}

std::size_t Sound::take(std::int16_t* out, std::size_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::size_t n = std::min(count, m_pcm.size());
    std::copy(m_pcm.begin(), m_pcm.begin() + std::ptrdiff_t(n), out);
    m_pcm.erase(m_pcm.begin(), m_pcm.begin() + std::ptrdiff_t(n));
    return n;
}

void Sound::ensureOutputLocked()
{
    if (m_outputTried)
        return;
    // Set before the checks, so a failed attempt is not repeated by later plays.
    m_outputTried = true;
    // Qt Multimedia needs the application object, and a machine without a sound card has no device.
    if (!QCoreApplication::instance() || QAudioDeviceInfo::defaultOutputDevice().isNull())
        return;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("LunderSound"));
    m_output = new SoundOutput;
    m_output->moveToThread(m_thread);
    m_thread->start();
    // Queued ahead of any setVolume call, so the device is made before its volume arrives.
    QMetaObject::invokeMethod(m_output, "start", Qt::QueuedConnection);
    qAddPostRoutine(&Sound::shutdown);
}

void Sound::applyVolumeLocked()
{
    if (!m_output || m_port < 0 || m_port >= 64)
        return;
    // 65535 gives 1.0; a port without a volume of its own plays at 0.5.
    const double volume = m_volumeSet[m_port] ? m_volumes[m_port] / 65535.0 : 0.5;
    QMetaObject::invokeMethod(m_output, "setVolume", Qt::QueuedConnection, Q_ARG(double, volume));
}

void Sound::shutdown()
{
    Sound& sound = instance();
    QThread* thread = nullptr;
    SoundOutput* output = nullptr;
    {
        std::lock_guard<std::mutex> lock(sound.m_mutex);
        thread = sound.m_thread;
        output = sound.m_output;
        sound.m_thread = nullptr;
        sound.m_output = nullptr;
        sound.m_port = -1;
    }
    // The mutex is released by now: the blocking call below waits for the sound thread, which may
    // itself be waiting for the mutex in take.
    if (!thread)
        return;
    QMetaObject::invokeMethod(output, "shutdown", Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
    delete output;
    delete thread;
}

qint64 PcmSource::readData(char* data, qint64 maxSize)
{
    const std::size_t samples = std::size_t(maxSize / 2);
    auto* out = reinterpret_cast<std::int16_t*>(data);
    const std::size_t got = Sound::instance().take(out, samples);
    // For 3200 bytes asked and 400 samples held, the other 1200 samples are zeroed and all 3200
    // bytes are reported.
    std::memset(out + got, 0, (samples - got) * 2);
    return qint64(samples * 2);
}

void SoundOutput::start()
{
    QAudioFormat format;
    format.setSampleRate(8000);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    // m_audio then stays null, and setVolume and shutdown pass over it.
    if (device.isNull() || !device.isFormatSupported(format))
        return;
    m_source = new PcmSource(this);
    m_source->open(QIODevice::ReadOnly);
    m_audio = new QAudioOutput(device, format, this);
    m_audio->setBufferSize(3200); // 200 ms
    m_audio->start(m_source);
}

void SoundOutput::setVolume(double volume)
{
    if (m_audio)
        m_audio->setVolume(volume);
}

void SoundOutput::shutdown()
{
    if (m_audio)
        m_audio->stop();
    // The audio output goes before the source it pulls from.
    delete m_audio;
    delete m_source;
    m_audio = nullptr;
    m_source = nullptr;
}

} // namespace lunder
