// Pictures of every toolkit dialog and control, with the skin and the plug-ins applied, under
// screens/toolkit-*.png (with "-x2" when run at 200 % scaling). They are looked at, not compared.
#include "Common/LoadingWidget.h"
#include "Common/TipDialog.h"
#include "Screens.h"
#include "Skin.h"
#include "tolvaro/CheckBox.h"
#include "tolvaro/ComboBox.h"
#include "tolvaro/DateTimeEdit.h"
#include "tolvaro/DialogAbout.h"
#include "tolvaro/FancyTitle.h"
#include "tolvaro/HorScrollBar.h"
#include "tolvaro/InformationDlg.h"
#include "tolvaro/IpStandardItem.h"
#include "tolvaro/Label.h"
#include "tolvaro/LeftRightLayout.h"
#include "tolvaro/LineEdit.h"
#include "tolvaro/LocationViewWidget.h"
#include "tolvaro/MainWindow.h"
#include "tolvaro/NoCheckDelegate.h"
#include "tolvaro/PlaneMenu.h"
#include "tolvaro/Progress.h"
#include "tolvaro/RadioButton.h"
#include "tolvaro/RangeDateTimeEdit.h"
#include "tolvaro/SnapshotInfoWnd.h"
#include "tolvaro/StackedWidget.h"
#include "tolvaro/StandardItemModel.h"
#include "tolvaro/TableView.h"
#include "tolvaro/TestSeam.h"
#include "tolvaro/ToolButton.h"
#include "tolvaro/TreeView.h"
#include "tolvaro/TreeViewWithRightPixmapDelegate.h"
#include "tolvaro/VerScrollBar.h"
#include "tolvaro/VolumeButton.h"
#include "tolvaro/WarningDialog.h"
#include "tolvaro/WarningDlg.h"
#include "tolvaro/Widget.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The order matters, as the tests pick pictures by position: 1 is expected for an information
// message and 2 for an error, and the timed warnings pass the first one or all three. The entries
// are plain resource paths, so building the list before the resource plug-in is loaded does no
// harm.
const QStringList kAlertIcons{
    QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_ok_large.png"),
    QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_info_large.png"),
    QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_error_large.png"),
};

// Expected both for a question message and for a TipDialog on which no picture was set.
const QString kQuestionPicture =
    QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_question_large.png");

// Builds the file name without folder or extension. An unset KV_SCREEN_SUFFIX adds nothing; with
// -x2 the name controls becomes toolkit-controls-x2, so pictures of the two scalings do not
// overwrite each other.
QString screenName(const QString& name)
{
    return QStringLiteral("toolkit-") + name + QString::fromLocal8Bit(qgetenv("KV_SCREEN_SUFFIX"));
}

// A failing QVERIFY2 returns from this helper alone: the test is marked as failed, but its caller
// goes on to the next picture. The name is given as the message, so the log tells which one could
// not be saved.
void save(QWidget* widget, const QString& name)
{
    QVERIFY2(!testsupport::saveScreen(widget, screenName(name)).isEmpty(), qPrintable(name));
}

// Translucent windows are drawn on the page colour behind them, as the user sees them.
void saveOnBackground(QWidget* widget, const QString& name)
{
    // Polishing applies the style and the style sheet, which a widget may not have received yet,
    // before the picture is taken.
    widget->ensurePolished();
    const QPixmap picture = widget->grab();
    // The size of a grabbed pixmap is in device pixels. The frame therefore needs the same pixel
    // ratio as well: at 200 % a picture of 200 by 200 pixels covers 100 by 100 units and would
    // fill just a quarter of a frame left at ratio 1.
    QPixmap framed(picture.size());
    framed.setDevicePixelRatio(picture.devicePixelRatio());
    framed.fill(QColor(0x1f, 0x29, 0x38));
    QPainter painter(&framed);
    painter.drawPixmap(0, 0, picture);
    // The painter must let go of the pixmap before it is saved.
    painter.end();
    QVERIFY(framed.save(testsupport::screensDir() + QLatin1Char('/') + screenName(name) +
                        QStringLiteral(".png")));
}

