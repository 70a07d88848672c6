// The application object and every page and dialog on its own.
#include "UiFixture.h"

#include <Application.h>
#include <ClientLauncher.h>
#include <CompletedPage.h>
#include <DiskSpacePage.h>
#include <InstallingPage.h>
#include <LanguagePage.h>
#include <LisencePage.h>
#include <MaintainPage.h>
#include <NoComponentPage.h>
#include <SpaceFigures.h>
#include <StartPage.h>
#include <UnInstallCompletedPage.h>
#include <UpdatePage.h>
#include <UpperWidget.h>

#include <Logic/AppConfig.h>
#include <Platform/PlatformNames.h>
#include <morwick/Buttons.h>
#include <morwick/Controls.h>
#include <morwick/ModalTipDialog.h>
#include <morwick/PathFrame.h>

#include <Screens.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTextCodec>
#include <QToolTip>
#include <QtTest>

#include <cmath>

#include <fcntl.h>

using namespace pellinor;

namespace {

// Searches the whole tree below parent for an object of type T with that object name. The names
// are therefore a contract with the pages: renaming an object there makes the lookup return null,
// and the warning says which name was not found.
template<typename T = QWidget> T* child(QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

// A missing label gives a null string, which compares equal to an empty text; the warning from
// child() tells the two cases apart.
QString labelText(QWidget* parent, const char* name)
{
    QLabel* label = child<QLabel>(parent, name);
    return label ? label->text() : QString();
}

// Sets the system language as the pages read it (QLocale()) for one test.
struct SystemLanguage
{
    // Only QLocale objects made afterwards see the new default, so this must be constructed before
    // the page or dialog under test.
    explicit SystemLanguage(QLocale::Language language) { QLocale::setDefault(QLocale(language)); }
    // Goes back to the C locale, the same state that init() sets up, rather than to whatever was
    // set before.
    ~SystemLanguage() { QLocale::setDefault(QLocale::c()); }
};

// Works for the tested pages alike because their close buttons share one object name.
void clickClose(QWidget* page)
{
    QTest::mouseClick(child<QPushButton>(page, "m_pTitleCloseBtn"), Qt::LeftButton);
}

// Climbs to the nearest existing folder first, because a path that is not there yet has no storage
// to ask about. For /home/x/new/place with only /home/x present, the figure is that of /home/x.
// The division drops the fraction, leaving whole megabytes.
quint64 measuredFreeMB(const QString& folder)
{
    QString path = folder;
    while (!QFileInfo::exists(path))
        path = QFileInfo(path).absolutePath();
    return static_cast<quint64>(QStorageInfo(path).bytesAvailable()) / 1024 / 1024;
}

// Whether a label shows the free space of folder, in FormatSpaceMB's form. Other tests running
// beside this one write and delete files, so the figure may have moved a little by the time it is
// measured again here: a wrong drive or a wrong unit is still far off.
bool showsFreeSpace(const QString& text, const QString& prefix, const QString& folder)
{
    const QString expected = FormatSpaceMB(measuredFreeMB(folder));
    // Both units are two letters long, so the last two characters are enough to tell MB from GB.
    const QString unit = expected.right(2);
    if (!text.startsWith(prefix) || !text.endsWith(unit))
        return false;
    bool ok = false;
    // Takes off the prefix and the unit: " : 12.34GB" with the prefix " : " leaves "12.34".
    const QString figure = text.mid(prefix.size()).chopped(2);
    // Brings both forms to megabytes, so 12.34GB becomes 12636.16. If the text is not a number, ok
    // turns false and the whole check fails.
    const double shownMB = figure.toDouble(&ok) * (unit == QLatin1String("GB") ? 1024.0 : 1.0);
    const double measuredMB = double(measuredFreeMB(folder));
    // A GB figure must show exactly two decimals. Rounding to 0.01 GB costs about 10 MB at most,
    // well inside the 256 MB allowed for files coming and going meanwhile.
    return ok && (unit != QLatin1String("GB") || figure.section(QLatin1Char('.'), 1).size() == 2) &&
           std::abs(shownMB - measuredMB) <= 256.0;
}

} // namespace

// The tests build one page or dialog at a time, outside the installer's normal flow, reach its
// widgets by object name, and operate them with simulated clicks. Results are read from signal
// spies, label texts, AppConfig and the recorded prompts. The package folder, the default locale
// and the AppConfig singleton are shared by the whole process, so init() writes the package and
// resets the locale before each test and each data row; tests that need something else change it
// after that. Dialogs that block are handled through uitest::whileModal.
class TestPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void notifySwallowsFontChange();
    void notifyShowsOwnTextAsToolTip_data();
    void notifyShowsOwnTextAsToolTip();
    void notifyMarksShownWidgetsMapped();
    void translationFilesBySystemLanguage_data();
    void translationFilesBySystemLanguage();

    void everyPictureResolves();
    void closeButtonRelaysOnce_data();
    void closeButtonRelaysOnce();

    void startPageNeedsTheTerms();
    void licenceDialogMirrorsTheTerms();
    void licenceFileBySystemLanguage_data();
    void licenceFileBySystemLanguage();
    void licenceKeepsTheProcessCodec();

    void languageDefaultsToSystem_data();
    void languageDefaultsToSystem();
    void languageStoredOnNext();
    void languageNoneTickedWarns();

    void spaceTexts_data();
    void spaceTexts();
    void folderPageFigures_data();
    void folderPageFigures();
    void folderPageInstallClick();
    void diskSpaceDialog();
    void diskSpaceDialogShowsTheChosenFolder();
    void folderPageMeasuresAgainOnInstall();

    void progressBarWidths_data();
    void progressBarWidths();
    void cancelQuestion();

    void completedPageFinish_data();
    void completedPageFinish();

    void maintainPageChoices();
    void pictureBandKeepsItsProportions_data();
    void pictureBandKeepsItsProportions();
    void updatePageVersions();
    void uninstallCompletedCloses();
};

void TestPages::initTestCase()
{
    // The licence files travel beside the program; the package folder stands in for it here.
    for (const char* name : {"license_en.html", "license_ch.htm"}) {
        const QString target = uitest::packageDir() + "/" + name;
        // QFile::copy refuses to overwrite, so a copy left by an earlier run has to go first. The
        // result is ignored because there may be nothing to remove.
        QFile::remove(target);
        // The macro must expand to a string literal, since it is joined to "/" at compile time.
        QVERIFY(QFile::copy(QStringLiteral(PELLINOR_PROGRAM_DIR "/") + name, target));
    }
}

// Runs before each test function and again before each data row, so a package or locale changed by
// one row does not reach the next.
void TestPages::init()
{
    uitest::writePackage();
    QLocale::setDefault(QLocale::c());
}

