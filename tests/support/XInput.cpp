/*
 * Drives a test's mouse and keyboard from a second X connection, separate from the one Qt holds,
 * so the server routes each event to a window itself. The input calls queue fake events there and
 * end in settle, which syncs with the server and then runs Qt's event loop until the time is up.
 * They pass the connection on unchecked, so available must have returned true first.
 */
#include "XInput.h"

#include "Screens.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace testsupport::xinput {

namespace {

// A connection of our own: the test's input comes from "another client", as a user's device does.
Display* display()
{
    // Opened on first use and kept for the life of the process. A failed open stays null and is
    // not tried again.
    static Display* const connection = XOpenDisplay(nullptr);
    return connection;
}

void flush()
{
    // XSync waits until the server has handled the requests, where a plain flush would only send
    // them; False keeps events already queued.
    if (Display* d = display())
        XSync(d, False);
}

} // namespace

bool available()
{
    // The platform name is tested first, so on other platforms no X connection is opened.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !display())
        return false;
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(display(), &event, &error, &major, &minor);
}

void settle(int ms)
{
    flush();
    QDeadlineTimer until(ms);
    // The body comes before the test, so even settle(0) handles events once.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents();
    } while (!until.hasExpired());
}

void moveTo(QPoint global)
{
    XTestFakeMotionEvent(display(), -1, global.x(), global.y(), CurrentTime);
    settle(10);
}

void press(int button)
{
    XTestFakeButtonEvent(display(), unsigned(button), True, CurrentTime);
    settle(10);
}

void release(int button)
{
    XTestFakeButtonEvent(display(), unsigned(button), False, CurrentTime);
    settle(10);
}

void click(QPoint global, int button)
{
    moveTo(global);
    press(button);
    release(button);
    settle();
}

void doubleClick(QPoint global)
{
    moveTo(global);
    // Both clicks reach the server at once, well inside any double-click interval.
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(display(), 1, True, CurrentTime);
        XTestFakeButtonEvent(display(), 1, False, CurrentTime);
    }
    settle();
}

void drag(QPoint from, QPoint to, int steps)
{
    moveTo(from);
    press(1);
    // The steps run from timers of their own: a step that starts a drag and drop enters Qt's drag
    // loop, which returns only at the drop, so the steps after it must run inside that loop.
    bool released = false;
    for (int i = 1; i <= steps + 1; ++i) {
        // Timer i fires after 15 * i ms, and the one numbered steps + 1 releases the button. The
        // flag is captured by reference, so this function must not return before that last timer
        // has run.
        QTimer::singleShot(15 * i, QCoreApplication::instance(), [=, &released] {
            if (i <= steps) {
                // From x 0 to 120 in 12 steps, step 3 is at 30 and step 12 exactly at 120. With
                // steps 0 only the release is scheduled, so nothing divides by zero.
                const QPoint at = from + (to - from) * i / steps;
                XTestFakeMotionEvent(display(), -1, at.x(), at.y(), CurrentTime);
            } else {
                XTestFakeButtonEvent(display(), 1, False, CurrentTime);
                released = true;
            }
            flush();
        });
    }
    while (!released)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    settle();
}

void key(const char* keysymName)
{
    const KeySym symbol = XStringToKeysym(keysymName);
    // No modifier is pressed, so the name should be of a symbol the key gives without Shift.
    const KeyCode code = XKeysymToKeycode(display(), symbol);
    XTestFakeKeyEvent(display(), code, True, CurrentTime);
    XTestFakeKeyEvent(display(), code, False, CurrentTime);
    settle();
}

void closeBox(QWindow* window)
{
    Display* d = display();
    if (!d || !window)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window->winId());
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the message to the client that created the
    // window, which here is Qt.
    XSendEvent(d, Window(window->winId()), False, NoEventMask, &event);
    settle();
}

QPoint centreOf(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

QPoint pointIn(const QWidget* widget, QPoint local)
{
    return widget->mapToGlobal(local);
}

QString saveServerScreen(const QString& name)
{
    settle();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QString();
    const QString path = screensDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    // Window 0 stands for the whole screen. An empty string reports a failed save, as it does a
    // missing screen.
    return screen->grabWindow(0).save(path) ? path : QString();
}

} // namespace testsupport::xinput
