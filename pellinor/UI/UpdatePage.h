// The first page when an older version is installed: shows both versions and starts the update.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class UpdatePageUI;
}

namespace pellinor {

class UpdatePage : public QWidget
{
    Q_OBJECT
public:
    explicit UpdatePage(QWidget* parent = nullptr);
    ~UpdatePage() override;

    void setVersion(const QString& installedVersion, const QString& packageVersion);
    // An install that never finished (no version recorded): the page offers to complete it.
    void setUnfinished(const QString& packageVersion);

signals:
    void signalClose();
    void signalUpdate();

public slots:
    void onNextStepBtnClicked();

private:
    void init();

    std::unique_ptr<Ui::UpdatePageUI> ui;
    QString m_strInstalledVersion;
    QString m_strPackageVersion;
};

} // namespace pellinor