void TestPages::notifySwallowsFontChange()
{
    // Counts the event at the widget's own entry point, before QWidget handles it, so delivery
    // would be noticed whatever QWidget then does.
    struct Counting : QWidget
    {
        int fontChanges = 0;
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::ApplicationFontChange)
                ++fontChanges;
            return QWidget::event(e);
        }
    } widget;
    QEvent change(QEvent::ApplicationFontChange);
    // sendEvent returns what the application's notify returns. True together with a count of zero
    // means the event was reported as handled without reaching the widget.
    QVERIFY(QApplication::sendEvent(&widget, &change));
    QCOMPARE(widget.fontChanges, 0);
}

void TestPages::notifyShowsOwnTextAsToolTip_data()
{
    // The kind selects the widget to build, and shown is the expected tip. An empty shown marks
    // the row in which no particular text is expected.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("label shows its text") << "label"
                                          << "Label text";
    QTest::newRow("combo box shows its current text") << "combo"
                                                      << "Second item";
    QTest::newRow("line edit shows its tool tip") << "edit"
                                                  << "Edit tool tip";
    QTest::newRow("no tool tip: ordinary handling") << "plain" << QString();
}

void TestPages::notifyShowsOwnTextAsToolTip()
{
    QFETCH(QString, kind);
    QFETCH(QString, shown);
    QWidget window;
    QWidget* target = nullptr;
    if (kind == "label") {
        auto* label = new QLabel(QStringLiteral("Label text"), &window);
        // The tool tip differs from the label's text, so the tip that appears tells which of the
        // two was used.
        label->setToolTip(QStringLiteral("Label tool tip"));
        target = label;
    } else if (kind == "combo") {
        auto* combo = new QComboBox(&window);
        combo->addItems({QStringLiteral("First item"), QStringLiteral("Second item")});
        // The second item is selected so that the current text cannot be mistaken for simply the
        // first one.
        combo->setCurrentIndex(1);
        combo->setToolTip(QStringLiteral("Combo tool tip"));
        target = combo;
    } else if (kind == "edit") {
        auto* edit = new QLineEdit(QStringLiteral("Edit text"), &window);
        edit->setToolTip(QStringLiteral("Edit tool tip"));
        target = edit;
    } else {
        target = new QLabel(QStringLiteral("Plain label"), &window);
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A tip left over from an earlier row could otherwise satisfy the comparison below.
    QToolTip::hideText();
    // Sending the help event directly avoids waiting for the hover delay. It needs the point both
    // in the widget's coordinates and on the screen, where the tip is placed.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), target->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(target, &help);
    // With no tool tip set, either nothing is shown or at least not the label's own text, so a tip
    // from elsewhere does not fail the row.
    if (shown.isEmpty())
        QVERIFY(!QToolTip::isVisible() || QToolTip::text() != QStringLiteral("Plain label"));
    else
        QCOMPARE(QToolTip::text(), shown);
    QToolTip::hideText();
}

void TestPages::notifyMarksShownWidgetsMapped()
{
    QWidget widget;
    QVERIFY(!widget.testAttribute(Qt::WA_Mapped));
    // The widget is not put on the screen; it gets just the event, so the attribute must come from
    // the way the event is handled.
    QShowEvent show;
    QApplication::sendEvent(&widget, &show);
    QVERIFY(widget.testAttribute(Qt::WA_Mapped));
}

void TestPages::translationFilesBySystemLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("files");
    // The file names are compared with their order. The first entry is English in each row, and
    // the second follows the language, falling back to English again for German.
    const QStringList english{"pellinor_en.qm", "pellinor_en.qm"};
    QTest::newRow("Chinese") << int(QLocale::Chinese) << QStringList{"pellinor_en.qm", "pellinor_zh.qm"};
    QTest::newRow("English") << int(QLocale::English) << english;
    QTest::newRow("German sees English") << int(QLocale::German) << english;
}

void TestPages::translationFilesBySystemLanguage()
{
    QFETCH(int, language);
    QFETCH(QStringList, files);
    // The locale is passed in, so the process default stays as init() left it and no translation
    // needs to be loaded.
    QCOMPARE(Application::translationFiles(QLocale(static_cast<QLocale::Language>(language))), files);
}

void TestPages::pictureBandKeepsItsProportions_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("height");
    // The start band is as high as the picture itself, 320. The other two are lower, so there the
    // picture has to be cut.
    QTest::newRow("start") << "start" << 320;
    QTest::newRow("maintain") << "maintain" << 220;
    QTest::newRow("update") << "update" << 220;
}

void TestPages::pictureBandKeepsItsProportions()
{
    // The band's picture is scaled alike in both directions to cover the band and cut to it, whatever
    // the band's height; a picture stretched to a shorter band would show its drawing squashed.
    QFETCH(QString, page);
    QFETCH(int, height);
    // Owns the page through its base class; QWidget's virtual destructor makes that work for the
    // three page types.
    std::unique_ptr<QWidget> widget;
    if (page == "start")
        widget.reset(new StartPage);
    else if (page == "maintain")
        widget.reset(new MaintainPage);
    else
        widget.reset(new UpdatePage);
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    // Lets pending layout and paint events finish before the band is measured and grabbed.
    QCoreApplication::processEvents();
    auto* upper = widget->findChild<UpperWidget*>();
    QVERIFY(upper);
    auto* band = upper->findChild<QWidget*>(QStringLiteral("m_pUpperWidget"));
    QVERIFY(band);
    QCOMPARE(band->height(), height);
    // Both images are brought to the same format without alpha, so their pixels can be compared
    // channel by channel.
    const QImage shown = band->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage picture = QImage(QStringLiteral(":/Pellinor/Appearance/Images/Background.png"))
                               .convertToFormat(QImage::Format_RGB32);
    // The larger of the two ratios makes the picture fill the band in both directions. For a band
    // 720 wide and 220 high, the 720 by 320 picture gives max(1, 0.6875) = 1, so it keeps its size
    // and 100 rows are cut.
    const qreal scale = std::max(qreal(band->width()) / picture.width(), qreal(band->height()) / picture.height());
    const QImage cover = picture.scaled(qRound(picture.width() * scale), qRound(picture.height() * scale),
                                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The surplus is split evenly, which centres the cut. In the 720 by 220 case dx is 0 and dy is
    // 50, so band row 70 is picture row 120.
    const int dx = (cover.width() - band->width()) / 2;
    const int dy = (cover.height() - band->height()) / 2;
    // The wrong result to compare against: the picture squeezed to the band, with its proportions
    // lost.
    const QImage stretched = picture.scaled(band->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The playback panes of the drawing, below the title bar.
    double coverError = 0;
    double stretchError = 0;
    int count = 0;
    // The limits keep the sample inside the band. A band of 720 by 220 gives 100 rows of 210
    // pixels, 21000 samples.
    for (int y = 70; y < std::min(band->height(), 170); ++y) {
        for (int x = 460; x < std::min(band->width(), 670); ++x) {
            const QRgb got = shown.pixel(x, y);
            // The sum of the three channel differences, from 0 for equal colours to 765 for black
            // against white.
            const auto distance = [got](QRgb want) {
                return std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want)) +
                       std::abs(qBlue(got) - qBlue(want));
            };
            coverError += distance(cover.pixel(x + dx, y + dy));
            stretchError += distance(stretched.pixel(x, y));
            ++count;
        }
    }
    // Turned into averages per pixel, so the limits below do not depend on how many pixels were
    // sampled.
    coverError /= count;
    stretchError /= count;
    // An average below 6 out of 765 leaves room for small differences in smoothing, but not for a
    // shifted drawing.
    QVERIFY2(coverError < 6, qPrintable(QString("cover %1, stretched %2").arg(coverError).arg(stretchError)));
    // When the band is as high as the picture, covering and stretching can give the same image, so
    // the two are told apart only at other heights. There the stretched version must be more than
    // three times as far off.
    if (height != picture.height())
        QVERIFY2(coverError * 3 < stretchError,
                 qPrintable(QString("cover %1, stretched %2").arg(coverError).arg(stretchError)));
    testsupport::saveScreen(widget.get(), QStringLiteral("installer_band_") + page);
}

