// The texts of the updater and its download dialog (section "UpdateApp"),
// keyed as the translation keys them, with their built-in English defaults.
#pragma once

#include "foundation/text/message_catalogue.h"

#include <QString>

namespace connection {

class TUpdateAppTexts : public foundation::TConsts {
public:
  static TUpdateAppTexts& Instance();

private:
  TUpdateAppTexts();
};

// The text of a key of section "UpdateApp" in the current language.
QString UpdateText(const QString& Key);

}  // namespace connection
