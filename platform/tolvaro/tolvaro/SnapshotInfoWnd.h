// The notice of a saved snapshot: the picture itself, small, with its path, at the bottom right of
// the screen.
#pragma once

#include "tolvaro/InformationDlg.h"

namespace zemui {

class SnapshotInfoWnd : public InformationDlg
{
    Q_OBJECT
public:
    explicit SnapshotInfoWnd(QWidget* parent = nullptr);

    static SnapshotInfoWnd* ShowInformationAtScreenRightBottom(const QString& path, QWidget* parent);
    void showSnapshot(const QString& path);
    // The largest side of the thumbnail.
    static constexpr int kThumbnailSide = 160;
};

} // namespace zemui
