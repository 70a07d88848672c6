// The download dialog of one playback pane: saves the pane's recordings as .mp4 packages, either the
// checked files of its table or up to four checked time periods one after another, through its own
// stream downloader. Modeless; the pane creates it once and keeps it.
#pragma once

#include "StreamDownloader.h"
#include "tolvaro/BaseDialog.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <memory>
#include <utility>

class PlaybackSession;
class QCheckBox;
class QDateTimeEdit;
class QProgressBar;
class QStandardItem;
class QTimer;

namespace Ui {
class CPlaybackDownloadClass;
}
namespace zemui {
class StandardItemModel;
}
namespace ZEM_KVN {
class CPlayBackInteraction;
}

class CPlaybackDownLoad : public zemui::BaseDialog
{
    Q_OBJECT

public:
    enum DownloadMode : int
    {
        ModeByFile = 0,
        ModeByTime = 1,
    };
    static constexpr int kPeriods = 4;
    static constexpr int kCheckIntervalMs = 1000;
    // A start needs this much free space on the save drive.
    static constexpr quint64 kMinFreeBytes = 2147483648ull;
    // Result of updateFreeSpace when the drive is short of kMinFreeBytes.
    static constexpr int kSpaceShort = 2;
    enum : int
    {
        HeaderCheckFlagRole = 386,
    };

    CPlaybackDownLoad(PlaybackSession* session, int window, QWidget* parent);
    ~CPlaybackDownLoad() override;

    void setWindowName(const QString& title);
    // The folder packages are written to, as the downloader, the path field, the free-space figure
    // and the start check all see it.
    void setSavePath(const QString& path);
    void setBackupMode(bool backup);
    void InitDownloadFiles();
    void reset();

    // Free space of the folder's drive shown in the dialog; kSpaceShort when below kMinFreeBytes.
    int updateFreeSpace(const QString& folder);
    // True refuses the start; the message has been shown then.
    bool checkPeriods();
    bool periodHasRecords(const QDateTime& begin, const QDateTime& end) const;
    quint64 selectedTotal() const { return m_selectedTotal; }
    int downloadMode() const { return m_downloadMode; }
    QString saveFolder() const { return m_saveFolder; }

signals:
    void SignalFinishedRev();
    void SignalBeginDownLoad();

public slots:
    void OnDownLoad();
    void OnStopDonload();
    void OnDownLoadCheck();
    void OnPlaybackRemoteEvent(int event, int index, int value);
    void OnGetFiles(QString path);
    void OnRevItems(const QList<QStandardItem*>& row);
    void OnUpdateDownloadBtnState();
    void OnSelectFileSizeChanged();
    void onTabOne();
    void onTabTwo();
    void onChangeFilePath();

private:
    struct Period
    {
        QCheckBox* check = nullptr;
        QDateTimeEdit* begin = nullptr;
        QDateTimeEdit* end = nullptr;
        QProgressBar* progress = nullptr;
    };

    void InitFrame();
    ZEM_KVN::CPlayBackInteraction* interaction() const;
    std::vector<ZEM_KVN::CSingleFile*> windowFiles() const;
    void resetPeriodTimes();
    void showTimePage();
    void showWarning(const QString& text, int durationMs);
    void showNotice();
    void lockInputs();
    void freeInputs();
    void enableStartButtons(bool enabled);
    bool hasPendingSelection() const;
    bool headerChecked() const;
    void startNext();
    void DownloadByFile();
    void DownloadByTime();
    void setPeriodProgress(int value);
    void connectFiles();
    // Hands a new parameter record to the idle downloader, which then owns it.
    [[nodiscard]] bool handOverParam(int channel);

    std::unique_ptr<Ui::CPlaybackDownloadClass> ui;
    PlaybackSession* m_pSession = nullptr;
    int m_iWindow = -1;
    zemui::StandardItemModel* m_pModel = nullptr;
    QVector<QStandardItem*> m_statusItems;
    QString m_strNotice;
    bool m_bBackupMode = false;
    QTimer* m_pCheckTimer = nullptr;
    ZEM_KVN::CStreamDownloader m_downloader;
    bool m_bNeedsRefill = true;
    int m_downloadMode = ModeByFile;
    QStringList m_alertIcons;
    quint64 m_selectedTotal = 0;
    QString m_saveFolder;
    std::array<Period, kPeriods> m_periods{};
    bool m_bFilesConnected = false;
};
