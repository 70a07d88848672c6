/*
 * Prepares what tests of the installer's windows need: a small package on disk, scripted answers
 * to prompts, and a look into open dialogs. The directories are worked out from HOME at each call,
 * so HOME must already point to the test's own place when writePackage runs. That call also loads
 * the package into the shared AppConfig. The prompt handler is shared too: a PromptScript holds it
 * while it lives and leaves a quiet one behind.
 */
#include "UiFixture.h"

#include <Logic/AppConfig.h>
#include <Platform/PlatformNames.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>

namespace uitest {

const char* const kGuid = "{5B1D7C3A-PELLINOR-UI-TEST}";
const char* const kProgram = "korvane-client";

QString homeDir()
{
    return QString::fromLocal8Bit(qgetenv("HOME"));
}

QString packageDir()
{
    return homeDir() + QStringLiteral("/package");
}

QString installDir()
{
    return homeDir() + QStringLiteral("/Programs/Korvane");
}

void writePackage(const QByteArray& extraXml, const QByteArray& settingFile)
{
    using installertest::writeFile;
    const QString dir = packageDir();
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AppConfig>" + extraXml + "<GUID>" +
                           QByteArray(kGuid) +
                           "</GUID><Translator>0</Translator><VersionType>0</VersionType>"
                           "<SoftwareNameEN>Korvane</SoftwareNameEN>"
                           "<SoftwareNameCH>Korvane \xe5\xbd\x95\xe5\x83\x8f</SoftwareNameCH>"
                           "<SettingFile>Settings.xml</SettingFile><Version>2.0.0.0</Version>"
                           "<CompanyName>Korvane Project</CompanyName><InstallPath>" +
                           QFile::encodeName(homeDir()) + "/Programs/</InstallPath><ProgramName>" + kProgram +
                           "</ProgramName><Components><Component><Name>Main</Name>"
                           "<FilePath>Components/main.zip</FilePath></Component></Components></AppConfig>\n";
    writeFile(dir + "/AppConfig.xml", xml);
    // An empty argument means the default settings, so a caller cannot ask for an empty file this
    // way.
    const QByteArray setting =
        settingFile.isEmpty() ? QByteArray("<Settings><Translator><Value>1</Value></Translator></Settings>\n")
                              : settingFile;
    // The path must match FilePath in the XML above. The modes mark regular files, with 0100755
    // making the program executable.
    installertest::writeZip(dir + "/Components/main.zip",
                            {{QString::fromLatin1(kProgram), "#!/bin/sh\nexit 0\n", 0100755},
                             {QStringLiteral("Settings.xml"), setting, 0100644},
                             {QStringLiteral("doc/readme.txt"), "Korvane\n", 0100644}});
    installertest::writeZip(dir + "/Uninstall/Uninstall.zip",
                            {{QStringLiteral("Uninstall"), "#!/bin/sh\nexit 0\n", 0100755}});
    pellinor::platform::SetPackageDir(dir);
    if (!pellinor::AppConfig::GetInstance()->LoadFile(dir + "/AppConfig.xml"))
        qFatal("The test package's configuration cannot be read");
}

PromptScript::PromptScript(QList<QVariant> answers)
    : m_answers(std::move(answers))
{
    Morwick::Prompts::clearRecorded();
    // The handler keeps a pointer to this object, so the destructor has to replace it before the
    // answers are gone.
    Morwick::Prompts::setHandler([this](const Morwick::Prompt& prompt) -> QVariant {
        // Tool tips use up no answer. With one answer A, a tool tip, a message and another message
        // get nothing, A and nothing.
        if (prompt.kind == Morwick::Prompt::ToolTip || m_answers.isEmpty())
            return QVariant();
        return m_answers.takeFirst();
    });
}

PromptScript::~PromptScript()
{
    installQuietPrompts();
}

QList<Morwick::Prompt> PromptScript::messages() const
{
    QList<Morwick::Prompt> out;
    for (const Morwick::Prompt& prompt : recorded()) {
        if (prompt.kind == Morwick::Prompt::Message)
            out << prompt;
    }
    return out;
}

void installQuietPrompts()
{
    Morwick::Prompts::setHandler([](const Morwick::Prompt&) { return QVariant(); });
    Morwick::Prompts::clearRecorded();
}

bool whileModal(const std::function<void()>& open, const std::function<void(QDialog*)>& inspect)
{
    bool seen = false;
    auto* poll = new QTimer;
    poll->setInterval(10);
    QElapsedTimer clock;
    clock.start();
    // A modal dialog keeps open() from returning, so the timer does the work from inside the
    // dialog's own event loop. It stops before inspect runs, because an event loop in there would
    // otherwise fire it again; rejecting the dialog then lets open() return. Only the first
    // visible dialog is handled.
    QObject::connect(poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            poll->stop();
            seen = true;
            inspect(dialog);
            dialog->reject();
        } else if (clock.elapsed() > 20000) {
            poll->stop();
        }
    });
    poll->start();
    open();
    poll->stop();
    // The timer's function refers to local variables, so it must not outlive this call.
    delete poll;
    return seen;
}

QStringList visibleTexts(QWidget* window)
{
    QStringList texts;
    if (!window->windowTitle().isEmpty())
        texts << window->windowTitle();
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Visibility is judged relative to the window, so the texts are found even when the window
        // itself is not shown.
        if (!widget->isVisibleTo(window))
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts << button->text();
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            texts << combo->currentText();
        if (widget->isWindow() && !widget->windowTitle().isEmpty())
            texts << widget->windowTitle();
    }
    // Empty labels and buttons say nothing to a user and would only disturb comparisons.
    texts.removeAll(QString());
    return texts;
}

} // namespace uitest
