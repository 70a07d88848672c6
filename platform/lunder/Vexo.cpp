// The Vexo calls: a process-wide table of ports; each call finds its port under the table's mutex
// and runs on it after that mutex is released.
#include "lunder/Vexo.h"

#include "Picture.h"
#include "Port.h"
#include "Sound.h"

#include "kvsystem/Paths.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

namespace {

std::mutex g_tableMutex;
// The index is the port number; a null slot is free.
std::shared_ptr<lunder::Port> g_ports[VEXO_MAX_PORTS];

// Returns a counted copy, so a port freed by another thread meanwhile lives until the call using
// it has ended. Null for a number out of range or a free slot.
std::shared_ptr<lunder::Port> findPort(int port)
{
    if (port < 0 || port >= VEXO_MAX_PORTS)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_tableMutex);
    return g_ports[port];
}

int ok(bool result)
{
    return result ? 1 : 0;
}

bool writePictureFile(char* buffer, long size, long width, long height, long type, const char* path,
                      bool jpeg)
{
    // A negative size has to be refused before the cast, which would turn it into a huge unsigned
    // one.
    if (!buffer || !path || type != VEXO_FRAME_I420 || size < 0 ||
        !lunder::isI420(std::size_t(size), width, height))
        return false;
    QByteArray bytes;
    if (!lunder::encodePicture(reinterpret_cast<const std::uint8_t*>(buffer), int(width), int(height), jpeg,
                               &bytes))
        return false;
    QFile file(QString::fromStdString(kvsys::nativePath(path)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short or failed write removes the file, so no truncated picture is left behind.
    if (file.write(bytes) != bytes.size()) {
        file.close();
        file.remove();
        return false;
    }
    return file.flush();
}

} // namespace

namespace lunder {

bool portInfo(int port, PortInfo* out)
{
    const auto p = findPort(port);
    if (!p || !out)
        return false;
    p->info(out);
    return true;
}

int obtainedPortCount()
{
    // The count is exact only at this moment: ports may come and go once the lock is released.
    std::lock_guard<std::mutex> lock(g_tableMutex);
    int count = 0;
    for (const auto& port : g_ports)
        count += port ? 1 : 0;
    return count;
}

bool setFreeRun(int port, bool on)
{
    const auto p = findPort(port);
    if (!p)
        return false;
    p->setFreeRun(on);
    return true;
}

// The wait runs without the table mutex, so other ports can be used, or this one woken through
// wakeInput, in the meantime. A negative timeout counts as zero, and a missing port gives false at
// once.
bool waitForInputRoom(int port, unsigned bytes, int timeoutMs, const std::atomic<bool>* giveUp)
{
    const auto p = findPort(port);
    return p && p->waitForRoom(bytes, std::chrono::milliseconds(std::max(0, timeoutMs)), giveUp);
}

void wakeInput(int port)
{
    if (const auto p = findPort(port))
        p->wakeInput();
}

bool showFrom(int port, int year, int month, int day, int hour, int minute, int second, bool moveGroupClock)
{
    const auto p = findPort(port);
    if (!p)
        return false;
    kvsc::WallTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    // The parts are turned into milliseconds by wallTimeMs, because the port compares frame times
    // as one number.
    p->showFrom(wallTimeMs(t), moveGroupClock);
    return true;
}

} // namespace lunder

// Hands out the lowest free number. Search and creation share one lock, so two threads cannot get
// the same slot; the Port constructor therefore runs under the table mutex and must not call back
// into the table. When all slots are taken, *port becomes -1 and the result is 0.
int Vexo_GetPort(int* port)
{
    if (!port)
        return 0;
    std::lock_guard<std::mutex> lock(g_tableMutex);
    for (int i = 0; i < VEXO_MAX_PORTS; ++i) {
        if (!g_ports[i]) {
            g_ports[i] = std::make_shared<lunder::Port>(i);
            *port = i;
            return 1;
        }
    }
    *port = -1;
    return 0;
}

// Empties the slot first and closes the port afterwards. A second free of the same number
// therefore returns 0, and the number can be handed out again while the old port is still closing.
// The object itself goes with its last holder, which may be a call still running on another
// thread.
int Vexo_FreePort(int port)
{
    std::shared_ptr<lunder::Port> p;
    {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        if (port < 0 || port >= VEXO_MAX_PORTS || !g_ports[port])
            return 0;
        p.swap(g_ports[port]);
    }
    p->shutdown(); // joins the decode thread, with no table lock held
    return 1;
}

// A number without a port has nowhere to keep an error, so the code for that is returned directly.
int Vexo_GetLastError(int port)
{
    const auto p = findPort(port);
    return p ? p->lastError() : VEXO_NO_PORT;
}

// Forms the whole body of a call: it returns from the enclosing function on both paths, so nothing
// after it runs. The expression is pasted behind p->, which makes its first name a Port method,
// and its arguments must not use a variable called p, since the macro's own would hide it. A 0
// means either no such port or a call the port refused; Vexo_GetLastError tells the two apart.
#define KV_VEXO_CALL(port, expression)                                                                       \
    do {                                                                                                     \
        const auto p = findPort(port);                                                                       \
        return p ? ok(p->expression) : 0;                                                                    \
    } while (false)

int Vexo_SetStreamOpenMode(int port, int mode)
{
    KV_VEXO_CALL(port, setStreamOpenMode(mode));
}

int Vexo_SetDisplayCallBack(int port, VexoDisplayCallBack callback)
{
    KV_VEXO_CALL(port, setDisplayCallback(callback));
}

int Vexo_OpenStream(int port, const unsigned char* header, unsigned headerBytes, unsigned bufferBytes)
{
    KV_VEXO_CALL(port, openStream(header, headerBytes, bufferBytes));
}

int Vexo_SetDisplayBuf(int port, int count)
{
    KV_VEXO_CALL(port, setDisplayBufferCount(count));
}

int Vexo_Play(int port, HWND window)
{
    KV_VEXO_CALL(port, play(window));
}

int Vexo_InputData(int port, const unsigned char* data, unsigned bytes)
{
    KV_VEXO_CALL(port, inputData(data, bytes));
}

// Zero for a missing port too, so the result alone does not tell an empty buffer from a freed
// port.
unsigned Vexo_GetSourceBufferRemain(int port)
{
    const auto p = findPort(port);
    return p ? p->sourceRemain() : 0;
}

int Vexo_ResetSourceBuffer(int port)
{
    KV_VEXO_CALL(port, resetSource());
}

int Vexo_Stop(int port)
{
    KV_VEXO_CALL(port, stop());
}

int Vexo_CloseStream(int port)
{
    KV_VEXO_CALL(port, closeStream());
}

int Vexo_Pause(int port, unsigned pause)
{
    // Any nonzero value pauses, and 0 resumes.
    KV_VEXO_CALL(port, pause(pause != 0));
}

int Vexo_Fast(int port)
{
    KV_VEXO_CALL(port, fast());
}

int Vexo_Slow(int port)
{
    KV_VEXO_CALL(port, slow());
}

int Vexo_ThrowBFrameNum(int port, unsigned count)
{
    KV_VEXO_CALL(port, throwBFrames(count));
}

int Vexo_OneByOne(int port)
{
    KV_VEXO_CALL(port, oneByOne());
}

int Vexo_OneByOneBack(int port)
{
    KV_VEXO_CALL(port, oneByOneBack());
}

int Vexo_RefreshPlay(int port)
{
    KV_VEXO_CALL(port, refresh());
}

int Vexo_SetSycGroup(int port, int group)
{
    KV_VEXO_CALL(port, setSyncGroup(group));
}

// The value for a missing port is also the one a port's packed time starts with, so callers can
// treat both as no frame time.
unsigned Vexo_GetSpecialData(int port)
{
    const auto p = findPort(port);
    return p ? p->specialData() : 0xFFFFFFFFu;
}

int Vexo_GetPictureSize(int port, int* width, int* height)
{
    KV_VEXO_CALL(port, pictureSize(width, height));
}

int Vexo_SetDisplayRegion(int port, unsigned region, const VEXO_RECT* rect, HWND window, int enable)
{
    (void)window; // the port's own window; other windows are not supported
    // Only region 0 is accepted; another number is refused before the port is looked up, so the
    // port's last error does not change.
    if (region != 0)
        return 0;
    KV_VEXO_CALL(port, setDisplayRegion(rect, enable != 0));
}

int Vexo_RegisterDrawFun(int port, VexoDrawFun function, void* user)
{
    KV_VEXO_CALL(port, registerDrawFunction(function, user));
}

int Vexo_PlaySound(int port)
{
    KV_VEXO_CALL(port, playSound());
}

// Takes no port: it silences whichever one sounds, and succeeds even when none does.
int Vexo_StopSound()
{
    lunder::Sound::instance().stop();
    return 1;
}

int Vexo_SetVolume(int port, unsigned short volume)
{
    KV_VEXO_CALL(port, setVolume(volume));
}

// Works on the caller's I420 buffer alone and needs no port, so a failure leaves no error code
// behind, only the 0.
int Vexo_ConvertToJpegFile(char* buffer, long size, long width, long height, long type, const char* path)
{
    return ok(writePictureFile(buffer, size, width, height, type, path, true));
}

int Vexo_ConvertToBmpFile(char* buffer, long size, long width, long height, long type, const char* path)
{
    return ok(writePictureFile(buffer, size, width, height, type, path, false));
}

// Shares Port::picture with Vexo_GetBMP; the flag alone picks the format.
int Vexo_GetJPEG(int port, unsigned char* buffer, unsigned size, unsigned* written)
{
    KV_VEXO_CALL(port, picture(true, buffer, size, written));
}

int Vexo_GetBMP(int port, unsigned char* buffer, unsigned size, unsigned* written)
{
    KV_VEXO_CALL(port, picture(false, buffer, size, written));
}
