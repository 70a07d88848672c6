// A page laid out for choosing components; built and stacked, never shown.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class ComponentPageUI;
}

namespace pellinor {

class ComponentPage : public QWidget
{
    Q_OBJECT
public:
    explicit ComponentPage(QWidget* parent = nullptr);
    ~ComponentPage() override;

private:
    std::unique_ptr<Ui::ComponentPageUI> ui;
};

} // namespace pellinor
