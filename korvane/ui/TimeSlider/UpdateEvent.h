// Posted by the time bar to its chart view to ask for a redraw.
#pragma once

#include <QEvent>

namespace ZEM_KVN {

class CUpdateEvent : public QEvent
{
public:
    static constexpr int ChartType = 1000; // QEvent::User: the chart changed
    static constexpr int HoverType = 3000; // only the hover caption changed

    explicit CUpdateEvent(int type = ChartType)
        : QEvent(QEvent::Type(type))
    {
    }
};

} // namespace ZEM_KVN
