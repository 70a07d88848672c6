// Drives a search panel over kvgen disks and backup trees reached through a volume table.
#pragma once

#include "../disks/TestSupport.h"
#include "PlayBackPage/ChaseTree.h"
#include "PlayBackPage/GroupTreeView.h"
#include "PlayBackPage/SearchBarWidget.h"

#include <tolvaro/CheckBox.h>
#include <tolvaro/LeftRightLayout.h>
#include <tolvaro/RangeDateTimeEdit.h>

#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace panelfixture {

using support::kvgen;
using support::useVolumeTable;

// Small, fast recordings: a frame a second with a tiny payload.
inline QStringList smallRecordings()
{
    // Callers append this to their own kvgen arguments, so recorder disks and backup trees hold
    // recordings of the same make.
    return {"--fps", "1", "--gop", "1", "--frame-bytes", "64", "--size", "32x32"};
}

// The panel's parts, by object name.
struct Parts
{
    // Looks each part up once and checks nothing: a name that matches no widget leaves a null
    // pointer, which complete() reports. Members are initialised in declaration order, so tree
    // must stay declared before view, which reads it.
    explicit Parts(SearchBarWidget* panel)
        : panel(panel)
        , radioPartition(panel->findChild<QRadioButton*>("radioPartition"))
        , radioDisk(panel->findChild<QRadioButton*>("radioDisk"))
        , select(panel->findChild<zemui::LeftRightLayout*>("selectLayout"))
        , searchRange(panel->findChild<zemui::RangeDateTimeEdit*>("searchRangeDateTimeEdit"))
        , filterRange(panel->findChild<zemui::RangeDateTimeEdit*>("rangeDateTimeEdit"))
        , searchButton(panel->findChild<QToolButton*>("btnSearchRecord"))
        , pages(panel->findChild<QStackedWidget*>("stackedWidget"))
        , tree(panel->findChild<ChaseTree*>("treeRecordFileList"))
        , view(tree ? tree->view() : nullptr)
    {
    }

    bool complete() const
    {
        // The order counts: view is tested before view->model(), so a missing tree ends the chain
        // instead of being dereferenced.
        return radioPartition && radioDisk && select && searchRange && filterRange && searchButton && pages &&
               tree && view && view->model();
    }

    // Needs complete() to have held, since view is used unchecked.
    QAbstractItemModel* model() const { return view->model(); }

    QVector<zemui::CheckBox*> boxes() const
    {
        // Read anew from the layout on each call, because a switch of mode lists the drives again.
        QVector<zemui::CheckBox*> list;
        for (QWidget* w : select->widgets())
            list << qobject_cast<zemui::CheckBox*>(w);
        // A widget that is no check box stays in the list as null, so positions match the
        // layout's; captions() shows it as "?" and tick() passes over it.
        return list;
    }

    QStringList captions() const
    {
        QStringList texts;
        for (zemui::CheckBox* box : boxes())
            texts << (box ? box->text() : QStringLiteral("?"));
        return texts;
    }

    // Ticks the first box with exactly this caption and leaves the others alone. False means there
    // is no such box, so callers can check ticks in a QVERIFY.
    bool tick(const QString& caption) const
    {
        for (zemui::CheckBox* box : boxes()) {
            if (box && box->text() == caption) {
                box->setChecked(true);
                return true;
            }
        }
        return false;
    }

    // Presses Search over the whole days from..to and waits for the tree (or the tips page).
    bool search(const QDate& from, const QDate& to) const
    {
        // The last second is included: from and to on the same day give 00:00:00 to 23:59:59.
        searchRange->setDateTimeRange(QDateTime(from, QTime(0, 0, 0)), QDateTime(to, QTime(23, 59, 59)));
        // The panel disables the button within the click. If it refuses to search, the button
        // stays enabled and the wait ends at once, so true does not mean that files were found.
        QTest::mouseClick(searchButton, Qt::LeftButton);
        return waitForEnd();
    }

    bool waitForEnd() const
    {
        // 1200 turns of 50 ms allow about a minute. qWait() runs the event loop, without which the
        // end of the search could not reach the panel.
        for (int i = 0; i < 1200 && !searchButton->isEnabled(); ++i)
            QTest::qWait(50);
        return searchButton->isEnabled();
    }

    // None of these pointers is owned here: a Parts must not be used after its panel is gone.
    SearchBarWidget* panel;
    QRadioButton* radioPartition;
    QRadioButton* radioDisk;
    zemui::LeftRightLayout* select;
    zemui::RangeDateTimeEdit* searchRange;
    zemui::RangeDateTimeEdit* filterRange;
    QToolButton* searchButton;
    QStackedWidget* pages;
    ChaseTree* tree;
    GroupTreeView* view;
};

} // namespace panelfixture
