// What the test plug-in modules report back to the plug-in manager's tests:
// one line per call ("First:7" for a notification, "Setup:42" for a set-up).
// Defined by the test binary, which exports its symbols to the modules.
#pragma once

#include <QStringList>

namespace plugintest {

QStringList& Log();

}  // namespace plugintest
