// Shared by the installer window tests: a package folder with AppConfig.xml and component zips, the
// prompt seam answered from a list, and a way to look into a modal dialog that a page runs.
#pragma once

#include "../installer/InstallerFixture.h"

#include <morwick/Prompts.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace uitest {

extern const char* const kGuid;
extern const char* const kProgram;

// The package every test starts from: Korvane 2.0.0.0, one component zip holding the client program
// and its setting file (language 1), the uninstaller's zip, the licence files beside it. The install
// folder is <home>/Programs/Korvane.
QString packageDir();
// Writes (again) the package and reloads AppConfig from it; `extraXml` is put inside the root element
// before the defaults, so its elements win.
void writePackage(const QByteArray& extraXml = QByteArray(), const QByteArray& settingFile = QByteArray());
QString homeDir();
QString installDir();

// While alive, prompts are answered from `answers` in order (messages: an int, folders: a path; an
// empty list answers 0 or an empty path). Tool tips take no answer. Every prompt is recorded.
class PromptScript
{
public:
    explicit PromptScript(QList<QVariant> answers = {});
    ~PromptScript();
    QList<Morwick::Prompt> recorded() const { return Morwick::Prompts::recorded(); }
    QList<Morwick::Prompt> messages() const;

private:
    QList<QVariant> m_answers;
};

// Answers every prompt with 0 and records nothing worth keeping: installed for the whole run so that
// no test ever waits on a modal window.
void installQuietPrompts();

// Runs `open` (which runs a dialog's exec()), and once the dialog is the active modal window, hands it
// to `inspect` and rejects it. True when a dialog showed up.
bool whileModal(const std::function<void()>& open, const std::function<void(QDialog*)>& inspect);

// Visible texts of a window and its visible children: labels, buttons, check boxes, window titles.
QStringList visibleTexts(QWidget* window);

} // namespace uitest
