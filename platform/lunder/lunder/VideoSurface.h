// The widget a port renders into. Its WId is the "window handle" of Vexo_Play: Lunder keeps a
// registry WId -> surface, converts each shown frame (cropped to the display region, scaled to the
// surface's size) on the port's thread and hands it over as "newest wins"; the surface paints it
// on the GUI thread and then calls the port's draw callback with its QPainter. It takes no input:
// the mouse reaches the widgets under and over it.
#pragma once

#include "lunder/Vexo.h"

#include <QImage>
#include <QWidget>

#include <memory>

namespace lunder {

struct SurfaceSink;

class VideoSurface : public QWidget
{
    Q_OBJECT
public:
    explicit VideoSurface(QWidget* parent = nullptr);
    ~VideoSurface() override;

    // The handle to pass to Vexo_Play (the widget's WId).
    HWND videoHandle() const { return m_handle; }

    // Blanks the surface and takes no port's pictures until a port plays into it again: the
    // pane let go of its stream, which may still be closing on another thread.
    void release();

    // The newest frame handed over (null when none, or after the port stopped).
    QImage currentFrame() const;
    // Frames handed over since construction (some may never be painted: newest wins).
    quint64 framesReceived() const;
    quint64 framesPainted() const { return m_framesPainted; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private slots:
    void onFrameReady();

private:
    static constexpr int kReleased = -2; // bound to no port
    void registerHandle();

    std::shared_ptr<SurfaceSink> m_sink;
    HWND m_handle = 0;
    quint64 m_framesPainted = 0;
};

} // namespace lunder
