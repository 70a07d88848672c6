// Drives a shown Korvane window through its real widgets: the demo and the end-to-end test use it
// to search, play and seek as a user would.
#pragma once

#include <QDateTime>
#include <QStringList>
#include <QString>

#include <ctime>

class Korvane;

namespace kvdrive {

// Ticks the drive boxes with these captions ("Disk 1" switches the panel to disk mode first), sets
// the search range and presses Search. False when a caption is not offered.
bool startSearch(Korvane* window, const QStringList& captions, const QDateTime& from, const QDateTime& to);
// True once the search has ended and its tree is up.
bool searchDone(Korvane* window);
// Double-clicks the first device row of the tree: its channels play in the panes.
bool playFirstDevice(Korvane* window);
// How many panes have a playback object that is playing.
int playingPanes(Korvane* window);
// The time the selected pane shows (-1 for none).
time_t selectedPaneTime(Korvane* window);
// A click on the time bar at this time for the row of the selected pane.
void clickTimeBar(Korvane* window, time_t t);
// Saves a picture of the window; the path written, or empty.
QString saveWindow(Korvane* window, const QString& path);

} // namespace kvdrive
