// The port side of the video surfaces: a process-wide registry WId -> surface, guarded by one
// mutex that is held while a frame is handed over, so a surface cannot go away in between.
#pragma once

#include "lunder/Vexo.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <mutex>

namespace lunder {

struct DrawHook
{
    VexoDrawFun function = nullptr;
    void* user = nullptr;
    int port = -1;
};

// What a surface and the ports share. Only the newest frame is kept.
struct SurfaceSink
{
    std::mutex mutex;
    QImage image;
    DrawHook hook;
    QSize size;                // the surface's size, for the ports' conversion
    bool updateQueued = false; // one queued repaint at most
    quint64 received = 0;
    // The port whose pictures the surface takes (the last to play into it; -1 before any did).
    // A port that is still closing on another thread after its pane went on without it (a new
    // stream, or none) reaches the surface no more.
    int port = -1;
};

// The surface's size; an empty size when the handle names no surface.
QSize surfaceSize(HWND window);
// Makes the surface take the pictures of this port from now on, and no other port's.
void bindSurface(HWND window, int port);
// Hands a frame of hook.port to the surface (nothing when the handle names none, or the surface
// is bound to another port).
void presentToSurface(HWND window, const QImage& image, const DrawHook& hook);
// True while the last frame handed over has not reached the GUI thread yet: a newer one would
// only replace it, so a port need not convert one now.
bool surfaceBusy(HWND window);
// Blank the surface (the port stopped), unless another port plays into it by now.
void clearSurface(HWND window, int port);

} // namespace lunder
