/*
 * Wraps one numbered port of the player library, from taking the number to giving it back. The
 * library's display callback knows only that number, so PortRegistry maps it to the object, which
 * then handles the frame. OpenStream prepares the port and starts play, InputData feeds it block
 * by block and passes each accepted block on to the clip, and Close ends the stream but keeps the
 * port. Speed is a level from -3 to 3 that follows each accepted Fast or Slow call. The header
 * copy and the clip feed are touched here only under ClipLock.
 */
#include "PlayPort.h"

#include "Diagnostics.h"
#include "lunder/LunderControl.h"

#include <ctime>

#include <QDebug>

#include <cstring>
#include <mutex>

namespace {

// Built before main, gone at exit; one map operation per lock, never held while calling the player.
struct Registry
{
    std::mutex mutex;
    std::map<int, CPlayPort*> ports;
};

Registry& registry()
{
    // Built on the first call, so an object created during static initialisation elsewhere can
    // already register.
    static Registry instance;
    return instance;
}
const Registry& g_registryAtStartup = registry();

constexpr unsigned kSourceBufferBytes = 0x200000;
constexpr int kDisplayBuffers = 15;
constexpr int kRetryInputMs = 15;
// A refused block waits for the player to make room: it is woken when the player takes data, is
// reset or closed, or the input is stopped. The bound is only a safety net.
constexpr int kRoomWaitMs = 250;

// B-frames the player drops at a speed level.
unsigned bFramesToDrop(int level)
{
    // Levels 1 and 2 drop one and level 3 drops two, so Fast and Slow tell the player only when
    // the value changes: between 0 and 1, and between 2 and 3.
    return level <= 0 ? 0 : level <= 2 ? 1 : 2;
}

} // namespace

void PortRegistry::Add(int port, CPlayPort* object)
{
    std::lock_guard<std::mutex> lock(registry().mutex);
    // emplace keeps an entry that already exists, so a number must be removed before another
    // object can register it.
    registry().ports.emplace(port, object);
}

CPlayPort* PortRegistry::Find(int port)
{
    // The lock covers only the lookup; the object must outlive whatever its caller does with the
    // pointer.
    std::lock_guard<std::mutex> lock(registry().mutex);
    const auto it = registry().ports.find(port);
    return it == registry().ports.end() ? nullptr : it->second;
}

void PortRegistry::Remove(int port)
{
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().ports.erase(port);
}

// Unpacks a local time from bit fields, from the low end: 6 bits of seconds, 6 of minutes, 5 of
// hours, 5 of day, 4 of month and 6 of years since 2000. Example: 0x60CA61C8 gives second 8,
// minute 7, hour 6, day 5, month 3 and year 24, so 2024-03-05 06:07:08. A value with all bits set
// means no time and gives -1.
std::int64_t UnpackPlayerTime(unsigned packed)
{
    if (packed == 0xFFFFFFFFu)
        return -1;
    std::tm fields{};
    fields.tm_sec = int(packed & 0x3F);
    fields.tm_min = int((packed >> 6) & 0x3F);
    fields.tm_hour = int((packed >> 12) & 0x1F);
    fields.tm_mday = int((packed >> 17) & 0x1F);
    fields.tm_mon = int((packed >> 22) & 0x0F) - 1;
    fields.tm_year = int(packed >> 26) + 100;
    fields.tm_isdst = -1; // daylight saving as the runtime decides
    return std::int64_t(std::mktime(&fields));
}

CPlayPort::CPlayPort()
{
    (void)g_registryAtStartup;
    if (Vexo_GetPort(&m_port)) {
        PortRegistry::Add(m_port, this);
    } else {
        qCDebug(lcDiagnostics, "--vorm-- Vexo_GetPort Failed");
        m_port = -1;
    }
}

CPlayPort::~CPlayPort()
{
    // The player is stopped while the registry still knows this object. The entry goes before the
    // port is freed, as the number may be handed out again at once.
    Close();
    if (m_port != -1) {
        PortRegistry::Remove(m_port);
        Vexo_FreePort(m_port);
        m_port = -1;
    }
}

