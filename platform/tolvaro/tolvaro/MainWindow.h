// The frameless main window. Its cover is a dimming layer over the whole window while a question
// is asked; enabling or disabling it twice is harmless.
#pragma once

#include <QMainWindow>

namespace zemui {

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void enableCover();
    void disableCover();
    bool isCovered() const;
    QWidget* cover() const { return m_cover; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_cover = nullptr;
};

} // namespace zemui
