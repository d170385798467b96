// A frame around a colour combo box with one Selected colour (ARGB): the
// named colours are listed with a swatch; a colour outside them is added as
// its own item when selected.
#pragma once

#include "forms/base_form.h"

#include <cstdint>

class QComboBox;

namespace forms {

class TfrmColorBox : public TfrBase {
  Q_OBJECT

public:
  explicit TfrmColorBox(QWidget* Parent = nullptr);

  uint32_t Selected() const;
  void SetSelected(uint32_t Value);
  QComboBox* Combo() const { return fCombo; }

protected:
  void resizeEvent(QResizeEvent* Event) override;

private:
  QComboBox* fCombo;
};

}  // namespace forms