void CPlayPort::DisplayCallback(long port, char* buffer, long size, long width, long height, long stamp,
                                long type, long reserved)
{
    (void)reserved;
    // A callback for a number no longer registered finds nothing and its frame is dropped.
    if (CPlayPort* object = PortRegistry::Find(int(port))) {
        object->OnDisplayFrame(buffer, size, width, height, type);
        object->OnFrameShown(std::int64_t(stamp));
    }
}

// After a failed open the port is given back for good. Its registry entry goes with it, so that no
// callback can reach this object through the number and a new port with that number can register.
void CPlayPort::GiveBackPort()
{
    PortRegistry::Remove(m_port);
    Vexo_FreePort(m_port);
    m_port = -1;
}

// Starts from a closed stream and tries the steps in order, stopping at the first that fails. A
// failure gives the port back, so this object cannot open a stream again afterwards. The callback
// is set before play begins, so the first frame already reaches it.
bool CPlayPort::OpenStream(const StreamHeader* header, int length, HWND window)
{
    if (!header || m_port == -1)
        return false;
    Close();

    bool streamOpened = false;
    const char* failedStep = nullptr;
    if (!Vexo_SetStreamOpenMode(m_port, VEXO_STREAM_FILE)) {
        failedStep = "Vexo_SetStreamOpenMode";
    } else if (!Vexo_SetDisplayCallBack(m_port, &CPlayPort::DisplayCallback)) {
        failedStep = "Vexo_SetDisplayCallBack";
    } else if (!Vexo_OpenStream(m_port, reinterpret_cast<const unsigned char*>(header), unsigned(length),
                                kSourceBufferBytes)) {
        failedStep = "Vexo_OpenStream";
    } else {
        streamOpened = true;
        if (!Vexo_SetDisplayBuf(m_port, kDisplayBuffers))
            failedStep = "Vexo_SetDisplayBuf";
        else if (!Vexo_Play(m_port, window))
            failedStep = "Vexo_Play";
    }
    if (failedStep) {
        // The error is read while the port is still held, before closing the stream can change it.
        qCDebug(lcDiagnostics, "--vorm-- %s Failed iError = %d", failedStep, Vexo_GetLastError(m_port));
        if (streamOpened)
            Vexo_CloseStream(m_port); // an opened stream is closed before its port is given back
        GiveBackPort();
        return false;
    }

    // m_soundOn survives Close, so sound that was on for the last stream comes back with this one.
    if (m_soundOn)
        Vexo_PlaySound(m_port);
    {
        ClipLock lock(*this);
        // Copies a whole StreamHeader whatever length says, so header must point to a complete
        // one.
        std::memcpy(&m_headerCopy, header, sizeof(m_headerCopy));
        m_clipFeed.Reset();
    }
    m_window = window;
    // Cleared before m_open lets InputData in, so an old stop request cannot turn away a block of
    // the new stream.
    m_stopInput = false;
    m_open = true;
    return true;
}

// Returns 0 when the player took the block, 1 when no stream is open and 2 when a stop was asked
// for while the player refused it. The stop is looked at only after a refusal, so a block already
// taken still reaches the clip.
int CPlayPort::InputData(const unsigned char* data, int length)
{
    if (!m_open)
        return 1;
    while (m_open) {
        if (Vexo_InputData(m_port, data, unsigned(length)))
            break;
        // Fetched right after the refusal, as it decides how to wait: for room when the buffer is
        // full, or a short sleep for other errors.
        const int error = Vexo_GetLastError(m_port);
        if (m_stopInput)
            return 2;
        // A wait that ends without room (its bound, or a stop) only means: look again.
        if (error == VEXO_BUF_OVER)
            static_cast<void>(lunder::waitForInputRoom(m_port, unsigned(length), kRoomWaitMs, &m_stopInput));
        else
            QRT_Sleep(kRetryInputMs);
    }
    ClipLock lock(*this);
    WriteClip(data, length);
    return 0;
}

