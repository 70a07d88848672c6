// The style plug-in Brastel, the resource plug-in Quorind, and Korvane's skin on sample widgets.
#include "Screens.h"
#include "Skin.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCommonStyle>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPluginLoader>
#include <QProcess>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyleOptionFocusRect>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtCore/qfactoryinterface.h>
#include <QtTest>

#include <memory>

namespace {

// A base style that only notes the texts it is asked to draw, so a test sees what the proxy passed on.
class TextRecorder : public QCommonStyle
{
public:
    // The list is mutable because drawItemText is const in QStyle, yet each call has to leave its
    // text behind.
    mutable QStringList texts;
    void drawItemText(QPainter*, const QRect&, int, const QPalette&, bool, const QString& text,
                      QPalette::ColorRole) const override
    {
        texts << text;
    }
};

// Calls the plug-in's create by name through the meta-object, so the test needs no header of the
// plug-in's own; it works as long as create is a slot or invokable method with this signature. The
// result is null both when the call cannot be made and when the factory refuses the key. The
// caller owns the style.
QStyle* createStyle(QObject* factory, const QString& key)
{
    QStyle* style = nullptr;
    const bool called =
        QMetaObject::invokeMethod(factory, "create", Q_RETURN_ARG(QStyle*, style), Q_ARG(QString, key));
    return called ? style : nullptr;
}

// Reads the list of resource paths, one to a line, skipping blank lines and those that begin with
// #. An unreadable manifest gives an empty list rather than an error, so a caller must notice that
// itself.
QStringList manifestPaths()
{
    QStringList paths;
    QFile file(QStringLiteral(KV_QUORIND_MANIFEST));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return paths;
    QTextStream in(&file);
    // Without a codec Qt 5 reads by the machine's locale, and a path outside ASCII could come out
    // differently from one system to the next.
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Trailing blanks are trimmed; a blank inside a path belongs to it.
        const QString path = line.trimmed();
        if (!path.isEmpty() && !path.startsWith(QLatin1Char('#')))
            paths << path;
    }
    return paths;
}

// Adds the environment's suffix to a picture's name, so runs under different settings can keep
// their pictures apart. With the variable unset, the name stays as it is.
QString screenName(const QString& name)
{
    return name + QString::fromLocal8Bit(qgetenv("KV_SCREEN_SUFFIX"));
}

// The object name is what the skin's selectors match, so a misspelt one leaves the button unstyled
// without any error. The fixed size keeps layouts from stretching it, and the parent owns the
// button.
QToolButton* toolButton(QWidget* parent, const QString& name, const QSize& size, bool enabled = true)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(size);
    button->setEnabled(enabled);
    button->setToolTip(name);
    return button;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and a slot ending in _data fills the
// table for its namesake. The order matters: quorindLoadsAndUnloads expects the skin's resources
// to be absent at its start, while everyNamedResourceResolves loads the same library and leaves it
// loaded.
class PluginsTest : public QObject
{
    Q_OBJECT

private slots:
    void brastelMetadata();
    void brastelCreate_data();
    void brastelCreate();
    void brastelDropsFocusFrameAndWidensMenus();
    void brastelItemText_data();
    void brastelItemText();
    void quorindLoadsAndUnloads();
    void everyNamedResourceResolves();
    void kvpixRejectsBadRows_data();
    void kvpixRejectsBadRows();
    void kvpixWritesPicturesAndList();
    void renderSamples();
    void renderPages();
    void renderPictures();

private:
    // Shared by the Brastel tests. Reading metaData does not load the library; the first
    // instance() call does. Each test asks for the instance itself, so one can be run alone.
    // Nothing here unloads it, which keeps the code behind the created styles in place while they
    // live.
    QPluginLoader m_brastel{QStringLiteral(KV_BRASTEL_PATH)};
};

// Checks the plug-in in two steps: first the metadata, which Qt reads from the file without
// running the library's code, then the live object and the factory interface it offers.
void PluginsTest::brastelMetadata()
{
    const QJsonObject meta = m_brastel.metaData();
    QCOMPARE(meta.value(QStringLiteral("IID")).toString(),
             QStringLiteral("com.qt-project.Qt.Brastel.QFactoryInterface"));
    QCOMPARE(meta.value(QStringLiteral("className")).toString(), QStringLiteral("BrastelPlugin"));
    // No keys in the block: Qt's style factory must not list this style. (moc leaves an empty block out.)
    QVERIFY(meta.value(QStringLiteral("MetaData")).toObject().isEmpty());

    QObject* plugin = m_brastel.instance();
    QVERIFY2(plugin, qPrintable(m_brastel.errorString()));
    // This cast succeeds only if the plug-in's class declares the interface to moc; inheriting
    // from it in C++ alone would give null here.
    auto* factory = qobject_cast<QFactoryInterface*>(plugin);
    QVERIFY(factory);
    // The key comes from the plug-in's code at run time, so it is reported here although the
    // metadata names none.
    QCOMPARE(factory->keys(), QStringList{QStringLiteral("Brastel")});
    // One object for the library's lifetime.
    QCOMPARE(m_brastel.instance(), plugin);
}