void TestPages::everyPictureResolves()
{
    // The installer's fixed picture set, and every picture its style sheets name.
    QStringList paths;
    for (const char* name : {"Background.png", "common_feedback_info_sm.svg", "icon.ico", "icon.svg",
                             "icon.png", "common_close_black.svg", "common_feedback_success_lg.svg",
                             "common_feedback_warning_lg.svg", "common_close.svg"})
        paths << QStringLiteral(":/Pellinor/Appearance/Images/") + name;
    // Captures the resource path between the parentheses, so url(:/Morwick/Images/checkbox_on.svg)
    // yields the part from the colon on. Only unquoted paths that start with ":/" match.
    const QRegularExpression url(QStringLiteral("url\\((:/[^)]+)\\)"));
    for (const QString& sheet : {QStringLiteral(":/Pellinor/Appearance/Qss/Pellinor.qss"),
                                 QStringLiteral(":/Morwick/Qss/Morwick.qss")}) {
        const QString text = QString::fromUtf8(installertest::readFile(sheet));
        // An unreadable sheet would otherwise add no paths, and its pictures would go unchecked
        // without notice.
        QVERIFY2(!text.isEmpty(), qPrintable(sheet));
        for (auto match = url.globalMatch(text); match.hasNext();)
            paths << match.next().captured(1);
    }
    // Nine paths come from the fixed list, so this asks for at least seven from the sheets and
    // catches a pattern that has stopped matching.
    QVERIFY(paths.size() > 15);
    // An image is null when the path does not resolve and also when no image plugin can decode it,
    // so both are covered.
    for (const QString& path : paths)
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
    // The heights in pictureBandKeepsItsProportions_data are chosen with this size in mind.
    QCOMPARE(QImage(QStringLiteral(":/Pellinor/Appearance/Images/Background.png")).size(), QSize(720, 320));
}

