// The styler a styled context hands to the window it opens. Colour schemes
// and their stylers live in the application foundation above this layer; the
// action contexts only carry the styler, so they see it through this interface.
#pragma once

namespace table {

class IVyxStyler {
public:
  // Re-applies the styler's styles to its target.
  virtual void ApplyStyles() = 0;

protected:
  ~IVyxStyler() = default;
};

}  // namespace table
