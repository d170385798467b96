// What the stand-ins of the edition's plug-in packages report back to the
// plug-in manager's tests: one line per set-up, "<plug-in>:<text>", the text
// "<none>" when the set-up had none. Defined by the test binary, which
// exports its symbols to the modules.
#pragma once

#include <QStringList>

namespace kvplugintest {

QStringList& Log();

}  // namespace kvplugintest
