// The library's input and display controls: Qt's own, given class names the style sheets select.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QTextBrowser>

namespace Morwick {

class CCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit CCheckBox(QWidget* parent = nullptr);
};

class CBaseComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CBaseComboBox(QWidget* parent = nullptr);
};

// Shows rich text; links never navigate inside the browser.
class CTextBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit CTextBrowser(QWidget* parent = nullptr);
};

class CLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CLineEdit(QWidget* parent = nullptr);
};

class CProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit CProgressBar(QWidget* parent = nullptr);
};

} // namespace Morwick
