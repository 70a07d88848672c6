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

// Keeps freed blocks of up to 32 MiB (decoded pictures, read buffers) in the heap for the next
// taker. Left to itself the allocator maps such blocks afresh each time, and every page of a fresh
// mapping costs a fault when first written: each restart of the panes' players (a seek, the sync
// button) would pay for all its decoders' pictures again. The heaps are few, so that they do not
// multiply with each reopening of the panes, and their free memory is handed back to the system
// once no stream is open (the player library does that).
void keepLargeBlocksInTheHeap();

// Sizes the main window for the available desktop: a desktop lower or narrower than 720 pixels
// gets the whole available area (as minimum size and size, at (0,0)); any other gets 1024 by 720,
// which the window's own minimum size raises as far as the area allows: a smaller area becomes the
// bound of the minimum and the size, with the window at the area's top left.
void placeMainWindow(QWidget* window, const QRect& available);

// Tells the user that Korvane already runs (a second copy started), and returns when they close it.
void sayAnotherCopyRuns(QWidget* parent);

// The answer to a manual update check that found nothing newer: a timed hint over the main window
// with the information picture.
zemui::WarningDialog* showLatestVersionNotice(QWidget* window);

// The answer to a manual update check that failed (no server set, server not reached, damaged
// answer): the same timed hint with the error picture and the given words.
zemui::WarningDialog* showUpdateCheckFailedNotice(QWidget* window, const QString& text);
