// Drives a shown Korvane window through its real widgets: the demo and the end-to-end test use it
// to search, play and seek as a user would.
#pragma once

#include <QDateTime>
#include <QStringList>
#include <QString>

#include <ctime>

class Korvane;

namespace kvdrive {

// Ticks the drive boxes with these captions, and only those ("Disk 1" switches the panel to disk mode first), sets
// the search range and presses Search. False when a caption is not offered.
bool startSearch(Korvane* window, const QStringList& captions, const QDateTime& from, const QDateTime& to);
// True once the search has ended and its tree is up.
bool searchDone(Korvane* window);
// Double-clicks the first device row of the tree with the mouse: its channels play in the panes.
// False when there is no such row to click.
bool playFirstDevice(Korvane* window);
// How many panes have a playback object that is playing.
int playingPanes(Korvane* window);
// The time the selected pane shows (-1 for none).
time_t selectedPaneTime(Korvane* window);
// Presses the window's button of this object name; false when there is none, or it is disabled or
// hidden (then a user could not press it either).
bool pressButton(Korvane* window, const QString& objectName);
// Presses the confirm button of the modal dialog that shows this text; false when none is up.
bool confirmQuestion(const QString& text);
// A click on the time bar at this time for the row of the selected pane.
void clickTimeBar(Korvane* window, time_t t);
// Saves a picture of the window; the path written, or empty.
QString saveWindow(Korvane* window, const QString& path);

} // namespace kvdrive