void TestPages::closeButtonRelaysOnce_data()
{
    QTest::addColumn<QString>("page");
    // The names are keys for the branches in closeButtonRelaysOnce. A new page needs a name here
    // and a branch there, because an unknown name ends up in the last branch.
    for (const char* name : {"start", "language", "folder", "installing", "completed", "maintain", "update",
                             "uninstall-completed"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestPages::closeButtonRelaysOnce()
{
    QFETCH(QString, page);
    std::unique_ptr<QWidget> widget;
    // Declared after the page, so it is destroyed before the page it listens to.
    std::unique_ptr<QSignalSpy> spy;
    // Takes the page by its own type, because the signal belongs to that class and could not be
    // connected through the QWidget pointer that keeps the page afterwards.
    const auto make = [&](auto* created, auto signal) {
        widget.reset(created);
        spy.reset(new QSignalSpy(created, signal));
    };
    if (page == "start")
        make(new StartPage, &StartPage::signalClose);
    else if (page == "language")
        make(new LanguagePage, &LanguagePage::signalClose);
    else if (page == "folder")
        make(new NoComponentPage, &NoComponentPage::signalClose);
    else if (page == "installing")
        make(new InstallingPage, &InstallingPage::signalClose);
    else if (page == "completed")
        make(new CompletedPage, &CompletedPage::signalClose);
    else if (page == "maintain")
        make(new MaintainPage, &MaintainPage::signalClose);
    else if (page == "update")
        make(new UpdatePage, &UpdatePage::signalClose);
    else
        make(new UnInstallCompletedPage, &UnInstallCompletedPage::signalClose);
    clickClose(widget.get());
    // Exactly one: zero would mean a lost connection, two a button connected twice.
    QCOMPARE(spy->count(), 1);
}

void TestPages::startPageNeedsTheTerms()
{
    StartPage page;
    auto* terms = child<QCheckBox>(&page, "m_pTermCheckBox");
    auto* next = child<QPushButton>(&page, "m_pNextStepBtn");
    QSignalSpy nextSpy(&page, &StartPage::signalNextStepClicked);
    page.show();
    // Consent must be given by the user, so the page starts with the box clear and the next button
    // disabled.
    QVERIFY(!terms->isChecked());
    QVERIFY(!next->isEnabled());
    // A disabled button ignores the click, so the signal must not come even when someone tries.
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(nextSpy.count(), 0);
    testsupport::saveScreen(&page, QStringLiteral("installer_start"));

    terms->setChecked(true);
    QVERIFY(next->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(nextSpy.count(), 1);
    // Taking the consent back has to lock the button again, not just leave it as the first tick
    // made it.
    terms->setChecked(false);
    QVERIFY(!next->isEnabled());
}

void TestPages::licenceDialogMirrorsTheTerms()
{
    // Set before the page is made, because the licence is chosen by the default locale.
    SystemLanguage english(QLocale::English);
    StartPage page;
    page.show();
    auto* terms = child<QCheckBox>(&page, "m_pTermCheckBox");
    auto* next = child<QPushButton>(&page, "m_pNextStepBtn");
    auto* link = child<QPushButton>(&page, "m_pLicenseBtn");
    // Starts from the ticked state, so the dialog has something to mirror when it opens.
    terms->setChecked(true);

    QDialog* first = nullptr;
    // The click that opens the dialog goes in as one function and the work on the dialog as
    // another, since a modal dialog keeps the click from returning until it is closed. A failing
    // check inside a lambda leaves only that lambda, but Qt Test still records the failure.
    QVERIFY(uitest::whileModal([&] { QTest::mouseClick(link, Qt::LeftButton); },
                               [&](QDialog* dialog) {
                                   // Kept to show on the second opening that the page reuses its
                                   // dialog.
                                   first = dialog;
                                   auto* box = child<QCheckBox>(dialog, "m_pLicenseCheckBox");
                                   auto* print = child<QPushButton>(dialog, "m_pPrintBtn");
                                   QVERIFY(box->isChecked());
                                   QVERIFY(print->isEnabled());
                                   testsupport::saveScreen(dialog, QStringLiteral("installer_licence"));
                                   // Clearing the box has an effect in two places: printing is
                                   // disabled here at once, and the page's own box and next button
                                   // follow, as checked after closing.
                                   box->setChecked(false);
                                   QVERIFY(!print->isEnabled());
                               }));
    QVERIFY(!terms->isChecked());
    QVERIFY(!next->isEnabled());

    QVERIFY(uitest::whileModal([&] { QTest::mouseClick(link, Qt::LeftButton); },
                               [&](QDialog* dialog) {
                                   QCOMPARE(dialog, first);
                                   auto* box = child<QCheckBox>(dialog, "m_pLicenseCheckBox");
                                   // The second opening runs the other way: the dialog must pick
                                   // up the cleared state, and ticking its box must tick the
                                   // page's again.
                                   QVERIFY(!box->isChecked());
                                   QVERIFY(!child<QPushButton>(dialog, "m_pPrintBtn")->isEnabled());
                                   box->setChecked(true);
                               }));
    QVERIFY(terms->isChecked());
    QVERIFY(next->isEnabled());
    QCOMPARE(page.licenceDialog(), first);
}

void TestPages::licenceFileBySystemLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("heading");
    QTest::newRow("English") << int(QLocale::English) << "license_en.html"
                             << "Korvane Licence Agreement";
    // The heading is written as UTF-8 bytes, so the test does not depend on the encoding the
    // compiler assumes for the source.
    QTest::newRow("Chinese") << int(QLocale::Chinese) << "license_ch.htm"
                             << QString::fromUtf8("Korvane \xe8\xae\xb8\xe5\x8f\xaf\xe5\x8d\x8f\xe8\xae\xae");
    // A licence must be readable to be accepted: every other system gets the English one.
    QTest::newRow("German gets English") << int(QLocale::German) << "license_en.html"
                                         << "Korvane Licence Agreement";
}

void TestPages::licenceFileBySystemLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, file);
    QFETCH(QString, heading);
    // Must come before both the path lookup and the dialog, which pick the licence from the
    // default locale.
    SystemLanguage system(static_cast<QLocale::Language>(language));
    QCOMPARE(QFileInfo(LisencePage::licenceFilePath()).fileName(), file);
    LisencePage dialog;
    // The plain text has no markup left in it, so the heading is matched as the reader sees it and
    // must have been decoded correctly too.
    const QString shown = child<QTextEdit>(&dialog, "m_pTextBrowser")->toPlainText();
    // On failure only the first 80 characters are printed, enough to see which licence or encoding
    // was shown.
    QVERIFY2(shown.contains(heading), qPrintable(shown.left(80)));
    if (language == QLocale::Chinese) {
        dialog.show();
        testsupport::saveScreen(&dialog, QStringLiteral("installer_licence_zh"));
    }
}

void TestPages::licenceKeepsTheProcessCodec()
{
    // The Chinese licence is GB2312; reading it must not turn every later local 8-bit conversion
    // (paths, names) into GB2312 as well.
    SystemLanguage chinese(QLocale::Chinese);
    // The codec for local 8-bit text is one setting for the whole process. Comparing the pointer
    // shows that it was not replaced.
    QTextCodec* before = QTextCodec::codecForLocale();
    // A folder name with bytes outside ASCII, because plain ASCII would come out the same under
    // either codec and prove nothing.
    const QByteArray utf8Name = "Programs/\xe5\xbd\x95\xe5\x83\x8f";
    const QString nameBefore = QString::fromLocal8Bit(utf8Name);
    LisencePage dialog;
    QCOMPARE(QTextCodec::codecForLocale(), before);
    // The pointer check sees a replaced codec; this one checks the effect, that the same bytes
    // still convert to the same name.
    QCOMPARE(QString::fromLocal8Bit(utf8Name), nameBefore);
    // The characters used in the folder name must also appear in the licence, which shows that the
    // dialog still decoded the file properly without touching the process codec.
    QVERIFY(child<QTextEdit>(&dialog, "m_pTextBrowser")
                ->toPlainText()
                .contains(QString::fromUtf8("\xe5\xbd\x95\xe5\x83\x8f")));
}

void TestPages::languageDefaultsToSystem_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("chinese");
    QTest::newRow("English") << int(QLocale::English) << false;
    QTest::newRow("Chinese") << int(QLocale::Chinese) << true;
    // German gets Chinese preselected here, although the translation files and the licence fall
    // back to English for it. Only the English row expects the English box.
    QTest::newRow("German") << int(QLocale::German) << true;
}

void TestPages::languageDefaultsToSystem()
{
    QFETCH(int, language);
    QFETCH(bool, chinese);
    SystemLanguage system(static_cast<QLocale::Language>(language));
    LanguagePage page;
    QCOMPARE(child<QCheckBox>(&page, "m_pChineseCheckBox")->isChecked(), chinese);
    // Checked against the opposite value, so each row also requires exactly one box to be ticked.
    QCOMPARE(child<QCheckBox>(&page, "m_pEnglishCheckBox")->isChecked(), !chinese);
}

void TestPages::languageStoredOnNext()
{
    LanguagePage page;
    page.show();
    auto* chinese = child<QCheckBox>(&page, "m_pChineseCheckBox");
    auto* english = child<QCheckBox>(&page, "m_pEnglishCheckBox");
    QSignalSpy next(&page, &LanguagePage::signalNextStepClicked);
    testsupport::saveScreen(&page, QStringLiteral("installer_language"));

    // Ticking one box must clear the other, as the two act as a single choice.
    QTest::mouseClick(english, Qt::LeftButton);
    QVERIFY(english->isChecked());
    QVERIFY(!chinese->isChecked());
    QTest::mouseClick(child<QPushButton>(&page, "m_pNextStepBtn"), Qt::LeftButton);
    // The stored number is 0 for English and 1 for Chinese. It is read after the next button was
    // clicked, the step that has to store it.
    QCOMPARE(AppConfig::GetInstance()->GetTranslator(), 0);
    QCOMPARE(next.count(), 1);

    QTest::mouseClick(chinese, Qt::LeftButton);
    QVERIFY(!english->isChecked());
    QTest::mouseClick(child<QPushButton>(&page, "m_pNextStepBtn"), Qt::LeftButton);
    QCOMPARE(AppConfig::GetInstance()->GetTranslator(), 1);
    // The same page can store a changed choice: a second click emits again and replaces the first
    // value.
    QCOMPARE(next.count(), 2);
}

