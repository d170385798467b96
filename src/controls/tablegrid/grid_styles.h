// The colour schemes of the data grid: grid styles with four fixed colour
// items (fixed cells, focused cell, header titles, current row), the grid
// scheme holding such styles, and the grid styler that applies them to a
// TCustomDrunGrid (font, background, header colour and the five grid colours).
// User-interface thread only.
#pragma once

#include "foundation/style/color_schemes.h"

#include <memory>

namespace controls {

class TCustomDrunGrid;

// One of the four items of grid styles; owned by the styles, not by a collection.
class TZarelGridColors : public foundation::TZarelCustomColors, public foundation::IPublishedObject {
public:
  // Caption, BackColor, ForeColor, Specified.
  QList<foundation::TPublishedProperty> PublishedProperties() override;
  bool PropertyStored(const QString& Name) override;
};

class TZarelGridStyles : public foundation::TZarelCustomStyles, public foundation::IPublishedObject {
public:
  // The built-in colours of the four items when no scheme gives them.
  static constexpr foundation::TAlphaColor kFixedBack = 0xFFD3D3D3, kFixedFore = 0xFFA9A9A9;
  static constexpr foundation::TAlphaColor kFocusBack = 0xFF5DA9F2, kFocusFore = 0xFF000000;
  static constexpr foundation::TAlphaColor kTitleBack = 0xFFD3D3D3, kTitleFore = 0xFF000000;
  static constexpr foundation::TAlphaColor kCurrentBack = 0xFFAAD5FF, kCurrentFore = 0xFF000000;

  explicit TZarelGridStyles(QObject* Owner = nullptr);
  ~TZarelGridStyles() override;

  // Into grid styles: inside the target's change bracket, the base assignment
  // and then Current, Fixed, Focus and Title; into other styles the base only.
  void Assign(const rtl::TPersistent* Source) override;
  bool Customized() const override;
  std::unique_ptr<foundation::TZarelCustomStyles> NewInstance(QObject* Owner) const override {
    return std::make_unique<TZarelGridStyles>(Owner);
  }
  // The base reset; then each item gets its available colours, no specified
  // colour and the colours of the owning styler's scheme, else the built-in ones.
  void Reset() override;
  // The base update; then each item inherits from the defaults' item of the
  // same kind when the defaults are grid styles.
  void Update(const foundation::TZarelCustomStyles* Defaults) override;

  TZarelGridColors* Fixed() const { return fFixed.get(); }
  void SetFixed(const TZarelGridColors* Value) { fFixed->Assign(Value); }
  TZarelGridColors* Focus() const { return fFocus.get(); }
  void SetFocus(const TZarelGridColors* Value) { fFocus->Assign(Value); }
  TZarelGridColors* Title() const { return fTitle.get(); }
  void SetTitle(const TZarelGridColors* Value) { fTitle->Assign(Value); }
  TZarelGridColors* Current() const { return fCurrent.get(); }
  void SetCurrent(const TZarelGridColors* Value) { fCurrent->Assign(Value); }

  // Color, Font, Title, Fixed, Focus, Current.
  QList<foundation::TPublishedProperty> PublishedProperties() override;

private:
  enum TItemKind { ikFixed, ikFocus, ikTitle, ikCurrent };
  TZarelGridColors* Item(int Kind) const;
  void ResetItems();

  // Declaration order: fFixed, fFocus, fTitle, fCurrent.
  std::unique_ptr<TZarelGridColors> fFixed;
  std::unique_ptr<TZarelGridColors> fFocus;
  std::unique_ptr<TZarelGridColors> fTitle;
  std::unique_ptr<TZarelGridColors> fCurrent;
};

class TZarelGridScheme : public foundation::TZarelCustomScheme, public foundation::IPublishedObject {
  Q_OBJECT

public:
  using TZarelCustomScheme::TZarelCustomScheme;
  TZarelGridStyles* Styles() const { return static_cast<TZarelGridStyles*>(TZarelCustomScheme::Styles()); }
  void SetStyles(const TZarelGridStyles* Value) { TZarelCustomScheme::SetStyles(Value); }
  // Caption and Styles.
  QList<foundation::TPublishedProperty> PublishedProperties() override;
  bool PropertyStored(const QString& Name) override;

protected:
  // White background owning colour and font; Fixed specifies its back colour,
  // Focus, Title and Current both colours.
  std::unique_ptr<foundation::TZarelCustomStyles> CreateStyles() override;
};

class TZarelGridStyler : public foundation::TZarelCustomStyler {
  Q_OBJECT

public:
  explicit TZarelGridStyler(QObject* Owner = nullptr);
  ~TZarelGridStyler() override;

  TZarelGridScheme* Scheme() const { return static_cast<TZarelGridScheme*>(TZarelCustomStyler::Scheme()); }
  void SetScheme(TZarelGridScheme* Value) { TZarelCustomStyler::SetScheme(Value); }
  TZarelGridStyles* Styles() const { return static_cast<TZarelGridStyles*>(TZarelCustomStyler::Styles()); }
  void SetStyles(const TZarelGridStyles* Value) { TZarelCustomStyler::SetStyles(Value); }
  TCustomDrunGrid* Target() const;
  void SetTarget(TCustomDrunGrid* Value);

  // The base application, then the target grid takes the font, the
  // background, the header colour (effective back of Title) and its five
  // colours from Fixed, Focus and Current.
  void ApplyStyles() override;

protected:
  std::unique_ptr<foundation::TZarelCustomStyles> CreateStyles() override;
};

}  // namespace controls
