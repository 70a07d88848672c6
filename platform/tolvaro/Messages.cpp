/*
 * Shows timed warnings, corner notices, snapshot notices and modal message boxes. The entry points
 * fill a TestSeam record of what is shown: the non-modal ones store it before their window
 * appears, the modal ones once the answer is known. A scripted run takes the answer from TestSeam
 * and opens no message box. Plain and snapshot notices share one pointer to the current box, so a
 * newer notice reuses or replaces the older one. A timed warning deletes itself on closing, while
 * a notice with a parent is only hidden and kept for the next text.
 */
#include "tolvaro/Connect.h"
#include "tolvaro/InformationDlg.h"
#include "tolvaro/SnapshotInfoWnd.h"
#include "tolvaro/TestSeam.h"
#include "tolvaro/WarningDialog.h"
#include "tolvaro/WarningDlg.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace zemui {

namespace {

// A null widget, or one without a screen, falls back to the primary screen.
QScreen* screenOf(const QWidget* widget)
{
    if (widget && widget->screen())
        return widget->screen();
    return QGuiApplication::primaryScreen();
}

// A photo no larger than side (logical pixels), sharp on a scaled screen.
QPixmap loadPicture(const QString& path, int side)
{
    if (path.isEmpty())
        return QPixmap();
    const qreal ratio = qApp->devicePixelRatio();
    // A side of 160 at a ratio of 2 asks for 320 pixels; setting the ratio on the result makes it
    // 160 logical pixels again.
    const int pixels = qRound(side * ratio);
    QImageReader reader(path);
    // Applies the rotation stored in the photo. The limit is a square, so the picture still fits
    // after a quarter turn.
    reader.setAutoTransform(true);
    // The size can be asked for before the picture is decoded, so scaling happens while loading:
    // 4000 by 3000 with a limit of 320 is read as 320 by 240. Smaller pictures are not enlarged.
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > pixels || full.height() > pixels))
        reader.setScaledSize(full.scaled(pixels, pixels, Qt::KeepAspectRatio));
    QPixmap pixmap = QPixmap::fromImage(reader.read());
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// An icon picture of side logical pixels; QIcon takes the "@2x" file on a scaled screen.
QPixmap iconPicture(const QString& path, int side)
{
    if (path.isEmpty())
        return QPixmap();
    const qreal ratio = qApp->devicePixelRatio();
    // The size is multiplied to device pixels, so 40 at a ratio of 2 asks for 80, and the ratio
    // set below brings it back to 40 logical pixels.
    QPixmap pixmap = QIcon(path).pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace

// ---- WarningDialog

QString WarningDialog::pictureFor(int pictureType, const QStringList& icons)
{
    // A type outside the list (one caller passes 2 with a one-icon list) shows no picture.
    if (pictureType < 0 || pictureType >= icons.size())
        return QString();
    return icons.at(pictureType);
}

WarningDialog::WarningDialog(const QString& text, const QString& picture, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_picturePath(picture)
{
    setObjectName(QStringLiteral("WarningDialog"));
    // The box frees itself once closed, so a pointer to it is good only until then.
    setAttribute(Qt::WA_DeleteOnClose);
    // The box appears without taking activation, so the user's typing is not interrupted.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A style sheet background is not painted on a plain QWidget subclass without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("WarningDialog_Picture"));
    m_picture->setFixedSize(40, 40);
    m_picture->setAlignment(Qt::AlignCenter);
    const QPixmap pixmap = iconPicture(picture, 40);
    m_picture->setPixmap(pixmap);
    // A hidden label takes no room in the row, so without a picture the text gets the full width.
    m_picture->setVisible(!pixmap.isNull());
    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("WarningDialog_Text"));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(m_picture, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 1);
}

QString WarningDialog::text() const
{
    return m_text->text();
}

// Shows a warning that closes after the given time, below the line edit if there is one, else
// centred on the parent's window, else centred on the screen. The returned box deletes itself on
// closing, so callers must not keep the pointer.
WarningDialog* WarningDialog::showWarningDialog(int milliseconds, int pictureType, const QString& text,
                                                QWidget* parent, QLineEdit* lineEdit, QLabel* label,
                                                const QStringList& icons, const QSize& size)
{
    const QString picture = pictureFor(pictureType, icons);
    tolvaro::TestSeam::Record record =
        tolvaro::TestSeam::makeRecord(tolvaro::TestSeam::Kind::TimedWarning, text, parent);
    record.durationMs = milliseconds;
    record.pictureType = pictureType;
    record.picture = picture;
    record.icons = icons;
    record.size = size;
    tolvaro::TestSeam::record(record);

    auto* box = new WarningDialog(text, picture, parent ? parent->window() : nullptr);
    // The given size is a minimum: a long text (or a large font) grows the box instead of clipping.
    if (size.isValid())
        box->setMinimumSize(size);
    // The size must be final here, because the placement below is computed from it.
    box->adjustSize();
    // The line edit goes before the parent, both for the position and for the screen whose edges
    // limit it.
    QWidget* anchor = lineEdit ? static_cast<QWidget*>(lineEdit) : parent;
    QRect area = screenOf(anchor)->availableGeometry();
    QRect frame(QPoint(0, 0), box->size());
    if (lineEdit) {
        frame.moveTopLeft(lineEdit->mapToGlobal(QPoint(0, lineEdit->height() + 2)));
        // Puts the cursor in the field the warning is about; the box itself does not activate.
        lineEdit->setFocus();
    } else if (parent) {
        const QWidget* window = parent->window();
        frame.moveCenter(window->mapToGlobal(window->rect().center()));
    } else {
        frame.moveCenter(area.center());
    }
    // Never partly off the screen.
    frame.moveLeft(qBound(area.left(), frame.left(), qMax(area.left(), area.right() - frame.width() + 1)));
    // The upper limit is the last top edge that still fits: an area ending at 1079 and a box 100
    // high give 980. qMax covers a box higher than the area, which then sits at the top edge.
    frame.moveTop(qBound(area.top(), frame.top(), qMax(area.top(), area.bottom() - frame.height() + 1)));
    box->move(frame.topLeft());
    if (label) {
        QPointer<QLabel> guard(label);
        // The label repeats the warning while the box lives, and its earlier text comes back when
        // the box is destroyed. With the label as the receiver, the connection ends if the label
        // goes first.
        const QString before = label->text();
        label->setText(text);
        QObject::connect(box, &QObject::destroyed, label, [guard, before] {
            if (guard)
                guard->setText(before);
        });
    }
    box->show();
    box->raise();
    // Closing deletes the box, which in turn restores the label. With the box as the timer's
    // context, nothing is called if it is already gone. A negative time counts as 0 and closes it
    // on the next pass of the event loop.
    QTimer::singleShot(qMax(0, milliseconds), box, &QWidget::close);
    return box;
}

// ---- InformationDlg

namespace {

// The one notice box on screen; a newer notice reuses it.
QPointer<InformationDlg>& shownNotice()
{
    // The pointer turns null by itself when the box is deleted, by its parent window or on
    // closing, so a null test is enough before use.
    static QPointer<InformationDlg> notice;
    return notice;
}

} // namespace

InformationDlg::InformationDlg(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("InformationDlg"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_StyledBackground);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("InformationDlg_Picture"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->hide();
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("InformationDlg_Text"));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    column->addWidget(m_picture, 0, Qt::AlignHCenter);
    column->addWidget(m_text);
    // With the width fixed, longer text adds height only. elidedPath uses the same constant to
    // work out the room for a path.
    setFixedWidth(kWidth);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    // For a box without a parent closing also deletes it; otherwise it is only hidden and can be
    // shown again.
    KV_CONNECT(m_timer, &QTimer::timeout, this, &QWidget::close);
}

// A hidden box is kept for reuse but is not reported as current.
InformationDlg* InformationDlg::current()
{
    InformationDlg* notice = shownNotice();
    return notice && notice->isVisible() ? notice : nullptr;
}

InformationDlg* InformationDlg::ShowInformationAtScreenRightBottom(const QString& text, QWidget* parent,
                                                                   bool textIsPath, bool stay, bool warning)
{
    tolvaro::TestSeam::Record record =
        tolvaro::TestSeam::makeRecord(tolvaro::TestSeam::Kind::Notice, text, parent);
    // A duration of 0 in the record marks a notice that stays until it is closed.
    record.durationMs = stay ? 0 : kDurationMs;
    record.flags[0] = textIsPath;
    record.flags[1] = stay;
    record.flags[2] = warning;
    tolvaro::TestSeam::record(record);

    QPointer<InformationDlg>& notice = shownNotice();
    // A snapshot notice is a different box; a plain notice replaces it.
    if (notice && qobject_cast<SnapshotInfoWnd*>(notice.data())) {
        notice->deleteLater();
        // deleteLater leaves the object alive until the event loop runs, so the pointer is cleared
        // by hand; otherwise the test below would find the old box and reuse it.
        notice = nullptr;
    }
    if (!notice) {
        // Owned by the parent's window when there is one, else deleted when hidden.
        notice = new InformationDlg(parent ? parent->window() : nullptr);
        if (!parent)
            notice->setAttribute(Qt::WA_DeleteOnClose);
    }
    // A reused box keeps the parent it was created with; only its content, position and timer are
    // renewed.
    notice->showNotice(text, textIsPath, stay, warning);
    return notice;
}

void InformationDlg::showNotice(const QString& text, bool textIsPath, bool stay, bool warning)
{
    m_fullText = text;
    setProperty("warning", warning);
    // Qt does not re-evaluate style sheet rules when a property changes, so the box is polished
    // again to pick up the new warning value.
    style()->unpolish(this);
    style()->polish(this);
    // A path is one line, shortened in the middle so both its start and its file name show.
    m_text->setWordWrap(!textIsPath);
    m_text->setText(textIsPath ? elidedPath(text) : text);
    setToolTip(textIsPath ? text : QString());
    // The size comes before the placement, which measures from the right and bottom edges.
    adjustSize();
    placeAtScreenRightBottom();
    show();
    raise();
    startTimer(stay);
}

// Shortens a path to the width left inside the margins: a box 300 wide loses 14 on each side and 4
// spare, leaving 268.
QString InformationDlg::elidedPath(const QString& path) const
{
    // Makes sure a font set by a style sheet is in place before the text is measured with it.
    m_text->ensurePolished();
    const QMargins margins = layout()->contentsMargins();
    const int width = kWidth - margins.left() - margins.right() - 4;
    return m_text->fontMetrics().elidedText(path, Qt::ElideMiddle, width);
}

void InformationDlg::placeAtScreenRightBottom()
{
    const QRect area = screenOf(parentWidget())->availableGeometry();
    // right() is the last pixel inside the area, hence the + 1. With a right edge of 1919 and a
    // width of 300, x is 1608, the box ends at 1907 and 12 pixels stay free.
    move(area.right() - width() - 12 + 1, area.bottom() - height() - 12 + 1);
}

void InformationDlg::startTimer(bool stay)
{
    // A reused box may still have the previous notice's timer running, which would close a notice
    // that is meant to stay.
    m_timer->stop();
    if (!stay)
        m_timer->start(kDurationMs);
}

void InformationDlg::mousePressEvent(QMouseEvent* event)
{
    // A press of any button closes the notice. Deletion on close is deferred to the event loop, so
    // the object still exists when this handler returns.
    close();
    event->accept();
}

// ---- SnapshotInfoWnd

SnapshotInfoWnd::SnapshotInfoWnd(QWidget* parent)
    : InformationDlg(parent)
{
    setObjectName(QStringLiteral("SnapshotInfoWnd"));
}

// Hides the base class function of the same name. A snapshot box already held is reused; a plain
// notice is deleted and replaced, since it cannot show a snapshot as this type.
SnapshotInfoWnd* SnapshotInfoWnd::ShowInformationAtScreenRightBottom(const QString& path, QWidget* parent)
{
    tolvaro::TestSeam::Record record =
        tolvaro::TestSeam::makeRecord(tolvaro::TestSeam::Kind::SnapshotNotice, path, parent);
    record.picture = path;
    record.durationMs = kDurationMs;
    tolvaro::TestSeam::record(record);

    QPointer<InformationDlg>& notice = shownNotice();
    auto* snapshot = qobject_cast<SnapshotInfoWnd*>(notice.data());
    if (!snapshot) {
        if (notice)
            notice->deleteLater();
        snapshot = new SnapshotInfoWnd(parent ? parent->window() : nullptr);
        if (!parent)
            snapshot->setAttribute(Qt::WA_DeleteOnClose);
        notice = snapshot;
    }
    snapshot->showSnapshot(path);
    return snapshot;
}

// The picture is set before showNotice so that the box is sized with it. An unreadable file gives
// a null thumbnail, and the notice then shows text only.
void SnapshotInfoWnd::showSnapshot(const QString& path)
{
    const QPixmap thumbnail = loadPicture(path, kThumbnailSide);
    pictureLabel()->setPixmap(thumbnail);
    pictureLabel()->setVisible(!thumbnail.isNull());
    showNotice(path, true, false, false);
    // showNotice has put the shortened path alone in the label; this adds the caption line above
    // it. The tooltip keeps the full path.
    textLabel()->setText(tr("Snapshot saved:") + QLatin1Char('\n') + elidedPath(path));
    // The added line makes the box higher, so it is sized and placed a second time to keep its
    // distance from the bottom edge.
    adjustSize();
    placeAtScreenRightBottom();
}

// ---- WarningDlg

QString WarningDlg::picturePathFor(Mode mode)
{
    // Message leaves the switch for the last return, so a value outside the listed modes also gets
    // the information picture.
    switch (mode) {
    case Question:
        return QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_question_large.png");
    case Error:
        return QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_error_large.png");
    case Message:
        break;
    }
    return QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_info_large.png");
}

// Loads the picture for the mode, or the style's standard icon if that one can't be loaded.
// skinPath may be null; otherwise it gets the path used, or an empty string for the standard icon.
// The widget must not be null, as the fallback asks it for its style.
QPixmap WarningDlg::kindPicture(Mode mode, const QWidget* widget, int side, QString* skinPath)
{
    QPixmap pixmap = iconPicture(picturePathFor(mode), side);
    if (skinPath)
        *skinPath = pixmap.isNull() ? QString() : picturePathFor(mode);
    if (pixmap.isNull()) {
        const QStyle::StandardPixmap kind = mode == Question ? QStyle::SP_MessageBoxQuestion
                                            : mode == Error  ? QStyle::SP_MessageBoxCritical
                                                             : QStyle::SP_MessageBoxInformation;
        pixmap = widget->style()->standardIcon(kind, nullptr, widget).pixmap(side, side);
    }
    return pixmap;
}

WarningDlg::WarningDlg(Mode mode, const QString& title, const QString& text, QWidget* parent)
    : BaseDialog(false, false, false, false, true, true, mode == Question, parent)
{
    setObjectName(QStringLiteral("WarningDlg"));
    setTitle(title);
    auto* center = new QWidget;
    center->setObjectName(QStringLiteral("WarningDlg_Center"));
    auto* picture = new QLabel(center);
    picture->setObjectName(QStringLiteral("WarningDlg_Picture"));
    const QPixmap pixmap = kindPicture(mode, this, 36, &m_picturePath);
    picture->setPixmap(pixmap);
    m_text = new QLabel(text, center);
    m_text->setObjectName(QStringLiteral("WarningDlg_Text"));
    m_text->setWordWrap(true);
    m_text->setMinimumWidth(240);
    auto* row = new QHBoxLayout(center);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(14);
    row->addWidget(picture, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    setCenterWidget(center);
    // Only a question offers a choice, so only here is the cancel button used; the other modes
    // have a single OK.
    if (mode == Question) {
        getConfirmButtom()->setText(tr("Yes"));
        getCancelButton()->setText(tr("No"));
    } else {
        getConfirmButtom()->setText(tr("OK"));
    }
    setEnableDefaultConnections(true, true, true, true, true);
    setMinimumWidth(340);
}

QString WarningDlg::text() const
{
    return m_text->text();
}

namespace {

// Common path of the three public calls. It returns 1 or 0 for a question, and 1 for a message or
// an error however the box was closed.
int askOrTell(WarningDlg::Mode mode, const QString& title, const QString& text, QWidget* parent)
{
    tolvaro::TestSeam::Record record = tolvaro::TestSeam::makeRecord(
        mode == WarningDlg::Question ? tolvaro::TestSeam::Kind::Question : tolvaro::TestSeam::Kind::Message,
        text, parent);
    record.title = title;
    record.picture = WarningDlg::picturePathFor(mode);
    // In a scripted run no dialog is built and nothing blocks. Only an answer of 1 means yes; any
    // other value is recorded and returned as 0. Messages and errors take no answer from the
    // script.
    if (tolvaro::TestSeam::isScripted()) {
        record.answer =
            mode == WarningDlg::Question ? (tolvaro::TestSeam::takeQuestionAnswer() == 1 ? 1 : 0) : 1;
        tolvaro::TestSeam::record(record);
        return record.answer;
    }
    WarningDlg dialog(mode, title, text, parent);
    // The qualified call runs QDialog's own exec even if a class in between overrides it. It
    // blocks until the dialog is closed.
    const int result = dialog.QDialog::exec();
    // Any way out of a question other than accepting it counts as no.
    record.answer = mode == WarningDlg::Question ? (result == QDialog::Accepted ? 1 : 0) : 1;
    tolvaro::TestSeam::record(record);
    return record.answer;
}

} // namespace

// Returns 1 only if the user confirmed, so callers can test the result directly.
int WarningDlg::CheckMessageInfo(const QString& title, const QString& text, QWidget* parent)
{
    return askOrTell(Question, title, text, parent);
}

int WarningDlg::ShowMessageInfo(const QString& title, const QString& text, QWidget* parent)
{
    return askOrTell(Message, title, text, parent);
}

int WarningDlg::ShowMessageError(const QString& title, const QString& text, QWidget* parent)
{
    return askOrTell(Error, title, text, parent);
}

} // namespace zemui
