#include "lunder/VideoSurface.h"

#include "SurfaceRegistry.h"

#include <QEvent>
#include <QPainter>

#include <map>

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

// Runs with the registry mutex held.
void handOver(const Entry& entry, const QImage& image, const DrawHook& hook)
{
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(entry.sink->mutex);
        entry.sink->image = image;
        entry.sink->hook = hook;
        ++entry.sink->received;
        post = !entry.sink->updateQueued;
        entry.sink->updateQueued = true;
    }
    if (post)
        QMetaObject::invokeMethod(entry.surface, "onFrameReady", Qt::QueuedConnection);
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

void presentToSurface(HWND window, const QImage& image, const DrawHook& hook)
{
    if (!window)
        return;
    std::lock_guard<std::mutex> lock(registryMutex());
    const auto it = registry().find(window);
    if (it != registry().end())
        handOver(it->second, image, hook);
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

void clearSurface(HWND window)
{
    presentToSurface(window, QImage(), DrawHook());
}

VideoSurface::VideoSurface(QWidget* parent)
    : QWidget(parent)
    , m_sink(std::make_shared<SurfaceSink>())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    m_sink->size = size();
    registerHandle();
}

VideoSurface::~VideoSurface()
{
    std::lock_guard<std::mutex> lock(registryMutex());
    const auto it = registry().find(m_handle);
    if (it != registry().end() && it->second.surface == this)
        registry().erase(it);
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

} // namespace lunder
