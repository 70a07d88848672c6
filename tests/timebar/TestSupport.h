// Shared helpers of the time-bar tests.
#pragma once

#include <QColor>
#include <QImage>
#include <QObject>

class QPainter;

// Each test class of the program registers a runner; main runs them all.
int runRoleDataTests(int argc, char** argv);
int runChartLibraryTests(int argc, char** argv);
int runChartViewTests(int argc, char** argv);
int runTimeSliderTests(int argc, char** argv);
int runPageWidgetTests(int argc, char** argv);

// Pixel columns in row y whose colour is colour: first and last x, or -1 when none.
inline QPair<int, int> spanOfColour(const QImage& image, int y, const QColor& colour)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (QColor(image.pixel(x, y)) == colour) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return {first, last};
}

// Pixel rows in column x whose colour is colour: first and last y, or -1 when none.
inline QPair<int, int> bandOfColour(const QImage& image, int x, const QColor& colour)
{
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        if (QColor(image.pixel(x, y)) == colour) {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    return {first, last};
}

inline bool hasColour(const QImage& image, const QRect& area, const QColor& colour)
{
    const QRect box = area.intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (QColor(image.pixel(x, y)) == colour)
                return true;
        }
    }
    return false;
}