// Keys must match exactly, case included. This differs from Qt's own style factory, which ignores
// case.
void PluginsTest::brastelCreate_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("made");
    QTest::newRow("exact key") << QStringLiteral("Brastel") << true;
    QTest::newRow("lower case") << QStringLiteral("brastel") << false;
    QTest::newRow("upper case") << QStringLiteral("BRASTEL") << false;
    QTest::newRow("empty") << QString() << false;
    // Fusion is a style Qt itself can make, so this row shows that the plug-in does not hand
    // unknown keys on to Qt's factory.
    QTest::newRow("Qt style name") << QStringLiteral("Fusion") << false;
}

void PluginsTest::brastelCreate()
{
    QFETCH(QString, key);
    QFETCH(bool, made);
    QObject* plugin = m_brastel.instance();
    QVERIFY(plugin);
    // The pointer frees the style at the end of each row; for refused keys it simply holds null.
    std::unique_ptr<QStyle> style(createStyle(plugin, key));
    QCOMPARE(style != nullptr, made);
    // Being a QProxyStyle is part of the contract: brastelItemText relies on it to put its
    // recorder underneath as the base style.
    if (made)
        QVERIFY(qobject_cast<QProxyStyle*>(style.get()));
}

// Checks two changes the style makes and, beside each, something it must leave alone, so a style
// that altered or dropped everything would fail as well.
void PluginsTest::brastelDropsFocusFrameAndWidensMenus()
{
    std::unique_ptr<QStyle> style(createStyle(m_brastel.instance(), QStringLiteral("Brastel")));
    QVERIFY(style);
    QCOMPARE(style->pixelMetric(QStyle::PM_MenuPanelWidth), 3);
    // Other metrics are the wrapped style's.
    QCOMPARE(style->pixelMetric(QStyle::PM_ScrollBarExtent),
             QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent));

    QImage canvas(40, 20, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    // QImage shares its pixels until one copy is written to. Painting on the canvas detaches it,
    // and this copy stays white for the comparisons below.
    const QImage before = canvas;
    QStyleOptionFocusRect focus;
    focus.rect = canvas.rect().adjusted(2, 2, -2, -2);
    focus.palette = QPalette(Qt::black);
    // Some styles, Fusion among them, draw a focus frame only when the keyboard flag is set.
    // Without it the canvas could stay white for that reason, and the test would prove nothing.
    focus.state = QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    {
        // The inner block ends the painter before the image is compared.
        QPainter p(&canvas);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p);
    }
    QCOMPARE(canvas, before);
    // A frame it does not suppress still reaches the painter.
    QStyleOptionFrame frame;
    frame.rect = canvas.rect();
    frame.palette = QPalette(Qt::black);
    frame.lineWidth = 2;
    frame.state = QStyle::State_Sunken;
    {
        QPainter p(&canvas);
        style->drawPrimitive(QStyle::PE_Frame, &frame, &p);
    }
    // The canvas still equalled the white copy after the focus frame, so a difference now can only
    // come from this second frame.
    QVERIFY(canvas != before);
}

// Elision is expected only for a single line that is too wide. Text with a line break or a wrap
// flag must pass unchanged even where the rectangle is too narrow for it.
void PluginsTest::brastelItemText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("extraWidth"); // rectangle width = visible text width + this
    QTest::addColumn<bool>("elided");

    const QString longText = QStringLiteral("Channel 12 front door recording");
    QTest::newRow("single line too wide") << longText << int(Qt::AlignLeft) << -40 << true;
    QTest::newRow("single line fits") << longText << int(Qt::AlignLeft) << 2 << false;
    QTest::newRow("line break") << QStringLiteral("Channel 12\nfront door recording") << int(Qt::AlignLeft)
                                << -60 << false;
    QTest::newRow("word wrap") << longText << int(Qt::AlignLeft | Qt::TextWordWrap) << -40 << false;
    QTest::newRow("wrap anywhere") << longText << int(Qt::AlignLeft | Qt::TextWrapAnywhere) << -40 << false;
    // The mnemonic marker takes no width: the visible text fits exactly, so nothing is cut.
    QTest::newRow("mnemonic fits") << QStringLiteral("&Save all recordings") << int(Qt::AlignLeft) << 0
                                   << false;
    QTest::newRow("mnemonic too wide")
        << QStringLiteral("&Save all recordings") << int(Qt::AlignLeft) << -30 << true;
}

