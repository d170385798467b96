// Caption panels: window-like controls inside a form, with a header band
// (icon, caption, close / maximise / minimise buttons) on top or rotated to
// the left, a client area, a resize border, three window states and a
// flashing highlight. Every window of the desktop is one (TMDIFrame).
// User-interface thread only. Close with caFree releases the panel on the
// next turn of the event loop, as Qt's deleteLater does.
#pragma once

#include "controls/alignment.h"
#include "controls/desktop/active_control.h"

#include <QAbstractButton>
#include <QFlags>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>

class QTimer;

namespace controls {

enum class THeaderButton : unsigned { hbClose = 1, hbMaximize = 2, hbMinimize = 4 };
using THeaderButtons = QFlags<THeaderButton>;
enum class THeaderPosition { hpTop, hpLeft };
enum class TPanelOption : unsigned { poMoveable = 1, poSizeable = 2 };
using TPanelOptions = QFlags<TPanelOption>;
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

// The images a panel's icon is taken from.
class TCustomImageList : public QObject {
  Q_OBJECT

public:
  explicit TCustomImageList(QObject* Owner = nullptr, QSize Size = QSize(16, 16)) : QObject(Owner), fSize(Size) {}
  QSize Size() const { return fSize; }
  int Count() const { return int(fIcons.size()); }
  void Add(const QIcon& Icon) { fIcons.append(Icon); }
  QIcon Icon(int Index) const { return Index >= 0 && Index < fIcons.size() ? fIcons[Index] : QIcon(); }

private:
  QSize fSize;
  QList<QIcon> fIcons;
};

class TPanelHeader {
public:
  using TNotifyEvent = std::function<void(TPanelHeader* Sender)>;

  THeaderButtons Buttons() const { return fButtons; }
  void SetButtons(THeaderButtons Value);
  // Kept and reported, but nothing paints with it.
  TAlphaColor Color() const { return fColor; }
  void SetColor(TAlphaColor Value);
  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool Value);
  THeaderPosition Position() const { return fPosition; }
  void SetPosition(THeaderPosition Value);
  bool TinySize() const { return fTinySize; }
  void SetTinySize(bool Value);
  bool Visible() const { return fVisible; }
  void SetVisible(bool Value);
  int BtnSize() const { return fBtnSize; }
  // 5 when tiny, else 21.
  int HeaderSize() const { return fTinySize ? 5 : fSysSize; }

  // Changes are held back while locked; the last EndUpdate reports once.
  void BeginUpdate() { ++fIsLocked; }
  void EndUpdate();
  // Copies Buttons, Enabled, Position, TinySize and Visible in one update (not Color).
  void Assign(const TPanelHeader& Source);

  const TNotifyEvent& OnChange() const { return fOnChange; }
  void SetOnChange(TNotifyEvent Value) { fOnChange = std::move(Value); }

private:
  void Change();
  void VisibleChange() { if (fVisible) Change(); }

  THeaderButtons fButtons = THeaderButton::hbClose;
  TAlphaColor fColor = 0x20000000;
  bool fEnabled = true;
  THeaderPosition fPosition = THeaderPosition::hpTop;
  bool fTinySize = false;
  bool fVisible = true;
  int fBtnSize = 18;
  int fSysSize = 21;
  int fIsLocked = 0;
  int fChangeNo = 0;
  TNotifyEvent fOnChange;
};

class TCustomCaptionPanel;

// One header button; it paints itself in the panel's colours.
class TCaptionButton : public QAbstractButton {
  Q_OBJECT

public:
  TCaptionButton(TCustomCaptionPanel* Panel, THeaderButton Style, QWidget* Parent);
  THeaderButton Style() const { return fStyle; }
  // The colours of its state: fill and glyph.
  QColor FillColor() const;
  QColor GlyphColor() const;

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  TCustomCaptionPanel* fPanel;
  THeaderButton fStyle;
};

namespace detail {
class THeaderArea;
}

class TCustomCaptionPanel : public TCustomActiveControl {
  Q_OBJECT

public:
  using TAdjustEvent = std::function<void(TCustomCaptionPanel* Sender, QRectF& Bounds)>;
  using TCloseEvent = std::function<void(TCustomCaptionPanel* Sender, TCloseAction& Action)>;
  using TNotifyEvent = std::function<void(TCustomCaptionPanel* Sender)>;

  explicit TCustomCaptionPanel(QWidget* Parent = nullptr);
  ~TCustomCaptionPanel() override;

