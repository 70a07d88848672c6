// Puts the program's look on a test application: loads the resource plug-in (kept loaded), installs
// the style plug-in's style and applies the skin (the toolkit sheets, then Korvane.qss). Needs the
// KV_QUORIND_PATH and KV_BRASTEL_PATH definitions that kv_add_qtest adds; see plugins/quorind/README.md.
#pragma once

#include <QApplication>
#include <QFile>
#include <QMetaObject>
#include <QPluginLoader>
#include <QString>
#include <QStringList>
#include <QStyle>

namespace testsupport {

// The toolkit sheets in the order they are applied; Korvane.qss follows them.
inline QStringList skinSheets()
{
    QStringList sheets;
    for (const char* name : {"Widget",   "Button",         "Bar",    "Calendar",   "CheckBox",
                             "ComboBox", "Dialog",         "Edit",   "MacSpecial", "Menu",
                             "Radio",    "ScheduleWidget", "Slider", "SpinBox",    "StrangeControls",
                             "Tab",      "TimeSlider",     "Title",  "ToolBox",    "Tree",
                             "Views",    "VolumeWidget"})
        sheets << QStringLiteral(":/Tolvaro/Qss/Tolvaro/%1.qss").arg(QLatin1String(name));
    sheets << QStringLiteral(":/AppSkin/Qss/Korvane/Korvane.qss");
    return sheets;
}

// The whole skin as one style sheet; empty when the resources are not registered.
inline QString skinStyleSheet()
{
    QString text;
    for (const QString& path : skinSheets()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        text += QString::fromUtf8(file.readAll()) + QLatin1Char('\n');
    }
    return text;
}

// Loads the plug-ins and applies the skin to the running application. Returns false (and changes
// nothing it could not) when a plug-in is missing.
inline bool applySkin()
{
#if defined(KV_QUORIND_PATH) && defined(KV_BRASTEL_PATH)
    static QPluginLoader resources(QStringLiteral(KV_QUORIND_PATH));
    if (!resources.load())
        return false;
    static QPluginLoader style(QStringLiteral(KV_BRASTEL_PATH));
    QObject* factory = style.instance();
    QStyle* made = nullptr;
    if (!factory ||
        !QMetaObject::invokeMethod(factory, "create", Q_RETURN_ARG(QStyle*, made),
                                   Q_ARG(QString, QStringLiteral("Brastel"))) ||
        !made)
        return false;
    QApplication::setStyle(made);
    const QString sheet = skinStyleSheet();
    if (sheet.isEmpty())
        return false;
    qApp->setStyleSheet(sheet);
    return true;
#else
    return false;
#endif
}

} // namespace testsupport
