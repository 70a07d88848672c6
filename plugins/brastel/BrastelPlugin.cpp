/*
 * Both keys() and create() read one constant, so the advertised key is exactly the one that yields
 * a style.
 */
#include "BrastelPlugin.h"

#include "Brastel.h"

namespace Brastel {

namespace {
const QString kKey = QStringLiteral("Brastel");
}

BrastelPlugin::BrastelPlugin(QObject* parent)
    : QObject(parent)
{
}

QStringList BrastelPlugin::keys() const
{
    return {kKey};
}

QStyle* BrastelPlugin::create(const QString& strKey)
{
    if (strKey != kKey)
        return nullptr;
    return new Brastel();
}

} // namespace Brastel
