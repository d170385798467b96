// The fixed texts of the task dialog: button captions by modal result and the
// captions of its switches, check box and footnote, kept with their English
// defaults in the translation section "Dialog_Default_Constants".
#pragma once

#include <QString>

namespace foundation {
class TConsts;
}

namespace forms {

// The catalogue of section "Dialog_Default_Constants".
foundation::TConsts& DialogConsts();
// The translated text of a key of that section.
QString DialogText(const QString& Key);

// The caption of a button code (bit 65536 ignored): its key's text, or the
// code in hexadecimal, "0x%x", for a code without a key.
QString ButtonCaptionOf(int Code);

}  // namespace forms
