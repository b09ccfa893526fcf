// The program entry: prepares the per-user files, points the toolkit at the
// skin archive, shows the main window and runs the one event loop.

#include "carried_files.h"
#include "database.h"
#include "main_dlg.h"
#include "paths.h"
#include "qt_translation.h"
#include "skin_archive.h"
#include "skin_fonts.h"

#include <QApplication>
#include <QString>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The main window hides to the tray and other windows come and go: only
    // the quit sequence ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallSkinFontSubstitutes();
    // Message boxes and the folder picker speak the skin's language.
    InstallQtTranslation();

    // Program and per-user folders, then the ring tone, template database and
    // skin archive written into the per-user folder.
    PrepareUserFiles();

    // Every layout and picture is read from the archive from here on.
    SetResourcePath(QString::fromStdString(g_appDataDir));
    SetResourceZip(QStringLiteral("qmx2.dat"));

    // The main window lives until the process ends; it is never deleted here.
    auto* mainWindow = new CMainDlgWnd();
    if (!mainWindow->Create(QStringLiteral("KORVEL QZV T47"), 280, 430)) {
        // The layout could not be built; the user has been told and nothing
        // was saved.
        return 0;
    }
    mainWindow->CenterWindow();
    mainWindow->show();

    QApplication::exec();
    // The stack has ended with the loop: nothing more is written.
    LeaveDatabaseWhole();
    return 0;
}
