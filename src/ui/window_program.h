// The window program: the Qt application around the main window. mirovan runs it when the
// arguments ask for the window (none, or one FILE), after the language is chosen.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "core/texts.h"

class QCoreApplication;

namespace mirovan {

class MainDialog;

// True when Qt has somewhere to show a window: DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is
// set and not empty. Without any of them Qt aborts with a core dump instead of a message.
bool displayAvailable();

// Installs Qt's own translations (file dialogs, message-box buttons, the overwrite question)
// for the interface language: qtbase_fr.qm from Qt's translation folder under French, nothing
// under English. Returns whether a translation was installed; without the file Qt stays English.
bool installQtTranslations(QCoreApplication& application, Language language);

// With a single argument naming something that exists, loads it (with the load's messages);
// otherwise does nothing and reports nothing.
void loadStartFile(MainDialog& window, const std::vector<std::string>& arguments);

// Runs the window until it ends, with the file of a single argument loaded. Without a display
// it writes how to convert without a window on `errors` and returns 2; otherwise it returns 0.
int runWindow(int& argc, char** argv, const std::vector<std::string>& arguments, std::ostream& errors);

}  // namespace mirovan
