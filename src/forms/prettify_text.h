// The typography of task-dialog texts: straight quotes become typographic
// ones (« » in any language but English, “ ” in English), a spaced hyphen an
// em dash, punctuation gets its following space, runs of blanks collapse,
// ampersands are doubled, and runs of characters longer than a line get a
// blank after a break character so that paths and addresses can wrap.
#pragma once

#include <QString>

namespace forms {

QString PrettifyText(const QString& Text, bool English, int LineLimit);

}  // namespace forms
