// Writes a picture of a window under the build folder's screens/ so a person can look at what a
// test showed. Every window test uses this; the pictures are looked at, never compared.
#pragma once

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace testsupport {

// The folder the pictures go to: <build>/screens, made on first use.
inline QString screensDir()
{
#ifdef KV_SCREENS_DIR
    const QString dir = QStringLiteral(KV_SCREENS_DIR);
#else
    const QString dir = QDir::current().absoluteFilePath(QStringLiteral("screens"));
#endif
    QDir().mkpath(dir);
    return dir;
}

// Grabs the widget as it is now (laid out and polished first) into screens/<name>.png.
// Returns the path written, or an empty string when the picture could not be saved.
inline QString saveScreen(QWidget* widget, const QString& name)
{
    if (!widget)
        return QString();
    widget->ensurePolished();
    if (!widget->isVisible())
        widget->adjustSize();
    const QPixmap picture = widget->grab();
    const QString path = screensDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    return picture.save(path) ? path : QString();
}

// The window as the user sees it: its picture with every other visible top-level window over it
// (menus, timed messages, dialogs) drawn where it stands; saved into screens/<name>.png.
inline QPixmap screenWithPopups(QWidget* window)
{
    window->ensurePolished();
    QPixmap picture = window->grab();
    QPainter painter(&picture);
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible())
            continue;
        painter.drawPixmap(other->mapToGlobal(QPoint(0, 0)) - origin, other->grab());
    }
    painter.end();
    return picture;
}

inline QString saveScreenWithPopups(QWidget* window, const QString& name)
{
    if (!window)
        return QString();
    const QString path = screensDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    return screenWithPopups(window).save(path) ? path : QString();
}

} // namespace testsupport
