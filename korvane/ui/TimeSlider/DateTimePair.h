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

class CDateTimePair
{
public:
    CDateTimePair(const QDateTime& begin, const QDateTime& end);

    QDateTime begin() const { return m_begin; }
    QDateTime end() const { return m_end; }
    QVariant data(int role) const { return m_roles.data(role); }
    void setData(const QVariant& value, int role) { m_roles.setData(value, role); }

private:
    QDateTime m_begin;
    QDateTime m_end;
    CRoleData m_roles;
};
