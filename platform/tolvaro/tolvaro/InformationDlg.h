// A notice at the bottom right of the screen that fades after a few seconds. One notice box is
// shown at a time; a new text replaces the old one.
#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;

namespace zemui {

class InformationDlg : public QWidget
{
    Q_OBJECT
public:
    explicit InformationDlg(QWidget* parent = nullptr);

    // textIsPath: the text names a file (shown elided in the middle, whole in the tool tip);
    // stay: the notice stays until clicked; warning: shown in the warning colour.
    static InformationDlg* ShowInformationAtScreenRightBottom(const QString& text, QWidget* parent,
                                                              bool textIsPath, bool stay, bool warning);
    // The notice box currently shown, if any.
    static InformationDlg* current();

    void showNotice(const QString& text, bool textIsPath, bool stay, bool warning);
    QString text() const { return m_fullText; }
    // How long a notice stays (ms) unless asked to stay.
    static constexpr int kDurationMs = 4000;
    static constexpr int kWidth = 320;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    QLabel* textLabel() const { return m_text; }
    QLabel* pictureLabel() const { return m_picture; }
    void placeAtScreenRightBottom();
    void startTimer(bool stay);
    // The path shortened in the middle to fit one line of the notice.
    QString elidedPath(const QString& path) const;

private:
    QLabel* m_picture = nullptr;
    QLabel* m_text = nullptr;
    QTimer* m_timer = nullptr;
    QString m_fullText;
};

} // namespace zemui