void TestPages::languageNoneTickedWarns()
{
    LanguagePage page;
    page.show();
    auto* chinese = child<QCheckBox>(&page, "m_pChineseCheckBox");
    QSignalSpy next(&page, &LanguagePage::signalNextStepClicked);
    // A known value, so the last line can show that a refused click does not overwrite it.
    AppConfig::GetInstance()->SetTranslator(1);
    // The first click ticks English and clears Chinese, the second clears English again. That is
    // the way to a page with neither box ticked.
    QTest::mouseClick(child<QCheckBox>(&page, "m_pEnglishCheckBox"), Qt::LeftButton);
    QTest::mouseClick(child<QCheckBox>(&page, "m_pEnglishCheckBox"), Qt::LeftButton);
    QVERIFY(!chinese->isChecked());
    // No answers are needed: the warning is only recorded, and its outcome does not matter to the
    // test.
    uitest::PromptScript script;
    QTest::mouseClick(child<QPushButton>(&page, "m_pNextStepBtn"), Qt::LeftButton);
    QCOMPARE(next.count(), 0);
    QCOMPARE(script.messages().size(), 1);
    // Looked up in the page's own translation context, so the comparison holds whichever language
    // is loaded.
    QCOMPARE(script.messages().first().text, LanguagePage::tr("PleaseSelectALanguaghBVHWiai"));
    QCOMPARE(AppConfig::GetInstance()->GetTranslator(), 1);
}

