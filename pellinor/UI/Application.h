// The installer's application object: installs the translators and filters every event.
#pragma once

#include <QApplication>
#include <QLocale>

namespace pellinor {

class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The translation files of the program's "translations/" folder to install, in order: "*_en.qm",
    // then "*_zh.qm" when `system` is Chinese or "*_en.qm" again for any other language. The last
    // installed wins, so every system that is not Chinese sees English.
    static QStringList translationFiles(const QLocale& system);
    // Loads and installs translators for translationFiles(QLocale()).
    static void installTranslators();
};

} // namespace pellinor
