// The audio device side of Sound: lives on the sound thread.
#pragma once

#include <QIODevice>
#include <QObject>

class QAudioOutput;

namespace lunder {

// Pull device: hands out what Sound holds, and silence when it holds nothing, so that the device
// never runs dry and stops.
class PcmSource : public QIODevice
{
    Q_OBJECT
public:
    using QIODevice::QIODevice;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 3200 + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }
};

class SoundOutput : public QObject
{
    Q_OBJECT
public slots:
    void start();
    void setVolume(double volume);
    void shutdown();

private:
    QAudioOutput* m_audio = nullptr;
    PcmSource* m_source = nullptr;
};

} // namespace lunder
