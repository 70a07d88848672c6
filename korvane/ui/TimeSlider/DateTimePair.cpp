/*
 * Keeps a recording's begin and end as epoch seconds, next to a short list of role values that is
 * searched from the front.
 */
#include "TimeSlider/DateTimePair.h"

QVariant CRoleData::data(int role) const
{
    for (const RoleValue& entry : m_entries) {
        if (entry.role == role)
            return entry.value;
    }
    return QVariant();
}

void CRoleData::setData(const QVariant& value, int role)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).role != role)
            continue;
        if (!value.isValid()) {
            m_entries.remove(i);
        } else {
            // Reading through at() leaves a list shared between copies alone; only a real change
            // uses operator[], which detaches it.
            const QVariant& stored = m_entries.at(i).value;
            // An equal number of another type still replaces, so the stored type follows the caller.
            if (stored.type() != value.type() || stored != value)
                m_entries[i].value = value;
        }
        return;
    }
    if (value.isValid())
        m_entries.append(RoleValue{role, value});
}

// Milliseconds and the time zone of the arguments are dropped, so begin() and end() return local
// times in whole seconds. The order of the two is not checked.
CDateTimePair::CDateTimePair(const QDateTime& begin, const QDateTime& end)
    : m_begin(begin.toSecsSinceEpoch())
    , m_end(end.toSecsSinceEpoch())
{
}

CDateTimePair::CDateTimePair(qint64 beginSeconds, qint64 endSeconds)
    : m_begin(beginSeconds)
    , m_end(endSeconds)
{
}
