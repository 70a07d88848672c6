// Korvane in the language its setup.xml names, on a system whose locale is Chinese: with Chinese,
// no page, dialog or message shows an English text that has a translation; with English, or with
// Chinese but no translation of the program's own, nothing shows Chinese, Qt's own dialogs included.
#include "Korvane/AboutDialog.h"
#include "Korvane/Download/PlaybackDownLoad.h"
#include "Korvane/Korvane.h"
#include "Korvane/OperateSelWidget.h"
#include "Korvane/TitleBar.h"
#include "LogPage/LogWidget.h"
#include "PlaybackWindow/PlaybackSession.h"
#include "PlaybackWindow/SinglePlaybackWindow.h"

#include <Screens.h>
#include <Skin.h>
#include <obrisk/ToolApplicationHull.h>
#include <tolvaro/DialogAbout.h>
#include <tolvaro/TestSeam.h>
#include <tolvaro/WarningDlg.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDomDocument>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

using tolvaro::TestSeam;
using zem::ToolApplicationHull;

namespace {

// The source texts the translation gives another text for.
QSet<QString> translatedSources()
{
    // Stays empty when the file cannot be opened or parsed; initTestCase turns that into a failure
    // through its size check.
    QSet<QString> sources;
    QFile file(QStringLiteral(KV_KORVANE_TS));
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return sources;
    const QDomNodeList messages = document.elementsByTagName(QStringLiteral("message"));
    for (int i = 0; i < messages.size(); ++i) {
        const QDomElement message = messages.at(i).toElement();
        const QString source = message.firstChildElement(QStringLiteral("source")).text();
        const QString translation = message.firstChildElement(QStringLiteral("translation")).text();
        // An entry with no translation, or one equal to its source, is left out: showing the
        // English text is then correct. A source "OK" translated as "OK" is never reported.
        if (!translation.isEmpty() && translation != source)
            sources.insert(source.trimmed());
    }
    return sources;
}

// One character is enough. Besides the ideographs, the ranges take in Chinese punctuation and the
// full-width forms, so an English word followed by a full-width colon counts as Chinese too.
bool hasChinese(const QString& text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x3000 && u <= 0x303f) || (u >= 0x3400 && u <= 0x9fff) || (u >= 0xff00 && u <= 0xffef))
            return true;
    }
    return false;
}

// Every text the user sees in the visible widgets of window: labels, buttons, titles, combo items,
// header and row texts, edits (tool tips left out).
QStringList visibleTexts(QWidget* window)
{
    QStringList texts;
    // Rich text is reduced to what the user reads, so "<b>Exit</b>" is compared as "Exit".
    // Trimming matches the trimmed sources in translatedSources, and empty texts are dropped.
    const auto add = [&texts](QString text) {
        if (Qt::mightBeRichText(text))
            text = QTextDocumentFragment::fromHtml(text).toPlainText();
        text = text.trimmed();
        if (!text.isEmpty())
            texts << text;
    };
    // findChildren does not return the window itself, so it is put in front.
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
        // Widgets on the hidden pages of a stack are not visible, so one call covers only the
        // current page and callers must switch pages and call again.
        if (!widget->isVisible())
            continue;
        if (widget->isWindow())
            add(widget->windowTitle());
        if (auto* label = qobject_cast<QLabel*>(widget))
            add(label->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            add(button->text().remove(QRegularExpression(QStringLiteral("&(?!&)"))));
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            add(group->title());
        else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // All entries count, not only the current one, because the user sees them when the
            // list drops down.
            for (int i = 0; i < combo->count(); ++i)
                add(combo->itemText(i));
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            add(edit->text());
            add(edit->placeholderText());
        } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs->tabText(i));
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            // A view can exist without a model, and then has no texts to read.
            const QAbstractItemModel* model = view->model();
            if (!model)
                continue;
            for (int column = 0; column < model->columnCount(); ++column)
                add(model->headerData(column, Qt::Horizontal).toString());
            // Walks the model level by level: the invalid index stands for the root, and rows with
            // children are queued as later parents. Both loops stop at 500 rows in total, so a
            // large tree, such as a file system, cannot hold up the test.
            QList<QModelIndex> parents{QModelIndex()};
            for (int visited = 0; !parents.isEmpty() && visited < 500;) {
                const QModelIndex parent = parents.takeFirst();
                for (int row = 0; row < model->rowCount(parent) && visited < 500; ++row, ++visited)
                    for (int column = 0; column < model->columnCount(parent); ++column) {
                        const QModelIndex index = model->index(row, column, parent);
                        add(index.data().toString());
                        // By Qt's convention children hang on column 0, so testing the other
                        // columns would only repeat work.
                        if (column == 0 && model->hasChildren(index))
                            parents << index;
                    }
            }
        }
    }
    return texts;
}