// Puts a recorder under the proxy, draws one text and then an empty one, and looks at what reached
// the base style. The rectangle is measured with the same painter the proxy is given, so both work
// from the same font.
void PluginsTest::brastelItemText()
{
    QFETCH(QString, text);
    QFETCH(int, flags);
    QFETCH(int, extraWidth);
    QFETCH(bool, elided);

    std::unique_ptr<QStyle> created(createStyle(m_brastel.instance(), QStringLiteral("Brastel")));
    auto* style = qobject_cast<QProxyStyle*>(created.get());
    QVERIFY(style);
    auto* recorder = new TextRecorder;
    style->setBaseStyle(recorder); // the proxy owns it from here

    // The recorder paints nothing, so the canvas serves only to give the painter a device and a
    // font to measure with.
    QImage canvas(400, 60, QImage::Format_ARGB32);
    QPainter p(&canvas);
    QFont font = p.font();
    // A size in pixels does not depend on the screen's resolution, as one in points would.
    font.setPixelSize(13);
    p.setFont(font);
    // The marker is removed before measuring because it is not shown. None of the rows holds a
    // doubled ampersand, which would stand for a visible one.
    QString visible = text;
    visible.remove(QLatin1Char('&'));
    // Only the first line is measured: for "Channel 12\nfront door recording" that is "Channel
    // 12". The row's extraWidth then makes the rectangle wider or narrower than this.
    const int width =
        p.fontMetrics().horizontalAdvance(visible.section(QLatin1Char('\n'), 0, 0)) + extraWidth;
    style->drawItemText(&p, QRect(0, 0, width, 60), flags, QPalette(), true, text);
    style->drawItemText(&p, QRect(0, 0, width, 60), flags, QPalette(), true, QString());

    QCOMPARE(recorder->texts.size(), 1); // the empty text is not drawn at all
    const QString drawn = recorder->texts.first();
    // The cut text must end in an ellipsis and otherwise be an untouched beginning of the
    // original, marker included. "&Save all…", for instance, would pass, since "&Save all" starts
    // "&Save all recordings". The width is again taken without the marker and may equal the
    // rectangle's.
    if (elided) {
        QVERIFY2(drawn.endsWith(QChar(0x2026)), qPrintable(drawn));
        QVERIFY(text.startsWith(drawn.chopped(1)));
        QVERIFY(p.fontMetrics().horizontalAdvance(QString(drawn).remove(QLatin1Char('&'))) <= width);
    } else {
        QCOMPARE(drawn, text);
    }
}

// Follows the skin's resources through the library's life: absent before loading, readable while
// loaded, gone after unloading.
void PluginsTest::quorindLoadsAndUnloads()
{
    const QString skin = QStringLiteral(":/AppSkin/Qss/Korvane/Korvane.qss");
    // Holds only while nothing in this process has loaded the library, so this test has to stay
    // ahead of those that load it for good.
    QVERIFY(!QFile::exists(skin));

    QPluginLoader loader(QStringLiteral(KV_QUORIND_PATH));
    const QJsonObject meta = loader.metaData();
    QCOMPARE(meta.value(QStringLiteral("IID")).toString(),
             QStringLiteral("com.qt-project.Qt.Quorind.QFactoryInterface"));
    QCOMPARE(meta.value(QStringLiteral("className")).toString(), QStringLiteral("QuorindPlugin"));
    QVERIFY(meta.value(QStringLiteral("MetaData")).toObject().isEmpty());

    loader.setLoadHints(QLibrary::LoadHints()); // without the prevent-unload hint, unload really unloads
    QVERIFY2(loader.load(), qPrintable(loader.errorString()));
    {
        // The block closes the file before the unload below, because a resource file's data lives
        // inside the library.
        QFile file(skin);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.size() > 0);
        QVERIFY(file.readAll().contains("Korvane_TitleBar"));
    }
    // These two sheets must exist and be empty. Opening them is checked separately, since a
    // missing file would also report a size of 0.
    for (const QString& empty : {QStringLiteral(":/Tolvaro/Qss/Tolvaro/Views.qss"),
                                 QStringLiteral(":/Cadrimo/Qss/Qss/Cadrikit/Line.qss")}) {
        QFile file(empty);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(empty));
        QCOMPARE(file.size(), qint64(0));
    }
    auto* factory = qobject_cast<QFactoryInterface*>(loader.instance());
    QVERIFY(factory);
    QCOMPARE(factory->keys(), QStringList{QStringLiteral("Quorind")});

    // Unloading fails while another loader in the process still uses the library. The factory
    // pointer above is dead from here on.
    QVERIFY(loader.unload());
    QVERIFY(!QFile(skin).open(QIODevice::ReadOnly));
    QVERIFY(!QFile::exists(QStringLiteral(":/Korvane/Images/Title/logo_256.png")));
}

