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
    // A folder chosen through the chooser is shown with this name added (the folder that will be
    // made inside it), unless it already ends with it. Empty: shown as chosen.
    void SetChosenFolderName(const QString& name) { m_chosenName = name; }

signals:
    void SignalTextChanged(const QString& text);

private:
    void browse();

    CLineEdit* m_edit = nullptr;
    QPushButton* m_browseBtn = nullptr;
    QFileDialog::FileMode m_mode = QFileDialog::Directory;
    QString m_chosenName;
};

} // namespace Morwick
