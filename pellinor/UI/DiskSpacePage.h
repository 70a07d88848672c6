// Lists the mounted file systems with their free space beside the space the install needs.
#pragma once

#include <morwick/WindowDrag.h>

#include <QDialog>

#include <memory>
#include <vector>

namespace Ui {
class DiskSpaceUI;
}

namespace pellinor {

class DiskSpacePage : public QDialog
{
    Q_OBJECT
public:
    DiskSpacePage(quint64 requiredSpace, QWidget* parent = nullptr);
    ~DiskSpacePage() override;

    // Shows a new required figure, lists the file systems afresh and selects the first: the one
    // that holds `folder` (the folder chosen for the install) when it is given.
    void setRequiredSpace(quint64 requiredSpace, const QString& folder = QString());
    // Root folders of the file systems: the chosen folder's first, then the mounted ones, "/" first.
    const std::vector<QString>& drives() const { return m_driveList; }

private slots:
    void onDiskChange(int index);
    void onClosePage();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void init();
    void refreshDrives(const QString& folder);
    void showRequiredSpace();

    std::unique_ptr<Ui::DiskSpaceUI> ui;
    std::vector<QString> m_driveList;
    quint64 m_requiredSpace = 0;
    Morwick::CWindowDrag m_drag;
};

} // namespace pellinor
