#include "LoadingWidget.h"

#include "ui_LoadingWidget.h"

#include <QBitmap>
#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QStyle>
#include <QTimer>

LoadingWidget::LoadingWidget(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::LoadingWidget>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(90);
    setFixedHeight(90);
    m_timer = new QTimer(this);
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &LoadingWidget::onShowDialog);
}

LoadingWidget::~LoadingWidget() = default;

// The pictures step while the dialog is up (it may be made ahead and shown many times).
void LoadingWidget::showEvent(QShowEvent* event)
{
    // The first paint shows a picture already, not an empty square.
    if (ui->label->pixmap(Qt::ReturnByValue).isNull())
        onShowDialog();
    m_timer->start();
    QDialog::showEvent(event);
}

void LoadingWidget::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QDialog::hideEvent(event);
}

void LoadingWidget::onShowDialog()
{
    if (m_frame == 9)
        m_frame = 1;
    // A picture that does not load leaves the label empty for this step.
    const QPixmap picture(QStringLiteral(":/Korvane/Images/PlayBack/Search/%1.png").arg(m_frame));
    ui->label->setPixmap(picture);
    shapeToPicture(picture);
    ++m_frame;
}

// Where no compositor runs, the see-through parts of a window show black: the window takes the
// shape of the picture's opaque part, so what lies under its margin and rounded corners shows.
void LoadingWidget::shapeToPicture(const QPixmap& picture)
{
    if (picture.isNull())
        return;
    QImage image = picture.toImage();
    const QSize size = picture.size() / picture.devicePixelRatio();
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The label fills the square and centres its picture.
    const QPoint at = QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, size, rect()).topLeft();
    const QRegion shape = QRegion(QBitmap::fromImage(image.createAlphaMask())).translated(at);
    if (shape != mask())
        setMask(shape);
}

void LoadingWidget::onCloseDialog()
{
    done(QDialog::Accepted);
}