// Draws a stand-alone camera-like picture, so the snapshot notice needs no file from elsewhere.
// The file lies in the caller's temporary folder and goes with it, so the caller has to keep that
// folder while the picture is in use.
QString sampleSnapshot(const QTemporaryDir& dir)
{
    // A new QImage holds undefined pixels. The gradient fill below covers the whole area, so none
    // of them reach the file.
    QImage image(704, 576, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 576);
    sky.setColorAt(0, QColor(70, 110, 160));
    sky.setColorAt(1, QColor(40, 50, 60));
    painter.fillRect(image.rect(), sky);
    // The band starts at 400 and is 176 high, which takes it exactly to the bottom edge at 576.
    painter.fillRect(QRect(0, 400, 704, 176), QColor(60, 70, 55));
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Sans"), 22));
    painter.drawText(QRect(16, 12, 500, 40), QStringLiteral("2024-03-01 08:15:02  CH01"));
    painter.end();
    const QString path = dir.filePath(QStringLiteral("CH01_20240301081502.jpg"));
    // The format follows from the .jpg extension of the path.
    image.save(path);
    return path;
}

// Pages are transparent; in the program they sit in the main window's page stack, as here.
class PageHost : public zemui::StackedWidget
{
public:
    // The tests create the page with new and hand it to the stack here. They keep a reference for
    // adding children, which stays usable as long as the host lives.
    explicit PageHost(QWidget* page)
    {
        addWidget(page);
        setCurrentWidget(page);
    }
};

} // namespace

