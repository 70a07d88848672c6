/*
 * Shows the header band of a page and paints its background picture. The constructor builds the
 * form, passes on the title bar's close signal and makes this widget the band's event filter, so
 * the picture is drawn here just before the band handles its own paint event.
 */
#include "UpperWidget.h"

#include "UiResources.h"
#include "ui_UpperWidget.h"

#include <tolvaro/Connect.h>

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pellinor {

UpperWidget::UpperWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::UpperWidgeUI)
{
    ui->setupUi(this);
    KV_CONNECT(ui->m_pTopTitleWidget, &CustomTitleWidget::signalClose, this, &UpperWidget::signalClose);
    m_picture = QPixmap(imageFolder() + QStringLiteral("Background.png"));
    ui->m_pUpperWidget->installEventFilter(this);
}

bool UpperWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != ui->m_pUpperWidget || event->type() != QEvent::Paint || m_picture.isNull())
        return QWidget::eventFilter(watched, event);
    QWidget* band = ui->m_pUpperWidget;
    const QSizeF area = band->size();
    const QSizeF picture = m_picture.size();
    // The larger ratio covers both sides: a 400x200 picture in an 800x200 band gives max(2, 1) =
    // 2, is shown at 800x400 and starts at y = -100.
    const qreal scale = std::max(area.width() / picture.width(), area.height() / picture.height());
    const QSizeF shown = picture * scale;
    const QRectF target((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2, shown.width(),
                        shown.height());
    QPainter painter(band);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The top corners are rounded like the window's.
    QPainterPath clip;
    // The two shapes overlap; the default odd-even rule would leave a hole there.
    clip.setFillRule(Qt::WindingFill);
    const qreal radius = 4;
    const QRectF rect(QPointF(0, 0), area);
    clip.addRoundedRect(rect, radius, radius);
    clip.addRect(QRectF(0, radius, area.width(), area.height() - radius));
    painter.setClipPath(clip.simplified());
    painter.drawPixmap(target, m_picture, QRectF(QPointF(0, 0), picture));
    // False lets the band's own painting follow, on top of the picture.
    return false;
}

UpperWidget::~UpperWidget() = default;

} // namespace pellinor