void CPlayPort::Close()
{
    if (!m_open)
        return;
    Vexo_Stop(m_port);
    Vexo_CloseStream(m_port);
    m_open = false;
    m_paused = false;
    m_stepping = false;
    m_speedLevel = 0;
    m_window = 0;
    ClipLock lock(*this);
    // A blank header takes the old one's place, so IsSameHeader no longer matches the closed
    // stream by its old words.
    m_headerCopy = StreamHeader();
    m_clipFeed.Release();
}

void CPlayPort::SetStopInput(bool stop)
{
    // The flag is set before the wake; a waiter woken first would find no stop and wait again.
    m_stopInput = stop;
    if (stop && m_port != -1)
        lunder::wakeInput(m_port);
}

bool CPlayPort::IsSameHeader(const StreamHeader* header)
{
    if (!header)
        return false;
    ClipLock lock(*this);
    for (int i = 0; i < 10; ++i) {
        if (header->words[i] != m_headerCopy.words[i])
            return false;
    }
    return true;
}

void CPlayPort::ResetSourceBuffer()
{
    if (!m_open)
        return;
    Vexo_ResetSourceBuffer(m_port);
    ClipLock lock(*this);
    m_clipFeed.Reset();
}

int CPlayPort::GetSourceBufferRemain()
{
    return m_open ? int(Vexo_GetSourceBufferRemain(m_port)) : 0;
}

bool CPlayPort::Pause(bool pause)
{
    if (!m_open)
        return false;
    // Asking for the state already held succeeds without a call to the player.
    if (pause != m_paused) {
        if (!Vexo_Pause(m_port, pause ? 1 : 0))
            return false;
        m_paused = pause;
    }
    return true;
}

bool CPlayPort::PlayNormal()
{
    if (!m_open)
        return false;
    if (m_paused && Vexo_Pause(m_port, 0))
        m_paused = false;
    // Walks the level back to 0 one call at a time: from 2, Slow runs twice and the second call
    // also sets the dropped B-frames to 0. A refused call ends the loop, so it cannot spin.
    while (m_speedLevel > 0 && Slow()) {
    }
    while (m_speedLevel < 0 && Fast()) {
    }
    m_paused = false;
    m_stepping = false;
    return Vexo_Play(m_port, m_window) != 0;
}

bool CPlayPort::Fast()
{
    if (!m_open || m_speedLevel >= 3 || !Vexo_Fast(m_port))
        return false;
    ++m_speedLevel;
    if (m_speedLevel == 1 || m_speedLevel == 3)
        Vexo_ThrowBFrameNum(m_port, bFramesToDrop(m_speedLevel));
    m_paused = false;
    return true;
}

bool CPlayPort::Slow()
{
    if (!m_open || m_speedLevel <= -3 || !Vexo_Slow(m_port))
        return false;
    --m_speedLevel;
    if (m_speedLevel == 2 || m_speedLevel == 0)
        Vexo_ThrowBFrameNum(m_port, bFramesToDrop(m_speedLevel));
    m_paused = false;
    return true;
}

// Moves to the level in single steps. It returns the distance covered, 2 for a move from 1 to 3,
// or, if the player refuses a step, the distance still to go. A level out of range, a closed
// stream or a level already reached gives 0.
int CPlayPort::SetSpeed(int level)
{
    if (level < -3 || level > 3 || !m_open)
        return 0;
    const int start = m_speedLevel;
    m_paused = false;
    m_stepping = false;
    while (m_speedLevel < level) {
        if (!Fast())
            return level - m_speedLevel;
    }
    while (m_speedLevel > level) {
        if (!Slow())
            return level - m_speedLevel;
    }
    return level - start;
}

