// The plug-in object of the style library: a loader asks it for the style by key.
#pragma once

#include <QObject>
#include <QtCore/qfactoryinterface.h>

class QStyle;

namespace Brastel {

class BrastelPlugin : public QObject, public QFactoryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.qt-project.Qt.Brastel.QFactoryInterface" FILE "brastel.json")
    Q_INTERFACES(QFactoryInterface)
public:
    explicit BrastelPlugin(QObject* parent = nullptr);

    QStringList keys() const override;
    // A new style owned by the caller for the key "Brastel" (exact case), otherwise null.
    Q_INVOKABLE QStyle* create(const QString& strKey);
};

} // namespace Brastel
