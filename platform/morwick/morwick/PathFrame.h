// A folder (or file) chooser: a line edit showing the path and a browse button.
#pragma once

#include <QFileDialog>
#include <QFrame>

class QPushButton;

namespace Morwick {

class CLineEdit;

class CPathFrame : public QFrame
{
    Q_OBJECT
public:
    explicit CPathFrame(QWidget* parent = nullptr);

    void SetFileMode(QFileDialog::FileMode mode);
    QFileDialog::FileMode fileMode() const { return m_mode; }
    CLineEdit* GetPathSelEdit() const { return m_edit; }
    QPushButton* browseButton() const { return m_browseBtn; }
    // Shows `path` in native separators; reports SignalTextChanged when the text changes.
    void SetDirectory(const QString& path);
    QString GetDirectory() const;

signals:
    void SignalTextChanged(const QString& text);

private:
    void browse();

    CLineEdit* m_edit = nullptr;
    QPushButton* m_browseBtn = nullptr;
    QFileDialog::FileMode m_mode = QFileDialog::Directory;
};

} // namespace Morwick
