// The title bar of the frameless main window: icon, product name, about menu, minimise,
// maximise/restore and close; a double click maximises or restores.
#pragma once

#include <tolvaro/FancyTitle.h>

#include <memory>

class AboutDialog;
class QToolButton;

namespace Ui {
class TitleBar;
}
namespace zemui {
class PlaneMenu;
}

class TitleBar : public zemui::FancyTitle
{
    Q_OBJECT

public:
    // versionType 0 offers "Check Update" in the about menu.
    explicit TitleBar(QWidget* parent = nullptr, int versionType = 0);
    ~TitleBar() override;

    QString aboutVersion() const;
    AboutDialog* aboutPanel() const { return m_about; }
    zemui::PlaneMenu* aboutMenu() const { return m_menu; }
    QToolButton* maxButton() const;

signals:
    void signalCheckUpdate();

public slots:
    void onRestore();
    void onMin();
    void onClose();
    void onDoubleClicked();
    void onAbout();
    bool onKeyF1Pressed();

private:
    void initAboutMenu(int versionType);
    void initConnect();
    void nameMaxButton(bool maximized);

    std::unique_ptr<Ui::TitleBar> ui;
    zemui::PlaneMenu* m_menu = nullptr;
    AboutDialog* m_about = nullptr;
};
