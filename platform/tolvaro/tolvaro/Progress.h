// A small modal progress dialog for filling a list: a text, a bar, and a close that the worker
// triggers when it is done.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace zemui {

class Progress : public QDialog
{
    Q_OBJECT
public:
    explicit Progress(QWidget* parent = nullptr);
    ~Progress() override;

    void setText(const QString& text);
    // A button under the bar that stops the dialog as Escape does (ends it with 0); none until
    // asked, as not every task can be stopped.
    QPushButton* addCancelButton(const QString& text);
    int value() const;
    int maximum() const;

public slots:
    // value of total done; a total of 0 shows a busy bar.
    void OnProgressChanged(int value, int total);
    // Ends the dialog with 1.
    void onConfirmButtonClicked();

private:
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
};

} // namespace zemui
