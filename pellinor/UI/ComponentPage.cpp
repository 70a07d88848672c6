/*
 * Only loads its designed layout into the widget; it connects no signals and holds no state.
 */
#include "ComponentPage.h"

#include "ui_ComponentPage.h"

namespace pellinor {

ComponentPage::ComponentPage(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ComponentPageUI)
{
    ui->setupUi(this);
}

ComponentPage::~ComponentPage() = default;

} // namespace pellinor
