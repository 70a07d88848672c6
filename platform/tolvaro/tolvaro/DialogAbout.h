// The about panel, a menu action: a corner button, the product name and version, and up to two
// buttons at the bottom.
#pragma once

#include <QWidgetAction>

class QLabel;
class QToolButton;

namespace zemui {

class DialogAbout : public QWidgetAction
{
    Q_OBJECT
public:
    explicit DialogAbout(QObject* parent = nullptr);

    void setConerText(const QString& text);
    void SetBtn1Text(const QString& text);
    void SetBtn2Text(const QString& text);
    void SetNameValue(const QString& name);
    void SetVersionValue(const QString& version);
    QString version() const;
    void setConerBtnVisible(bool visible);
    void setBtn1Visible(bool visible);
    void setBtn2Visible(bool visible);
    void setBottomBtnsVisible(bool visible);

    QWidget* panel() const { return m_panel; }

signals:
    void signalConerBtnClicked();
    void siganlBtn1Clicked();
    void siganlBtn2Clicked();

private:
    // Hides every menu the panel is shown in.
    void closeMenus();

    QWidget* m_panel = nullptr;
    QToolButton* m_conerBtn = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_version = nullptr;
    QWidget* m_bottom = nullptr;
    QToolButton* m_btn1 = nullptr;
    QToolButton* m_btn2 = nullptr;
};

} // namespace zemui
