// The installer's application object: installs the translators and filters every event.
#pragma once

#include <QApplication>

namespace pellinor {

class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Loads and installs the translators from the program's "translations/" folder: "*_en.qm", then
    // "*_zh.qm" on a Chinese system or "*_en.qm" again on any other. Returns the files tried.
    static QStringList installTranslators();
};

} // namespace pellinor
