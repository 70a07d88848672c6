#include "LoadingWidget.h"

#include "ui_LoadingWidget.h"

#include <QPixmap>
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
    ui->label->setPixmap(QPixmap(QStringLiteral(":/Korvane/Images/PlayBack/Search/%1.png").arg(m_frame)));
    ++m_frame;
}

void LoadingWidget::onCloseDialog()
{
    done(QDialog::Accepted);
}
