/*
 * Drives the toolkit's modal dialogs with no user present, through answers queued in TestSeam and
 * its record of the last message shown. init() resets that shared state before every test, so a
 * leftover answer cannot reach the next one. An answer must be queued before the call it is meant
 * for and serves that one call.
 */
#include "Common/TipDialog.h"
#include "tolvaro/TestSeam.h"
#include "tolvaro/WarningDialog.h"
#include "tolvaro/WarningDlg.h"

#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using tolvaro::TestSeam;

class TstToolkit : public QObject
{
    Q_OBJECT
private slots:
    void init() { TestSeam::reset(); }

    void seamRecordsAndAnswers()
    {
        QWidget parent;
        const QStringList icons{QStringLiteral(":/a.png")};
        zemui::WarningDialog::showWarningDialog(2000, 2, QStringLiteral("Hello"), &parent, nullptr, nullptr,
                                                icons, QSize(310, 120));
        QCOMPARE(TestSeam::last().kind, TestSeam::Kind::TimedWarning);
        QCOMPARE(TestSeam::last().text, QStringLiteral("Hello"));
        // Type 2 with a list of one icon leaves no picture to record.
        QCOMPARE(TestSeam::last().picture, QString());
        QCOMPARE(TestSeam::last().parentAddress, &parent);

        TestSeam::queueAnswer(1);
        QCOMPARE(
            zemui::WarningDlg::CheckMessageInfo(QStringLiteral("Exit"), QStringLiteral("Sure?"), &parent), 1);
        // The queued 1 is used up, so the same question now gives 0.
        QCOMPARE(
            zemui::WarningDlg::CheckMessageInfo(QStringLiteral("Exit"), QStringLiteral("Sure?"), &parent), 0);
    }

    void tipDialogConfirm()
    {
        TipDialog dialog(nullptr);
        // Queued before exec() blocks, the click arrives once its event loop runs.
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.getConfirmButtom()->click(); });
        QCOMPARE(dialog.exec(), 1);
        TestSeam::queueAnswer(0);
        QCOMPARE(dialog.exec(), 0);
    }

    void fileDialogAnswer()
    {
        QTemporaryDir dir;
        TestSeam::queueFileDialogAnswer(dir.path());
        QCOMPARE(QFileDialog::getExistingDirectory(nullptr, QString(), QDir::homePath()), dir.path());
        QCOMPARE(QFileDialog::getExistingDirectory(nullptr, QString(), QDir::homePath()), QString());
    }
};

QTEST_MAIN(TstToolkit)
#include "tst_toolkit.moc"
