#include "AboutDialog.h"

#include <tolvaro/Connect.h>
#include <tolvaro/WarningDlg.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

// Opens a file with the user's preferred program for its type.
const char kOpener[] = "xdg-open";

} // namespace

AboutDialog::AboutDialog(QObject* parent, int versionType)
    : zemui::DialogAbout(parent)
{
    setConerText(tr("Check Update"));
    SetBtn1Text(tr("User Help"));
    SetNameValue(QStringLiteral("Korvane"));
    SetVersionValue(versionText(__DATE__));
    setConerBtnVisible(versionType == 0);
    setBtn1Visible(true);
    setBottomBtnsVisible(true);
    setBtn2Visible(false);
    KV_CONNECT(this, &zemui::DialogAbout::siganlBtn1Clicked, this, &AboutDialog::onGetHelp);
}

quint32 AboutDialog::buildDateNumber(const char* buildDate)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QString text = QString::fromLatin1(buildDate);
    QString month = text.mid(0, 3);
    for (int i = 0; i < 12; ++i)
        if (month == QLatin1String(months[i]))
            month = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
    const int day = text.mid(4, 2).trimmed().toInt();
    const QString year = text.mid(7, 4);
    return (year + month + QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'))).toUInt();
}

QString AboutDialog::versionText(const char* buildDate)
{
    return QStringLiteral("v3.0.2.4build") + QString::number(buildDateNumber(buildDate));
}

QString AboutDialog::manualPath()
{
    return QCoreApplication::applicationDirPath() + tr("/help.pdf");
}

void AboutDialog::showHint(const QString& text)
{
    emit signalCover();
    zemui::WarningDlg::ShowMessageInfo(tr("Hint"), text, qobject_cast<QWidget*>(parent()));
    emit signalDiscover();
}

bool AboutDialog::onGetHelp()
{
    const QFileInfo manual(manualPath());
    if (manual.exists() && manual.isFile() && manual.suffix() == QLatin1String("pdf")) {
        // The desktop's opener, run so that its exit status is known (an opener that finds no PDF
        // viewer fails) and without waiting for it. A local file URL made from the path itself, so
        // spaces and other characters stay intact; no shell between. It belongs to no widget and
        // deletes itself when it ends: closing the panel or the program never kills it (nor a
        // viewer it runs in its foreground); only the hint goes with the panel.
        auto* opener = new QProcess;
        opener->setProgram(QLatin1String(kOpener));
        opener->setArguments({QUrl::fromLocalFile(manual.absoluteFilePath()).toString(QUrl::FullyEncoded)});
        opener->setStandardInputFile(QProcess::nullDevice());
        opener->setProcessChannelMode(QProcess::ForwardedChannels);
        KV_CONNECT(opener, &QProcess::errorOccurred, opener, [opener](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                opener->deleteLater();
        });
        KV_CONNECT(opener, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), opener,
                   &QObject::deleteLater);
        KV_CONNECT(opener, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                showHint(tr("Open User's Manual fail."));
        });
        KV_CONNECT(opener, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
                   [this](int code, QProcess::ExitStatus status) {
                       if (status != QProcess::NormalExit || code != 0)
                           showHint(tr("Open User's Manual fail."));
                   });
        opener->start();
        return true;
    }
    showHint(tr("No user manual found."));
    return false;
}
