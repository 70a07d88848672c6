// The "Log" page: searches the device log of a recorder disk by time range and type, shows it in
// a table and exports the shown rows to XML.
#pragma once

#include "Log/LogSearch.h"

#include <QList>
#include <QStringList>
#include <QVector>
#include <memory>
#include <tolvaro/Widget.h>

class QHBoxLayout;
class QSpacerItem;
class QStandardItem;
class QStandardItemModel;

namespace Ui {
class LogWidget;
}

class LogWidget : public zemui::Widget
{
    Q_OBJECT
public:
    explicit LogWidget(QWidget* parent = nullptr);
    ~LogWidget() override;

    QStandardItemModel* logModel() const { return m_model; }
    const CLogSearch& logSearch() const { return m_search; }

    // The file the export writes for a chosen name: ".xml" is appended unless the file name
    // already ends in it (any case).
    static QString exportPath(const QString& chosen);

public slots:
    void onMainTypeChange();
    void onQueryLocalLog();
    void onSetLogInfoToView(QList<QList<QStandardItem*>> rows, int first, int count);
    void onSetLogInfoNullToView();
    void onShowCBoxTip(int iIndex);
    void onBackupClicked();
    void onBackUp(QString strXmlName);
    // reason, when given, says why the export failed, under the message.
    void onWriteOver(int result, const QString& reason = QString());

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void resetTable();
    // One filter row when the page is wide enough for all of it, else the type filters and the
    // buttons in a second row, so that no control is pushed over another.
    void arrangeFilterBar();
    void warn(const QString& text, int pictureType = 2, int durationMs = 2000);

    CLogSearch m_search;
    bool m_noResult = true;
    QVector<int> m_alarmCodes;
    QVector<int> m_exceptionCodes;
    QVector<int> m_operationCodes;
    QVector<int> m_informationCodes;
    std::unique_ptr<Ui::LogWidget> ui;
    QStandardItemModel* m_model = nullptr;
    QStringList m_icons;
    QHBoxLayout* m_secondRow = nullptr;
    QSpacerItem* m_firstRowEnd = nullptr; // keeps the first row left while there are two
    bool m_twoRows = false;
};
