// The one-click order strip of the edition's order book: two priced buttons
// (the left sells into the bids, the right buys from the offers), each showing
// the price at which the entered quantity fully fills against the opposite
// side of the book, the weighted average price beside it and the spread box
// between them. A click opens the order (or negotiated-deal) dialog pre-filled,
// or in turbo mode sends the transaction at once after validation and the
// usual confirmation. The order book window owns the frame and hands it the
// security row, its display context and the quote lines after every rebuild;
// the frame knows nothing else of the book. It reaches the program through
// ITurboOrderHost (the main window's answers: TurboOrderProgramHost()).
// User-interface thread only.
#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "forms/base_form.h"
#include "marketdata/valuesets/value_sets.h"
#include "rtl/ref.h"
#include "rtl/variant.h"
#include "table/fixed/fixed.h"
#include "table_actions/context.h"
#include "windows/quote_lines.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPainter;

namespace table {
class TVyxParams;
class TVyxRecord;
class TVyxTable;
}  // namespace table

namespace controls {
class TZarelNumberEdit;
}  // namespace controls

namespace foundation {
class TZarelCustomColors;
}  // namespace foundation

namespace edition {

// The counterparty firm code the one-click negotiated deals name: the edition
// profile's option, its default without a profile.
QString TurboDealCpFirmID();

// What the one-click frame needs of the program. The program's answers come
// from the edition's main window, its facade and market (TurboOrderProgramHost);
// tests give their own.
class ITurboOrderHost {
public:
  virtual ~ITurboOrderHost() = default;

  // ---- The security and its board ----
  // The board's order-method word of the security row; 0 when unknown.
  virtual uint32_t BoardOrderMethods(table::TVyxRecord* Security) = 0;
  virtual char16_t InstrumentType(table::TVyxRecord* Security) = 0;
  virtual int MinStepDecimals(table::TVyxRecord* Security, bool Official) = 0;
  // Value rounded to the ordinary (non-official) price step, up or down.
  virtual double RoundToMinStep(table::TVyxRecord* Security, double Value, bool Up) = 0;
  virtual table::TFixed LotSize(table::TVyxRecord* Security) = 0;
  // The lookup text of the security's CURRENCYID.
  virtual QString CurrencyText(table::TVyxRecord* Security) = 0;
  // The CCP REPO order value of Lots lots (the what-if engine); false when it
  // cannot be computed.
  virtual bool CalcRepoValue(table::TVyxRecord* Security, int64_t Lots, double& Value) = 0;

  // ---- The user ----
  virtual bool IsAdministrator() = 0;
  // The user may use the main window's OrderFromMenu or CcpRepoOrderFromMenu.
  virtual bool MayEnterOrders() = 0;
  // The user's firm kind is corporate.
  virtual bool IsCorporate() = 0;
  virtual QString UserFirmID() = 0;
  // The default of a value set for Board; unassigned when none.
  virtual rtl::Variant ValueSetDefault(marketdata::TValueSetType Set, const QString& Board) = 0;
  // The local table SYS_BROKERREFS; nullptr when the store has none.
  virtual table::TVyxTable* BrokerRefs() = 0;

