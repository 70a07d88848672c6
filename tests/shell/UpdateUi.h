// What the update tests of the running program look at and press: the update notice, the timed
// warnings said, and "Check Update" in the about menu.
#pragma once

#include "Korvane/AboutDialog.h"
#include "Korvane/Korvane.h"
#include "Korvane/TitleBar.h"
#include "Korvane/UpgradeTool.h"

#include <tolvaro/TestSeam.h>

#include <QApplication>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

namespace updateui {

inline UpgradeTool* updateNotice()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* tool = qobject_cast<UpgradeTool*>(widget))
            return tool;
    return nullptr;
}

inline QStringList timedWarnings()
{
    QStringList texts;
    for (const tolvaro::TestSeam::Record& record : tolvaro::TestSeam::records())
        if (record.kind == tolvaro::TestSeam::Kind::TimedWarning)
            texts << record.text;
    return texts;
}

// Presses "Check Update" in the about menu as a user does.
inline bool pressCheckUpdate(Korvane* window)
{
    QWidget* panel = window->titleBar()->aboutPanel()->panel();
    QTest::mouseClick(window->titleBar()->findChild<QToolButton*>("aboutBtn"), Qt::LeftButton);
    auto* menu = qobject_cast<QMenu*>(panel->window());
    if (!menu || !QTest::qWaitForWindowExposed(menu))
        return false;
    for (QToolButton* button : panel->findChildren<QToolButton*>()) {
        if (button->text() == QLatin1String("Check Update")) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

} // namespace updateui
