// Input pressed through the X server (XTest), for tests that run on the xcb platform under Xvfb:
// the server decides which window a press reaches, as it does for a user's mouse and keyboard.
// Each call flushes to the server and then lets Qt take the events that come back.
#pragma once

#include <QPoint>
#include <QString>

class QWidget;
class QWindow;

namespace testsupport::xinput {

// True when Qt runs on xcb and the server offers XTest; a test that needs it skips otherwise.
bool available();

void moveTo(QPoint global);
// Button 1 left, 2 middle, 3 right.
void press(int button = 1);
void release(int button = 1);
void click(QPoint global, int button = 1);
void doubleClick(QPoint global);
// Press at from, move there in steps (letting Qt run between them), release at to. Also a drag and
// drop: the steps go on inside Qt's drag loop.
void drag(QPoint from, QPoint to, int steps = 12);
// A key by its X keysym name ("Escape", "Return", "a"), pressed and released, to the focus window.
void key(const char* keysymName);
// What a window manager sends for the close box (WM_DELETE_WINDOW).
void closeBox(QWindow* window);

// Lets the server and Qt catch up: syncs with the server, then runs Qt's events for ms.
void settle(int ms = 30);

// Global point of a widget's centre, or of a point inside it.
QPoint centreOf(const QWidget* widget);
QPoint pointIn(const QWidget* widget, QPoint local);

// The screen as the server shows it (native windows and all) into screens/<name>.png; the path.
QString saveServerScreen(const QString& name);

} // namespace testsupport::xinput