bool CPlayPort::OneByOne()
{
    if (!m_open || !Vexo_OneByOne(m_port))
        return false;
    // The level is 0 after a step, so a later PlayNormal has no Fast or Slow calls to undo.
    m_speedLevel = 0;
    m_paused = true;
    m_stepping = true;
    return true;
}

bool CPlayPort::OneByOneBack()
{
    if (!m_open || !Vexo_OneByOneBack(m_port))
        return false;
    m_paused = true;
    m_stepping = false;
    return true;
}

bool CPlayPort::RefreshPlay()
{
    return m_open && Vexo_RefreshPlay(m_port);
}

std::int64_t CPlayPort::GetCurrentTime()
{
    if (!m_open)
        return -1;
    return UnpackPlayerTime(Vexo_GetSpecialData(m_port));
}

bool CPlayPort::GetPictureSize(int* width, int* height)
{
    return Vexo_GetPictureSize(m_port, width, height) != 0;
}

bool CPlayPort::SetDisplayRegion(float left, float top, float right, float bottom)
{
    if (!m_open)
        return false;
    // An empty or inverted region passes no rectangle to the player. Written with negations so
    // that a NaN edge also ends up here.
    if (!(left < right) || !(top < bottom))
        return Vexo_SetDisplayRegion(m_port, 0, nullptr, 0, 1) != 0;
    int width = 0;
    int height = 0;
    if (!Vexo_GetPictureSize(m_port, &width, &height))
        return false;
    VEXO_RECT rect;
    // Edges are fractions of the picture, turned into pixels and rounded: with a width of 705, a
    // right edge of 0.5 gives 352.5 + 0.5 = 353.
    rect.left = long(double(width) * left + 0.5);
    rect.top = long(double(height) * top + 0.5);
    rect.right = long(double(width) * right + 0.5);
    rect.bottom = long(double(height) * bottom + 0.5);
    return Vexo_SetDisplayRegion(m_port, 0, &rect, 0, 1) != 0;
}

bool CPlayPort::RegisterDrawFun(VexoDrawFun fn, void* user)
{
    return m_open && fn && Vexo_RegisterDrawFun(m_port, fn, user);
}

bool CPlayPort::JoinSyncGroup()
{
    return Vexo_SetSycGroup(m_port, 0) != 0;
}

bool CPlayPort::ShowFrom(std::int64_t t, bool moveGroupClock)
{
    if (!m_open || m_port == -1 || t < 0)
        return false;
    const time_t seconds = time_t(t);
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return false;
    // std::tm counts years from 1900 and months from 0, so 124 and 2 become 2024 and 3. Local time
    // is used here as in UnpackPlayerTime.
    return lunder::showFrom(m_port, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                            local.tm_sec, moveGroupClock);
}

bool CPlayPort::LeaveSyncGroup()
{
    // Group -1 takes the port out of the group that JoinSyncGroup entered as 0.
    return Vexo_SetSycGroup(m_port, -1) != 0;
}

bool CPlayPort::OpenSound()
{
    if (!m_open || m_port == -1)
        return false;
    if (m_soundOn)
        return true;
    // StopSound takes no port number, so it comes before this port's sound is started; after it,
    // it would silence this port too. The volume goes to 0x7FFF on each opening, so an earlier
    // SetVolume does not carry over.
    Vexo_StopSound();
    Vexo_PlaySound(m_port);
    Vexo_SetVolume(m_port, 0x7FFF);
    m_volume = 0x7FFF;
    m_soundOn = true;
    return true;
}

bool CPlayPort::CloseSound()
{
    if (!m_open)
        return false;
    if (m_soundOn) {
        Vexo_StopSound();
        m_soundOn = false;
    }
    return true;
}

bool CPlayPort::SetVolume(int volume)
{
    if (!m_open || !m_soundOn)
        return false;
    // Only the low 16 bits are kept, so callers must stay within 0 to 65535: 65536 would become 0.
    m_volume = static_cast<unsigned short>(volume);
    Vexo_SetVolume(m_port, m_volume);
    return true;
}
