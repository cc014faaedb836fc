#include "app/startup.h"

#include "app/pictures.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTranslator>

void PrepareApplication(QApplication &app)
{
    // The title labels the task-bar entry and every message box. The display name stays unset:
    // Qt would append it to the window's exact captions.
    QApplication::setApplicationName(QStringLiteral("Velundra"));
    QApplication::setOrganizationName(QStringLiteral("Velundra"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(AppIcon());

    // Qt's own texts (the save dialog, context menus) in Russian, like the rest of the program.
    auto *translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}
