/*
 * Loads Qt's own Chinese base translation from Qt's translations folder and installs it on the
 * running application, once.
 */
#include "qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

bool InstallQtTranslation() {
    // The guarded pointer turns null when the translator is destroyed along with its application,
    // so a later application gets a fresh install.
    static QPointer<QTranslator> installed;
    if (installed)
        return true;
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    // Parented to the application so it is freed with it; on failure it is deleted here instead.
    auto* translator = new QTranslator(app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        qWarning("Qt's Chinese translation qtbase_zh_CN is missing in %s", qPrintable(folder));
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}
