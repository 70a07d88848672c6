/*
 * Shows the licence as HTML in a frameless dialog and lets the user tick acceptance and print the
 * text. Every change of the box, by click or through setCheckState(), passes through
 * onLicenseCheckedBox(), which switches the print button and reports the new state. Viewing and
 * printing each read the file for the current locale afresh.
 */
#include "LisencePage.h"

#include "UiResources.h"
#include "ui_LisencePage.h"

#include <Logic/AppConfig.h>
#include <Platform/PlatformNames.h>
#include <morwick/Morwick.h>
#include <tolvaro/Connect.h>

#include <QFile>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextCodec>
#include <QTextDocument>

namespace pellinor {

LisencePage::LisencePage(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::LisencePageUI)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    init();
}

LisencePage::~LisencePage() = default;

QString LisencePage::licenceFilePath()
{
    const std::string& name = QLocale().language() == QLocale::Chinese ? LicenseFileCH : LicenseFileEN;
    return platform::PackageDir() + QLatin1Char('/') + QString::fromStdString(name);
}

QString LisencePage::readLicence(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    // The file's own codec, never the process-wide one: changing that would alter every later
    // local 8-bit conversion of paths and names.
    QTextCodec* codec = QTextCodec::codecForName("GB2312");
    return codec->toUnicode(file.readAll());
}

void LisencePage::init()
{
    // Matches the box as long as it is clear; onLicenseCheckedBox() enables printing once it is
    // ticked.
    ui->m_pPrintBtn->setEnabled(false);
    KV_CONNECT(ui->m_pLicenseCheckBox, &QCheckBox::stateChanged, this, &LisencePage::onLicenseCheckedBox);
    ui->m_pTextBrowser->setAcceptRichText(true);
    ui->m_pTextBrowser->setHtml(readLicence(licenceFilePath()));
    KV_CONNECT(ui->m_pPrintBtn, &QAbstractButton::clicked, this, &LisencePage::onPrintBtnClicked);
    KV_CONNECT(ui->m_pCloseButton, &QAbstractButton::clicked, this, &LisencePage::onClosePage);
    ui->m_pTipIconBtn->SetPixmap(QPixmap(imageFolder() + QStringLiteral("common_feedback_info_sm.svg")));

    Morwick::SetShadowCard(this, ui->m_pContainerWidget, QColor(0, 0, 0, 31), 16);
}

void LisencePage::setCheckState(int state)
{
    // The box signals only a real change, so setting the state it already has ends here. Two boxes
    // that mirror each other therefore do not echo without end.
    ui->m_pLicenseCheckBox->setCheckState(static_cast<Qt::CheckState>(state));
}

void LisencePage::onLicenseCheckedBox(int iState)
{
    ui->m_pPrintBtn->setEnabled(iState == Qt::Checked);
    emit signalCheckedState(iState);
}

void LisencePage::onPrintBtnClicked()
{
    const QString path = licenceFilePath();
    // Without the file there is nothing to print, so no printer dialog opens.
    if (!QFile::exists(path))
        return;
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintDialog dialog(&printer);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A document of its own is laid out for the printer, which leaves the one on screen as it is.
    QTextDocument document;
    document.setHtml(readLicence(path));
    document.print(&printer);
}

void LisencePage::onClosePage()
{
    // Closing reports rejection, but the tick was already sent by signalCheckedState and is not
    // taken back.
    reject();
}

void LisencePage::mousePressEvent(QMouseEvent* event)
{
    // The frameless dialog has no system title bar, so its own mouse events move it.
    m_drag.press(this, event);
}

void LisencePage::mouseMoveEvent(QMouseEvent* event)
{
    m_drag.move(this, event);
}

void LisencePage::mouseReleaseEvent(QMouseEvent* /*event*/)
{
    m_drag.release();
}

} // namespace pellinor