// Checks the collection from both sides: what the manifest lists must load, and what the style
// sheets refer to must load and be listed. Failures are gathered first, so one run reports them
// together.
void PluginsTest::everyNamedResourceResolves()
{
    QPluginLoader loader(QStringLiteral(KV_QUORIND_PATH));
    // Destroying a QPluginLoader does not unload its library, so these resources remain for the
    // tests that run after this one.
    QVERIFY2(loader.load(), qPrintable(loader.errorString()));

    const QStringList paths = manifestPaths();
    // The blank before the dot is part of this name. The check fails if the manifest could not be
    // read, and also if a blank inside a path was lost on the way.
    QVERIFY(paths.contains(QStringLiteral(":/Korvane/Images/PlayBack/Buttons/bofang_nor .png")));
    QStringList missing;
    for (const QString& path : paths) {
        // Style sheets need only open, since two of them are empty by design. Pictures are decoded
        // in full, so a file that exists but is damaged counts as missing too.
        if (path.endsWith(QLatin1String(".qss"))) {
            if (!QFile(path).open(QIODevice::ReadOnly))
                missing << path;
        } else if (QImageReader(path).read().isNull()) {
            missing << path;
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));

    // Every picture a style sheet of the collection names is there too, and listed in the manifest.
    const QRegularExpression url(QStringLiteral("url\\((:/[^)]+)\\)"));
    QStringList unlisted;
    for (const QString& sheet : paths) {
        if (!sheet.endsWith(QLatin1String(".qss")))
            continue;
        QFile file(sheet);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The pattern takes what stands between "url(" and the next ")", provided it begins with
        // ":/". From url(:/A/x y.png) it captures :/A/x y.png, blank included; a quoted path would
        // not match.
        auto it = url.globalMatch(QString::fromUtf8(file.readAll()));
        while (it.hasNext()) {
            const QString named = it.next().captured(1);
            if (!paths.contains(named) || QImageReader(named).read().isNull())
                unlisted << sheet + QStringLiteral(" -> ") + named;
        }
    }
    QVERIFY2(unlisted.isEmpty(), qPrintable(unlisted.join(QLatin1Char('\n'))));

    // The waiting animation moves: several frames, not one still picture.
    QImageReader gif(QStringLiteral(":/Korvane/Images/PlayBack/Search/dengdai.gif"));
    QVERIFY(gif.supportsAnimation());
    QCOMPARE(gif.imageCount(), 8);
    // Successive reads from one reader step through the frames, so these are the first and second
    // pictures of the animation.
    const QImage first = gif.read();
    const QImage second = gif.read();
    QVERIFY(!first.isNull() && !second.isNull());
    QVERIFY(first != second);

    // Sharp pictures for 200 % scaling sit beside the plain ones.
    const QImage plain(QStringLiteral(":/Korvane/Images/Title/close.png"));
    // The size of a QImage is counted in real pixels, whatever scale the @2x in the name implies.
    // A plain picture of 16 by 16 therefore calls for one of 32 by 32.
    const QImage twice(QStringLiteral(":/Korvane/Images/Title/close@2x.png"));
    QCOMPARE(twice.size(), plain.size() * 2);
    QVERIFY(QFile::exists(QStringLiteral(":/Quorind/Licences/adwaita-icon-theme.copyright")));
}

// Runs kvpix on one table text in a fresh folder; returns its exit code and leaves its messages in *errors.
static int runKvpix(const QTemporaryDir& dir, const QByteArray& table, QString* errors)
{
    // The return value -1 stands for a run that could not be judged: table not written, program
    // not started or not finished in time, or a crash. For the first three, *errors is left as it
    // was.
    QFile file(dir.filePath(QStringLiteral("pictures.table")));
    if (!file.open(QIODevice::WriteOnly) || file.write(table) != table.size())
        return -1;
    // Closing flushes the table to disk before the other process opens it.
    file.close();
    QProcess kvpix;
    // The arguments go over as a list with no shell between, so a blank in a folder's name needs
    // no quoting.
    kvpix.start(QStringLiteral(KVPIX_PATH),
                {QStringLiteral("--table"), file.fileName(), QStringLiteral("--theme"),
                 QStringLiteral(KVPIX_THEME_DIR), QStringLiteral("--out"),
                 dir.filePath(QStringLiteral("out")), QStringLiteral("--qrc"),
                 dir.filePath(QStringLiteral("out.qrc"))});
    // The limit is a minute, in milliseconds. The wait also returns false when the program could
    // not be started.
    if (!kvpix.waitForFinished(60000))
        return -1;
    *errors = QString::fromLocal8Bit(kvpix.readAllStandardError());
    // A crash has no meaningful exit code, so it becomes -1 and cannot pass for the 1 that a
    // rejected table must give.
    return kvpix.exitStatus() == QProcess::NormalExit ? kvpix.exitCode() : -1;
}

// Each row pairs a faulty table with words its message must contain. The first two begin with a
// valid row, so they also show that a good start does not excuse a later fault.
void PluginsTest::kvpixRejectsBadRows_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("reason");
    const QByteArray good = ":/A/ok.png | 16 | fill | bg=#ff0000\n";
    QTest::newRow("unknown icon") << good + ":/A/b.png | 16 | icon actions/no-such-icon |\n"
                                  << "no icon";
    QTest::newRow("path twice") << good + good << "listed twice";
    QTest::newRow("bad size") << QByteArray(":/A/b.png | 0x16 | fill | bg=#000000\n") << "size";
    QTest::newRow("unknown kind") << QByteArray(":/A/b.png | 16 | sparkle |\n") << "unknown kind";
    QTest::newRow("not a resource path") << QByteArray("A/b.png | 16 | fill | bg=#000000\n") << ":/";
    QTest::newRow("option without value") << QByteArray(":/A/b.png | 16 | fill | bg\n") << "key=value";
}

void PluginsTest::kvpixRejectsBadRows()
{
    QFETCH(QByteArray, table);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString errors;
    QCOMPARE(runKvpix(dir, table, &errors), 1);
    // The message names the table's line, so a bad row fails the build where it stands.
    QVERIFY2(errors.contains(QStringLiteral("pictures.table:")) && errors.contains(reason),
             qPrintable(errors));
    // A rejected table must leave no resource list behind, or a later build step could take it for
    // a finished one.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.qrc"))));
}

