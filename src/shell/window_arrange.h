// Rearranging the windows of one sheet: the geometry as pure functions
// (the allowed and suggested band counts, the grid of columns or lines that
// tiling also uses, the cascade) and the "Rearrange Windows" dialog that
// previews the result on a scaled image of the sheet before it applies it.
// The main window's Tile and Cascade commands apply a manner without showing
// the dialog. User-interface thread only.
#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <array>

#include "controls/desktop/mdi_types.h"
#include "forms/base_dialog.h"

class QGroupBox;
class QPainter;
class QRadioButton;

namespace controls {
class TZarelNumberEdit;
}

namespace shell {

class TMDIManager;

// Orientations: 0 columns (top to bottom), 1 lines (left to right).
inline constexpr int kArrangeColumns = 0;
inline constexpr int kArrangeLines = 1;

// Nearest integer, halves to the even neighbour.
int RoundHalfEven(double Value);

// Least, greatest and suggested band counts per orientation. The suggestion
// is at least 1, so that tiling and the default column count never divide by 0.
struct TArrangeLimits {
  std::array<int, 2> Min{0, 0};
  std::array<int, 2> Max{0, 0};
  std::array<int, 2> Norm{1, 1};
};
TArrangeLimits ComputeLimits(int Count, int Width, int Height);

// The orientation tiling takes: lines when their range of counts is wider.
int TileOrientation(const TArrangeLimits& Limits);

// Count windows in Bands columns or lines over Area, most recently used first:
// each band takes the remaining windows divided by the remaining bands,
// rounded up. Edges are rounded, and two neighbours share theirs exactly.
QList<QRect> ArrangeGrid(int Orientation, int Bands, const QRect& Area, int Count);

// Windows Width x Height at Positions distinct cascade steps of 20 pixels.
struct TCascadeGeometry {
  int Positions = 0;
  int Width = 0;
  int Height = 0;
};
TCascadeGeometry CascadeGeometry(int Width, int Height, int Count);
// The cascade's windows over a Width x Height area, most recently used first
// (it lies deepest, on top of the others).
QList<QRect> CascadeRects(int Width, int Height, int Count);

class TdlgWindowsRearrange : public forms::TdlgBaseOkCancel, public controls::IMDIObserver {
  Q_OBJECT

public:
  // The manners, as the radio buttons are numbered.
  enum TManner { amTile = 0, amVertical = 1, amHorizontal = 2, amCascade = 3 };

  explicit TdlgWindowsRearrange(TMDIManager* Manager);
  ~TdlgWindowsRearrange() override;

  // Opens the dialog for Sheet; OK arranges its windows.
  static int Display(TMDIManager* Manager, controls::TMDILayer* Sheet);
  // Tiles (Tile) or cascades the sheet's windows without showing the dialog.
  static void ArrangeWithoutDialog(TMDIManager* Manager, controls::TMDILayer* Sheet, bool Tile);

  void Init(controls::TMDILayer* Sheet);
  // Applies the checked manner to the real windows; snapping is off meanwhile.
  void Arrange();
  // Paints the windows of Sheet scaled by Scale into Image, the most recently
  // used one outlined as active when FirstActive.
  static bool PaintSheetPreview(double Scale, controls::TMDILayer* Sheet, QImage& Image, bool FirstActive);

  void MDIChanged(const controls::TMDIEvent& Event) override;

  QRadioButton* rbVertical() const { return fRadios[amVertical]; }
  QRadioButton* rbHorizontal() const { return fRadios[amHorizontal]; }
  QRadioButton* rbTile() const { return fRadios[amTile]; }
  QRadioButton* rbCascade() const { return fRadios[amCascade]; }
  controls::TZarelNumberEdit* neVertical() const { return fEdits[kArrangeColumns]; }
  controls::TZarelNumberEdit* neHorizontal() const { return fEdits[kArrangeLines]; }
  QWidget* Preview() const { return fPreview; }
  const TArrangeLimits& Limits() const { return fLimits; }
  const QList<controls::TMDIFrame*>& UnAllocated() const { return fUnAllocated; }
  const QList<QRect>& Rects() const { return fRects; }
  double ScaleBy() const { return fScaleBy; }
  QPoint CurrentPos() const { return fCurrentPos; }
  QRect CurrentRect() const { return fCurrentRect; }
  // The cached preview image; null when it must be painted again.
  const QImage& Bitmap() const { return fBitmap; }

  void UpdateControls();

protected:
  void FormShow() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void ComputeLimits(int Extra);
  void neChange(int Orientation);
  // Brings a valid number of the edit into the orientation's limits.
  void ClampEdit(int Orientation);
  // The valid number of an edit, or 0.
  int EditValue(int Orientation) const;
  bool Checked(TManner Manner) const;
  void PreviewPaint(QPainter& Canvas);
  void PaintPreviewImage();
  QRect SheetArea() const;
  QSize DesktopArea() const;

  TMDIManager* fMDIManager;
  controls::TMDILayer* fLayer = nullptr;
  QList<controls::TMDIFrame*> fUnAllocated;
  QList<QRect> fRects;
  TArrangeLimits fLimits;
  QRect fCurrentRect;
  QPoint fCurrentPos;
  double fScaleBy = 1.0;
  bool fShrinked = false;
  QImage fBitmap;
  bool fHasActiveFrame = false;
  bool fShowing = false;

  QGroupBox* gbStyle;
  std::array<QRadioButton*, 4> fRadios{};
  std::array<controls::TZarelNumberEdit*, 2> fEdits{};
  QWidget* Bevel;
  QWidget* fPreview;
};

}  // namespace shell
