#include "lunder/VideoSurface.h"

#include "SurfaceRegistry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

namespace lunder {

namespace {

struct Entry
{
    std::shared_ptr<SurfaceSink> sink;
    VideoSurface* surface = nullptr;
};

std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<HWND, Entry>& registry()
{
    static std::map<HWND, Entry> map;
    return map;
}

// Surfaces with a new frame are repainted together, at most once a pacing interval: sixteen
// panes of 25 frames a second then wake the GUI thread a few dozen times a second rather than
// four hundred, and each repaint of the window serves several panes. The interval is below a
// screen's refresh, so that no frame of a normal-speed stream goes unpainted.
constexpr auto kRepaintInterval = std::chrono::milliseconds(12);

struct RepaintQueue
{
    std::mutex mutex;
    std::vector<VideoSurface*> surfaces;
    bool scheduled = false;
    std::chrono::steady_clock::time_point lastFlush; // GUI thread only
};

RepaintQueue& repaintQueue()
{
    static RepaintQueue queue;
    return queue;
}

void flushRepaints()
{
    RepaintQueue& queue = repaintQueue();
    const auto now = std::chrono::steady_clock::now();
    const auto next = queue.lastFlush + kRepaintInterval;
    if (now < next) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now) + std::chrono::milliseconds(1);
        QTimer::singleShot(int(wait.count()), QCoreApplication::instance(), &flushRepaints);
        return;
    }
    queue.lastFlush = now;
    std::vector<VideoSurface*> surfaces;
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        surfaces.swap(queue.surfaces);
        queue.scheduled = false;
    }
    for (VideoSurface* surface : surfaces)
        QMetaObject::invokeMethod(surface, "onFrameReady", Qt::DirectConnection);
}

std::atomic<bool> g_holdRepaintPosts{false};
std::atomic<int> g_repaintPostsHeld{0};

// Queues the surface's repaint. True when the caller is to post the flush, once it holds none of
// the locks the GUI thread takes: a poster preempted on a loaded machine then keeps no lock held.
[[nodiscard]] bool queueRepaint(VideoSurface* surface)
{
    RepaintQueue& queue = repaintQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.surfaces.push_back(surface);
    if (queue.scheduled)
        return false;
    queue.scheduled = true;
    return true;
}

void postFlush()
{
    if (g_holdRepaintPosts.load()) {
        ++g_repaintPostsHeld;
        while (g_holdRepaintPosts.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --g_repaintPostsHeld;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), &flushRepaints, Qt::QueuedConnection);
}

void forgetRepaint(VideoSurface* surface)
{
    RepaintQueue& queue = repaintQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.surfaces.erase(std::remove(queue.surfaces.begin(), queue.surfaces.end(), surface), queue.surfaces.end());
}

// Runs with the registry mutex held. True when a flush is to be posted (see queueRepaint).
[[nodiscard]] bool handOver(const Entry& entry, const QImage& image, const DrawHook& hook)
{
    bool queue = false;
    {
        std::lock_guard<std::mutex> lock(entry.sink->mutex);
        if (hook.port != entry.sink->port)
            return false;
        entry.sink->image = image;
        entry.sink->hook = hook;
        ++entry.sink->received;
        queue = !entry.sink->updateQueued;
        entry.sink->updateQueued = true;
    }
    return queue && queueRepaint(entry.surface);
}

} // namespace

QSize surfaceSize(HWND window)
{
    if (!window)
        return QSize();
    std::lock_guard<std::mutex> lock(registryMutex());
    const auto it = registry().find(window);
    if (it == registry().end())
        return QSize();
    std::lock_guard<std::mutex> sinkLock(it->second.sink->mutex);
    return it->second.sink->size;
}

void bindSurface(HWND window, int port)
{
    if (!window)
        return;
    std::lock_guard<std::mutex> lock(registryMutex());
    const auto it = registry().find(window);
    if (it == registry().end())
        return;
    std::lock_guard<std::mutex> sinkLock(it->second.sink->mutex);
    it->second.sink->port = port;
}

void presentToSurface(HWND window, const QImage& image, const DrawHook& hook)
{
    if (!window)
        return;
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        const auto it = registry().find(window);
        post = it != registry().end() && handOver(it->second, image, hook);
    }
    if (post)
        postFlush();
}

