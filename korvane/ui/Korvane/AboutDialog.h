// The about panel inside the title bar's about menu: product name, version with build date,
// "User Help" (the manual) and the "Check Update" corner button.
#pragma once

#include <tolvaro/DialogAbout.h>

class AboutDialog : public zemui::DialogAbout
{
    Q_OBJECT

public:
    // versionType 0 shows the "Check Update" corner button.
    explicit AboutDialog(QObject* parent = nullptr, int versionType = 0);

    // "v3.0.2.4build" followed by the build date as yyyymmdd.
    static QString versionText(const char* buildDate);
    // The build date of a compiler date text ("Jun 16 2022", the day padded with a space) as yyyymmdd.
    static quint32 buildDateNumber(const char* buildDate);
    // Where the manual is looked for: the program folder and the translated "/help.pdf".
    static QString manualPath();

signals:
    void signalCover();
    void signalDiscover();

public slots:
    // True when the manual was handed to the desktop's opener; when the opener cannot start or
    // fails (no viewer), a hint says so later, without blocking the window meanwhile.
    bool onGetHelp();

private:
    void showHint(const QString& text);
};
