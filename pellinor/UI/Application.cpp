/*
 * Sets up translation while the application object is built, then sees each event in notify before
 * its receiver does. There it drops some events, answers some tooltips itself and passes the rest
 * to QApplication.
 */
#include "Application.h"

#include <morwick/Morwick.h>

#include <QDir>
#include <QHelpEvent>
#include <QLocale>
#include <QToolTip>
#include <QTranslator>
#include <QWidget>

namespace pellinor {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // Runs after the QApplication base is built, which installing a translator needs.
    installTranslators();
}

QStringList Application::translationFiles(const QLocale& system)
{
    // Joined without a separator, so the target path has to end with a slash.
    const QDir dir(Morwick::GetTargetPath() + QStringLiteral("translations/"));
    QStringList names = dir.entryList(QStringList() << QStringLiteral("*_en.qm"));
    if (system.language() == QLocale::Chinese)
        names += dir.entryList(QStringList() << QStringLiteral("*_zh.qm"));
    else
        names += dir.entryList(QStringList() << QStringLiteral("*_en.qm"));
    return names;
}

void Application::installTranslators()
{
    const QString folder = Morwick::GetTargetPath() + QStringLiteral("translations/");
    for (const QString& name : translationFiles(QLocale())) {
        // Translators live until the process ends; one that does not load translates nothing.
        auto* translator = new QTranslator;
        translator->load(name, folder);
        QCoreApplication::installTranslator(translator);
    }
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // Reported as handled without reaching the receiver.
    if (event->type() == QEvent::ApplicationFontChange)
        return true;
    // Shows the receiver's own text in place of its tooltip: "text" first, as on a label, then
    // "currentText", as on a combo box. With neither property, the normal tooltip follows.
    if (event->type() == QEvent::ToolTip && !receiver->property("toolTip").isNull() &&
        !receiver->inherits("QLineEdit")) {
        const QPoint globalPos = static_cast<QHelpEvent*>(event)->globalPos();
        const QVariant text = receiver->property("text");
        if (!text.isNull()) {
            QToolTip::showText(globalPos, text.toString());
            return true;
        }
        const QVariant currentText = receiver->property("currentText");
        if (!currentText.isNull()) {
            QToolTip::showText(globalPos, currentText.toString());
            return true;
        }
    }
    if (event->type() == QEvent::Show && receiver->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(receiver);
        if (!widget->testAttribute(Qt::WA_Mapped))
            widget->setAttribute(Qt::WA_Mapped);
    }
    // Qt does not support exceptions passing through its event loop, so one from a handler ends
    // here and the event counts as not handled.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        return false;
    }
}

} // namespace pellinor
