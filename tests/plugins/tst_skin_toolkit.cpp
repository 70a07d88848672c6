// Korvane's skin on the toolkit's dialogs and controls and on the common busy and tip dialogs.
// The pictures go to screens/ to be looked at; the checks here only make sure each one was drawn.
#include "Screens.h"
#include "Skin.h"

#include <Common/LoadingWidget.h>
#include <Common/TipDialog.h>
#include <tolvaro/BaseDialog.h>
#include <tolvaro/DialogAbout.h>
#include <tolvaro/FancyLineEdit.h>
#include <tolvaro/InformationDlg.h>
#include <tolvaro/PlaneMenu.h>
#include <tolvaro/Progress.h>
#include <tolvaro/RangeDateTimeEdit.h>
#include <tolvaro/TableView.h>
#include <tolvaro/VolumeButton.h>
#include <tolvaro/WarningDialog.h>
#include <tolvaro/WarningDlg.h>

#include <QFormLayout>
#include <QLabel>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QtTest>

namespace {

const QStringList kAlertIcons{
    QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_ok_large.png"),
    QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_info_large.png"),
    QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_error_large.png")};

// KV_SCREEN_SUFFIX keeps the pictures of different runs apart: with "-dark" set, skin-busy becomes
// skin-busy-dark. When it is unset, qgetenv() gives an empty array and the name stays as it is.
QString screenName(const QString& name)
{
    return name + QString::fromLocal8Bit(qgetenv("KV_SCREEN_SUFFIX"));
}

// Waits until the window is exposed before taking the picture; an empty result from saveScreen()
// counts as a failure. A failed QVERIFY marks the test as failed but returns from this helper
// alone, so the calling test goes on.
void save(QWidget* widget, const QString& name)
{
    // The warnings and the notice arrive from a QPointer, which is null if the dialog has been
    // deleted already.
    QVERIFY(widget);
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget));
    QVERIFY(!testsupport::saveScreen(widget, screenName(name)).isEmpty());
}

} // namespace

class SkinToolkitTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before the other slots and skips them if it fails, so no picture is taken
    // without the skin.
    void initTestCase() { QVERIFY(testsupport::applySkin()); }
    void dialogs();
    void controls();
    void busyAndTip();
};

void SkinToolkitTest::dialogs()
{
    zemui::BaseDialog dialog(false, false, false, false, true, true, true);
    dialog.setTitle(QStringLiteral("Download"));
    auto* center = new QWidget;
    auto* rows = new QFormLayout(center);
    rows->addRow(QStringLiteral("Save path:"), new zemui::LineEdit(center));
    rows->addRow(QStringLiteral("File name:"), new zemui::LineEdit(center));
    dialog.setCenterWidget(center);
    dialog.SetFixedSize(420, 220);
    save(&dialog, QStringLiteral("skin-tk-basedialog"));

    zemui::WarningDlg question(zemui::WarningDlg::Question, QStringLiteral("Exit"),
                               QStringLiteral("Exit the Korvane software?"));
    save(&question, QStringLiteral("skin-tk-question"));

    QWidget parent;
    parent.resize(500, 300);
    parent.show();
    for (int type = 0; type < 3; ++type) {
        // Each warning is deleted before the next one is made, so they never stack up over the
        // shared parent. If a dialog has already gone, the QPointer is null and the delete does
        // nothing.
        QPointer<zemui::WarningDialog> warning = zemui::WarningDialog::showWarningDialog(
            60000, type, QStringLiteral("The disk space of the save path is not enough."), &parent, nullptr,
            nullptr, kAlertIcons, QSize(310, 120));
        save(warning, QStringLiteral("skin-tk-warning-%1").arg(type));
        delete warning;
    }

    QPointer<zemui::InformationDlg> notice = zemui::InformationDlg::ShowInformationAtScreenRightBottom(
        QStringLiteral("/home/user/Korvane/Capture/Door_20220616083000.jpg"), nullptr, true, true, false);
    save(notice, QStringLiteral("skin-tk-notice"));
    delete notice;

    zemui::Progress progress;
    progress.setText(QStringLiteral("Exporting the log..."));
    progress.OnProgressChanged(40, 100);
    save(&progress, QStringLiteral("skin-tk-progress"));

    zemui::PlaneMenu menu;
    menu.setObjectName(QStringLiteral("Title_AboutMenu"));
    auto* about = new zemui::DialogAbout(&menu);
    about->SetNameValue(QStringLiteral("Korvane"));
    about->SetVersionValue(QStringLiteral("v3.0.2.4build20220616"));
    about->setConerText(QStringLiteral("Check Update"));
    about->SetBtn1Text(QStringLiteral("User Help"));
    about->setBtn2Visible(false);
    menu.addAction(about);
    // popup() returns at once, where exec() would block in its own event loop. It also shows the
    // menu at the given point, so the wait and the picture are done here and not through save(),
    // which calls show().
    menu.popup(QPoint(200, 100));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QVERIFY(!testsupport::saveScreen(&menu, screenName(QStringLiteral("skin-tk-about"))).isEmpty());
    menu.hide();
}

