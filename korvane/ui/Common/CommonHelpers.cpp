/*
 * Small stateless helpers for window placement, aspect fitting, size texts and folder paths, with
 * results taken from the screen, the application folder or the file system at the moment of the
 * call.
 */
#include "CommonHelpers.h"

#include "kvsystem/DiskSpace.h"
#include "tolvaro/Functions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QWidget>

// Each axis is tested on the original rectangle. On a screen from 0 to 1919, x 1800 with width 300
// reaches 2100, so the left edge becomes 1919 - 300 = 1619.
QRect keepRectOnScreen(const QRect& rect, const QWidget* widget)
{
    const QScreen* screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return rect;
    const QRect area = screen->geometry();
    QRect result = rect;
    if (rect.x() + rect.width() > area.right())
        result.setLeft(area.right() - rect.width());
    if (rect.y() + rect.height() > area.bottom())
        result.setTop(area.bottom() - rect.height());
    return result;
}

// c is the width that the full height would need. For 4:3 in 1920 by 1080, c is 1440, so the box
// is 1440 by 1080; for 16:9 in 800 by 600, c is 1066, so the width stays and the height becomes
// 450.
void fitAspect(int a, int b, int w, int h, int* width, int* height)
{
    int outWidth = w;
    int outHeight = h;
    if (a > 0 && b > 0) {
        // 64-bit products: a large pane times a large aspect figure must not wrap.
        const qint64 c = qint64(a) * h / b;
        if (w > c) {
            outWidth = int(c);
        } else {
            outHeight = int(qint64(b) * w / a);
        }
    }
    if (width)
        *width = outWidth;
    if (height)
        *height = outHeight;
}

QString formatByteSize(quint64 bytes)
{
    const QLocale locale;
    const quint64 KiB = 1024;
    const quint64 MiB = KiB * 1024;
    const quint64 GiB = MiB * 1024;
    const quint64 TiB = GiB * 1024;
    if (bytes < KiB)
        return QString::number(bytes);
    if (bytes < MiB)
        return QStringLiteral("%1 KB").arg(locale.toString(bytes / KiB));
    if (bytes < GiB)
        return QStringLiteral("%1 MB").arg(locale.toString(double(bytes) / MiB, 'f', 1));
    if (bytes < TiB)
        return QStringLiteral("%1 GB").arg(locale.toString(double(bytes) / GiB, 'f', 2));
    return QStringLiteral("%1 TB").arg(locale.toString(double(bytes) / TiB, 'f', 3));
}

QString appDirWithSlash()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

QString absolutePathInAppDir(const QString& path)
{
    if (!QFileInfo(path).isRelative())
        return path;
    return zemui::GetTargetPathFile(path);
}

qint64 freeBytesOfFolder(const QString& folder)
{
    if (folder.isEmpty())
        return 0;
    QString text = folder;
    // A drive-letter text is measured on its drive's root; everything else on its own folder.
    if (text.size() >= 2 && text.at(0).isLetter() && text.at(0).unicode() < 128 &&
        text.at(1) == QLatin1Char(':'))
        text = text.left(2) + QLatin1Char('/');
    const std::int64_t bytes = kvsys::freeBytes(text.toLocal8Bit().toStdString());
    // A negative answer means the space could not be measured.
    return bytes < 0 ? 0 : qint64(bytes);
}

QString defaultSaveFolder()
{
    return QDir::homePath() + QLatin1Char('/');
}