void TestPages::spaceTexts_data()
{
    QTest::addColumn<quint64>("megabytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << quint64(0) << "0MB";
    // The switch to GB comes after 1024, not at it. The next value, 1025, is 1.00098 GB and shows
    // as 1.00GB.
    QTest::newRow("1024 stays MB") << quint64(1024) << "1024MB";
    QTest::newRow("1025") << quint64(1025) << "1.00GB";
    QTest::newRow("1536") << quint64(1536) << "1.50GB";
    QTest::newRow("2048") << quint64(2048) << "2.00GB";
    // There is no unit above GB: 5 * 1024 * 1024 = 5242880 MB, divided by 1024, shows as
    // 5120.00GB.
    QTest::newRow("5 TB") << quint64(5u * 1024 * 1024) << "5120.00GB";
}

void TestPages::spaceTexts()
{
    QFETCH(quint64, megabytes);
    QFETCH(QString, text);
    QCOMPARE(FormatSpaceMB(megabytes), text);
    // The dialog must show the same text for the figure it is given, after its own ": " prefix.
    DiskSpacePage dialog(megabytes);
    QCOMPARE(labelText(&dialog, "m_pRequiredSpaceNumLabel"), QStringLiteral(": ") + text);
}

void TestPages::folderPageFigures_data()
{
    QTest::addColumn<QByteArray>("components");
    QTest::addColumn<QString>("required");
    // With no components the page still asks for 200 MB, the base to which component sizes are
    // added.
    QTest::newRow("no components") << QByteArray("<Components/>") << "200MB";
    // The sizes are added before they are rounded: 3 * 700 KiB = 2100 KiB, which is 2.05 MB and
    // counts as 2. Rounding each file by itself would give 200 or 203 instead. The missing file
    // and the folder add nothing.
    QTest::newRow("three of 700 KiB, one missing, one a folder")
        << QByteArray("<Components><a><FilePath>c/a.bin</FilePath></a><b><FilePath>c/b.bin</FilePath></b>"
                      "<c><FilePath>c/c.bin</FilePath></c><d><FilePath>c/gone.bin</FilePath></d>"
                      "<e><FilePath>c</FilePath></e></Components>")
        << "202MB";
}

void TestPages::folderPageFigures()
{
    QFETCH(QByteArray, components);
    QFETCH(QString, required);
    // The files must be there before the page is made, so that their sizes can be read. They are
    // written for both rows but count only where the package names them.
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        installertest::writeFile(uitest::packageDir() + "/c/" + name, QByteArray(700 * 1024, 'x'));
    // Replaces the default package that init() wrote, again before the page reads it.
    uitest::writePackage(components);
    NoComponentPage page;
    page.show();
    QCOMPARE(labelText(&page, "m_pSpaceRequiredNumLabel"), required);
    const QString folder = child<Morwick::CPathFrame>(&page, "m_pDirLineEdit")->GetDirectory();
    // Without any choice by the user, the page proposes the default install folder.
    QCOMPARE(folder, uitest::installDir());
    // The folder may not exist yet, in which case the comparison measures its nearest existing
    // parent.
    QVERIFY2(showsFreeSpace(labelText(&page, "m_pFreeSpaceNumLabel"), QString(), folder),
             qPrintable(labelText(&page, "m_pFreeSpaceNumLabel")));
    testsupport::saveScreen(&page, QStringLiteral("installer_folder"));
}

void TestPages::folderPageInstallClick()
{
    NoComponentPage page;
    page.show();
    auto* frame = child<Morwick::CPathFrame>(&page, "m_pDirLineEdit");
    auto* install = child<QPushButton>(&page, "m_pInstallBtn");
    QSignalSpy installSpy(&page, &NoComponentPage::signalInstallClicked);
    // The path can't be typed, so it changes through the browse button or SetDirectory, the two
    // ways used below.
    QVERIFY(frame->GetPathSelEdit()->isReadOnly());

    {
        uitest::PromptScript script;
        // With no folder the click is answered by a tool tip rather than a dialog, so the test
        // reads recorded() and checks the kind.
        frame->SetDirectory(QString());
        QTest::mouseClick(install, Qt::LeftButton);
        QCOMPARE(installSpy.count(), 0);
        QCOMPARE(script.recorded().size(), 1);
        QCOMPARE(script.recorded().first().kind, Morwick::Prompt::ToolTip);
        QCOMPARE(script.recorded().first().text, NoComponentPage::tr("PleaseSelectTheInstaEnmhwCOK"));
    }
    {
        // A folder whose space cannot be measured has 0 MB free.
        uitest::PromptScript script;
        frame->SetDirectory(QStringLiteral("relative/folder"));
        // Setting the folder already updates the figure, before any click. Zero is less than any
        // requirement, so the install click below must be refused.
        QCOMPARE(labelText(&page, "m_pFreeSpaceNumLabel"), QStringLiteral("0MB"));
        QTest::mouseClick(install, Qt::LeftButton);
        QCOMPARE(installSpy.count(), 0);
        QCOMPARE(script.messages().size(), 1);
        QCOMPARE(script.messages().first().text, NoComponentPage::tr("InsufficientDiskSpacebIygpxwC"));
    }
    // A new folder chosen through the frame updates the figures and is handed on as shown.
    const QString chosen = uitest::homeDir() + QStringLiteral("/Elsewhere/");
    // The folder is given with a trailing slash, which must neither double up nor get lost when
    // the product's folder is appended.
    uitest::PromptScript script({chosen});
    QTest::mouseClick(frame->browseButton(), Qt::LeftButton);
    QVERIFY2(showsFreeSpace(labelText(&page, "m_pFreeSpaceNumLabel"), QString(), chosen),
             qPrintable(labelText(&page, "m_pFreeSpaceNumLabel")));
    QTest::mouseClick(install, Qt::LeftButton);
    QCOMPARE(installSpy.count(), 1);
    // Handed on as shown: the product's own folder inside the chosen one.
    QCOMPARE(frame->GetDirectory(), uitest::homeDir() + QStringLiteral("/Elsewhere/Korvane"));
    // The signal carries the folder as its first argument, and it must be the one on display, not
    // the one originally picked in the chooser.
    QCOMPARE(installSpy.first().first().toString(), frame->GetDirectory());
    // A folder already named like the product is taken as it is.
    uitest::PromptScript again({uitest::homeDir() + QStringLiteral("/Other/Korvane")});
    // The newer script answers this click although the earlier one is still in scope and its only
    // answer is used up.
    QTest::mouseClick(frame->browseButton(), Qt::LeftButton);
    QCOMPARE(frame->GetDirectory(), uitest::homeDir() + QStringLiteral("/Other/Korvane"));
}

void TestPages::diskSpaceDialog()
{
    NoComponentPage page;
    page.show();
    auto* link = child<QPushButton>(&page, "m_pDiskSpaceBtn");
    QDialog* first = nullptr;
    QVERIFY(uitest::whileModal([&] { QTest::mouseClick(link, Qt::LeftButton); },
                               [&](QDialog* dialog) {
                                   // Remembered so that the second opening can show the same
                                   // dialog comes back.
                                   first = dialog;
                                   auto* drives = child<QComboBox>(dialog, "m_pSelectDiskComboBox");
                                   QVERIFY(drives->count() >= 1);
                                   // The root file system leads the list and is selected, since
                                   // the chosen folder has no entry of its own here.
                                   QCOMPARE(drives->itemText(0), QStringLiteral("/"));
                                   QCOMPARE(drives->currentIndex(), 0);
                                   // The required figure comes from the page itself, so the dialog
                                   // and the page can't disagree. Its prefix is ": ", while the
                                   // free space below uses " : ".
                                   QCOMPARE(labelText(dialog, "m_pRequiredSpaceNumLabel"),
                                            QStringLiteral(": ") + FormatSpaceMB(page.requiredSpaceMB()));
                                   QVERIFY2(showsFreeSpace(labelText(dialog, "m_pFreeSpaceNumLabel"),
                                                           QStringLiteral(" : "), QStringLiteral("/")),
                                            qPrintable(labelText(dialog, "m_pFreeSpaceNumLabel")));
                                   testsupport::saveScreen(dialog, QStringLiteral("installer_disk_space"));
                                   // Depends on the machine: with a single drive there is nothing
                                   // to switch to. Otherwise choosing another drive must update
                                   // the free space for that drive.
                                   if (drives->count() > 1) {
                                       drives->setCurrentIndex(1);
                                       QVERIFY2(showsFreeSpace(labelText(dialog, "m_pFreeSpaceNumLabel"),
                                                               QStringLiteral(" : "), drives->itemText(1)),
                                                qPrintable(labelText(dialog, "m_pFreeSpaceNumLabel")));
                                   }
                               }));
    QVERIFY(uitest::whileModal([&] { QTest::mouseClick(link, Qt::LeftButton); },
                               [&](QDialog* dialog) {
                                   // The dialog is reused, but its selection starts over at the
                                   // first entry even if another drive was picked last time.
                                   QCOMPARE(dialog, first);
                                   QCOMPARE(child<QComboBox>(dialog, "m_pSelectDiskComboBox")->currentIndex(),
                                            0);
                               }));
}

void TestPages::diskSpaceDialogShowsTheChosenFolder()
{
    // A folder on a file system of its own (which the drive list leaves out): the dialog opens on it.
    const QString fileSystem = uitest::homeDir() + QStringLiteral("/small-disk");
    installertest::TmpfsMount mount(fileSystem, 210);
    // Mounting needs rights that not every test machine grants, so the test is skipped there
    // instead of failing.
    if (!mount.mounted())
        QSKIP("no file system can be mounted here");
    NoComponentPage page;
    page.show();
    {
        // The folder is chosen through the browse button, the way a user would do it, so the page
        // goes through its usual update.
        uitest::PromptScript script({fileSystem});
        QTest::mouseClick(child<Morwick::CPathFrame>(&page, "m_pDirLineEdit")->browseButton(),
                          Qt::LeftButton);
    }
    // An exact figure is possible because nothing else writes to this mount, unlike the shared
    // drives compared with a tolerance.
    QCOMPARE(labelText(&page, "m_pFreeSpaceNumLabel"), QStringLiteral("210MB"));
    auto* link = child<QPushButton>(&page, "m_pDiskSpaceBtn");
    bool closed = false;
    QVERIFY(uitest::whileModal(
        [&] { QTest::mouseClick(link, Qt::LeftButton); },
        [&](QDialog* dialog) {
            auto* drives = child<QComboBox>(dialog, "m_pSelectDiskComboBox");
            // The chosen folder takes the first place and the selection. The root entry must
            // therefore come after it; findData gives -1 for a missing entry, so an index above 0
            // rules out both cases.
            QCOMPARE(drives->currentIndex(), 0);
            // The path is read from the entry's data, which need not be the same as the text it
            // shows.
            QCOMPARE(drives->currentData().toString(), fileSystem);
            QCOMPARE(labelText(dialog, "m_pFreeSpaceNumLabel"), QStringLiteral(" : 210MB"));
            // The other file systems are still there to look at.
            QVERIFY(drives->findData(QStringLiteral("/")) > 0);
            testsupport::saveScreen(dialog, QStringLiteral("installer_disk_space_tmpfs"));
            QTest::mouseClick(child<QPushButton>(dialog, "m_pCloseButton"), Qt::LeftButton);
            // Noted inside the dialog's function and checked after it, since a check in the lambda
            // would not stop the test itself.
            closed = !dialog->isVisible();
        }));
    QVERIFY(closed);
}

void TestPages::folderPageMeasuresAgainOnInstall()
{
    // The package needs 200 MB; the folder's file system has 256 MB, of which a file takes 100 MB
    // now and then: the install click counts what is free at that moment.
    const QString fileSystem = uitest::homeDir() + QStringLiteral("/small-disk");
    // Empty, the mount has 256 MB free, and with the filler 156 MB, one figure on either side of
    // the 200 MB needed.
    installertest::TmpfsMount mount(fileSystem, 256);
    if (!mount.mounted())
        QSKIP("no file system can be mounted here");
    const QString filler = fileSystem + QStringLiteral("/filler");
    // posix_fallocate reserves real blocks, 100 << 20 = 104857600 bytes; a file merely given that
    // length could stay sparse and use no space. It returns 0 on success, and a failed open ends
    // the expression before the call.
    const auto fill = [&filler] {
        QFile file(filler);
        return file.open(QIODevice::WriteOnly) && ::posix_fallocate(file.handle(), 0, 100 << 20) == 0;
    };
    // Filled before the page exists, so the first figure the page shows for this folder is the low
    // one.
    QVERIFY(fill());
    NoComponentPage page;
    page.show();
    {
        uitest::PromptScript script({fileSystem});
        QTest::mouseClick(child<Morwick::CPathFrame>(&page, "m_pDirLineEdit")->browseButton(),
                          Qt::LeftButton);
    }
    QCOMPARE(page.requiredSpaceMB(), quint64(200));
    // 256 - 100 = 156, less than required: an install click relying on this figure would be
    // refused.
    QCOMPARE(labelText(&page, "m_pFreeSpaceNumLabel"), QStringLiteral("156MB"));
    auto* install = child<QPushButton>(&page, "m_pInstallBtn");
    QSignalSpy installSpy(&page, &NoComponentPage::signalInstallClicked);

    // Freed since the folder was chosen: accepted.
    QVERIFY(QFile::remove(filler));
    {
        uitest::PromptScript script;
        // The page still shows 156MB at this point. Acceptance therefore proves that the click
        // measured again, and the label must follow with the new figure.
        QTest::mouseClick(install, Qt::LeftButton);
        QCOMPARE(script.messages().size(), 0);
        QCOMPARE(installSpy.count(), 1);
        QCOMPARE(labelText(&page, "m_pFreeSpaceNumLabel"), QStringLiteral("256MB"));
    }
    // Used since the last look: refused, and the page shows why.
    QVERIFY(fill());
    {
        uitest::PromptScript script;
        QTest::mouseClick(install, Qt::LeftButton);
        QCOMPARE(script.messages().size(), 1);
        QCOMPARE(script.messages().first().text, NoComponentPage::tr("InsufficientDiskSpacebIygpxwC"));
        // Still the one signal from the accepted click; the refused one adds none.
        QCOMPARE(installSpy.count(), 1);
        QCOMPARE(labelText(&page, "m_pFreeSpaceNumLabel"), QStringLiteral("156MB"));
    }
}

void TestPages::progressBarWidths_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("width");
    // The full bar is 642 pixels wide and fractions are dropped: 25 percent is 160.5 and becomes
    // 160, 75 percent is 481.5 and becomes 481.
    const int rows[][2] = {{0, 0}, {25, 160}, {30, 192}, {50, 321}, {60, 385}, {75, 481}, {100, 642}};
    for (const auto& row : rows)
        QTest::newRow(qPrintable(QString::number(row[0]))) << row[0] << row[1];
}