// Takes two pictures of one panel: the controls in place, then the range edit's popup, opened once
// the panel is on screen. The controls are children of the panel and are freed with it.
void SkinToolkitTest::controls()
{
    QWidget panel;
    panel.setObjectName(QStringLiteral("Korvane_SearchBar"));
    panel.setAttribute(Qt::WA_StyledBackground);
    panel.resize(270, 420); // the search panel's width
    auto* column = new QVBoxLayout(&panel);
    column->setContentsMargins(10, 18, 10, 10);
    auto* range = new zemui::RangeDateTimeEdit(&panel);
    range->setFixedHeight(26);
    range->SetButtonPixmap(1, QPixmap(QStringLiteral(":/Korvane/Images/PlayBack/Search/date.png")));
    column->addWidget(range);
    auto* fancy = new zemui::FancyLineEdit(&panel);
    fancy->setText(QStringLiteral("2022-06-16"));
    fancy->SetButtonPixmap(1, QPixmap(QStringLiteral(":/Korvane/Images/PlayBack/Search/date.png")));
    column->addWidget(fancy);
    auto* volume = new zemui::VolumeButton(&panel);
    volume->setOpenSoundIcon(QStringLiteral(":/Korvane/Images/PlayBack/Buttons/sound.png"));
    volume->setCloseSoundIcon(QStringLiteral(":/Korvane/Images/PlayBack/Buttons/jingyin_nor.png"));
    volume->setWidgetOpenSoundIcon(
        QStringLiteral(":/Quorind/Volume/Images/Public/Control/Volume/OpenSound.png"));
    volume->setWidgetCloseSoundIcon(
        QStringLiteral(":/Quorind/Volume/Images/Public/Control/Volume/CloseSound.png"));
    volume->setStateValue(true, 0x8000);
    volume->setFixedSize(20, 20);
    column->addWidget(volume);

    // Lives on the stack, and setModel() does not take ownership, so it has to stay in scope while
    // the table is drawn.
    QStandardItemModel model(0, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("Disk"), QStringLiteral("Type"), QStringLiteral("Size")});
    // The header's state is not worked out from the rows: it is set by hand to partly checked, to
    // match two ticked disks out of five.
    model.setHeaderData(0, Qt::Horizontal, Qt::PartiallyChecked, Qt::CheckStateRole);
    for (int i = 0; i < 5; ++i) {
        auto* disk = new QStandardItem(QStringLiteral("Disk %1").arg(i + 1));
        disk->setCheckable(true);
        disk->setCheckState(i < 2 ? Qt::Checked : Qt::Unchecked);
        model.appendRow({disk, new QStandardItem(QStringLiteral("Recorder")),
                         new QStandardItem(QStringLiteral("%1 GB").arg(500 * (i + 1)))});
    }
    auto* table = new zemui::TableView(&panel);
    table->setModel(&model);
    column->addWidget(table);
    save(&panel, QStringLiteral("skin-tk-controls"));

    range->ShowPopup();
    // findChild() searches the whole tree below the panel, so the popup need not be a direct
    // child. The pointer is checked first because the next line polls isVisible() through it for
    // up to 5 s.
    auto* popup = panel.findChild<QWidget*>(QStringLiteral("RangeDateTimeEdit_Popup"));
    QVERIFY(popup);
    QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), 5000);
    QVERIFY(!testsupport::saveScreen(popup, screenName(QStringLiteral("skin-tk-range-popup"))).isEmpty());
}

void SkinToolkitTest::busyAndTip()
{
    TipDialog tip;
    tip.setTitle(QStringLiteral("Hint"));
    tip.setText(QStringLiteral("Save new settings?"));
    save(&tip, QStringLiteral("skin-tip-dialog"));

    QWidget ground;
    ground.setObjectName(QStringLiteral("Korvane__tCenterWidget"));
    ground.setAttribute(Qt::WA_StyledBackground);
    ground.resize(140, 140);
    auto* busy = new LoadingWidget(&ground);
    // With plain widget flags the busy widget is drawn inside the ground and not as a window of
    // its own, so (25, 25) counts from the ground's corner and the ground's picture includes it.
    busy->setWindowFlags(Qt::Widget);
    busy->move(25, 25);
    for (int step = 0; step < 3; ++step)
        busy->onShowDialog();
    save(&ground, QStringLiteral("skin-busy"));
}

// Widgets need a QApplication, which QTEST_MAIN creates. The .moc include is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(SkinToolkitTest)
#include "tst_skin_toolkit.moc"
