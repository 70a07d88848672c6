/*
 * Delivers one recording to a stored callback, either through the DALV_* library calls or through
 * the XQS_* methods of a backup reader. m_backupMode picks the side at each call, and m_handle, -1
 * when no stream is open, is the shared state the methods test first. Callback and mode are set
 * before an open; seeking, progress and Stop then act on the handle that the open returned.
 */
#include "StreamSource.h"

#include "Diagnostics.h"
#include "DiskLibrary.h"

#include <QDateTime>
#include <QDebug>

namespace {

// Splits seconds since 1970 into local calendar fields.
SdkTime LocalSdkTime(std::int64_t seconds)
{
    // The low 32 bits are read as unsigned, so a negative -2147483648 becomes 2147483648, in
    // January 2038, rather than a date in 1901.
    const QDateTime t = QDateTime::fromSecsSinceEpoch(qint64(quint32(seconds)));
    SdkTime out;
    out.year = t.date().year();
    out.month = t.date().month();
    out.day = t.date().day();
    out.hour = t.time().hour();
    out.minute = t.time().minute();
    out.second = t.time().second();
    return out;
}

} // namespace

CStreamSource::~CStreamSource()
{
    delete m_backupReader;
}

// The pair is passed on at the next open, so it has to be set before that.
void CStreamSource::SetCallback(StreamDataCallback fn, void* user)
{
    m_callback = fn;
    m_user = user;
}

// The handle belongs to the side that opened it, so switch modes only while no stream is open.
void CStreamSource::SetBackupMode(bool backup)
{
    m_backupMode = backup;
    if (!m_backupReader)
        m_backupReader = new CBackupReader;
}

bool CStreamSource::GetStreamByFile(const char* fileName)
{
    Stop();
    if (!m_backupMode) {
        m_handle = DALV_GetStreamByFile(fileName, 8, 0, m_callback, m_user);
        if (m_handle == -1) {
            qCDebug(lcDiagnostics, "--vorm-- DALV_GetStreamByFile Failed error = %d", DALV_GetLastError());
            return false;
        }
        return true;
    }
    // Without a reader the handle becomes -1 and the open fails like any other.
    m_handle = m_backupReader ? m_backupReader->XQS_GetStreamByFile(fileName, 8, 0, m_callback, m_user) : -1;
    if (m_handle == -1) {
        qCDebug(lcDiagnostics, "--vorm-- XQS_GetStreamByFile Failed");
        return false;
    }
    return true;
}

bool CStreamSource::GetStreamByTime(std::shared_ptr<ZEM_KVN::CSingleFile> file, int channel)
{
    // Stopping comes before the null check, so a null file still closes the earlier stream.
    Stop();
    if (!file)
        return false;
    const SdkTime start = LocalSdkTime(file->m_startTime);
    const SdkTime end = LocalSdkTime(file->m_endTime);
    if (!m_backupMode) {
        // The target only points into the file's path text, which the shared pointer keeps alive
        // during the call.
        const StreamDiskTarget target{file->m_diskPath.c_str(), {0, 0, 0}};
        // The library gets a 1-based channel: channel 0 goes as 1. Backup mode uses the file's
        // name instead.
        m_handle = DALV_GetStreamByTime(&target, &start, &end, channel + 1, 8, m_callback, m_user);
        qCDebug(lcDiagnostics, "--vorm-- DALV_GetStreamByTime error = %d", DALV_GetLastError());
    } else if (m_backupReader) {
        m_handle = m_backupReader->XQS_GetStreamByTime(file->m_fileName.c_str(), &start, &end, 8, m_callback, m_user);
    }
    return m_handle != -1;
}

bool CStreamSource::SetPosByTime(int year, int month, int day, int hour, int minute, int second)
{
    if (m_handle == -1)
        return false;
    SdkTime time;
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    if (!m_backupMode) {
        qCDebug(lcDiagnostics, "--vorm-- DALV_SetPosByTime Start");
        bool answer = true;
        if (DALV_SetPosByTime(m_handle, &time) == 0) {
            qCDebug(lcDiagnostics, "--vorm-- DALV_SetPosByTime Failed error = %d", DALV_GetLastError());
            answer = false;
        }
        qCDebug(lcDiagnostics, "--vorm-- DALV_SetPosByTime Stop");
        return answer;
    }
    if (!m_backupReader)
        return false;
    qCDebug(lcDiagnostics) << "DragStartXQS_SetPosByTime" << QDateTime::currentDateTime();
    if (m_backupReader->XQS_SetPosByTime(m_handle, &time)) {
        qCDebug(lcDiagnostics) << "DragEndXQS_SetPosByTime" << QDateTime::currentDateTime();
        return true;
    }
    qCDebug(lcDiagnostics, "--vorm-- XQS_SetPosByTime Failed");
    return false;
}

int CStreamSource::GetPos()
{
    if (m_handle == -1)
        return 0;
    if (!m_backupMode)
        return DALV_GetPos(m_handle);
    return m_backupReader ? m_backupReader->XQS_GetPos(m_handle) : -1;
}

void CStreamSource::Stop()
{
    if (m_handle == -1)
        return;
    if (!m_backupMode) {
        DALV_Stop(m_handle);
        DALV_GetLastError();
    } else if (m_backupReader) {
        m_backupReader->XQS_Stop(m_handle);
    }
    // Clearing the handle makes a second Stop do nothing.
    m_handle = -1;
}
