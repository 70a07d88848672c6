/*
 * Lists the PC's physical disks and their drives in a combo box with a tree for its pop-up.
 * CComboBox copies its text to the tool tip, TreeBox supplies the tree view, and CDiskTreeBox
 * fills the model on construction and again on each call of GetWindowsDiskInfo. Disk names travel
 * in an item role that currentDiskName reads back, so the row texts are free to be translated.
 */
#include "ComboBox.h"

#include "DiskEnumerator.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>
#include <tolvaro/VerScrollBar.h>

#include <cstdlib>

CComboBox::CComboBox(QWidget* parent)
    : QComboBox(parent)
{
    // Typing in an editable box is reported by the first signal, a change of the current entry by
    // the second.
    connect(this, &QComboBox::editTextChanged, this, &CComboBox::OnTextChanged);
    connect(this, &QComboBox::currentTextChanged, this, &CComboBox::OnTextChanged);
}

void CComboBox::OnTextChanged(const QString& strText)
{
    setToolTip(strText);
}

TreeBox::TreeBox(QWidget* parent)
    : CComboBox(parent)
    , m_view(new QTreeView(this))
{
    m_view->setObjectName(QStringLiteral("TreeBox_TreeView"));
    m_view->header()->hide();
    m_view->setVerticalScrollBar(new zemui::VerScrollBar(m_view));
    setView(m_view);
}

void TreeBox::showPopup()
{
    // Expanded again at each opening, so that a branch the user collapsed earlier shows its
    // drives.
    m_view->expandAll();
    CComboBox::showPopup();
}

CDiskTreeBox::CDiskTreeBox(QWidget* parent)
    : TreeBox(parent)
    , m_model(new QStandardItemModel(this))
{
    GetWindowsDiskInfo();
}

QString CDiskTreeBox::currentDiskName() const
{
    return currentIndex() < 0 ? QString() : currentData(DiskNameRole).toString();
}

void CDiskTreeBox::GetWindowsDiskInfo()
{
    struct Entry
    {
        // -1 marks the row for drives on none of the listed disks.
        int disk = -1;
        QByteArray letters;
    };
    QVector<Entry> entries;
    QVector<int> listed;
    CDiskEnumerator enumerator;
    int* numbers = nullptr;
    const int disks = enumerator.GetPhysicalDiskNumbers(&numbers);
    // One row is kept for the drives on no listed disk; disks beyond the others join that row.
    for (int i = 0; i < disks && entries.size() < kMaxEntries - 1; ++i) {
        char letters[CDiskEnumerator::kMaxLetters] = {};
        const int count = enumerator.GetDriveLettersOfDisk(numbers[i], letters);
        entries.append({numbers[i], QByteArray(letters, count > 0 ? count : 0)});
        // Remembered so that the drives of a disk left out by the row limit turn up in the others
        // row.
        listed.append(numbers[i]);
    }
    std::free(numbers);
    char others[CDiskEnumerator::kMaxLetters] = {};
    const int otherCount = enumerator.GetDriveLettersNotOnDisks(listed, others);
    if (otherCount > 0)
        entries.append({-1, QByteArray(others, otherCount)});

    m_model->clear();
    m_model->insertColumns(0, 1);
    setModel(m_model);
    for (int row = 0; row < entries.size(); ++row) {
        const Entry& entry = entries[row];
        const QString text =
            entry.disk < 0 ? tr("Others ") : tr("Physical Disk ") + QString::number(entry.disk) + ' ';
        auto* item = new QStandardItem(text);
        item->setEditable(false);
        item->setToolTip(text);
        // The others row names no disk of its own, as its text never did.
        item->setData(QStringLiteral("\\\\.\\PHYSICALDRIVE") +
                          (entry.disk < 0 ? QString() : QString::number(entry.disk)),
                      DiskNameRole);
        m_model->setItem(row, item);
        // Walks backwards because each child goes in at row 0: for the letters "CD", D is inserted
        // first and C then lands above it.
        for (int i = entry.letters.size() - 1; i >= 0; --i) {
            const QString drive = QLatin1Char(entry.letters[i]) + QStringLiteral(":\\");
            auto* child = new QStandardItem(QLatin1Char('(') + drive + QLatin1Char(')'));
            child->setEditable(false);
            child->setToolTip(child->text());
            child->setData(drive, DiskNameRole);
            item->insertRow(0, child);
        }
    }
    treeView()->expandAll();
}
