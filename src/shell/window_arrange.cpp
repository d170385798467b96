/*
 * Works out where the windows of one sheet go as columns, lines, tiles or a cascade, shows the
 * result on a reduced picture and then moves the real windows. The geometry functions depend only
 * on counts and sizes, so the preview and the final move share them. Init must run before
 * UpdateControls or Arrange: it collects the frames, most recently used first, and their
 * rectangles, and fUnAllocated and fRects stay parallel by index from then on. UpdateControls
 * turns fRects into preview pixels and drops the cached picture, which the next paint rebuilds.
 * Arrange ignores fRects and computes the bounds again at full size.
 */
#include "shell/window_arrange.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "controls/desktop/mdi_board.h"
#include "controls/desktop/mdi_frame.h"
#include "controls/desktop/mdi_layer.h"
#include "controls/edit/number_edit.h"
#include "foundation/text/translator.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"
#include "shell/desktop_manager.h"
#include "windows/base_child.h"

namespace shell {

namespace {

constexpr int kCascadeStep = 20;
constexpr QRgb kOutline = 0xFFADD8E6;        // light blue
constexpr QRgb kActiveOutline = 0xFF87CEFA;  // light sky blue

QString ArrangeText(const char* Key, const char* Default) {
  return foundation::Translator().Translate(QStringLiteral("SheetConsts"), QString::fromLatin1(Key),
                                            QString::fromUtf8(Default));
}

// A rectangle from rounded edges: neighbours that share an unrounded edge
// share the rounded one too.
QRect FromEdges(double Left, double Top, double Right, double Bottom) {
  // The size is the difference of the rounded edges, not a rounded size. Three columns over 100
  // pixels have edges at 0, 33.33, 66.67 and 100, which become 0, 33, 67 and 100: widths of 33, 34
  // and 33 without a gap or an overlap.
  const int left = RoundHalfEven(Left), top = RoundHalfEven(Top);
  return QRect(left, top, RoundHalfEven(Right) - left, RoundHalfEven(Bottom) - top);
}

QRect Scaled(const QRect& R, double Scale) {
  // Left plus width is the true far edge; QRect::right() lies one pixel short of it.
  return FromEdges(R.left() * Scale, R.top() * Scale, (R.left() + R.width()) * Scale, (R.top() + R.height()) * Scale);
}

// A preview of the content when the window's content offers one.
controls::IMDIChildPreview* PreviewOf(const controls::TMDIFrame* Frame) {
  controls::IMDIChild* child = controls::RealChild(Frame->Child());
  return child ? dynamic_cast<controls::IMDIChildPreview*>(child) : nullptr;
}

// The content's source rectangle for a preview of Target: the window's size
// less its sizing borders.
QRectF PreviewSource(const QRect& Target, double Scale) {
  const int border = QApplication::style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
  // Dividing by Scale leads back from preview pixels to the window's real size, so Scale must not
  // be 0.
  return QRectF(0, 0, RoundHalfEven(Target.width() / Scale) - 2 * border,
                RoundHalfEven(Target.height() / Scale) - 2 * border);
}

void PaintWindow(QPainter& Canvas, controls::TMDIFrame* Frame, const QRect& Target, double Scale, QRgb Outline) {
  if (controls::IMDIChildPreview* preview = PreviewOf(Frame)) {
    preview->DrawPreview(Canvas, PreviewSource(Target, Scale), QRectF(Target));
    return;
  }
  Canvas.setPen(QColor::fromRgba(Outline));
  Canvas.setBrush(Qt::white);
  // A one-pixel pen draws the right and bottom lines just outside the given size, so the rectangle
  // is made one pixel smaller to stay within Target.
  Canvas.drawRect(Target.adjusted(0, 0, -1, -1));
}

}  // namespace

// ---- Geometry -------------------------------------------------------------------------------

int RoundHalfEven(double Value) { return int(std::nearbyint(Value)); }

// Six windows on 1200 x 800 give h = 6 * 1200 / 800 = 9 for columns: at least 1, as 9 / 1 does not
// exceed 9, at most min(1200 / 160, 6) = 6, and the root of 9 / 0.9, about 3.16, suggests 3. Lines
// give h = 4, a suggestion of 2 and the same range of 1 to 6. With no windows the range is 0 to 0,
// while the suggestion stays 1.
TArrangeLimits ComputeLimits(int Count, int Width, int Height) {
  TArrangeLimits limits;
  for (int o = kArrangeColumns; o <= kArrangeLines; ++o) {
    const int a = o == kArrangeColumns ? Width : Height;
    const int b = o == kArrangeColumns ? Height : Width;
    // With m equal groups each window's side ratio is h / m².
    const double h = b > 0 ? double(Count) * a / b : 0.0;
    // Bands are added until the side ratio is 9 or less. For h = 40 that takes three, since 40 / 4
    // is still 10 and 40 / 9 is about 4.4.
    int least = 1;
    while (h / (double(least) * least) > 9.0) ++least;
    // One window on a very wide or very tall area rounds the suggestion to 0;
    // tiling and the default column count divide by it.
    limits.Norm[o] = std::max(1, std::min(RoundHalfEven(std::sqrt(h / 0.9)), Count));
    limits.Min[o] = std::min(least, Count);
    // The pixel rule allows one column per 160 pixels or one line per 80, but Max never drops
    // below Min; std::clamp in ClampEdit needs that order.
    limits.Max[o] = std::max(limits.Min[o], std::min(a / (o == kArrangeColumns ? 160 : 80), Count));
  }
  return limits;
}

int TileOrientation(const TArrangeLimits& Limits) {
  // Equal ranges give columns.
  return Limits.Max[0] - Limits.Min[0] < Limits.Max[1] - Limits.Min[1] ? kArrangeLines : kArrangeColumns;
}

QList<QRect> ArrangeGrid(int Orientation, int Bands, const QRect& Area, int Count) {
  VYX_ASSERT(Bands >= 1, "No bands to arrange in");
  const bool columns = Orientation == kArrangeColumns;
  const double w = Area.width(), h = Area.height();
  const double band = (columns ? w : h) / Bands;
  QList<QRect> result;
  result.reserve(Count);
  // g counts the bands not yet opened and starts one too high, because the first window opens band
  // 0 at once. r is what was left when the current band opened, u its first window. Five windows
  // in three bands: band 0 takes ceil(5 / 3) = 2, band 1 takes ceil(3 / 2) = 2, band 2 takes the
  // last one. With more bands than windows the surplus bands stay empty.
  int g = Bands + 1, r = Count, u = 0, index = -1;
  double step = 0;
  for (int j = 0; j < Count; ++j) {
    const int per = (r + g - 1) / g;
    if ((j - u) % per == 0) {
      ++index;
      --g;
      r -= j - u;
      // The windows of a band share its whole length, so a shorter last band gets larger windows.
      step = (columns ? h : w) / ((r + g - 1) / g);
      u = j;
    }
    // Both ends from their own index, so that a window's far edge is the
    // very value its neighbour's near edge is computed from.
    const double across0 = index * band, across1 = (index + 1) * band;
    const double along0 = (j - u) * step, along1 = (j - u + 1) * step;
    if (columns)
      result << FromEdges(Area.left() + across0, Area.top() + along0, Area.left() + across1, Area.top() + along1);
    else
      result << FromEdges(Area.left() + along0, Area.top() + across0, Area.left() + along1, Area.top() + across1);
  }
  return result;
}

TCascadeGeometry CascadeGeometry(int Width, int Height, int Count) {
  // Five windows on 1200 x 800 become 1100 x 700 each. Forty would leave a height of 0, below a
  // quarter of 800, so the height is set to a third, 266, with 266 / 10 + 1 = 27 positions, and
  // the width follows as 1200 - 27 * 20 = 660.
  int p = Width - kCascadeStep * Count, q = Height - kCascadeStep * Count, c = Count + 1;
  if (p < Width / 4) {
    p = Width / 3;
    // The remaining two thirds hold 2p / 20 = p / 10 steps, and the unshifted position adds one.
    c = p / 10 + 1;
    q = Height - kCascadeStep * c;
  }
  if (q < Height / 4) {
    q = Height / 3;
    c = q / 10 + 1;
    p = Width - kCascadeStep * c;
  }
  return {c, p, q};
}

QList<QRect> CascadeRects(int Width, int Height, int Count) {
  const TCascadeGeometry g = CascadeGeometry(Width, Height, Count);
  QList<QRect> result(Count);
  // The least recently used window takes the first position.
  for (int i = 0; i < Count; ++i) {
    // Once the positions are used up the cascade starts again at the corner: with 27 positions,
    // the 28th window has offset 0.
    const int offset = (i % g.Positions) * kCascadeStep;
    result[Count - 1 - i] = QRect(offset, offset, g.Width, g.Height);
  }
  return result;
}

// ---- The dialog -----------------------------------------------------------------------------

TdlgWindowsRearrange::TdlgWindowsRearrange(TMDIManager* Manager) : fMDIManager(Manager) {
  VYX_ASSERT(Manager != nullptr, "No desktop manager");
  setObjectName(QStringLiteral("dlgWindowsRearrange"));
  setWindowTitle(ArrangeText("RearrangeCaption", "Rearrange Windows"));
  resize(600, 300);

  gbStyle = new QGroupBox(ArrangeText("RearrangeManner", " Manner "), this);
  gbStyle->setObjectName(QStringLiteral("gbStyle"));
  gbStyle->setGeometry(8, 8, 270, 180);
  auto* grid = new QGridLayout(gbStyle);
  const auto radio = [this](TManner Manner, const char* Name, const QString& Caption) {
    auto* button = new QRadioButton(Caption, gbStyle);
    button->setObjectName(QString::fromLatin1(Name));
    fRadios[Manner] = button;
    // The signal comes from the button switched off as well as from the one switched on, so one
    // change of manner can run UpdateControls twice.
    connect(button, &QRadioButton::toggled, this, [this] { UpdateControls(); });
    return button;
  };
  const auto edit = [this](int Orientation, const char* Name) {
    auto* number = new controls::TZarelNumberEdit(gbStyle);
    number->setObjectName(QString::fromLatin1(Name));
    number->SetFormat(controls::nefInteger);
    number->SetMaxLength(2);
    number->setMaxLength(2);
    number->setFixedWidth(48);
    number->setEnabled(false);
    fEdits[Orientation] = number;
    // textChanged also reports text set by code, so the counts written by FormShow and ClampEdit
    // pass through neChange too.
    connect(number, &QLineEdit::textChanged, this, [this, Orientation] { neChange(Orientation); });
    return number;
  };
  grid->addWidget(radio(amVertical, "rbVertical", ArrangeText("RearrangeVertical", "Top to bottom, columns:")), 0, 0);
  grid->addWidget(edit(kArrangeColumns, "neVertical"), 0, 1);
  grid->addWidget(radio(amHorizontal, "rbHorizontal", ArrangeText("RearrangeHorizontal", "Left to right, lines:")),
                  1, 0);
  grid->addWidget(edit(kArrangeLines, "neHorizontal"), 1, 1);
  grid->addWidget(radio(amTile, "rbTile", ArrangeText("RearrangeTile", "Tile")), 2, 0, 1, 2);
  grid->addWidget(radio(amCascade, "rbCascade", ArrangeText("RearrangeCascade", "Cascade")), 3, 0, 1, 2);
  // These two need a band count; FormShow enables them after it has filled in the edits.
  rbVertical()->setEnabled(false);
  rbHorizontal()->setEnabled(false);

  auto* bevel = new QFrame(this);
  bevel->setObjectName(QStringLiteral("Bevel"));
  bevel->setFrameShape(QFrame::Box);
  bevel->setStyleSheet(QStringLiteral("QFrame#Bevel { border: 1px solid #d3d3d3; }"));
  bevel->setGeometry(286, 14, 306, 174);
  Bevel = bevel;
  auto* inner = new QHBoxLayout(bevel);
  inner->setContentsMargins(2, 2, 2, 2);
  fPreview = new QWidget(bevel);
  fPreview->setObjectName(QStringLiteral("Preview"));
  // The filter does the painting, so a plain QWidget serves as the preview.
  fPreview->installEventFilter(this);
  inner->addWidget(fPreview);
}

// Detaching an observer that was never attached does nothing.
TdlgWindowsRearrange::~TdlgWindowsRearrange() { fMDIManager->Detach(this); }

int TdlgWindowsRearrange::Display(TMDIManager* Manager, controls::TMDILayer* Sheet) {
  auto dialog = forms::CreateForm<TdlgWindowsRearrange>(Manager);
  dialog->Init(Sheet);
  // From here on a window closed while the dialog is open is dropped through MDIChanged; the
  // destructor detaches the dialog again.
  Manager->Attach(dialog.get());
  const int result = dialog->exec();
  if (result == forms::mrOk) dialog->Arrange();
  return result;
}

void TdlgWindowsRearrange::ArrangeWithoutDialog(TMDIManager* Manager, controls::TMDILayer* Sheet, bool Tile) {
  auto dialog = forms::CreateForm<TdlgWindowsRearrange>(Manager);
  // Init has to come before the button is checked, because checking it runs UpdateControls, which
  // reads the sheet. FormShow does not run here, so Arrange relies on the limits that Init
  // computed.
  dialog->Init(Sheet);
  (Tile ? dialog->rbTile() : dialog->rbCascade())->setChecked(true);
  dialog->Arrange();
}

void TdlgWindowsRearrange::Init(controls::TMDILayer* Sheet) {
  VYX_ASSERT(Sheet != nullptr, "No sheet to arrange");
  fLayer = Sheet;
  fUnAllocated.clear();
  fRects.clear();
  for (int i = 0; i < Sheet->Count(); ++i) {
    controls::TMDIFrame* frame = Sheet->GetMRU(i);
    fUnAllocated << frame;
    const QRectF bounds = frame->BoundsRect();
    // These are sheet coordinates; the first UpdateControls converts them to preview pixels.
    fRects << FromEdges(bounds.left(), bounds.top(), bounds.right(), bounds.bottom());
  }
  ComputeLimits(0);
}

QRect TdlgWindowsRearrange::SheetArea() const {
  const QRectF area = fLayer->WorkArea();
  return FromEdges(area.left(), area.top(), area.left() + area.width(), area.top() + area.height());
}

QSize TdlgWindowsRearrange::DesktopArea() const {
  controls::TMDIBoard* board = fLayer->Owner();
  QWidget* panel = board ? board->Panel() : nullptr;
  return panel ? panel->size() : SheetArea().size();
}

void TdlgWindowsRearrange::ComputeLimits(int Extra) {
  const QRect area = SheetArea();
  // The qualifier is needed because the member of the same name hides the free function. Extra
  // corrects the sheet's own count, as when a closing frame is still included in it.
  fLimits = shell::ComputeLimits(fLayer->Count() + Extra, area.width(), area.height());
}

bool TdlgWindowsRearrange::Checked(TManner Manner) const { return fRadios[Manner]->isChecked(); }

int TdlgWindowsRearrange::EditValue(int Orientation) const {
  const controls::TZarelNumberEdit* number = fEdits[Orientation];
  return number->Valid() ? int(number->AsInteger()) : 0;
}

void TdlgWindowsRearrange::FormShow() {
  forms::TdlgBaseOkCancel::FormShow();
  windows::TfrBaseChild* active = fMDIManager->ActiveChild();
  fHasActiveFrame = active && active->Frame() && active->Frame()->Layer() == fLayer;
  // The column count follows from the suggested lines: six windows with two suggested lines give
  // three columns. fShowing is still false on the first showing, so these texts are clamped but do
  // not yet start UpdateControls.
  neVertical()->setText(QString::number(fUnAllocated.size() / fLimits.Norm[kArrangeLines]));
  neHorizontal()->setText(QString::number(fLimits.Norm[kArrangeLines]));
  rbTile()->setEnabled(true);
  rbVertical()->setEnabled(true);
  rbHorizontal()->setEnabled(true);
  fShowing = true;
  UpdateControls();
}

void TdlgWindowsRearrange::ClampEdit(int Orientation) {
  controls::TZarelNumberEdit* number = fEdits[Orientation];
  // Text that is not a valid number is left alone, so the edit can be emptied while typing;
  // EditValue then yields 0 and OK is disabled.
  if (!number->Valid()) return;
  const int64_t value = number->AsInteger();
  const int64_t clamped = std::clamp<int64_t>(value, fLimits.Min[Orientation], fLimits.Max[Orientation]);
  // The corrected text comes back through neChange, already in range.
  if (clamped != value) number->setText(QString::number(clamped));
}

void TdlgWindowsRearrange::neChange(int Orientation) {
  ClampEdit(Orientation);
  if (fShowing) UpdateControls();
}

void TdlgWindowsRearrange::UpdateControls() {
  const int count = int(fUnAllocated.size());
  // Qt does not let the checked button of an exclusive group be unchecked, so exclusivity is
  // lifted for a moment. Blocking the signals keeps toggled from calling this method again.
  if (count == 0) {
    for (QRadioButton* button : fRadios) {
      const QSignalBlocker quiet(button);
      button->setAutoExclusive(false);
      button->setChecked(false);
      button->setAutoExclusive(true);
      button->setEnabled(false);
    }
  }
  const int columns = EditValue(kArrangeColumns), lines = EditValue(kArrangeLines);
  const bool ok = Checked(amTile) || Checked(amCascade) || (Checked(amVertical) && columns > 0) ||
                  (Checked(amHorizontal) && lines > 0);
  OkButton()->setEnabled(ok);
  neVertical()->setEnabled(Checked(amVertical));
  neHorizontal()->setEnabled(Checked(amHorizontal));

  // The sheet image keeps its aspect ratio and is centred in the paint box.
  const QSize desktop = DesktopArea();
  const double wa = std::max(1, desktop.width()), ha = std::max(1, desktop.height());
  const double wp = std::max(1, fPreview->width()), hp = std::max(1, fPreview->height());
  int dx = 0, dy = 0;
  // The tighter side sets the scale. A 1200 x 800 desktop in a 300 x 170 box has ratios of 1.5 and
  // 1.76, so the height decides: scale 0.2125, image width 255, and dx = 45 / 2 = 22.
  if (wa / ha <= wp / hp) {
    fScaleBy = hp / ha;
    dx = int(std::trunc(wp - wa * fScaleBy)) / 2;
  } else {
    fScaleBy = wp / wa;
    dy = int(std::trunc(hp - ha * fScaleBy)) / 2;
  }
  fCurrentPos = QPoint(dx, dy);
  // The rectangle starts at 0, 0 because it is measured inside the image; PreviewPaint adds
  // fCurrentPos when it draws.
  fCurrentRect = QRect(0, 0, RoundHalfEven(wp - dx) - dx, RoundHalfEven(hp - dy) - dy);

  if (!ok) {
    // Without a usable manner the windows appear where they are now. fShrinked prevents a second
    // scaling of rectangles that are already in preview pixels.
    if (!fShrinked)
      for (QRect& rect : fRects) rect = Scaled(rect, fScaleBy);
  } else if (Checked(amCascade)) {
    // The cascade is computed at full size and scaled afterwards, because its step is a fixed
    // number of real pixels. At scale 0.2125 the fourth window is offset by 12.75, rounded to 13.
    const TCascadeGeometry g = CascadeGeometry(RoundHalfEven(wa), RoundHalfEven(ha), count);
    for (int i = 0; i < count; ++i) {
      const int offset = RoundHalfEven(fScaleBy * (i % g.Positions) * kCascadeStep);
      fRects[count - 1 - i] =
          QRect(offset, offset, RoundHalfEven(g.Width * fScaleBy), RoundHalfEven(g.Height * fScaleBy));
    }
  } else if (Checked(amTile)) {
    const int o = TileOrientation(fLimits);
    fRects = ArrangeGrid(o, fLimits.Norm[o], fCurrentRect, count);
  } else {
    const int o = Checked(amVertical) ? kArrangeColumns : kArrangeLines;
    fRects = ArrangeGrid(o, o == kArrangeColumns ? columns : lines, fCurrentRect, count);
  }
  fShrinked = true;
  // A null image makes the next paint build a new one, so several changes in a row cost one
  // repaint of the windows.
  fBitmap = QImage();
  fPreview->update();
}

void TdlgWindowsRearrange::Arrange() {
  controls::TSnapping& snapping = fMDIManager->Snapping();
  const bool snapped = snapping.Switch(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Restores the cursor and the former snapping state on every way out, including the early return
  // below.
  const rtl::ScopeGuard restore([&snapping, snapped] {
    QApplication::restoreOverrideCursor();
    snapping.Switch(snapped);
  });
  const int count = int(fUnAllocated.size());
  // Scaling the preview rectangles back up would magnify their rounding, so the layout is computed
  // afresh on the real area. With no manner checked, bounds stays empty and nothing moves.
  const QRect area = SheetArea();
  QList<QRect> bounds;
  if (Checked(amCascade)) {
    bounds = CascadeRects(area.width(), area.height(), count);
  } else if (Checked(amTile)) {
    const int o = TileOrientation(fLimits);
    bounds = ArrangeGrid(o, fLimits.Norm[o], area, count);
  } else if (Checked(amVertical) || Checked(amHorizontal)) {
    const int o = Checked(amVertical) ? kArrangeColumns : kArrangeLines;
    const int bands = EditValue(o);
    if (bands <= 0) return;
    bounds = ArrangeGrid(o, bands, area, count);
  }
  for (int i = 0; i < bounds.size(); ++i) {
    controls::TMDIFrame* frame = fUnAllocated[i];
    frame->Restore();
    frame->SetBounds(QRectF(bounds[i]));
  }
}

bool TdlgWindowsRearrange::PaintSheetPreview(double Scale, controls::TMDILayer* Sheet, QImage& Image,
                                             bool FirstActive) {
  QPainter canvas(&Image);
  QRgb outline = kOutline;
  // Runs from the least to the most recently used, so the latter is painted on top and is the only
  // one that can get the active outline.
  for (int i = Sheet->Count() - 1; i >= 0; --i) {
    controls::TMDIFrame* frame = Sheet->GetMRU(i);
    if (i == 0 && FirstActive) outline = kActiveOutline;
    const QRectF bounds = frame->BoundsRect();
    const QRect target = FromEdges(bounds.left() * Scale, bounds.top() * Scale, (bounds.left() + bounds.width()) * Scale,
                                   (bounds.top() + bounds.height()) * Scale);
    PaintWindow(canvas, frame, target, Scale, outline);
  }
  return true;
}

void TdlgWindowsRearrange::PaintPreviewImage() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const rtl::ScopeGuard restore([] { QApplication::restoreOverrideCursor(); });
  // At least one pixel each way: a QImage without size is null, which could not be painted on and
  // would count as a missing cache.
  QImage image(fCurrentRect.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor::fromRgba(fMDIManager->Color()));
  {
    // The inner block ends this painter before PaintSheetPreview opens its own, since an image
    // takes one painter at a time.
    QPainter canvas(&image);
    QRgb outline = kOutline;
    // From the last to the first, so that the most recently used lies on top.
    for (qsizetype i = fRects.size() - 1; i >= 0; --i) {
      if (i == 0 && fHasActiveFrame) outline = kActiveOutline;
      PaintWindow(canvas, fUnAllocated[i], fRects[i], fScaleBy, outline);
    }
  }
  controls::TMDIBoard* board = fLayer->Owner();
  // The board's first sheet is drawn over the arranged one, unless it is the one being arranged.
  // Its front window gets the active outline when the active window is not on the arranged sheet.
  if (board && board->Count() > 0 && board->GetItem(0) != fLayer)
    PaintSheetPreview(fScaleBy, board->GetItem(0), image, !fHasActiveFrame);
  fBitmap = image;
}

void TdlgWindowsRearrange::PreviewPaint(QPainter& Canvas) {
  if (fBitmap.isNull()) PaintPreviewImage();
  Canvas.drawImage(fCurrentPos, fBitmap);
}

bool TdlgWindowsRearrange::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == fPreview && Event->type() == QEvent::Paint) {
    QPainter canvas(fPreview);
    PreviewPaint(canvas);
    return true;
  }
  // A resize can arrive before Init has set the sheet, which UpdateControls needs.
  if (Watched == fPreview && Event->type() == QEvent::Resize && fLayer) UpdateControls();
  return forms::TdlgBaseOkCancel::eventFilter(Watched, Event);
}

void TdlgWindowsRearrange::MDIChanged(const controls::TMDIEvent& Event) {
  if (Event.Event != controls::TMDIEventType::mdiFrameClosed || fLayer == nullptr || Event.Layer != fLayer->Index())
    return;
  if (Event.Frame < 0 || Event.Frame >= fLayer->Count()) return;
  // The event gives a position in the sheet's own order, while fUnAllocated is in order of use, so
  // the entry is found by its pointer.
  const qsizetype index = fUnAllocated.indexOf(fLayer->GetItem(Event.Frame));
  if (index < 0) return;
  fUnAllocated.removeAt(index);
  fRects.removeAt(index);
  // The closing frame is still counted by the sheet, hence the -1.
  ComputeLimits(-1);
  // Lower limits may correct both edits. With fShowing off, those corrections do not each refresh
  // the dialog; the single call at the end does.
  const bool showing = std::exchange(fShowing, false);
  for (int o = kArrangeColumns; o <= kArrangeLines; ++o) ClampEdit(o);
  fShowing = showing;
  UpdateControls();
}

}  // namespace shell
