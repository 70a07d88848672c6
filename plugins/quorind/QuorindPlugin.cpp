/*
 * Reports a single key and answers each load request with true, ignoring the argument.
 */
#include "QuorindPlugin.h"

namespace Quorind {

QuorindPlugin::QuorindPlugin(QObject* parent)
    : QObject(parent)
{
}

QStringList QuorindPlugin::keys() const
{
    return {QStringLiteral("Quorind")};
}

bool QuorindPlugin::load(void*)
{
    return true;
}

} // namespace Quorind
