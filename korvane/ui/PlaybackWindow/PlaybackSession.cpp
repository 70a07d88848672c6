/*
 * Ties the panes of the playback window to their players: a window index is the key under which
 * the player, its file list, its time spans and the share that owns the files are kept.
 * assignChannels fills these maps from search tasks, releasing a pane's earlier player first;
 * releaseWindow and releaseAll empty them again. A released player goes to the reaper together
 * with its file share, so the files outlive the maps that pointed to them. The time spans,
 * coloured by setRecordTypeBrush, also answer firstRecordTime.
 */
#include "PlaybackSession.h"

#include "Diagnostics.h"
#include "PlayBackPage/VideoTimeSliderWidget.h"
#include "Playback/PlayBackInteraction.h"
#include "Playback/SynPlaybackInteraction.h"
#include "PlaybackWindow/SinglePlaybackWindow.h"

#include <QBrush>
#include <QCoreApplication>
#include <QDebug>

#include <algorithm>
#include <limits>

namespace {

// The highest window index assignChannels fills, so at most sixteen panes, 0 to 15.
constexpr int kLastWindow = 15;

// Disposes of a task that never reached a player. Its files are deleted only when the task has no
// shared owner; otherwise that owner frees them, and deleting them here would free them twice.
void deleteTask(SearchCondition* task)
{
    if (!task)
        return;
    if (!task->m_filesOwner) {
        for (ZEM_KVN::CSingleFile* file : task->m_files)
            delete file;
    }
    delete task;
}

// The owner of a task's files: the one it shares, or a new one that takes them.
std::shared_ptr<const void> filesOwner(const SearchCondition& task)
{
    if (task.m_filesOwner)
        return task.m_filesOwner;
    std::vector<std::unique_ptr<ZEM_KVN::CSingleFile>> files;
    // Reserving first means no later emplace_back has to grow the vector while a file's raw
    // pointer is still unowned.
    files.reserve(task.m_files.size());
    for (ZEM_KVN::CSingleFile* file : task.m_files) {
        if (file)
            files.emplace_back(file);
    }
    return ShareRecordFiles(std::move(files));
}

} // namespace

PlaybackSession::PlaybackSession()
    : m_pSynPlayback(new ZEM_KVN::SynPlaybackInteraction)
{
}

// The order matters: players are retired first, then joined, and the sync group is deleted last
// because a stop still running on the reaper's thread uses the group's clock.
PlaybackSession::~PlaybackSession()
{
    releaseAll();
    // At the end everything released is joined: the players' threads and the decoders'.
    static_cast<void>(m_reaper.WaitUntilIdle(std::numeric_limits<int>::max()));
    delete m_pSynPlayback;
}

bool PlaybackSession::waitForReaper(int timeoutMs)
{
    return m_reaper.WaitUntilIdle(timeoutMs);
}

void PlaybackSession::setWindows(const QVector<SinglePlaybackWindow*>& panes)
{
    m_windows = panes;
}

SinglePlaybackWindow* PlaybackSession::window(int index) const
{
    if (index < 0 || index >= m_windows.size())
        return nullptr;
    return m_windows[index];
}

// An index without a pane leaves the selection as it was. The new index is stored before the panes
// are told, so code they call already sees the new selection.
void PlaybackSession::selectWindow(int index)
{
    SinglePlaybackWindow* next = window(index);
    if (!next)
        return;
    SinglePlaybackWindow* previous = window(m_selectedWindow);
    if (previous == next)
        return;
    m_selectedWindow = index;
    if (previous)
        previous->setSelected(false);
    next->setSelected(true);
}

ZEM_KVN::CPlayBackInteraction* PlaybackSession::selectedInteraction() const
{
    return m_interactions.value(m_selectedWindow, nullptr);
}

std::vector<ZEM_KVN::CPlayBackInteraction*> PlaybackSession::interactions() const
{
    std::vector<ZEM_KVN::CPlayBackInteraction*> all;
    all.reserve(std::size_t(m_interactions.size()));
    for (auto it = m_interactions.cbegin(); it != m_interactions.cend(); ++it)
        all.push_back(it.value());
    return all;
}

// Returns the earliest start among the window's spans, or 0 when it has none. The minimum is
// searched because the spans keep the file list's order, which need not be by time.
time_t PlaybackSession::firstRecordTime(int window) const
{
    // Must come before the cast below: uint(-1) would be 4294967295.
    if (window < 0)
        return 0;
    const auto it = m_windowItems.constFind(uint(window));
    if (it == m_windowItems.cend() || it->isEmpty())
        return 0;
    qint64 first = it->first().beginSeconds();
    for (const CDateTimePair& item : *it)
        first = std::min(first, item.beginSeconds());
    return time_t(first);
}

bool PlaybackSession::isSyncRunning() const
{
    return m_pSynPlayback && m_pSynPlayback->IsSyncOn();
}

bool PlaybackSession::hasInteractions() const
{
    return !m_interactions.isEmpty();
}

// Unlike releaseWindow, this keeps the player, its files and its spans in the maps.
void PlaybackSession::stopWindow(int window)
{
    m_reaper.StopLater(m_interactions.value(window, nullptr));
}

void PlaybackSession::releaseWindow(int window)
{
    const auto it = m_interactions.find(window);
    if (it == m_interactions.end())
        return;
    ZEM_KVN::CPlayBackInteraction* interaction = it.value();
    // Out of the group's list here; the stop leaves the group's clock on the reaper's thread.
    if (m_pSynPlayback)
        m_pSynPlayback->ForgetInteraction(interaction);
    m_windowFiles.remove(window);
    m_windowItems.remove(uint(window));
    m_interactions.erase(it);
    const auto owner = m_filesOwners.find(window);
    std::shared_ptr<const void> files;
    if (owner != m_filesOwners.end()) {
        // The share is moved out before its entry is erased, so the files stay alive until the
        // reaper has taken them over.
        files = std::move(owner->second);
        m_filesOwners.erase(owner);
    }
    m_reaper.Retire(interaction, std::move(files));
    if (m_pTimeSlider)
        m_pTimeSlider->clearRow(window);
}

