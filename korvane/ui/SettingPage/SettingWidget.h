// The settings page: snapshot type and folder, clip and download package sizes and folders.
// Changes are kept in the form until Save writes them to Settings.xml; leaving the page with
// changes asks first.
#pragma once

#include <tolvaro/Widget.h>

#include <QStringList>
#include <QVector>
#include <memory>

class CSettings;
class QLineEdit;

namespace Ui {
class SettingWidget;
}

class SettingWidget : public zemui::Widget
{
    Q_OBJECT

public:
    explicit SettingWidget(QWidget* parent = nullptr);
    ~SettingWidget() override;

public slots:
    void isNeedSave();
    void onSavePicture();
    void onSaveClipVedio();
    void onSaveDownloadVedio();
    // True when writing the file failed; false otherwise, also when a folder was refused.
    [[nodiscard]] bool onSave();
    bool isSettingsChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void initComboBoxes();
    void initConnect();
    void loadSettings();
    QString chooseDirectory(const QString& start);
    // A folder chosen is refused (the saved one goes back) when its drive is short or it cannot be written.
    void chooseFolder(QLineEdit* field, int index, float gigabytes, const char* message, const char* unwritable);
    bool refuseLowSpace(QLineEdit* field, int index, float gigabytes, const char* message);
    bool refuseUnwritable(QLineEdit* field, int index, const char* message);
    void warn(const QString& text, int pictureType);

    std::unique_ptr<Ui::SettingWidget> ui;
    QVector<CSettings*> m_saved;                    // the manager's items, plus the page's for missing keys
    std::vector<std::unique_ptr<CSettings>> m_own;  // items made for missing keys, until the manager takes them
    std::vector<std::unique_ptr<CSettings>> m_edit; // scratch copies of the form's values
    QStringList m_icons;
    bool m_tellDefaults = false; // a damaged file lost settings: say so the first time the page shows
    bool m_rewrite = false;      // the loaded file was damaged: the next Save writes it, changed or not
};
