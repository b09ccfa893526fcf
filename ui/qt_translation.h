#pragma once

// Qt's own texts (the standard buttons of message boxes, the folder picker)
// in the program's language, Chinese, from Qt's translations installed on
// the system (Debian qt6-translations-l10n). Call once the application object
// exists; later calls change nothing. False when the translation is missing:
// Qt's texts then stay English.
bool InstallQtTranslation();