// Runs a small valid table through the program and checks the resource list, the sizes, the tint
// and the animation. The play picture's name has a blank before its dot, as some names in the real
// collection do.
void PluginsTest::kvpixWritesPicturesAndList()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString errors;
    const QByteArray table =
        "# comment\n"
        ":/A/Buttons/play nor .png | 20 | icon actions/media-playback-start-symbolic | fg=#15a4fa\n"
        ":/A/wait.gif | 24 | spinner | matte=#243044\n";
    QCOMPARE(runKvpix(dir, table, &errors), 0);
    QFile qrc(dir.filePath(QStringLiteral("out.qrc")));
    QVERIFY(qrc.open(QIODevice::ReadOnly));
    const QByteArray list = qrc.readAll();
    // An alias is the table's path without its leading ":/". For the double-size picture, @2x goes
    // directly before the extension, so "play nor .png" becomes "play nor @2x.png" and the blank
    // stays.
    for (const char* alias : {"alias=\"A/Buttons/play nor .png\"", "alias=\"A/Buttons/play nor @2x.png\"",
                              "alias=\"A/wait.gif\""})
        QVERIFY2(list.contains(alias), alias);
    const QImage play(dir.filePath(QStringLiteral("out/A/Buttons/play nor .png")));
    QCOMPARE(play.size(), QSize(20, 20));
    QCOMPARE(QImage(dir.filePath(QStringLiteral("out/A/Buttons/play nor @2x.png"))).size(), QSize(40, 40));
    // Tinted: every drawn pixel has the asked colour, only its alpha varies.
    bool drawn = false;
    for (int y = 0; y < play.height(); ++y)
        for (int x = 0; x < play.width(); ++x) {
            const QColor c = play.pixelColor(x, y);
            // Transparent and half-covered edge pixels are passed over; the colour is judged on
            // nearly opaque ones, from alpha 250 up.
            if (c.alpha() < 250)
                continue;
            drawn = true;
            // QColor::rgb() reports full opacity on both sides, so an alpha of 252 does not spoil
            // the comparison.
            QCOMPARE(c.rgb(), QColor(0x15, 0xa4, 0xfa).rgb());
        }
    // Without this, a picture that came out fully transparent would pass, as the loop would have
    // compared nothing.
    QVERIFY(drawn);
    QImageReader gif(dir.filePath(QStringLiteral("out/A/wait.gif")));
    QCOMPARE(gif.imageCount(), 8);
    QCOMPARE(gif.read().size(), QSize(24, 24));
}

