// Combo boxes of the log page: one whose tool tip is always its text, one whose pop-up is a tree,
// and the disk box that lists the PC's physical disks with their drives.
#pragma once

#include <QComboBox>

class QStandardItemModel;
class QTreeView;

class CComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CComboBox(QWidget* parent = nullptr);

public slots:
    void OnTextChanged(const QString& strText);
};

class TreeBox : public CComboBox
{
    Q_OBJECT
public:
    explicit TreeBox(QWidget* parent = nullptr);

    void showPopup() override;
    QTreeView* treeView() const { return m_view; }

private:
    QTreeView* m_view = nullptr;
};

class CDiskTreeBox : public TreeBox
{
    Q_OBJECT
public:
    // At most this many rows: the physical disks first, the "Others " row last.
    static constexpr int kMaxEntries = 20;
    // The item data role that holds a row's disk name ("\\.\PHYSICALDRIVE1", "D:\").
    static constexpr int DiskNameRole = Qt::UserRole;

    explicit CDiskTreeBox(QWidget* parent = nullptr);

    // The disk name of the current row, whatever language its text is in; empty without one.
    QString currentDiskName() const;

public slots:
    void GetWindowsDiskInfo();

private:
    QStandardItemModel* m_model = nullptr;
};