// Delivers posted events, such as layout requests, and then the pending ones, so texts and sizes
// are final before they are read or pictured.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_program;
    // Filled once in initTestCase and only read afterwards, by the row that expects Chinese.
    QSet<QString> m_english;

private slots:
    void initTestCase()
    {
        // The test runs under a Chinese system locale (see CMakeLists.txt): English must hold anyway.
        QCOMPARE(QLocale::system().language(), QLocale::Chinese);
        QVERIFY(testsupport::applySkin());
        TestSeam::setProgramFolder(m_program.path());
        qputenv("KORVANE_VOLUMES", QFile::encodeName(m_program.filePath("none.txt")));
        m_english = translatedSources();
        // With an empty set the check for English texts would find nothing and pass without
        // testing anything.
        QVERIFY2(m_english.size() > 100, "the translation source could not be read");
    }
    void cleanupTestCase() { TestSeam::setProgramFolder(QString()); }

    // The first two columns are the input, the third the expected result. They differ in the last
    // row: the setup asks for Chinese, but with no translation to load the program must be wholly
    // English.
    void everyPageInTheChosenLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("translationBuilt");
        QTest::addColumn<bool>("chinese");
        QTest::newRow("zh") << 1 << true << true;
        QTest::newRow("en") << 0 << true << false;
        QTest::newRow("zh-untranslated") << 1 << false << false;
    }
    // Builds the chosen language, collects every text from the pages, dialogs and Qt's own widgets
    // into one list, and judges the list at the end, so a failure names all wrong texts at once.
    void everyPageInTheChosenLanguage()
    {
        QFETCH(int, language);
        QFETCH(bool, translationBuilt);
        QFETCH(bool, chinese);
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        TestSeam::reset();

        QTemporaryDir dir;
        QFile setup(dir.filePath("setup.xml"));
        QVERIFY(setup.open(QIODevice::WriteOnly));
        setup.write(
            QStringLiteral("<Setup><Language><Value>%1</Value></Language></Setup>").arg(language).toUtf8());
        // Closed before readSetup opens the file by name, so the buffered text is on disk by then.
        setup.close();
        // Neither 0 nor 1, so a language that was not read fails the comparison below.
        int shellLanguage = -1;
        int versionType = -1;
        ToolApplicationHull::readSetup(setup.fileName(), &shellLanguage, &versionType);
        QCOMPARE(shellLanguage, language);
        // dir holds nothing but setup.xml, which makes it a folder without a translation.
        const QString folder = translationBuilt ? QStringLiteral(KV_KORVANE_TRANSLATIONS) : dir.path();
        // Done before any window is built, because widgets take their translated texts when they
        // are constructed. The result is held until the row ends.
        const auto translators =
            ToolApplicationHull::installTranslators(QStringLiteral("Korvane"), shellLanguage, {folder});
        // This is the default locale, not the system's, which stays Chinese throughout. In the
        // untranslated row it must be English although the language number is 1.
        QCOMPARE(QLocale().language(), chinese ? QLocale::Chinese : QLocale::English);

        QStringList shown;
        // Adds the window's texts to shown and saves a picture named after the row. With
        // withPopups other visible top-level windows are read as well; texts read twice do no
        // harm, since reports drop duplicates. The QVERIFY2 leaves only this lambda, so a failed
        // picture marks the row as failed but the walk goes on.
        const auto look = [&](QWidget* window, const QString& name, bool withPopups = false) {
            settle();
            shown << visibleTexts(window);
            for (QWidget* top : QApplication::topLevelWidgets())
                if (withPopups && top != window && top->isVisible())
                    shown << visibleTexts(top);
            const QString path = withPopups ? testsupport::saveScreenWithPopups(window, row + '-' + name)
                                            : testsupport::saveScreen(window, row + '-' + name);
            QVERIFY2(!path.isEmpty(), qPrintable(name));
        };

        {
            // The block ends the main window's life before Qt's own dialogs are shown.
            Korvane window;
            window.resize(1270, 760);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            look(&window, "playback");
            window.operateSelWidget()->button(1)->click();
            look(&window, "log");
            // The device log's type names, every major type's minor types.
            auto* majors = window.logWidget()->findChild<QComboBox*>("logTypeCombobox");
            auto* minors = window.logWidget()->findChild<QComboBox*>("minorTypeCombox");
            QVERIFY(majors && minors);
            // The second box depends on the first, so its entries are read anew after each change
            // of the major type.
            for (int major = 0; major < majors->count(); ++major) {
                majors->setCurrentIndex(major);
                for (int minor = 0; minor < minors->count(); ++minor)
                    shown << minors->itemText(minor);
            }
            // Guards against a walk that found almost no texts and would therefore pass.
            QVERIFY(shown.size() > 200);
            window.operateSelWidget()->button(2)->click();
            look(&window, "settings");
            window.operateSelWidget()->button(0)->click();

            QWidget* panel = window.titleBar()->aboutPanel()->panel();
            auto* aboutButton = window.titleBar()->findChild<QToolButton*>("aboutBtn");
            QVERIFY(aboutButton);
            QTest::mouseClick(aboutButton, Qt::LeftButton);
            // Once the button is clicked, the panel's top-level window is the menu that shows it.
            auto* menu = qobject_cast<QMenu*>(panel->window());
            QVERIFY(menu);
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            // The menu is a window of its own, so it is read only with popups included.
            look(&window, "about", true);
            menu->hide();

            // The pane's download dialog, titled with the pane's name.
            auto* pane = window.findChild<SinglePlaybackWindow*>();
            QVERIFY(pane);
            // Declared before the dialog that receives its address, so it is destroyed after it.
            PlaybackSession session;
            {
                CPlaybackDownLoad download(&session, 0, nullptr);
                download.setWindowName(pane->windowName());
                download.show();
                QVERIFY(QTest::qWaitForWindowExposed(&download));
                look(&download, "download");
            }

            // The exit question, as the program asks it, shown in the toolkit's dialog.
            TestSeam::queueAnswer(0);
            // The queued 0 refuses the exit, so the window survives as parent for the dialog
            // below. The seam only records the question; its title and text are then put into a
            // real WarningDlg to be read and pictured.
            window.close();
            QCOMPARE(TestSeam::count(TestSeam::Kind::Question), 1);
            const TestSeam::Record question = TestSeam::last();
            zemui::WarningDlg message(zemui::WarningDlg::Question, question.title, question.text, &window);
            message.show();
            QVERIFY(QTest::qWaitForWindowExposed(&message));
            look(&message, "message");
        }

        // Qt's own: a folder dialog's labels and buttons (Qt's widgets, not the desktop's) and
        // standard buttons.
        QStringList qtTexts;
        {
            // Shown for real, not answered by the seam.
            TestSeam::setScripted(false);
            QFileDialog dialog(nullptr, QString(), dir.path());
            // A native dialog would have no Qt child widgets for the loop below to find.
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.setFileMode(QFileDialog::Directory);
            dialog.resize(700, 450);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            settle();
            // Only labels and buttons are taken, each passed to visibleTexts on its own, so the
            // dialog's file list is not read as a view.
            for (QWidget* widget : dialog.findChildren<QWidget*>())
                if (widget->isVisible() &&
                    (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget)))
                    qtTexts << visibleTexts(widget);
            qtTexts << dialog.windowTitle();
            QVERIFY(!testsupport::saveScreen(&dialog, row + "-filedialog").isEmpty());
            TestSeam::reset();
        }
        {
            QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                                     QDialogButtonBox::No | QDialogButtonBox::Save | QDialogButtonBox::Close);
            buttons.show();
            QVERIFY(QTest::qWaitForWindowExposed(&buttons));
            qtTexts << visibleTexts(&buttons);
        }
        // An empty list would satisfy the checks below without proving anything.
        QVERIFY(!qtTexts.isEmpty());
        // The file list's sizes and dates are left out: Qt formats them in the system's locale.
        shown << qtTexts;

        // The program's texts are matched whole against the known sources, so a number or a path,
        // which has no translation, is not reported. Qt's texts have no such list here, so each of
        // them must contain a Chinese character.
        if (chinese) {
            QStringList english;
            for (const QString& text : shown)
                if (m_english.contains(text))
                    english << text;
            english.removeDuplicates();
            QVERIFY2(english.isEmpty(), qPrintable("English texts shown: " + english.join(" | ")));
            QStringList qtEnglish;
            for (const QString& text : qtTexts)
                if (!hasChinese(text))
                    qtEnglish << text;
            QVERIFY2(qtEnglish.isEmpty(),
                     qPrintable("Qt's own texts not in Chinese: " + qtEnglish.join(" | ")));
        } else {
            // No list is needed in this direction: a single Chinese character in any collected
            // text, Qt's included, is a failure.
            QStringList chineseTexts;
            for (const QString& text : shown)
                if (hasChinese(text))
                    chineseTexts << text;
            QVERIFY2(chineseTexts.isEmpty(), qPrintable("Chinese texts shown: " + chineseTexts.join(" | ")));
        }
    }
};

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