  void Maximize() { SetStatus(TWindowState::wsMaximized); }
  void Minimize() { SetStatus(TWindowState::wsMinimized); }
  void Restore() { SetStatus(TWindowState::wsNormal); }
  // The action starts as caFree; OnClose may change it.
  void Close();
  void Flash(bool Start);

  TWindowState Status() const { return fStatus; }
  void SetStatus(TWindowState Value);
  // True while the panel changes its own state.
  bool Resizing() const { return fResizing; }
  // The bounds the panel has, or gets back, in the normal state.
  QRectF NormalRect() const;

  const QString& Caption() const { return fCaption; }
  void SetCaption(const QString& Value);
  TAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TAlignment Value);
  // The caption as the header shows it.
  const QString& CaptionText() const { return fText; }
  TCustomImageList* Images() const { return fImages.data(); }
  void SetImages(TCustomImageList* Value);
  int ImageIndex() const { return fImageIndex; }
  void SetImageIndex(int Value);
  TPanelHeader& Header() { return *fHeader; }
  const TPanelHeader& Header() const { return *fHeader; }
  void SetHeader(const TPanelHeader& Value) { fHeader->Assign(Value); }
  TPanelOptions Options() const { return fOptions; }
  void SetOptions(TPanelOptions Value) { fOptions = Value; }
  bool RedFrame() const { return fRedFrameRect != nullptr; }
  void SetRedFrame(bool Value);

  QSizeF MinWinSize() const { return fMinWinSize; }
  int FlashCount() const { return fFlashCount; }
  // The running flash timer, none while the panel does not flash.
  QTimer* FlashTimer() const { return fFlashTimer.get(); }
  // Exactly one of: the activity is acComplete, the flash count is odd.
  bool Highlighted() const;
  TCaptionButton* Button(THeaderButton Kind) const;
  int BtnCount() const { return fBtnCount; }
  bool IconVisible() const;
  // Header parts in the panel's coordinates.
  QRect HeaderRect() const;
  QRect IconRect() const;

  const TAdjustEvent& OnAdjust() const { return fOnAdjust; }
  void SetOnAdjust(TAdjustEvent Value) { fOnAdjust = std::move(Value); }
  const TCloseEvent& OnClose() const { return fOnClose; }
  void SetOnClose(TCloseEvent Value) { fOnClose = std::move(Value); }
  const TNotifyEvent& OnIconClick() const { return fOnIconClick; }
  void SetOnIconClick(TNotifyEvent Value) { fOnIconClick = std::move(Value); }

  bool CanMove() const override;
  bool CanResize() const override;
  bool SizeConstraint(qreal& Width, qreal& Height) override;
  QRectF ClientRectF() const override;

  // A header button was clicked.
  void ButtonClicked(THeaderButton Kind);

protected:
  virtual void DoAdjust(QRectF& Bounds);
  virtual void DoClose(TCloseAction& Action);
  // The header was laid out again: the client area may have moved.
  virtual void HeaderRealigned() {}

  void AdjustBounds(QRectF& Bounds) override { DoAdjust(Bounds); }
  void UpdateClientColor() override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

private:
  void HeaderChanged();
  void ComputeMinSize();
  void LayoutHeader();
  void FlashStep();
  void RefreshCaption();
  // The header's thickness when it shows, else 0.
  int HeaderThickness() const;
  bool IconHit(const QPointF& Point) const;

  TAlignment fAlignment = TAlignment::taCenter;
  TCaptionButton* fButtons[3] = {nullptr, nullptr, nullptr};
  int fBtnCount = 0;
  QString fCaption;
  QString fText;
  std::unique_ptr<TPanelHeader> fHeader;
  int fFlashCount = 0;
  TPanelOptions fOptions = TPanelOptions(TPanelOption::poMoveable) | TPanelOption::poSizeable;
  TWindowState fStatus = TWindowState::wsNormal;
  QRectF fNormalRect;
  qreal fClientSize = 0;
  bool fResizing = false;
  TAdjustEvent fOnAdjust;
  TCloseEvent fOnClose;
  TNotifyEvent fOnIconClick;
  detail::THeaderArea* fHeaderArea = nullptr;
  QWidget* fRedFrameRect = nullptr;
  std::unique_ptr<QTimer> fFlashTimer;
  QPointer<TCustomImageList> fImages;
  int fImageIndex = -1;
  bool fIconPressed = false;
  QSizeF fMinWinSize;

  friend class detail::THeaderArea;
};

// The published caption panel.
class TCaptionPanel : public TCustomCaptionPanel {
  Q_OBJECT

public:
  using TCustomCaptionPanel::TCustomCaptionPanel;
};

}  // namespace controls