// The tests show real windows and write their pictures, so a display platform is needed, though it
// may be an offscreen one. Most checks concern whether a window appeared and its picture was
// saved; a few compare the picture path or a check state.
class TstToolkitScreens : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this once before the other tests and runs none of them if it fails. The skin has
    // to come first, because the widgets below take their look and icons from its resources when
    // they are built. TestSeam is reset here once, not before each test.
    void initTestCase()
    {
        QVERIFY2(testsupport::applySkin(), "the resource or style plug-in did not load");
        tolvaro::TestSeam::reset();
    }

    // Puts one of each control, in several states, on a single form page, then opens the two
    // popups that belong to controls on it. The popups come last so that they are not in the way
    // of the page's own picture.
    void controls()
    {
        auto* pagePointer = new zemui::Widget;
        PageHost host(pagePointer);
        zemui::Widget& page = *pagePointer;
        auto* form = new QFormLayout(&page);
        form->setContentsMargins(16, 16, 16, 16);
        form->setHorizontalSpacing(16);
        form->setVerticalSpacing(10);

        auto* buttons = new QHBoxLayout;
        auto* normal = new zemui::ToolButton(&page);
        normal->setText(QStringLiteral("Search"));
        auto* disabled = new zemui::ToolButton(&page);
        disabled->setText(QStringLiteral("DownLoad"));
        disabled->setEnabled(false);
        auto* checkedTab = new zemui::ToolButton(&page);
        checkedTab->setText(QStringLiteral("Download By File"));
        // A button ignores setChecked() until it is checkable, so the order of these two calls
        // counts.
        checkedTab->setCheckable(true);
        checkedTab->setChecked(true);
        for (zemui::ToolButton* button : {normal, disabled, checkedTab}) {
            button->setMinimumSize(90, 30);
            buttons->addWidget(button);
        }
        buttons->addStretch(1);
        form->addRow(new zemui::Label(QStringLiteral("Buttons:"), &page), buttons);

        auto* radios = new QHBoxLayout;
        radios->setSpacing(20);
        // Both radio buttons have the page as parent, which is what makes Qt treat them as one
        // group.
        auto* partition = new zemui::RadioButton(QStringLiteral("Partition"), &page);
        partition->setChecked(true);
        radios->addWidget(partition);
        radios->addWidget(new zemui::RadioButton(QStringLiteral("Disk"), &page));
        radios->addStretch(1);
        form->addRow(new zemui::Label(QStringLiteral("Mode:"), &page), radios);

        auto* drives = new zemui::LeftRightLayout(&page);
        // The boxes are collected first because the layout takes them as one list. Index 1 is the
        // drive D, shown checked, and index 4 is G, shown disabled.
        QVector<zemui::CheckBox*> boxes;
        for (const char* text : {"C:\\", "D:\\", "E:\\", "F:\\", "G:\\"})
            boxes.append(new zemui::CheckBox(QString::fromLatin1(text), drives));
        boxes[1]->setChecked(true);
        boxes[4]->setEnabled(false);
        // The count is set before the boxes go in. Five boxes against a count of 3 show how the
        // layout deals with more than that.
        drives->setItemCount(3);
        drives->addWidget(boxes);
        form->addRow(new zemui::Label(QStringLiteral("Select:"), &page), drives);

        auto* combo = new zemui::ComboBox(&page);
        combo->addItems({QStringLiteral("All"), QStringLiteral("Alarm"), QStringLiteral("Motion")});
        combo->setMinimumHeight(30);
        form->addRow(new zemui::Label(QStringLiteral("Record Type:"), &page), combo);

        auto* edit = new zemui::LineEdit(&page);
        // Read-only stops typing, not setText(), so the path can be set by code either way.
        edit->setText(QStringLiteral("/home/user/Korvane/Capture"));
        edit->setReadOnly(true);
        edit->setMinimumHeight(30);
        form->addRow(new zemui::Label(QStringLiteral("Save Path:"), &page), edit);

        auto* range = new zemui::RangeDateTimeEdit(&page);
        // The pixmap comes from the skin's resources, so it would be null without the plug-in
        // loaded in initTestCase().
        range->SetButtonPixmap(1, QPixmap(QStringLiteral(":/Korvane/Images/PlayBack/Search/date.png")));
        // The range covers a whole day, from midnight to its last second. Fixed dates, here and in
        // the next field, keep the picture the same from run to run.
        range->setDateTimeRange(QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                                QDateTime(QDate(2024, 3, 1), QTime(23, 59, 59)));
        range->setFixedHeight(30);
        range->setMinimumWidth(340);
        form->addRow(new zemui::Label(QStringLiteral("Start:"), &page), range);

        auto* when = new zemui::DateTimeEdit(QDateTime(QDate(2024, 3, 1), QTime(8, 15, 2)), &page);
        when->setMinimumSize(187, 30);
        form->addRow(new zemui::Label(QStringLiteral("Period:"), &page), when);

        auto* search = new zemui::LocationViewWidget(&page);
        search->setPlaceholderText(QStringLiteral("Search"));
        search->setText(QStringLiteral("CH0"));
        search->setFixedHeight(26);
        form->addRow(new zemui::Label(QStringLiteral("Find:"), &page), search);

        auto* sound = new QHBoxLayout;
        auto* volume = new zemui::VolumeButton(&page);
        volume->setOpenSoundIcon(QStringLiteral(":/Korvane/Images/PlayBack/Buttons/sound.png"));
        volume->setCloseSoundIcon(QStringLiteral(":/Korvane/Images/PlayBack/Buttons/jingyin_nor.png"));
        // These two icons are set apart from the button's own pair above. The second button goes
        // without them, as its panel is not opened in this test.
        volume->setWidgetOpenSoundIcon(
            QStringLiteral(":/Quorind/Volume/Images/Public/Control/Volume/OpenSound.png"));
        volume->setWidgetCloseSoundIcon(
            QStringLiteral(":/Quorind/Volume/Images/Public/Control/Volume/CloseSound.png"));
        volume->setFixedSize(20, 20);
        volume->setStateValue(true, 0x7fff);
        // No state is set on this button, so it appears as a new VolumeButton starts out, beside
        // one that has been given a state.
        auto* muted = new zemui::VolumeButton(&page);
        muted->setOpenSoundIcon(QStringLiteral(":/Korvane/Images/PlayBack/Buttons/sound.png"));
        muted->setCloseSoundIcon(QStringLiteral(":/Korvane/Images/PlayBack/Buttons/jingyin_nor.png"));
        muted->setFixedSize(20, 20);
        sound->addWidget(volume);
        sound->addWidget(muted);
        sound->addStretch(1);
        form->addRow(new zemui::Label(QStringLiteral("Volume:"), &page), sound);

        auto* horizontal = new zemui::HorScrollBar(&page);
        horizontal->setRange(0, 100);
        horizontal->setValue(30);
        form->addRow(new zemui::Label(QStringLiteral("Scroll:"), &page), horizontal);

        host.resize(560, 470);
        host.show();
        // Showing is asynchronous, so the test waits for the window to be on screen before it
        // takes the picture.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        save(&host, QStringLiteral("controls"));

        // The popup is fetched and saved after it has been opened, then hidden before the volume
        // panel opens, so the two do not overlap.
        range->ShowPopup();
        save(range->Popup(), QStringLiteral("range-popup"));
        range->Popup()->hide();
        // The click goes through the button's normal handling, which is what brings up the panel
        // saved next.
        volume->click();
        save(volume->panel(), QStringLiteral("volume-panel"));
    }

    // Shows three item views side by side: a sortable table with check boxes, a tree whose check
    // boxes are hidden and a list with pictures long enough to scroll.
    void views()
    {
        auto* pagePointer = new zemui::Widget;
        PageHost host(pagePointer);
        zemui::Widget& page = *pagePointer;
        auto* row = new QHBoxLayout(&page);

        // The three models live on the stack and are declared after the host, so they are
        // destroyed before the views that show them. Qt's views allow this: a view whose model
        // goes away falls back to an empty one.
        zemui::StandardItemModel table;
        table.setColumnCount(4);
        table.setHorizontalHeaderLabels({QStringLiteral("File Name"), QStringLiteral("Size"),
                                         QStringLiteral("Address"), QStringLiteral("Status")});
        table.setHeaderData(0, Qt::Horizontal, Qt::Unchecked, Qt::CheckStateRole);
        const char* const addresses[] = {"192.168.1.64", "10.0.0.2", "192.168.1.7", "local"};
        for (int i = 0; i < 4; ++i) {
            auto* name = new QStandardItem(QStringLiteral("ch01_2024030108%1000.mp4").arg(i));
            name->setCheckable(true);
            table.appendRow(
                {name, new QStandardItem(QStringLiteral("%1 MB").arg(120 + i * 7)),
                 new zemui::IpStandardItem(QString::fromLatin1(addresses[i])),
                 new QStandardItem(i == 0 ? QStringLiteral("Downloading") : QStringLiteral("Wait"))});
        }
        auto* tableView = new zemui::TableView(&page);
        tableView->setModel(&table);
        table.item(0)->setCheckState(Qt::Checked);
        table.item(2)->setCheckState(Qt::Checked);
        tableView->setSortingEnabled(true);
        tableView->sortByColumn(2, Qt::AscendingOrder);
        // Taken after the sort, so this is whichever file ended up in the second row, not the
        // second one added.
        tableView->setCurrentIndex(table.index(1, 0));
        // The view takes ownership of the scroll bar given to it.
        tableView->setHorizontalScrollBar(new zemui::HorScrollBar(tableView));
        row->addWidget(tableView, 5);

        zemui::StandardItemModel tree;
        auto* disk = new QStandardItem(QStringLiteral("Disk 1"));
        auto* device = new QStandardItem(QStringLiteral("Device 192.168.1.64"));
        for (int channel = 1; channel <= 3; ++channel) {
            // The number is padded to two digits with zeros, so channel 1 reads Channel 01.
            auto* item =
                new QStandardItem(QStringLiteral("Channel %1").arg(channel, 2, 10, QLatin1Char('0')));
            item->setCheckable(true); // the no-check delegate hides these
            device->appendRow(item);
        }
        disk->appendRow(device);
        tree.appendRow(disk);
        auto* treeView = new zemui::TreeView(&page);
        treeView->setHeaderHidden(true);
        treeView->setIndentation(20);
        treeView->ShowGridLine(false);
        // A view does not take ownership of its delegate. Making the view the parent is what gets
        // the delegate deleted; the same holds for the picture list below.
        treeView->setItemDelegate(new zemui::NoCheckDelegate(treeView));
        treeView->setModel(&tree);
        // This has to follow setModel(), as it opens the items present at that moment. Without it
        // the picture would show just the top item, Disk 1.
        treeView->expandAll();
        row->addWidget(treeView, 2);

        zemui::StandardItemModel pictures;
        // Enough rows for the toolkit's vertical scroll bar to show.
        for (int i = 0; i < 14; ++i) {
            // Rows 0 and 1 read Disk 0 and Disk 1, and the drive letters start at row 2: C for 2,
            // up to N for 13.
            auto* item = new QStandardItem(i < 2 ? QStringLiteral("Disk %1").arg(i)
                                                 : QStringLiteral("%1:\\").arg(QChar('C' + i - 2)));
            item->setIcon(QIcon(QStringLiteral(":/Korvane/Images/PlayBack/Search/date.png")));
            pictures.appendRow(item);
        }
        auto* pictureView = new zemui::TreeView(&page);
        pictureView->setHeaderHidden(true);
        pictureView->setRootIsDecorated(false);
        pictureView->setItemDelegate(new zemui::TreeViewWithRightPixmapDelegate(pictureView));
        pictureView->setModel(&pictures);
        row->addWidget(pictureView, 1);

        host.resize(1080, 260);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The columns are fitted once the window is up, when the skin's fonts and the cell
        // contents are settled.
        for (int column = 0; column < table.columnCount(); ++column)
            tableView->resizeColumnToContents(column);
        // Two of the four rows are checked, so the header, set to unchecked at first, must have
        // followed the items to the state in between.
        QCOMPARE(tableView->HeaderCheckState(), Qt::PartiallyChecked);
        save(&host, QStringLiteral("views"));
    }

    // The dialogs are opened with show() instead of exec(), so the test is not held up waiting for
    // an answer. Each one is hidden after its picture, before the next appears. The owner serves
    // as their parent and is itself never shown.
    void dialogs()
    {
        QWidget owner;
        owner.resize(800, 600);

        TipDialog tip(&owner);
        tip.resize(350, 220);
        tip.setTitle(QStringLiteral("Warning"));
        tip.setText(QStringLiteral("Stop the video play?"));
        tip.show();
        // No picture was set on the dialog, so the question picture must be its default.
        QCOMPARE(tip.picturePath(), kQuestionPicture);
        save(&tip, QStringLiteral("tipdialog"));
        tip.hide();

        // Only the title is set here, so the picture shows the text a TipDialog has by itself.
        TipDialog plain(&owner);
        plain.resize(350, 220);
        plain.setTitle(QStringLiteral("Information"));
        plain.show();
        save(&plain, QStringLiteral("tipdialog-default"));
        plain.hide();

        zemui::BaseDialog base(true, true, false, true, true, true, true, &owner);
        base.setTitle(QStringLiteral("Upgrade"));
        base.getConfirmButtom()->setText(QStringLiteral("Upgrade"));
        // The label is created without a parent and handed to the dialog as its centre widget.
        // Word wrap lets a long text break within the fixed size set below.
        auto* text = new QLabel(QStringLiteral("A new version V3.0.2.5 is available."));
        text->setWordWrap(true);
        base.setCenterWidget(text);
        base.SetFixedSize(420, 198);
        base.show();
        save(&base, QStringLiteral("basedialog"));
        base.hide();

        zemui::WarningDlg question(zemui::WarningDlg::Question, QStringLiteral("Exit"),
                                   QStringLiteral("Exit the Korvane software?"), &owner);
        question.show();
        save(&question, QStringLiteral("question"));
        question.hide();

        // Differs from the question above in its mode, and its longer text shows how the dialog
        // lays out more than a short line.
        zemui::WarningDlg message(zemui::WarningDlg::Message, QStringLiteral("Error"),
                                  QStringLiteral("Disk space is not enough. At least 2G disk space is need."),
                                  &owner);
        message.show();
        save(&message, QStringLiteral("message"));
        message.hide();

        zemui::Progress progress(&owner);
        progress.OnProgressChanged(37, 120);
        progress.show();
        save(&progress, QStringLiteral("progress"));
        progress.hide();
    }

    // Each kind of modal message shows the skin's picture of its kind.
    void messagePictures_data()
    {
        // The mode travels as an int because a test column needs a type known to Qt's meta-type
        // system. The test casts it back to the enum.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("picture");
        QTest::newRow("question") << int(zemui::WarningDlg::Question) << "Exit" << "Exit the Korvane software?"
                                  << kQuestionPicture;
        // The information row uses the mode named Message, the error row the one named Error, and
        // both expect their picture from the shared list.
        QTest::newRow("information") << int(zemui::WarningDlg::Message) << "Hint" << "No user manual found."
                                     << kAlertIcons.at(1);
        QTest::newRow("error") << int(zemui::WarningDlg::Error) << "Error"
                               << "Disk space is not enough. At least 2G disk space is need." << kAlertIcons.at(2);
    }
    void messagePictures()
    {
        QFETCH(int, mode);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, picture);
        QWidget owner;
        owner.resize(800, 600);
        zemui::WarningDlg dialog(zemui::WarningDlg::Mode(mode), title, text, &owner);
        dialog.show();
        // The path is compared before the picture is saved, so a wrong picture fails by itself and
        // does not wait for someone to look.
        QCOMPARE(dialog.picturePath(), picture);
        // The row's name becomes part of the file name, as in message-question, so rows need names
        // that differ and suit a file.
        save(&dialog, QStringLiteral("message-") + QString::fromLatin1(QTest::currentDataTag()));
    }

    void timedWarnings_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icons");
        QTest::newRow("success") << 0 << "Save successful." << 3;
        QTest::newRow("hint") << 1 << "Please select partition(s) or disk(s)." << 3;
        QTest::newRow("warning") << 2 << "The log should less than 2000, Please constrain the Parameter!"
                                 << 3;
        // Type 2 picks the third picture, but the list passed for this row holds one. The box
        // therefore has no picture, while the warning row above, with the same type and the full
        // list, has one.
        QTest::newRow("no-picture") << 2 << "Currently the latest version." << 1;
    }
    void timedWarnings()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(int, icons);
        // The call returns the box without waiting for it to go, so it can be saved at once.
        // mid(0, 1) passes the first icon alone, mid(0, 3) the whole list.
        zemui::WarningDialog* box = zemui::WarningDialog::showWarningDialog(
            2000, type, text, nullptr, nullptr, nullptr, kAlertIcons.mid(0, icons), QSize(310, 120));
        save(box, QStringLiteral("warning-") + QString::fromLatin1(QTest::currentDataTag()));
        // Closed by hand, so that the box does not linger into the next row.
        box->close();
    }

    // The notices appear at the corner of the screen and their static functions return the window
    // shown. The pane is passed along but is not shown itself.
    void notices()
    {
        QWidget pane;
        zemui::InformationDlg* notice = zemui::InformationDlg::ShowInformationAtScreenRightBottom(
            QStringLiteral("/home/user/Korvane/Clip/CH01/ch01_20240301081502_20240301081755.mp4"), &pane,
            true, false, false);
        save(notice, QStringLiteral("notice-path"));
        notice = zemui::InformationDlg::ShowInformationAtScreenRightBottom(
            QStringLiteral("At least 512M disk space is need."), &pane, false, false, true);
        save(notice, QStringLiteral("notice-warning"));
        // Declared before the snapshot window is made, so the folder and its picture remain until
        // the end of the test, after the window has been closed.
        QTemporaryDir dir;
        zemui::SnapshotInfoWnd* snapshot =
            zemui::SnapshotInfoWnd::ShowInformationAtScreenRightBottom(sampleSnapshot(dir), &pane);
        save(snapshot, QStringLiteral("notice-snapshot"));
        snapshot->close();
    }

    // Steps the animation by hand instead of waiting for a timer, so the same pictures are saved
    // on every run.
    void busy()
    {
        LoadingWidget busy(nullptr);
        busy.show(); // shows the first picture
        saveOnBackground(&busy, QStringLiteral("loading-1"));
        // show() has already put up the first picture, so four more steps lead to the fifth, as
        // the file name says.
        for (int i = 0; i < 4; ++i)
            busy.onShowDialog();
        saveOnBackground(&busy, QStringLiteral("loading-5"));
        // The label is found by its object name, so this test depends on that name staying as it
        // is. The check is that stepping has left a picture in it.
        auto* label = busy.findChild<QLabel*>(QStringLiteral("label"));
        QVERIFY(!label->pixmap(Qt::ReturnByValue).isNull());
    }

    // Builds a small main window with a title bar, saves it with and without its cover, then saves
    // two menus, each opened as a popup of its own.
    void windowParts()
    {
        zemui::MainWindow window;
        auto* central = new zemui::Widget(&window);
        // A style sheet can select widgets by object name. The names set in this test therefore
        // decide which of the skin's rules for single widgets apply, and must be spelt exactly as
        // those rules have them.
        central->setObjectName(QStringLiteral("Korvane__tCenterWidget"));
        auto* column = new QVBoxLayout(central);
        column->setContentsMargins(0, 0, 0, 0);
        auto* title = new zemui::FancyTitle(central);
        title->setFixedHeight(40);
        auto* titleRow = new QHBoxLayout(title);
        auto* name = new zemui::Label(QStringLiteral("Korvane"), title);
        name->setObjectName(QStringLiteral("titleLabel"));
        titleRow->addWidget(name);
        titleRow->addStretch(1);
        auto* about = new zemui::ToolButton(title);
        about->setObjectName(QStringLiteral("aboutBtn"));
        about->setFixedSize(16, 16);
        titleRow->addWidget(about);
        column->addWidget(title);
        // The stretch takes up the remaining height and keeps the title at the top.
        column->addStretch(1);
        window.setCentralWidget(central);
        window.resize(640, 360);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        save(&window, QStringLiteral("mainwindow"));
        // The cover is switched on after the first picture, so both show the same window and
        // differ in the cover alone.
        window.enableCover();
        save(&window, QStringLiteral("mainwindow-covered"));

        zemui::PlaneMenu menu;
        menu.setObjectName(QStringLiteral("Title_AboutMenu"));
        // The panel is added to the menu as an action. addAction() does not take ownership of an
        // existing action, so it is the parent given here that deletes it.
        auto* panel = new zemui::DialogAbout(&menu);
        panel->setConerText(QStringLiteral("Check Update"));
        panel->SetBtn1Text(QStringLiteral("User Help"));
        panel->SetNameValue(QStringLiteral("Korvane"));
        panel->SetVersionValue(QStringLiteral("v3.0.2.4build20240301"));
        // The second button is hidden, so the panel is laid out with the first one alone.
        panel->setBtn2Visible(false);
        menu.addAction(panel);
        // Unlike exec(), popup() returns at once, which lets the test wait for the menu and save
        // it.
        menu.popup(QPoint(100, 100));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        save(&menu, QStringLiteral("about-menu"));
        // The next menu opens at the same point, so this one has to go first.
        menu.hide();

        zemui::PlaneMenu plain;
        plain.addAction(QStringLiteral("Snapshot"));
        plain.addAction(QStringLiteral("Start Clip"));
        plain.addSeparator();
        // The disabled entry and the separator above it put those two looks into the picture
        // beside the normal entries.
        plain.addAction(QStringLiteral("Close"))->setEnabled(false);
        plain.popup(QPoint(100, 100));
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        save(&plain, QStringLiteral("menu"));
        plain.hide();
    }
};

// Supplies a main() with its own QApplication, so these tests build into a program of their own.
QTEST_MAIN(TstToolkitScreens)
#include "tst_toolkit_screens.moc"
