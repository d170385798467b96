// The securities edition's message texts: the English defaults of its keys in
// the shared catalogue (ConstText), registered once before any window exists.
// The words they fill in (${ccp_repo}, ${normal_b} ...) are the variables of
// the edition's language resource "English_RKKV_lng".
#pragma once

#include <QString>
#include <span>

namespace edition {

struct TEditionText {
  const char* Key;
  const char16_t* Text;
};

// The edition's entries in registration order.
std::span<const TEditionText> EditionTexts();

// Registers the entries in the shared catalogue; calls after the first do nothing.
void InitEditionTexts();

}  // namespace edition
