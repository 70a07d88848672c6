/*
 * Keeps a chosen path solely as the text of its line edit. Typing, SetDirectory and a completed
 * browse all change that text, so the edit's textChanged signal reports each of them through
 * SignalTextChanged.
 */
#include "morwick/PathFrame.h"

#include "morwick/Controls.h"
#include "morwick/Prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>

namespace Morwick {

CPathFrame::CPathFrame(QWidget* parent)
    : QFrame(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_edit = new CLineEdit(this);
    m_edit->setObjectName(QStringLiteral("m_pPathSelEdit"));
    m_browseBtn = new QPushButton(this);
    m_browseBtn->setObjectName(QStringLiteral("m_pPathBrowseButton"));
    m_browseBtn->setFixedWidth(32);
    m_browseBtn->setCursor(Qt::PointingHandCursor);
    m_browseBtn->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_browseBtn);
    setFocusProxy(m_edit);

    connect(m_edit, &QLineEdit::textChanged, this, &CPathFrame::SignalTextChanged);
    connect(m_browseBtn, &QPushButton::clicked, this, &CPathFrame::browse);
}

void CPathFrame::SetFileMode(QFileDialog::FileMode mode)
{
    m_mode = mode;
}

void CPathFrame::SetDirectory(const QString& path)
{
    m_edit->setText(path);
    // setText leaves the cursor at the end, which would scroll a long path to its tail; this shows
    // its beginning.
    m_edit->setCursorPosition(0);
}

QString CPathFrame::GetDirectory() const
{
    return m_edit->text();
}

void CPathFrame::browse()
{
    // Start from the nearest folder that exists, so the chooser never opens somewhere unrelated.
    QString start = QDir::fromNativeSeparators(GetDirectory());
    // With only /opt present, /opt/app/data is cut to /opt/app, then /opt. A missing root is its
    // own parent, so the check below ends the loop there.
    while (!start.isEmpty() && !QFileInfo(start).isDir()) {
        const QString parent = QFileInfo(start).path();
        if (parent == start)
            break;
        start = parent;
    }
    QString chosen;
    // Tested before the mode, so a handler gets a Folder prompt in either mode.
    if (Prompts::scripted()) {
        Prompt prompt;
        prompt.kind = Prompt::Folder;
        prompt.text = start;
        chosen = Prompts::answer(prompt).toString();
    } else if (m_mode == QFileDialog::Directory) {
        chosen = QFileDialog::getExistingDirectory(window(), QString(), start);
    } else {
        chosen = QFileDialog::getOpenFileName(window(), QString(), start);
    }
    // A cancelled choice is empty and leaves the shown path alone.
    if (chosen.isEmpty())
        return;
    // Cleaning drops a trailing slash, which would make fileName() empty. With the name App, /opt
    // becomes /opt/App, while /opt/App/ gains no second App.
    if (!m_chosenName.isEmpty() && QFileInfo(QDir::cleanPath(chosen)).fileName() != m_chosenName)
        chosen = QDir::cleanPath(chosen) + QLatin1Char('/') + m_chosenName;
    SetDirectory(QDir::toNativeSeparators(chosen));
}

} // namespace Morwick
