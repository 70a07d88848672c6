/*
 * Builds a title bar in code from an icon, a title text and a close button in one row. A click on
 * the button is only passed on as signalClose, so the page that holds the bar decides what closing
 * means.
 */
#include "CustomTitleWidget.h"

#include "UiResources.h"

#include <tolvaro/Connect.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace pellinor {

CustomTitleWidget::CustomTitleWidget(QWidget* parent)
    : Morwick::CFancyTitle(parent)
{
    m_pIconLabel = new QLabel(this);
    m_pTitleTextLabel = new QLabel(this);
    m_pTitleCloseBtn = new QPushButton(this);
    // Given this widget as parent, the layout installs itself here and places whatever is added
    // below.
    m_pTitleLayout = new QHBoxLayout(this);

    m_pIconLabel->setObjectName(QStringLiteral("m_pIconLabel"));
    m_pTitleTextLabel->setObjectName(QStringLiteral("m_pTitleTextLabel"));
    m_pTitleCloseBtn->setObjectName(QStringLiteral("m_pTitleCloseBtn"));

    m_pIconLabel->setFixedSize(32, 32);
    const QPixmap icon(imageFolder() + QStringLiteral("icon.svg"));
    // An image that does not load leaves the label empty but still 32 pixels wide, so the title
    // keeps its place.
    if (!icon.isNull())
        m_pIconLabel->setPixmap(icon.scaled(32, 32, Qt::KeepAspectRatio, Qt::FastTransformation));

    m_pTitleCloseBtn->setFixedSize(24, 24);
    m_pTitleCloseBtn->setStyleSheet(QStringLiteral("background:transparent; border:none; border-image:url(") +
                                    imageFolder() + QStringLiteral("common_close.svg);"));

    m_pTitleTextLabel->setText(tr("FerrolinuZxkRHANyR"));
    m_pTitleTextLabel->setStyleSheet(
        QStringLiteral("font-size: 16px; color: #FFFFFF; letter-spacing: -0.39px; font-weight: bold "));

    KV_CONNECT(m_pTitleCloseBtn, &QAbstractButton::clicked, this, &CustomTitleWidget::signalClose);

    m_pTitleLayout->addWidget(m_pIconLabel);
    m_pTitleLayout->addWidget(m_pTitleTextLabel);
    m_pTitleLayout->addWidget(m_pTitleCloseBtn);
    // Left 20, top 16, right 16, bottom 0.
    m_pTitleLayout->setContentsMargins(20, 16, 16, 0);
}

} // namespace pellinor
