// One record file as the time bar shows it: begin, end and role-keyed values.
#pragma once

#include <QDateTime>
#include <QVariant>
#include <QVector>

// Roles the time bar reads from an item.
enum TimeBarRole : int
{
    TimeBarTypeRole = 356,  // int, record type 0..15; missing reads as 0
    TimeBarBrushRole = 357, // QBrush filling the bar; missing means the time bar's default brush
};

struct RoleValue
{
    int role = 0;
    QVariant value;
};

// A small ordered store of (role, value) pairs; at most one entry per role.
class CRoleData
{
public:
    QVariant data(int role) const;
    // Stores or replaces the role's value; an invalid value removes the role.
    void setData(const QVariant& value, int role);

private:
    QVector<RoleValue> m_entries;
};

// Holds its times as seconds since the epoch: a day of one-minute recordings in 16 panes makes
// tens of thousands of items, and a local QDateTime pays a time-zone conversion at every making,
// comparison and difference.
class CDateTimePair
{
public:
    CDateTimePair(const QDateTime& begin, const QDateTime& end);
    CDateTimePair(qint64 beginSeconds, qint64 endSeconds);

    QDateTime begin() const { return QDateTime::fromSecsSinceEpoch(m_begin); }
    QDateTime end() const { return QDateTime::fromSecsSinceEpoch(m_end); }
    qint64 beginSeconds() const { return m_begin; }
    qint64 endSeconds() const { return m_end; }
    QVariant data(int role) const { return m_roles.data(role); }
    void setData(const QVariant& value, int role) { m_roles.setData(value, role); }

private:
    qint64 m_begin;
    qint64 m_end;
    CRoleData m_roles;
};
