/*
 * Lets dialogs be answered by a script instead of a person, and keeps a list of what was shown.
 * Answers are queued beforehand and taken in order, one queue for ordinary dialogs and questions,
 * another for file dialogs. File dialogs are caught by an event filter on the application object,
 * which fills them in and closes them from inside their own loop. All of this shares one
 * process-wide state behind a mutex that is not recursive, so methods release it before calling
 * another method that locks it.
 */
#include "tolvaro/TestSeam.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMutex>
#include <QMutexLocker>
#include <QQueue>
#include <QTimer>

namespace tolvaro {

namespace {

// The mutex guards the other fields; take it for each read or write.
struct SeamState
{
    QMutex mutex;
    int scripted = -1; // -1: not set, follow the platform
    QVector<TestSeam::Record> records;
    QQueue<int> answers;
    int defaultAnswer = 0;
    QQueue<QString> fileAnswers;
    bool watching = false;
    QString programFolder;
    bool programFolderReadOnly = false;
};

SeamState& state()
{
    // Created on first use, so it is ready however early the first call comes.
    static SeamState seam;
    return seam;
}

// Keeps the record list from growing without bound in a long-running program.
constexpr int kMaxRecords = 1000;

// Answers file dialogs as they are shown: the static QFileDialog functions run their own modal
// loop, so the answer is given from inside it, once the dialog is up.
class FileDialogWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sees the application's events, so the cheap type check runs before
        // isScripted(), which takes the lock.
        if (event->type() == QEvent::Show && TestSeam::isScripted()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(watched))
                answer(dialog);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void answer(QFileDialog* dialog)
    {
        // Stays empty when nothing is queued, and the dialog is then cancelled and recorded with
        // answer 0.
        QString path;
        {
            // Held for the queue alone, because TestSeam::record() below locks the same mutex.
            QMutexLocker lock(&state().mutex);
            if (!state().fileAnswers.isEmpty())
                path = state().fileAnswers.dequeue();
        }
        TestSeam::Record record =
            TestSeam::makeRecord(TestSeam::Kind::FileDialog, path, dialog->parentWidget());
        record.title = dialog->windowTitle();
        record.answer = path.isEmpty() ? 0 : 1;
        TestSeam::record(record);

        QPointer<QFileDialog> guard(dialog);
        QTimer::singleShot(0, dialog, [guard, path] {
            if (!guard)
                return;
            if (path.isEmpty()) {
                guard->reject();
                return;
            }
            // Typed into the name field, the answer is taken as given, whether it exists or not.
            const QFileInfo info(path);
            // For "/tmp/out.txt" the directory becomes "/tmp" and the name field gets "out.txt".
            guard->setDirectory(info.absolutePath());
            if (auto* name = guard->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(info.fileName());
            else
                guard->selectFile(path);
            // QFileDialog makes done() protected, so it is reached through QDialog; the call is
            // still virtual. Going past accept() leaves out its checks on the file.
            static_cast<QDialog*>(guard.data())->done(QDialog::Accepted);
        });
    }
};

} // namespace

void TestSeam::setScripted(bool scripted)
{
    {
        QMutexLocker lock(&state().mutex);
        // Either value replaces -1, so from here on isScripted() no longer asks the platform.
        state().scripted = scripted ? 1 : 0;
    }
    if (scripted)
        watchFileDialogs();
}

bool TestSeam::isScripted()
{
    int scripted = 0;
    {
        QMutexLocker lock(&state().mutex);
        scripted = state().scripted;
    }
    if (scripted >= 0)
        return scripted == 1;
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

void TestSeam::reset()
{
    {
        // The program folder set by setProgramFolder() is not reset here.
        QMutexLocker lock(&state().mutex);
        state().records.clear();
        state().answers.clear();
        state().fileAnswers.clear();
        state().defaultAnswer = 0;
    }
    setScripted(true);
}

QVector<TestSeam::Record> TestSeam::records()
{
    QMutexLocker lock(&state().mutex);
    // The copy is made while the lock is held, so callers can walk it freely.
    return state().records;
}

TestSeam::Record TestSeam::last()
{
    QMutexLocker lock(&state().mutex);
    return state().records.isEmpty() ? Record() : state().records.last();
}

int TestSeam::count(Kind kind)
{
    QMutexLocker lock(&state().mutex);
    int n = 0;
    for (const Record& record : state().records) {
        if (record.kind == kind)
            ++n;
    }
    return n;
}

void TestSeam::clearRecords()
{
    QMutexLocker lock(&state().mutex);
    state().records.clear();
}

void TestSeam::queueAnswer(int answer)
{
    QMutexLocker lock(&state().mutex);
    state().answers.enqueue(answer);
}

void TestSeam::setDefaultAnswer(int answer)
{
    QMutexLocker lock(&state().mutex);
    state().defaultAnswer = answer;
}

void TestSeam::queueFileDialogAnswer(const QString& path)
{
    {
        QMutexLocker lock(&state().mutex);
        state().fileAnswers.enqueue(path);
    }
    watchFileDialogs();
}

TestSeam::Record TestSeam::makeRecord(Kind kind, const QString& text, QWidget* parent)
{
    Record record;
    record.kind = kind;
    record.text = text;
    record.parent = parent;
    record.parentAddress = parent;
    return record;
}

void TestSeam::record(const Record& record)
{
    QMutexLocker lock(&state().mutex);
    // At the limit the oldest record makes room, so count() covers the latest 1000 at most.
    if (state().records.size() >= kMaxRecords)
        state().records.removeFirst();
    state().records.append(record);
}

bool TestSeam::takeAnswer(int* answer)
{
    QMutexLocker lock(&state().mutex);
    // On an empty queue *answer is left untouched. A null pointer still uses up one answer.
    if (state().answers.isEmpty())
        return false;
    const int value = state().answers.dequeue();
    if (answer)
        *answer = value;
    return true;
}

int TestSeam::takeQuestionAnswer()
{
    int answer = 0;
    // takeAnswer() has released the mutex by the time it returns, so it can be locked again below.
    if (takeAnswer(&answer))
        return answer;
    QMutexLocker lock(&state().mutex);
    return state().defaultAnswer;
}

void TestSeam::setProgramFolder(const QString& folder, bool readOnly)
{
    QMutexLocker lock(&state().mutex);
    state().programFolder = folder;
    // An empty folder lifts the override, and the read-only mark goes with it.
    state().programFolderReadOnly = readOnly && !folder.isEmpty();
}

bool TestSeam::isProgramFolderReadOnly()
{
    QMutexLocker lock(&state().mutex);
    return state().programFolderReadOnly;
}

QString TestSeam::programFolder()
{
    {
        QMutexLocker lock(&state().mutex);
        if (!state().programFolder.isEmpty())
            return state().programFolder;
    }
    return QCoreApplication::applicationDirPath();
}

void TestSeam::watchFileDialogs()
{
    // Returns before watching is set, so a later call can still install the filter once the
    // application exists.
    if (!QCoreApplication::instance())
        return;
    {
        QMutexLocker lock(&state().mutex);
        // A second filter would take a second answer from the queue for the same dialog.
        if (state().watching)
            return;
        state().watching = true;
    }
    QCoreApplication::instance()->installEventFilter(new FileDialogWatcher(QCoreApplication::instance()));
}

} // namespace tolvaro

// File dialogs are watched from the start, so that one opened before any message is answered too.
static void tolvaroWatchFileDialogs()
{
    tolvaro::TestSeam::watchFileDialogs();
}
Q_COREAPP_STARTUP_FUNCTION(tolvaroWatchFileDialogs)
