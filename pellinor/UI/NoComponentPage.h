// The install-folder page: the destination folder, the space needed and free, and the install button.
#pragma once

#include "DiskSpacePage.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class NoComponentPageUI;
}

namespace pellinor {

class NoComponentPage : public QWidget
{
    Q_OBJECT
public:
    explicit NoComponentPage(QWidget* parent = nullptr);
    ~NoComponentPage() override;

    // Both figures date from the last onSetDiskSize() run.
    quint64 requiredSpaceMB() const { return m_requiredSpace; }
    quint64 freeSpaceMB() const { return m_freeSpace; }
    // Null until the dialog has been opened.
    DiskSpacePage* diskSpaceDialog() const { return m_pDiskSpacePage; }

signals:
    void signalPreStepClicked();
    // Sent only with a non-empty folder that has enough free space.
    void signalInstallClicked(QString strInstallPath);
    void signalClose();

public slots:
    void onDiskSpace();
    void onInstallClicked();
    void onSetDiskSize();

private:
    void init();

    std::unique_ptr<Ui::NoComponentPageUI> ui;
    // The page is the dialog's Qt parent and deletes it; the pointer turns null if the dialog goes
    // first.
    QPointer<DiskSpacePage> m_pDiskSpacePage;
    quint64 m_freeSpace = 0;
    // Package size plus the margin, in whole megabytes.
    quint64 m_requiredSpace = 0;
};

} // namespace pellinor