// Builds four groups of sample widgets and saves a picture of each for a person to look at. Apart
// from one colour check, the test only proves that the windows appear and the pictures can be
// saved.
void PluginsTest::renderSamples()
{
    QVERIFY(testsupport::applySkin());

    // Title bar, page selector and control bar, built as the program names them.
    QWidget window;
    window.setObjectName(QStringLiteral("Korvane__tCenterWidget"));
    window.resize(900, 420);
    // The title runs across both columns of the top row. Below it, the selector fills column 0
    // over two rows, with the panes and the control bar stacked in column 1.
    auto* grid = new QGridLayout(&window);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    auto* title = new QFrame(&window);
    title->setObjectName(QStringLiteral("Korvane_TitleBar"));
    title->setFixedHeight(40);
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(11, 0, 18, 0);
    titleRow->setSpacing(6);
    titleRow->addWidget(toolButton(title, QStringLiteral("iconBtn"), QSize(24, 24)));
    auto* titleLabel = new QLabel(QStringLiteral("Korvane"), title);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleRow->addWidget(titleLabel);
    titleRow->addStretch();
    for (const char* name : {"aboutBtn", "minBtn", "TitleBar_restore", "closeBtn"}) {
        titleRow->addWidget(toolButton(title, QLatin1String(name), QSize(16, 16)));
        titleRow->addSpacing(10);
    }
    grid->addWidget(title, 0, 0, 1, 2);

    auto* selector = new QWidget(&window);
    selector->setObjectName(QStringLiteral("Korvane_OperateSelWidget"));
    // Asks Qt to paint this plain widget's ground from the style sheet; the colour check further
    // down reads that ground.
    selector->setAttribute(Qt::WA_StyledBackground);
    selector->setFixedWidth(70);
    auto* selectorColumn = new QVBoxLayout(selector);
    selectorColumn->setContentsMargins(0, 6, 0, 0);
    selectorColumn->setSpacing(0);
    const QStringList pages{QStringLiteral("Playback"), QStringLiteral("Log"), QStringLiteral("Setting")};
    const QStringList pageNames{QStringLiteral("playbackBtn"), QStringLiteral("logBtn"),
                                QStringLiteral("settingBtn")};
    // The two lists run side by side: entry i of one is the label and entry i of the other the
    // object name. The first button starts checked, so the picture shows both states.
    for (int i = 0; i < 3; ++i) {
        QToolButton* page = toolButton(selector, pageNames[i], QSize(70, 80));
        page->setText(pages[i]);
        page->setCheckable(true);
        page->setChecked(i == 0);
        page->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        selectorColumn->addWidget(page);
    }
    // The stretch leaves the lower part of the column bare. The buttons end at 6 + 3 × 80 = 246,
    // and the column is 420 - 40 = 380 high, so the pixel read at (35, 300) is ground and not a
    // button.
    selectorColumn->addStretch();
    grid->addWidget(selector, 1, 0, 2, 1);

    auto* panes = new QFrame(&window);
    panes->setStyleSheet(QStringLiteral("background-color: rgb(77,82 ,86);"));
    grid->addWidget(panes, 1, 1);

    auto* bar = new QWidget(&window);
    bar->setObjectName(QStringLiteral("Korvane_PlayControlBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(45);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(9, 9, 9, 9);
    barRow->setSpacing(6);
    for (const char* name : {"playAllBtn", "pauseAllBtn", "restoreAllBtn", "closeAllBtn"})
        barRow->addWidget(toolButton(bar, QLatin1String(name), QSize(20, 20), true));
    QToolButton* start = toolButton(bar, QStringLiteral("btnStart"), QSize(20, 20));
    // This icon is set in code, so the picture does not depend on the skin's rules for it. The
    // blank before the dot belongs to the file's name.
    start->setIcon(QIcon(QStringLiteral(":/Korvane/Images/PlayBack/Buttons/bofang_nor .png")));
    barRow->addWidget(start);
    for (const char* name : {"btnStop", "singleFrameBtn", "btnSlow"})
        barRow->addWidget(toolButton(bar, QLatin1String(name), QSize(20, 20), false));
    auto* speed = new QLabel(bar);
    speed->setObjectName(QStringLiteral("speedLabel"));
    speed->setPixmap(QPixmap(QStringLiteral(":/Korvane/Images/PlayBack/Buttons/beishu_1.png")));
    barRow->addWidget(speed);
    for (const char* name : {"btnFast", "btnSync", "btnUnSync"})
        barRow->addWidget(toolButton(bar, QLatin1String(name), QSize(20, 20), false));
    QToolButton* sound = toolButton(bar, QStringLiteral("soundBtn"), QSize(20, 20), false);
    sound->setIcon(QIcon(QStringLiteral(":/Korvane/Images/PlayBack/Buttons/sound_dis.png")));
    barRow->addWidget(sound);
    barRow->addStretch();
    for (const char* name : {"winInfoBtn", "layoutBtn", "fullScreenBtn"})
        barRow->addWidget(toolButton(bar, QLatin1String(name), QSize(20, 20)));
    grid->addWidget(bar, 2, 1);
    window.show();
    // Waits until the window is really on the screen; a picture taken earlier could be empty or
    // half laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The skin reaches the named widgets: the selector's ground is its own colour.
    QCOMPARE(selector->grab().toImage().pixelColor(35, 300), QColor(0x36, 0x47, 0x60));
    QVERIFY(!testsupport::saveScreen(&window, screenName(QStringLiteral("skin-main-frame"))).isEmpty());

    // A form with every common control, enabled and disabled.
    QDialog form;
    form.resize(560, 420);
    auto* columns = new QHBoxLayout(&form);
    // The same form is built twice, side by side. Disabling a column's widget disables the
    // controls inside it, so none has to be switched off one by one.
    for (bool enabled : {true, false}) {
        auto* column = new QWidget(&form);
        column->setEnabled(enabled);
        auto* rows = new QFormLayout(column);
        rows->setVerticalSpacing(10);
        auto* edit = new QLineEdit(QStringLiteral("D:/Video/"), column);
        rows->addRow(QStringLiteral("Save path:"), edit);
        auto* combo = new QComboBox(column);
        combo->addItems({QStringLiteral("All records"), QStringLiteral("Alarm records")});
        rows->addRow(QStringLiteral("Type:"), combo);
        auto* spin = new QSpinBox(column);
        spin->setValue(30);
        rows->addRow(QStringLiteral("Minutes:"), spin);
        // A fixed date keeps the picture the same from run to run.
        auto* when = new QDateTimeEdit(QDateTime(QDate(2022, 6, 16), QTime(8, 30)), column);
        when->setCalendarPopup(true);
        when->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        rows->addRow(QStringLiteral("From:"), when);
        // This layout has no parent yet; adding it to the form hands it over. The check boxes
        // belong to the column from the start.
        auto* checks = new QHBoxLayout;
        auto* on = new QCheckBox(QStringLiteral("On"), column);
        on->setChecked(true);
        auto* part = new QCheckBox(QStringLiteral("Partly"), column);
        part->setTristate(true);
        part->setCheckState(Qt::PartiallyChecked);
        checks->addWidget(on);
        checks->addWidget(part);
        checks->addWidget(new QCheckBox(QStringLiteral("Off"), column));
        rows->addRow(QStringLiteral("Checks:"), checks);
        auto* radios = new QHBoxLayout;
        // Radio buttons exclude each other among those with the same parent. As each column is a
        // parent of its own, Disk can be chosen in both.
        auto* disk = new QRadioButton(QStringLiteral("Disk"), column);
        disk->setChecked(true);
        radios->addWidget(disk);
        radios->addWidget(new QRadioButton(QStringLiteral("Partition"), column));
        rows->addRow(QStringLiteral("Mode:"), radios);
        auto* slider = new QSlider(Qt::Horizontal, column);
        slider->setValue(60);
        rows->addRow(QStringLiteral("Volume:"), slider);
        auto* progress = new QProgressBar(column);
        progress->setValue(42);
        rows->addRow(QStringLiteral("Progress:"), progress);
        auto* buttons = new QHBoxLayout;
        auto* confirm = new QPushButton(QStringLiteral("Confirm"), column);
        confirm->setDefault(true);
        buttons->addWidget(confirm);
        buttons->addWidget(new QPushButton(QStringLiteral("Cancel"), column));
        rows->addRow(buttons);
        columns->addWidget(column);
    }
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(!testsupport::saveScreen(&form, screenName(QStringLiteral("skin-controls"))).isEmpty());

    // A tree with a header, check boxes, a selected row and a scroll bar.
    QStandardItemModel model(0, 3);
    model.setHorizontalHeaderLabels(
        {QStringLiteral("Channel"), QStringLiteral("Start Time"), QStringLiteral("End Time")});
    // Thirty rows in a view 300 pixels high would leave less than 10 pixels for each, so the
    // scroll bar has to appear.
    for (int i = 0; i < 30; ++i) {
        auto* name = new QStandardItem(QIcon(QStringLiteral(":/Korvane/Images/PlayBack/Search/tongdao.png")),
                                       QStringLiteral("channel%1").arg(i + 1));
        name->setCheckable(true);
        // Rows 0, 3, 6 and so on are checked, which are channel1, channel4 and channel7 by label.
        name->setCheckState(i % 3 == 0 ? Qt::Checked : Qt::Unchecked);
        // The model takes over the items. Minutes are padded to two digits, so i = 7 gives
        // 08:07:00.
        model.appendRow(
            {name, new QStandardItem(QStringLiteral("2022-06-16 08:%1:00").arg(i, 2, 10, QLatin1Char('0'))),
             new QStandardItem(QStringLiteral("2022-06-16 09:%1:00").arg(i, 2, 10, QLatin1Char('0')))});
    }
    // Declared after the model, the tree is destroyed before it and does not outlive its data.
    QTreeView tree;
    tree.setModel(&model);
    tree.setRootIsDecorated(false);
    tree.setAlternatingRowColors(true);
    tree.resize(520, 300);
    tree.header()->resizeSection(0, 140);
    tree.header()->resizeSection(1, 170);
    tree.setCurrentIndex(model.index(2, 0));
    // The Rows flag spreads the selection from the one cell to the whole row, here the one
    // labelled channel3.
    tree.selectionModel()->select(model.index(2, 0), QItemSelectionModel::Rows | QItemSelectionModel::Select);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    QVERIFY(!testsupport::saveScreen(&tree, screenName(QStringLiteral("skin-tree"))).isEmpty());

    // A menu with the 3-pixel frame, and the calendar pop-up.
    QMenu menu;
    menu.addAction(QIcon(QStringLiteral(":/Playback/preview/Images/PlayBack/Preview/eZoom.png")),
                   QStringLiteral("Digital Zoom"));
    menu.addAction(QIcon(QStringLiteral(":/Playback/preview/Images/PlayBack/Preview/snapshot.png")),
                   QStringLiteral("Snapshot"));
    QAction* record = menu.addAction(QStringLiteral("Start Recording"));
    record->setCheckable(true);
    record->setChecked(true);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Close"))->setEnabled(false);
    // popup returns at once, where exec would wait for a choice that nobody makes here.
    menu.popup(QPoint(100, 100));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QVERIFY(!testsupport::saveScreen(&menu, screenName(QStringLiteral("skin-menu"))).isEmpty());
    // An open pop-up holds the mouse and keyboard, so it is closed before the next window is
    // shown.
    menu.hide();

    QCalendarWidget calendar;
    // The selected date also decides which month is shown, so the page is June 2022 on any day the
    // test runs.
    calendar.setSelectedDate(QDate(2022, 6, 16));
    calendar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calendar));
    QVERIFY(!testsupport::saveScreen(&calendar, screenName(QStringLiteral("skin-calendar"))).isEmpty());
}

