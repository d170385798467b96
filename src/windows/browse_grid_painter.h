// The table window's grid painter: installed over whatever painter the grid
// had (usually the browse styler's), it lets that painter draw every part of
// the grid except the header cells of existing columns, which it draws itself
// so that it can shade the headers of the columns the user filter tests.
// The window installs it when a context is bound and restores the saved
// painter when the context is unbound. User-interface thread only.
#pragma once

#include "controls/grid/grid_painter.h"
#include "rtl/ref.h"

namespace windows {

class TfrBaseBrowse;

// What the window needs of its painter beyond painting.
class IBrowseGridPainterInner : public virtual rtl::IInterface {
public:
  virtual TfrBaseBrowse* Browser() const = 0;
  // Puts the painter the grid had before back into the grid and forgets it.
  virtual void RestorePainter() = 0;
};

class TBrowseGridPainter : public controls::TDrunGridPainter, public IBrowseGridPainterInner {
public:
  // Shading laid over the header of a filtered column.
  static constexpr controls::TAlphaColor kFilteredHeaderColor = 0xFF000000;
  static constexpr double kFilteredHeaderOpacity = 0.1;

  // Keeps the window and the grid's current painter; installing this painter
  // is the window's step.
  explicit TBrowseGridPainter(TfrBaseBrowse* Browser);

  void Paint(const controls::TZarelDrawInfo& Info, const controls::TRect& Rect) override;

  TfrBaseBrowse* Browser() const override { return fBrowser; }
  void RestorePainter() override;
  const rtl::Ref<controls::IZarelPainter>& Saved() const { return fPainter; }

protected:
  void PaintHeaderExtras(const controls::TRect& Rect, controls::TDrunGridColumn* Column) override;
  void PaintTextPart(const controls::TRect& Rect, const QString& Text) override;

private:
  TfrBaseBrowse* fBrowser;
  rtl::Ref<controls::IZarelPainter> fPainter;
};

}  // namespace windows