  // ---- Sending ----
  // The dialog class names the main window chooses; empty when none fits.
  virtual QString OrderDialogClass() = 0;
  virtual QString NegdealDialogClass(char16_t InstrType, uint32_t OrderMethods) = 0;
  virtual QString CcpRepoOrderDialogClass(char16_t InstrType) = 0;
  // The client-side validation in batch mode without abort: a modal result, 6 goes on.
  virtual int ValidateTransaction(const QString& Name, table::TVyxParams* Params) = 0;
  // The usual confirmation with the prompt of DialogClass for entry mode
  // (shown only when the user's option asks); true to send.
  virtual bool ConfirmTransaction(const QString& DialogClass, const QString& Name,
                                  const table::TVyxParams* Params) = 0;
  // Sends without a dialog; the execution path reports errors.
  virtual void ExecuteNoUI(const QString& Name, const table::TVyxParams* Params) = 0;
  // Opens the pre-filled dialog in entry mode.
  virtual void ShowOrderDialog(table::TVyxParams* Params) = 0;
  virtual void ShowNegdealDialog(table::TVyxParams* Params) = 0;
  // An information message with a Close button.
  virtual void ShowInformation(QWidget* Owner, const QString& Text) = 0;
  // The system tick count in milliseconds.
  virtual uint32_t TickCount() = 0;
};

// The program's host: the edition's main window while it exists.
ITurboOrderHost& TurboOrderProgramHost();

// A button with no face of its own: its owner paints it through OnDraw.
class TZarelDrawButton : public QAbstractButton {
  Q_OBJECT

public:
  using TDrawEvent = std::function<void(TZarelDrawButton* Sender, QPainter& Canvas, const QRect& Rect)>;
  explicit TZarelDrawButton(QWidget* Parent = nullptr);

  TDrawEvent OnDraw;
  // The mouse is over the button.
  bool Hot() const { return fHot; }

protected:
  void paintEvent(QPaintEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;

private:
  bool fHot = false;
};

enum class TSideAlignment { saLeft, saRight };

// One button's half of the frame and the result of its walk over the book.
class TBuySellSide {
public:
  TBuySellSide(char16_t ADirection, TZarelDrawButton* AButton, TSideAlignment AAlignment);

  // Button 9 x 5 font sizes; the button takes the font.
  void SetFont(const QFont& Font);
  // Places the button and the two text rectangles in R.
  void SetPosition(const QRect& R);

  TSideAlignment Alignment;
  TZarelDrawButton* Button;  // the frame's child
  char16_t Direction;        // 'S' sell button, 'B' buy button
  QRect QuantityRect;
  QRect WaPriceRect;
  double Price = 0;
  int64_t Quantity = 0;
  double WaPrice = 0;
  bool Valid = false;
  bool Enough = false;
  bool Visible = false;
};

class TfrTurboOrder : public forms::TfrBase {
  Q_OBJECT

public:
  // GridFont: the owning window's grid font, the first button font.
  TfrTurboOrder(ITurboOrderHost& Host, const QFont& GridFont, QWidget* Parent = nullptr);
  ~TfrTurboOrder() override;

  // ---- What the order book window hands it ----
  table::TVyxRecord* Security() const { return fSecurity; }
  void SetSecurity(table::TVyxRecord* Value);
  const rtl::Ref<table::IVyxDisplayContext>& Context() const { return fContext; }
  void SetContext(const rtl::Ref<table::IVyxDisplayContext>& Value);
  // The lines of the last rebuild, kept; the sides follow while visible.
  void UpdateQuotes(const windows::TQuoteIndexArray& Indices);
  void SettingsChanged();
  // The window's grid font enlarged by 2 points.
  void SetButtonFont(const QFont& Font);
  // Repaints the frame and both buttons.
  void Invalidate();
  // The window's grid, whose cursor follows turbo mode with the buttons'.
  void SetGrid(QWidget* Grid) { fGrid = Grid; }

  // ---- Controls ----
  QLabel* OrderValue;
  controls::TZarelNumberEdit* neOrderValue;
  QCheckBox* TurboMode;
  QCheckBox* VwapMode;
  QLabel* LotSize;
  TZarelDrawButton* SellButton;
  TZarelDrawButton* BuyButton;
  QFrame* SpreadBkg;
  QLabel* Spread;

  // ---- Published texts ----
  QString NoDefaultAccount;
  QString WaPriceHint;
  QString QuantityHint;
  QString LimitPriceHint;
  QString CcpRepoSell;
  QString CcpRepoBuy;
  QString DepositSell;
  QString DepositBuy;

