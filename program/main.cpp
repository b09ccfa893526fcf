// The program entry: prepares the per-user files, points the toolkit at the
// skin archive, shows the main window and runs the one event loop.

#include "carried_files.h"
#include "end_signals.h"
#include "main_dlg.h"
#include "paths.h"
#include "qt_translation.h"
#include "skin_archive.h"
#include "skin_fonts.h"

#include <QApplication>
#include <QString>
#include <csignal>

int main(int argc, char** argv) {
    // Output into a pipe whose reader has gone (`qzvphone | head`, a pipeline
    // ended by the same Ctrl-C) fails as a write instead of killing the run.
    signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    // The main window hides to the tray and other windows come and go: only
    // the quit sequence ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // From here SIGTERM, SIGHUP and SIGINT end the run through the quit's
    // steps, once the main loop runs.
    CatchEndSignals();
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
    // A layout that cannot be built has been told, and nothing is saved.
    auto* mainWindow = new CMainDlgWnd();
    if (mainWindow->Create(QStringLiteral("KORVEL QZV T47"), 280, 430)) {
        mainWindow->CenterWindow();
        mainWindow->show();
        SetEndOnSignal([mainWindow] { mainWindow->EndRun(); });
        QApplication::exec();
    }
    // The stack has ended with the loop: exit leaves the database whole.
    return 0;
}
