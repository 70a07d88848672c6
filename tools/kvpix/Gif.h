// A small animated-GIF writer: Qt reads GIF but cannot write it.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QVector>

namespace gif {

// Encodes the frames (all one size) as a looping animation, delayCs hundredths of a second per frame.
// Each frame is flattened onto matte and mapped to one shared 256-colour palette.
QByteArray encode(const QVector<QImage>& frames, const QColor& matte, int delayCs);

} // namespace gif
