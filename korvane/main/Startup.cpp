#include "Startup.h"

#include <lunder/LunderControl.h>
#include <tolvaro/WarningDlg.h>

#include <QCoreApplication>
#include <QObject>
#include <QRegExp>
#include <QWidget>
#include <tolvaro/WarningDialog.h>

#include <malloc.h>

QString versionFromAboutText(const QString& aboutText)
{
    QString text = aboutText;
    text.remove(QLatin1Char(' '));
    const int start = QRegExp(QStringLiteral("v[(\\d+)]")).indexIn(text);
    if (start >= 0)
        text = text.mid(start);
    const int build = text.indexOf(QLatin1String("build"), 0, Qt::CaseInsensitive);
    return build < 0 ? text.mid(1) : text.mid(1, build - 1);
}

void keepLargeBlocksInTheHeap()
{
    // Setting these also stops the allocator from moving them itself. The heaps keep their free
    // tops only while streams play: the player library lowers the bound once none is open. With a
    // heap for every thread, each keeps up to the bound: 16 MiB holds a decoder's freed pictures
    // for its next seek, where 64 MiB doubled the memory of 16 playing panes after a few seeks.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    lunder::keepFreedMemoryWhilePlaying(16 * 1024 * 1024);
    // A heap for every thread. Once the allocator has made its limit of heaps, a new thread shares
    // one with others, the main heap of the GUI thread too, and the GUI thread then waits for that
    // heap's lock while decoders and delivering threads take and free their blocks. A heap whose
    // thread ended goes, with the freed blocks it keeps, to the next new thread; Lunder gives back
    // the free tops of the heaps of the threads that held streams once none is open.
    mallopt(M_ARENA_MAX, 1024);
}

void placeMainWindow(QWidget* window, const QRect& available)
{
    if (available.height() < 720 || available.width() < 720) {
        window->setMinimumSize(available.size());
        window->resize(available.size());
        window->move(0, 0);
        return;
    }
    window->resize(1024, 720);
    // A window larger than the area would hide its lower part, the time bar, or its right edge:
    // where the window's own minimum does not fit, the area bounds the minimum and the size.
    const QSize usual = window->minimumSize();
    if (usual.width() > available.width() || usual.height() > available.height()) {
        const QSize fit = usual.boundedTo(available.size());
        window->setMinimumSize(fit);
        window->resize(fit);
        window->move(available.topLeft());
    }
}

void sayAnotherCopyRuns(QWidget* parent)
{
    zemui::WarningDlg::ShowMessageInfo(QCoreApplication::translate("QObject", "Korvane"),
                                       QCoreApplication::translate("QObject", "Korvane is already running."), parent);
}

namespace {

// The alert list of every timed message and its hint picture: a single-icon list with the
// warning type would show no picture at all.
QStringList alertIcons()
{
    return {QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_ok_large.png"),
            QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_info_large.png"),
            QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_error_large.png")};
}

} // namespace

zemui::WarningDialog* showLatestVersionNotice(QWidget* window)
{
    return zemui::WarningDialog::showWarningDialog(2500, 1, QObject::tr("Currently the latest version."),
                                                   window, nullptr, nullptr, alertIcons(), QSize(310, 120));
}

zemui::WarningDialog* showUpdateCheckFailedNotice(QWidget* window, const QString& text)
{
    return zemui::WarningDialog::showWarningDialog(2500, zemui::WarningDialog::Warning, text, window, nullptr,
                                                   nullptr, alertIcons(), QSize(310, 120));
}
