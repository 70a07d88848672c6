// The "Log" page: searches the device log of a recorder disk by time range and type, shows it in
// a table and exports the shown rows to XML.
#pragma once

#include "Log/LogSearch.h"

#include <QList>
#include <QStringList>
#include <QVector>
#include <memory>
#include <optional>
#include <tolvaro/Widget.h>

class QHBoxLayout;
class QLabel;
class QProgressBar;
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
    // True from a Check that starts a search until its answer (or that of the Check after it)
    // has arrived; the page then shows that it is busy.
    bool isSearching() const { return m_searching; }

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
    void onSearchProgress(int percent);
    void onSearchFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void resetTable();
    // One filter row when the page is wide enough for all of it, else the type filters and the
    // buttons in a second row, so that no control is pushed over another.
    void arrangeFilterBar();
    void warn(const QString& text, int pictureType = 2, int durationMs = 2000);

    // One search as a Check asked for it.
    struct SearchRequest
    {
        int major = 0;
        int minor = 0;
        SdkTime start;
        SdkTime end;
        QByteArray diskName;
    };
    void startSearch(const SearchRequest& request);
    void showBusy(bool busy);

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
    // The search thread's finished signal has not yet been handled.
    bool m_searching = false;
    // The running search was stopped by a later Check: what it still sends is dropped.
    bool m_searchSuperseded = false;
    // The Check that waits for the stopped search to end.
    std::optional<SearchRequest> m_nextSearch;
    QWidget* m_busy = nullptr;
    QProgressBar* m_busyBar = nullptr;
};
