// The library's push buttons. Their looks come from the style sheets, selected by class name.
#pragma once

#include <QPixmap>
#include <QPushButton>

namespace Morwick {

// The primary action of a page.
class CCommandButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CCommandButton(QWidget* parent = nullptr);
};

// A secondary action beside the primary one.
class CSecondCommandButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CSecondCommandButton(QWidget* parent = nullptr);
};

// A button drawn as a text link. Mode 1 is the link mode (flat, pointing-hand cursor); the text
// alignment reaches the style sheet as the property "textAlign" ("left", "right" or "center").
class CLinkButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CLinkButton(QWidget* parent = nullptr);
    void setMode(int mode);
    int mode() const { return m_mode; }
    void setTextAlignment(Qt::Alignment alignment);
    Qt::Alignment textAlignment() const { return m_alignment; }

private:
    int m_mode = 0;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
};

// A button that shows only a picture, scaled to its icon size.
class CIconButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CIconButton(QWidget* parent = nullptr);
    void SetPixmap(const QPixmap& pixmap);
    QPixmap pixmap() const { return m_pixmap; }

private:
    QPixmap m_pixmap;
};

} // namespace Morwick