void TestPages::progressBarWidths()
{
    QFETCH(int, percent);
    QFETCH(int, width);
    InstallingPage page;
    page.show();
    // Called directly, so no installation has to run for the page to show progress.
    page.onProcessInfo(percent, QStringLiteral("Installing components..."));
    // The filled part of the bar is a frame whose width is set, so its width is the progress the
    // user sees.
    QCOMPARE(child<QFrame>(&page, "frame")->width(), width);
    QCOMPARE(labelText(&page, "m_pInstallProgressLabel"), QString::number(percent) + "%");
    QCOMPARE(labelText(&page, "m_pInstallingLabel"), QStringLiteral("Installing components..."));
    // One picture is enough; the other rows differ only in the figures.
    if (percent == 60)
        testsupport::saveScreen(&page, QStringLiteral("installer_installing"));
}

void TestPages::cancelQuestion()
{
    InstallingPage page;
    QSignalSpy cancelled(&page, &InstallingPage::signalCancelInstall);
    {
        // Answer 0 declines the question, so the installation must go on without a cancel signal.
        // The block ends this script before the confirming one is made.
        uitest::PromptScript script({0});
        QTest::mouseClick(child<QPushButton>(&page, "m_pCancelBtn"), Qt::LeftButton);
        QCOMPARE(cancelled.count(), 0);
        QCOMPARE(script.messages().size(), 1);
        QCOMPARE(script.messages().first().model, int(Morwick::ModalTipConfirmCancel));
        QCOMPARE(script.messages().first().text, InstallingPage::tr("ConfirmUninstallOemAjtmnj"));
    }
    // No run goes on (or it ended while the question was open): nothing is left to cancel.
    uitest::PromptScript script({1});
    // Confirmed this time. The question is still asked once, but with no run to stop, the signal
    // must not be sent.
    QTest::mouseClick(child<QPushButton>(&page, "m_pCancelBtn"), Qt::LeftButton);
    QCOMPARE(script.messages().size(), 1);
    QCOMPARE(cancelled.count(), 0);
}

void TestPages::completedPageFinish_data()
{
    QTest::addColumn<bool>("link");
    QTest::addColumn<bool>("run");
    // The link and the program start are separate choices. The rows tick both, one and neither,
    // and the signal at the end is expected in each.
    QTest::newRow("both") << true << true;
    QTest::newRow("run only") << false << true;
    QTest::newRow("neither") << false << false;
}

void TestPages::completedPageFinish()
{
    QFETCH(bool, link);
    QFETCH(bool, run);
    // The setting takes a byte string, so the path goes through the encoding Qt uses for file
    // names.
    AppConfig::GetInstance()->SetInstallDir(QFile::encodeName(uitest::homeDir() + "/Programs").toStdString());
    const QString linkPath = CompletedPage::desktopLinkPath();
    // A link left by an earlier row would make the row without one fail.
    QFile::remove(linkPath);
    QStringList started;
    // Replaces the real start of the program, so the test only records what would have been run.
    // Returning true reports a successful start.
    setClientStarter([&started](const QString& program) {
        started << program;
        return true;
    });
    CompletedPage page;
    page.show();
    testsupport::saveScreen(&page, QStringLiteral("installer_completed"));
    QSignalSpy done(&page, &CompletedPage::signalInstallCompleted);
    // Both boxes are set explicitly, so the result does not depend on what the page ticks at
    // first.
    child<QCheckBox>(&page, "m_pShortcutsCheckBox")->setChecked(link);
    child<QCheckBox>(&page, "m_pRunClientCheckBox")->setChecked(run);
    QTest::mouseClick(child<QPushButton>(&page, "m_pCompletedBtn"), Qt::LeftButton);
    // The starter holds a reference to a local list, so it has to be taken out before this
    // function ends.
    setClientStarter({});

    const QString program = uitest::installDir() + "/" + uitest::kProgram;
    QCOMPARE(CompletedPage::clientProgramPath(), program);
    QCOMPARE(linkPath, platform::DesktopFolder() + QStringLiteral("/Korvane.desktop"));
    // Checked in both directions: the link must exist when asked for and must not appear
    // otherwise.
    QCOMPARE(QFileInfo::exists(linkPath), link);
    // The Exec entry is read back to a program path, so quoting or escaping inside the link file
    // does not disturb the comparison.
    if (link)
        QCOMPARE(installertest::execProgram(
                     installertest::desktopValue(installertest::readFile(linkPath), "Exec")),
                 program);
    QCOMPARE(started, run ? QStringList{program} : QStringList());
    // The page reports completion once, whatever was ticked.
    QCOMPARE(done.count(), 1);
}