  // ---- State, for the window and the tests ----
  const TBuySellSide& LeftSide() const { return *fLeftSide; }
  const TBuySellSide& RightSide() const { return *fRightSide; }
  int64_t OrderQty() const { return fOrderQty; }
  double OrderRepoValue() const { return fOrderRepoValue; }
  bool IsVwapOrder() const;
  bool IsNegdeal() const { return fIsNegdeal; }
  bool IsCcpRepo() const { return fIsCcpRepo; }
  const QString& LotSizeCaption() const { return fLotSizeCaption; }
  // The frame's background (white unless the window sets its turbo colour).
  uint32_t FrameColor() const { return Color(); }
  void SetFrameColor(uint32_t Value);

  // The walk of one book side ('B' bids from the end, 'S' offers from the
  // start) for Quantity lots: false when no line was used.
  bool CalcVwap(char16_t BookSide, int64_t Quantity, double& Price, double& WaPrice, int64_t& CumQty) const;
  // The parameters of the side's transaction and, by the mode, sends it or
  // opens its dialog.
  void EnterTurboOrder(const TBuySellSide& Side, const QString& CpFirmID);
  // A price text split at the first decimal separator into the head (up to
  // and with the separator) and the tail, the tail cut from its end, keeping
  // one character, until it fits in Width beside the head; the tail is drawn
  // 2 points larger than HeadFont and bold.
  static void SplitPriceText(const QString& Text, const QFont& HeadFont, int Width, QString& Head, QString& Tail);
  static QFont PriceTailFont(const QFont& HeadFont);

  // ---- Handlers ----
  void neOrderValueChange();
  void BuySellButtonClick(QObject* Sender);
  void VwapModeClick();
  void TurboModeClick();

protected:
  void Loaded() override;
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  // The hints of the side texts.
  bool event(QEvent* Event) override;

private:
  // The button captions and the two lot-size prompts as the design or its translation has them.
  void KeepDesignTexts();
  // The button captions by the firm and the board.
  void UpdateCaptions();
  void UpdateSides(bool Force);
  void UpdateSide(TBuySellSide& Side, bool Force);
  void UpdateSpread();
  void UpdateLotSizeText();
  void FitLotSizeCaption();
  bool CalcRepoValue(int64_t Lots, double& Value);
  QString BrokerRef(const QString& Board, const QString& Account, const QString& ClientCode);

  // ---- Layout and painting ----
  void FrameResize();
  void AdjustOwnerHeight();
  void PaintBackground(QPainter& Canvas);
  void DrawSideInfo(QPainter& Canvas, const TBuySellSide& Side);
  void DrawButton(TZarelDrawButton* Sender, QPainter& Canvas, const QRect& Rect);
  void DrawPriceText(QPainter& Canvas, const QRect& R, const QString& Text, uint32_t Color, bool FromRight);
  foundation::TZarelCustomColors* SideColors(char16_t Side) const;
  QString FormatPrice(double Value, int Decimals) const;

  ITurboOrderHost& fHost;
  windows::TQuoteIndexArray fIndices;
  rtl::Ref<table::IVyxDisplayContext> fContext;
  table::TVyxRecord* fSecurity = nullptr;
  int fDecimals = 0;
  int fPriceDecimals = 0;
  int fWaPriceDecimals = 0;
  bool fIsNegdeal = false;
  bool fIsCcpRepo = false;
  bool fIsCorporate = false;
  char16_t fInstrType = 0;
  int64_t fOrderQty = 0;
  double fOrderRepoValue = 0;
  std::unique_ptr<TBuySellSide> fLeftSide;
  std::unique_ptr<TBuySellSide> fRightSide;
  QString fLotSizePrompt;
  QString fCcpRepoPrompt;
  bool fVwapOrderSupported = false;
  bool fShowVwapInfo = false;
  uint32_t fClickTime = 0;
  QString fLotSizeCaption;
  QFont fButtonFont;
  QString sOriginSell;
  QString sOriginBuy;
  QPointer<QWidget> fGrid;
  // What the spread box shows now.
  struct TSpreadShown {
    double Left, Right;
    int Decimals;
    bool Enough;
    bool operator==(const TSpreadShown&) const = default;
  };
  std::optional<TSpreadShown> fSpreadShown;
};

}  // namespace edition
