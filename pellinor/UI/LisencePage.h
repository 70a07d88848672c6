// The licence agreement: shows the licence text beside the program, mirrors the start page's terms
// box and prints the licence.
#pragma once

#include <morwick/WindowDrag.h>

#include <QDialog>

#include <memory>

namespace Ui {
class LisencePageUI;
}

namespace pellinor {

class LisencePage : public QDialog
{
    Q_OBJECT
public:
    explicit LisencePage(QWidget* parent = nullptr);
    ~LisencePage() override;

    void setCheckState(int state);

    // The licence file for the system language: Chinese gets license_ch.htm, every other language
    // the English license_en.html (a licence must be readable to be accepted).
    static QString licenceFilePath();
    // The licence text: the file read as GB2312, which both files are written in. Empty when the
    // file does not open.
    static QString readLicence(const QString& path);

signals:
    void signalCheckedState(int iState);

public slots:
    void onLicenseCheckedBox(int iState);
    void onPrintBtnClicked();

private slots:
    void onClosePage();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void init();

    std::unique_ptr<Ui::LisencePageUI> ui;
    Morwick::CWindowDrag m_drag;
};

} // namespace pellinor