bool surfaceBusy(HWND window)
{
    if (!window)
        return false;
    std::lock_guard<std::mutex> lock(registryMutex());
    const auto it = registry().find(window);
    if (it == registry().end())
        return false;
    std::lock_guard<std::mutex> sinkLock(it->second.sink->mutex);
    return it->second.sink->updateQueued;
}

void clearSurface(HWND window, int port)
{
    DrawHook none;
    none.port = port;
    presentToSurface(window, QImage(), none);
}

VideoSurface::VideoSurface(QWidget* parent)
    : QWidget(parent)
    , m_sink(std::make_shared<SurfaceSink>())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The handle needs a window of our own, but not our ancestors' (nor their siblings'): every
    // native window costs window-system round trips at each move, resize and show, and a grid of
    // panes made hundreds of them.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    // The surface only shows pictures; a press over it belongs to what lies under or over it (the
    // pane, its tool bar). The window system hands a press to the deepest window that takes input,
    // and Qt passes it on up the surface's own ancestors only: with its own window taking input,
    // the alien widgets drawn over the surface would never get a click. The flag is kept with the
    // widget, so every window Qt makes for it again (a reparenting, full screen) has it too.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWindowFlag(Qt::WindowTransparentForInput);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    m_sink->size = size();
    registerHandle();
}

VideoSurface::~VideoSurface()
{
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        const auto it = registry().find(m_handle);
        if (it != registry().end() && it->second.surface == this)
            registry().erase(it);
    }
    // No port reaches this surface now; a repaint queued for it must not either.
    forgetRepaint(this);
}

void VideoSurface::registerHandle()
{
    const HWND handle = HWND(winId());
    std::lock_guard<std::mutex> lock(registryMutex());
    if (m_handle && m_handle != handle) {
        const auto old = registry().find(m_handle);
        if (old != registry().end() && old->second.surface == this)
            registry().erase(old);
    }
    m_handle = handle;
    registry()[handle] = Entry{m_sink, this};
}

void VideoSurface::release()
{
    {
        std::lock_guard<std::mutex> lock(m_sink->mutex);
        m_sink->port = kReleased;
        m_sink->image = QImage();
        m_sink->hook = DrawHook();
    }
    update();
}

QImage VideoSurface::currentFrame() const
{
    std::lock_guard<std::mutex> lock(m_sink->mutex);
    return m_sink->image;
}

quint64 VideoSurface::framesReceived() const
{
    std::lock_guard<std::mutex> lock(m_sink->mutex);
    return m_sink->received;
}

void VideoSurface::onFrameReady()
{
    {
        std::lock_guard<std::mutex> lock(m_sink->mutex);
        m_sink->updateQueued = false;
        // A hidden widget gets its resize event only when shown: keep the ports' size current.
        m_sink->size = size();
    }
    update();
}

void VideoSurface::paintEvent(QPaintEvent*)
{
    QImage image;
    DrawHook hook;
    {
        std::lock_guard<std::mutex> lock(m_sink->mutex);
        image = m_sink->image;
        hook = m_sink->hook;
    }
    QPainter painter(this);
    if (image.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // Pictures come a pixel or two larger than the surface when that makes their conversion
    // cheaper: leaving out the edge beyond it is invisible and costs a plain copy, where stretching
    // would cost a scaling pass on the GUI thread.
    const QSize extra = image.size() - size();
    if (extra.width() >= 0 && extra.height() >= 0 && extra.width() <= 2 && extra.height() <= 2)
        painter.drawImage(0, 0, image);
    else
        painter.drawImage(rect(),
                          image); // a different size: the surface was resized since, or a halving landed near
    ++m_framesPainted;
    if (hook.function)
        hook.function(hook.port, &painter, hook.user);
}

void VideoSurface::resizeEvent(QResizeEvent* event)
{
    {
        std::lock_guard<std::mutex> lock(m_sink->mutex);
        m_sink->size = size();
    }
    QWidget::resizeEvent(event);
}

bool VideoSurface::event(QEvent* event)
{
    if (event->type() == QEvent::WinIdChange)
        registerHandle();
    return QWidget::event(event);
}

void holdRepaintPosts(bool hold)
{
    g_holdRepaintPosts = hold;
}

int repaintPostsHeld()
{
    return g_repaintPostsHeld.load();
}

} // namespace lunder