// Gives the tasks to consecutive windows from firstWindow and returns 0, or -1 once they run past
// the last window. With firstWindow 14 and three tasks, windows 14 and 15 are filled, the third
// task is deleted and -1 is returned; the first two stay assigned. A null task still gets a
// player, with a default channel and no files.
int PlaybackSession::assignChannels(QVector<SearchCondition*> tasks, int firstWindow)
{
    // Unsigned, so a negative firstWindow becomes a huge value and fails the range check below.
    uint w = uint(firstWindow);
    for (int k = 0; k < tasks.size(); ++k, ++w) {
        SearchCondition* task = tasks[k];
        if (w > uint(kLastWindow)) {
            for (int rest = k; rest < tasks.size(); ++rest)
                deleteTask(tasks[rest]);
            return -1;
        }
        const int pane = int(w);
        const std::vector<ZEM_KVN::CSingleFile*> files =
            task ? task->m_files : std::vector<ZEM_KVN::CSingleFile*>();
        const ZEM_KVN::CChannel channel = task ? task->m_channel : ZEM_KVN::CChannel();
        SinglePlaybackWindow* paneWidget = window(pane);
        if (m_interactions.contains(pane)) {
            if (paneWidget)
                paneWidget->closeWindow();
            releaseWindow(pane);
        }
        m_windowFiles[pane] = files;
        auto* interaction = new ZEM_KVN::CPlayBackInteraction;
        m_interactions[pane] = interaction;
        interaction->SetChannel(channel);
        if (paneWidget)
            paneWidget->setChannel(channel);
        qCDebug(lcDiagnostics) << "VantelSet" << channel.m_number;
        // Outside backup mode the caption counts from one: channel 0 is shown as 1, while a backup
        // channel 3 stays 3.
        const int shown = channel.m_bBackup ? channel.m_number : channel.m_number + 1;
        const QString caption = (task ? task->m_deviceText : QString()) + QLatin1Char('_') +
                                QCoreApplication::translate("PlaybackSession", "Channel") +
                                QString::number(shown);
        if (paneWidget) {
            paneWidget->setChannelCaption(caption);
            paneWidget->setBackupMode(channel.m_bBackup);
        }
        interaction->SetBackupMode(channel.m_bBackup);
        interaction->SetFileList(files);
        if (task) {
            // The files' owner is settled before the task is handed to the player; the session
            // does not touch the task after that.
            m_filesOwners[pane] = filesOwner(*task);
            interaction->SetSearchCondition(task);
        } else {
            m_filesOwners.erase(pane);
        }

        QVector<CDateTimePair> items;
        items.reserve(int(files.size()));
        for (ZEM_KVN::CSingleFile* file : files) {
            if (!file)
                continue; // a hole in the list has no span to show
            items.append(CDateTimePair(file->m_startTime, file->m_endTime));
            setRecordTypeBrush(file->m_recordType, &items.last(), channel.m_bBackup);
        }
        m_windowItems[uint(pane)] = items;
    }
    return 0;
}

// Retires the players of all windows at once. The reaper receives its own copy of each file share,
// so clearing m_filesOwners afterwards drops only the session's hold.
void PlaybackSession::releaseAll()
{
    m_windowFiles.clear();
    m_windowItems.clear();
    if (m_pSynPlayback)
        m_pSynPlayback->Reset();
    QMutexLocker lock(&m_mutex);
    for (auto it = m_interactions.cbegin(); it != m_interactions.cend(); ++it) {
        const auto owner = m_filesOwners.find(it.key());
        m_reaper.Retire(it.value(), owner != m_filesOwners.end() ? owner->second : nullptr);
    }
    m_interactions.clear();
    m_filesOwners.clear();
    if (m_pTimeSlider)
        m_pTimeSlider->resetAll();
}

// Stores the record type on the span and picks its colour, which depends on the mode: type 1 is
// orange normally but blue in backup mode, and type 5 is green normally but orange in backup mode.
// Types not listed are green.
void PlaybackSession::setRecordTypeBrush(int recordType, CDateTimePair* item, bool backupMode)
{
    if (!item)
        return;
    item->setData(recordType, TimeBarTypeRole);
    // One brush a colour, shared by every item that has it.
    static const QBrush blue(QColor(103, 121, 254), Qt::SolidPattern);
    static const QBrush orange(QColor(197, 113, 43), Qt::SolidPattern);
    static const QBrush green(QColor(141, 239, 41), Qt::SolidPattern);
    // A marker compared by address: choosing it means the span gets no brush at all, as for type
    // 255 normally or type 0 in backup mode.
    static const QBrush none;
    const QBrush* colour = &green;
    if (!backupMode) {
        switch (recordType) {
        case 0:
        case 6:
            colour = &blue;
            break;
        case 1:
        case 2:
        case 3:
        case 4:
        case 7:
        case 8:
        case 10:
        case 11:
        case 12:
        case 13:
            colour = &orange;
            break;
        case 255:
            colour = &none;
            break;
        default:
            break;
        }
    } else {
        switch (recordType) {
        case 0:
            colour = &none;
            break;
        case 1:
        case 8:
            colour = &blue;
            break;
        case 2:
        case 3:
        case 4:
        case 5:
            colour = &orange;
            break;
        default:
            break;
        }
    }
    if (colour != &none)
        item->setData(*colour, TimeBarBrushRole);
}
