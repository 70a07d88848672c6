// Start-up steps of the program that are worth testing on their own.
#pragma once

#include <QRect>
#include <QString>

class QWidget;

namespace zemui {
class WarningDialog;
}

// The installed version from the about panel's text ("v3.0.2.4build20220616" gives "3.0.2.4").
QString versionFromAboutText(const QString& aboutText);

// Sizes the main window for the available desktop: a desktop lower or narrower than 720 pixels
// gets the whole available area (as minimum size and size, at (0,0)); any other gets 1024 by 720,
// which the window's own minimum size may raise.
void placeMainWindow(QWidget* window, const QRect& available);

// The answer to a manual update check that found nothing newer: a timed hint over the main window
// with the information picture.
zemui::WarningDialog* showLatestVersionNotice(QWidget* window);