void TestPages::maintainPageChoices()
{
    MaintainPage page;
    page.show();
    auto* modify = child<QCheckBox>(&page, "m_pModifyCheckBox");
    auto* repair = child<QCheckBox>(&page, "m_pRepairCheckBox");
    auto* remove = child<QCheckBox>(&page, "m_pUninstallCheckBox");
    auto* next = child<QPushButton>(&page, "m_pNextStepBtn");
    QSignalSpy repairSpy(&page, &MaintainPage::signalRepair);
    QSignalSpy removeSpy(&page, &MaintainPage::signalUnInstall);
    // The modify choice exists but is not offered. It is ticked by code further down to see what
    // the next button does with it.
    QVERIFY(!modify->isVisible());
    QCOMPARE(repair->text(),
             MaintainPage::tr("Repair") + "(" + MaintainPage::tr("RestoreInstalledSystDuwWimKx") + ")");
    // The tool tip repeats the whole text, so it can still be read where the box is too narrow for
    // it.
    QCOMPARE(repair->toolTip(), repair->text());
    QCOMPARE(labelText(&page, "m_pWelcomeLabel"), QStringLiteral("Welcome to Korvane setup and maintenance"));
    testsupport::saveScreen(&page, QStringLiteral("installer_maintain"));

    // The answers are used in order: the first uninstall question is cancelled, the second
    // confirmed. Steps that ask nothing use up none.
    uitest::PromptScript script({0, 1});
    QTest::mouseClick(next, Qt::LeftButton); // nothing chosen
    // Repair and uninstall exclude each other, whichever is clicked last. The sequence ends with
    // repair ticked, and the next button then acts on it without a question.
    QTest::mouseClick(repair, Qt::LeftButton);
    QTest::mouseClick(remove, Qt::LeftButton);
    QVERIFY(!repair->isChecked());
    QTest::mouseClick(repair, Qt::LeftButton);
    QVERIFY(!remove->isChecked());
    QTest::mouseClick(next, Qt::LeftButton);
    // One signal although the next button was clicked twice, so the click with nothing chosen had
    // no effect.
    QCOMPARE(repairSpy.count(), 1);
    QCOMPARE(script.messages().size(), 0);

    QTest::mouseClick(remove, Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton); // cancelled
    QCOMPARE(removeSpy.count(), 0);
    // Cancelling the question keeps the choice, so the user can simply click again.
    QVERIFY(remove->isChecked());
    Morwick::CModalTipDialog* question = page.uninstallDialog();
    QVERIFY(question);
    QTest::mouseClick(next, Qt::LeftButton); // confirmed
    QCOMPARE(removeSpy.count(), 1);
    // The question dialog is made once and reused; the page hands out the same one after the
    // second click.
    QCOMPARE(page.uninstallDialog(), question);
    QCOMPARE(script.messages().size(), 2);
    QCOMPARE(script.messages().last().title, MaintainPage::tr("DetermineTheUninstalfYANYiIa"));
    // This text is looked up in the QObject context, not the page's own as for the title above.
    QCOMPARE(question->GetConfirmBtn()->text(), QObject::tr("DetermineYTtNUlSLQD"));
    // Opened by hand without blocking just to take its picture, then rejected so that it does not
    // stay open over the page for the next clicks.
    question->open();
    testsupport::saveScreen(question, QStringLiteral("installer_uninstall_question"));
    question->reject();

    QTest::mouseClick(remove, Qt::LeftButton); // cleared: nothing chosen
    // Ticked by code because a hidden box can't be clicked. The next button must treat it like no
    // choice: no signal and no further question.
    modify->setChecked(true);
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(repairSpy.count(), 1);
    QCOMPARE(removeSpy.count(), 1);
    QCOMPARE(script.messages().size(), 2);
}

void TestPages::updatePageVersions()
{
    UpdatePage page;
    page.show();
    // The versions shown before setVersion is called, so the sentence is complete even on a fresh
    // page.
    QCOMPARE(labelText(&page, "m_pTipLabel"),
             QStringLiteral("Korvane will be updated from V1.0.0.3 to V1.0.0.4."));
    page.setVersion(QStringLiteral("2.0.1.5"), QStringLiteral("2.1.0.0"));
    QCOMPARE(labelText(&page, "m_pTipLabel"),
             QStringLiteral("Korvane will be updated from V2.0.1.5 to V2.1.0.0."));
    // An empty version is not replaced by anything; just the letter V remains. A short version
    // such as 3.0 is shown as given, without being padded to four parts.
    page.setVersion(QString(), QStringLiteral("3.0"));
    QCOMPARE(labelText(&page, "m_pTipLabel"), QStringLiteral("Korvane will be updated from V to V3.0."));
    QSignalSpy update(&page, &UpdatePage::signalUpdate);
    QTest::mouseClick(child<QPushButton>(&page, "m_pNextStepBtn"), Qt::LeftButton);
    QCOMPARE(update.count(), 1);
    // Gives the picture ordinary versions in place of the empty one just tested.
    page.setVersion(QStringLiteral("1.9.0.0"), QStringLiteral("2.0.0.0"));
    testsupport::saveScreen(&page, QStringLiteral("installer_update"));
}

void TestPages::uninstallCompletedCloses()
{
    UnInstallCompletedPage page;
    page.show();
    QSignalSpy closed(&page, &UnInstallCompletedPage::signalClose);
    // The icon in the title is a button too, but clicking it must not close the page. Only the
    // completion button below does.
    QTest::mouseClick(child<QPushButton>(&page, "m_pIconToolBtn"), Qt::LeftButton);
    QCOMPARE(closed.count(), 0);
    QTest::mouseClick(child<QPushButton>(&page, "m_pCompletedBtn"), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    testsupport::saveScreen(&page, QStringLiteral("installer_uninstall_completed"));
}

// Returns zero when the tests pass. The caller must already have made the application object, and
// it has to be the installer's own Application: the notify tests depend on how it treats events.
int runPageTests(int argc, char** argv)
{
    TestPages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pages.moc"
