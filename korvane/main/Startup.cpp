#include "Startup.h"

#include <tolvaro/WarningDlg.h>

#include <QCoreApplication>
#include <QRegExp>
#include <QWidget>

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
