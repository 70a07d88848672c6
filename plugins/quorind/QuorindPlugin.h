// The plug-in object of the resource library. Its work is done by loading the library: the image and
// style-sheet collections linked into it register themselves then, and unregister on unload.
#pragma once

#include <QObject>
#include <QtCore/qfactoryinterface.h>

namespace Quorind {

class QuorindPlugin : public QObject, public QFactoryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.qt-project.Qt.Quorind.QFactoryInterface" FILE "quorind.json")
    Q_INTERFACES(QFactoryInterface)
public:
    explicit QuorindPlugin(QObject* parent = nullptr);

    QStringList keys() const override;
    // Nothing to do: the resources are registered already. The argument is ignored.
    virtual bool load(void* unused);
};

} // namespace Quorind
