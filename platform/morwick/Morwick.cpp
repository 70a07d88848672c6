/*
 * Loads the widget library's style sheet from a Qt resource file and supplies helpers for its
 * frameless windows. InitResource registers the file first, since the sheet folder exists only
 * inside it, then has CFile::ReadAll join what it finds there.
 */
#include "morwick/Morwick.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QResource>
#include <QWidget>

namespace Morwick {

bool InitResource(const QString& rccPath, QString& styleSheet, bool /*reserved*/)
{
    if (!QFile::exists(rccPath) || !QResource::registerResource(rccPath))
        return false;
    const QString folder = QStringLiteral(":/Morwick/Qss/");
    // Name order fixes the join order, and a later rule overrides an equally specific earlier one,
    // so renaming a sheet can change the look.
    styleSheet = CFile::ReadAll(QDir(folder).entryList(QDir::Files, QDir::Name), folder);
    return true;
}

QString GetTargetPath()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

QWidget* GetIndependentWindow(QWidget* widget, const char* name)
{
    if (!widget)
        return nullptr;
    if (name && *name) {
        const QString wanted = QString::fromUtf8(name);
        // The walk can pass from a dialog to its owner window; without a match the result is still
        // the widget's own window.
        for (QWidget* w = widget; w; w = w->parentWidget()) {
            if (w->objectName() == wanted)
                return w;
        }
    }
    return widget->window();
}

void SetShadowCard(QWidget* window, QWidget* card, const QColor& shadowColor, int blurRadius)
{
    auto* shadow = new QGraphicsDropShadowEffect(window);
    shadow->setOffset(0, 0);
    shadow->setColor(shadowColor);
    shadow->setBlurRadius(blurRadius);
    // The card takes ownership and deletes its previous effect, so a repeated call replaces the
    // shadow.
    card->setGraphicsEffect(shadow);

    window->setAutoFillBackground(true);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, Qt::transparent);
    window->setPalette(pal);
    window->setWindowOpacity(1.0);
    window->setAttribute(Qt::WA_TranslucentBackground);
}

QString CFile::ReadAll(const QStringList& fileNames, const QString& folder)
{
    QString joined;
    const QDir dir(folder);
    for (const QString& name : fileNames) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        if (!joined.isEmpty())
            joined += QLatin1Char('\n');
        joined += QString::fromUtf8(file.readAll());
    }
    return joined;
}

} // namespace Morwick
