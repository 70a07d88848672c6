// One process-wide seam for every user message and file dialog of the toolkit, so that tests can
// read what the user would have seen and answer questions without a modal window blocking them.
//
// Product code never calls this: it calls the toolkit's message functions and QFileDialog as usual.
// Tests switch scripting on (it is on by itself under the offscreen platform), read the records and
// queue answers:
//
//     tolvaro::TestSeam::reset();                    // scripting on, records and answers cleared
//     tolvaro::TestSeam::queueAnswer(1);             // the next question or BaseDialog::exec says yes
//     tolvaro::TestSeam::queueFileDialogAnswer(dir); // the next file dialog picks dir
//     ... drive the widget ...
//     QCOMPARE(tolvaro::TestSeam::last().text, QStringLiteral("Save successful."));
#pragma once

#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

namespace tolvaro {

class TestSeam
{
public:
    enum class Kind
    {
        TimedWarning = 1, // zemui::WarningDialog::showWarningDialog
        Notice,           // zemui::InformationDlg::ShowInformationAtScreenRightBottom
        SnapshotNotice,   // zemui::SnapshotInfoWnd::ShowInformationAtScreenRightBottom
        Question,         // zemui::WarningDlg::CheckMessageInfo
        Message,          // zemui::WarningDlg::ShowMessageInfo
        Dialog,           // a zemui::BaseDialog run with exec() while an answer was queued
        FileDialog,       // a QFileDialog shown while scripting is on
    };

    struct Record
    {
        Kind kind = Kind::TimedWarning;
        QString title;
        QString text;
        int durationMs = 0;   // timed warnings and notices; 0 otherwise
        int pictureType = -1; // timed warnings: the type passed (0 success, 1 hint, 2 warning)
        QString picture;      // the picture shown: the icon path of a timed warning, the snapshot path
        QStringList icons;    // timed warnings: the icon list passed
        QSize size;           // timed warnings: the size passed
        bool flags[3] = {false, false, false};  // notices: the three flags
        QPointer<QWidget> parent;               // the parent passed (null when gone or none)
        const QWidget* parentAddress = nullptr; // the parent's address, for comparison after it is gone
        int answer = 0;                         // questions, messages and dialogs: what the caller got back
    };

    // Scripting on: questions and messages are answered at once from the queue and never shown
    // modally, BaseDialog::exec ends with a queued answer, file dialogs take their queued answers.
    static void setScripted(bool scripted);
    // On when set so, or, until set, when the application runs on the offscreen platform.
    static bool isScripted();
    // Scripting on and everything recorded or queued cleared.
    static void reset();

    static QVector<Record> records();
    static Record last();
    static int count(Kind kind);
    static void clearRecords();

    // Answers for questions (1 yes, anything else no), messages and BaseDialog::exec, first in first out.
    static void queueAnswer(int answer);
    // What a question gets when the queue is empty (0, no, unless set).
    static void setDefaultAnswer(int answer);
    // The next file dialog's answer: a path picks it; a null or an empty text cancels the dialog,
    // so the static QFileDialog function gives an empty text. A dialog without a queued answer is
    // cancelled too.
    static void queueFileDialogAnswer(const QString& path);

    // The folder zemui::GetTargetPathFile takes for the program's own; an empty text goes back to
    // the real one (QCoreApplication::applicationDirPath). readOnly makes it count as not writable,
    // as an installed program's folder is (root may write anywhere, so tests cannot use modes).
    static void setProgramFolder(const QString& folder, bool readOnly = false);
    static bool isProgramFolderReadOnly();
    static QString programFolder();

    // Used by the toolkit itself.
    static Record makeRecord(Kind kind, const QString& text, QWidget* parent);
    static void record(const Record& record);
    static bool takeAnswer(int* answer);
    static int takeQuestionAnswer();
    static void watchFileDialogs();
};

} // namespace tolvaro