// Renders parts of two pages, rebuilt here by hand. The object names have to agree with the skin's
// selectors, or the pictures would show unstyled widgets.
void PluginsTest::renderPages()
{
    QVERIFY(testsupport::applySkin());
    // The settings page's first section and its save button, and the log page's filter bar.
    QWidget settings;
    settings.setObjectName(QStringLiteral("Korvane_SettingWidget"));
    settings.setAttribute(Qt::WA_StyledBackground);
    settings.resize(560, 300);
    auto* grid = new QGridLayout(&settings);
    grid->setContentsMargins(36, 16, 36, 16);
    grid->setVerticalSpacing(12);
    auto* heading = new QLabel(QStringLiteral("Capture Setting"), &settings);
    heading->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(heading, 0, 0, 1, 3);
    auto* type = new QLabel(QStringLiteral("Picture Type:"), &settings);
    type->setMinimumWidth(110);
    grid->addWidget(type, 1, 0);
    auto* pictureType = new QComboBox(&settings);
    pictureType->addItems({QStringLiteral("JPEG"), QStringLiteral("BMP")});
    grid->addWidget(pictureType, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Save Path:"), &settings), 2, 0);
    auto* path = new QLineEdit(QStringLiteral("/home/user/Korvane/Capture/"), &settings);
    path->setReadOnly(true);
    path->setFixedSize(315, 30);
    grid->addWidget(path, 2, 1);
    grid->addWidget(toolButton(&settings, QStringLiteral("savePicBtn"), QSize(30, 30)), 2, 2);
    QToolButton* save = toolButton(&settings, QStringLiteral("saveBtn"), QSize(96, 32));
    save->setText(QStringLiteral("Save"));
    grid->addWidget(save, 3, 1, Qt::AlignLeft);
    // The empty fifth row takes the spare height and keeps the rows above it together at the top.
    grid->setRowStretch(4, 1);
    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    QVERIFY(!testsupport::saveScreen(&settings, screenName(QStringLiteral("skin-settings-page"))).isEmpty());

    QWidget log;
    log.setObjectName(QStringLiteral("Korvane_LogWidget"));
    log.setAttribute(Qt::WA_StyledBackground);
    log.resize(760, 60);
    auto* row = new QHBoxLayout(&log);
    row->setSpacing(6);
    row->addWidget(new QLabel(QStringLiteral("Major Type:"), &log));
    auto* major = new QComboBox(&log);
    major->addItem(QStringLiteral("All"));
    major->setMinimumSize(130, 30);
    row->addWidget(major);
    row->addStretch();
    auto* check = new QToolButton(&log); // the form's limits: 64 to 96 wide
    check->setObjectName(QStringLiteral("checkBtn"));
    check->setMinimumSize(64, 30);
    check->setMaximumSize(96, 30);
    check->setText(QStringLiteral("Check"));
    row->addWidget(check);
    auto* exportButton = new QToolButton(&log);
    exportButton->setObjectName(QStringLiteral("exportBtn"));
    exportButton->setMinimumSize(90, 30);
    exportButton->setMaximumHeight(30);
    exportButton->setText(QStringLiteral("Export"));
    exportButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    row->addWidget(exportButton);
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    // Nothing above sets an icon on this button, so finding one shows that the skin's rule for its
    // name was applied.
    QVERIFY(!exportButton->icon().isNull()); // the skin gives it its picture
    QVERIFY(!testsupport::saveScreen(&log, screenName(QStringLiteral("skin-log-filter"))).isEmpty());
}

// Draws the manifest's pictures in a grid on one sheet. An unreadable manifest fails here too:
// with no pictures the sheet has no height, and such an image cannot be saved.
void PluginsTest::renderPictures()
{
    QVERIFY(testsupport::applySkin());
    // Every picture of the manifest on the skin's ground, to look over at once.
    QStringList pictures;
    for (const QString& path : manifestPaths())
        if (!path.endsWith(QLatin1String(".qss")))
            pictures << path;
    const int columns = 12;
    const QSize cell(72, 72);
    // The row count is rounded up so that a part-filled last row has room: 25 pictures give (25 +
    // 11) / 12 = 3 rows, a sheet 864 wide and 216 high.
    QImage sheet(cell.width() * columns, cell.height() * ((pictures.size() + columns - 1) / columns),
                 QImage::Format_ARGB32);
    sheet.fill(QColor(0x1f, 0x29, 0x38));
    QPainter p(&sheet);
    for (int i = 0; i < pictures.size(); ++i) {
        // Cells fill from left to right, then downwards. Picture 13, counted from 0, lands in
        // column 1 of row 1, at (72, 72).
        const QRect box(QPoint((i % columns) * cell.width(), (i / columns) * cell.height()), cell);
        QImage picture(pictures[i]);
        QVERIFY2(!picture.isNull(), qPrintable(pictures[i]));
        // Large pictures are shrunk to fit 64 by 64 in proportion, so 128 by 32 becomes 64 by 16.
        // Small ones keep their own size, to be judged pixel for pixel.
        if (picture.width() > 64 || picture.height() > 64)
            picture = picture.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawImage(box.center() - QPoint(picture.width() / 2, picture.height() / 2), picture);
        p.setPen(QColor(0x3d, 0x4f, 0x69));
        // A one-pixel outline reaches one pixel past its rectangle to the right and below; the
        // adjustment keeps it inside the cell.
        p.drawRect(box.adjusted(0, 0, -1, -1));
    }
    // The painter has to finish before the image it draws on is saved.
    p.end();
    // This name does not take the environment's suffix, so a later run into the same folder
    // replaces the picture.
    QVERIFY(sheet.save(testsupport::screensDir() + QStringLiteral("/quorind-pictures.png")));
}

// Supplies main with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(PluginsTest)
#include "tst_plugins.moc"
