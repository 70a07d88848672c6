// Checked signal connections: every failure leaves a line in the debug log.
#pragma once

#include "tolvaro/ShareTools.h"

#include <QObject>
#include <type_traits>
#include <utility>

namespace tolvaro {

// Makes the connection with QObject::connect's own arguments and logs
// "connect failure! <file>:<line> in <Class::method>" when it is not made.
// Returns the connection, which converts to false on failure.
template<typename Sender, typename Signal, typename... Rest>
QMetaObject::Connection checkedConnect(const char* file, int line, const char* prettyFunction,
                                       Sender&& sender, Signal&& signal, Rest&&... rest)
{
    static_assert(!std::is_convertible<Signal, const char*>::value,
                  "connect with pointers to members, not SIGNAL()/SLOT() strings");
    QMetaObject::Connection connection = QObject::connect(
        std::forward<Sender>(sender), std::forward<Signal>(signal), std::forward<Rest>(rest)...);
    if (!connection) {
        ShareTools::debugMessage(QStringLiteral("connect failure! ") + QString::fromLocal8Bit(file) +
                                 QLatin1Char(':') + QString::number(line) + QStringLiteral(" in ") +
                                 ShareTools::functionName(prettyFunction));
    }
    return connection;
}

} // namespace tolvaro

// KV_CONNECT(sender, &Sender::signal, receiver, &Receiver::slot[, Qt::ConnectionType])
// KV_CONNECT(sender, &Sender::signal, context, functor[, Qt::ConnectionType])
#define KV_CONNECT(...) ::tolvaro::checkedConnect(__FILE__, __LINE__, Q_FUNC_INFO, __VA_ARGS__)
