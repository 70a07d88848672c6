// One pane of the playback grid: a player frame that the playback window numbers 0 to 15.
#pragma once

#include "PlayerFrame.h"

class SinglePlaybackWindow : public CPlayerFrame
{
    Q_OBJECT

public:
    explicit SinglePlaybackWindow(QWidget* parent = nullptr)
        : CPlayerFrame(parent)
    {
    }
};
