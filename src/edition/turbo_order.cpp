/*
 * Runs a quick-order strip with a quantity field, sell and buy buttons, a spread box and a
 * lot-size line. UpdateSides walks the stored quote lines once per TBuySellSide and keeps the
 * limit price, weighted price and volume there; painting, tooltips, the spread box and
 * EnterTurboOrder read those stored values and do not walk the book again. A side is valid only
 * with a security, a positive quantity and at least one quote line, and its other fields count
 * only while it is valid. A click sends the stored side straight to the host in turbo mode, or
 * else opens a dialog.
 */
#include "edition/turbo_order.h"

#include <QCheckBox>
#include <QEnterEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QHelpEvent>
#include <QResizeEvent>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "controls/desktop/mdi_frame.h"
#include "controls/desktop/mdi_board.h"
#include "controls/desktop/mdi_layer.h"
#include "controls/desktop/mdi_system.h"
#include "controls/desktop/snapping.h"
#include "controls/edit/number_edit.h"
#include "controls/grid/paint_colors.h"
#include "edition/edition_settings.h"
#include "elements/account_frames.h"
#include "foundation/application/base_utils.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/style/color_schemes.h"
#include "foundation/style/hsv.h"
#include "rtl/float_text.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"
#include "rtl/number_format.h"
#include "table/fixed/fixed_text.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/record_helpers.h"
#include "transactions/engine_dialog.h"
#include "windows/base_child.h"

namespace edition {

// Named, so the unity build's neighbours keep their own helpers of these names.
namespace turbo_order_detail {

// Board order methods the frame tells apart.
constexpr uint32_t kNegdealMethods = 0x200004;
// Shares bit 0x200000 with kNegdealMethods: a board with that bit is both a negdeal and a CCP REPO
// board, while 0x100000 alone makes it CCP REPO only.
constexpr uint32_t kCcpRepoMethods = 0x300000;
constexpr uint32_t kVwapOrderMethod = 0x1000000;

// Repeated clicks closer together than this are one click.
constexpr uint32_t kClickGuardMs = 500;

// Laid out as alpha, red, green, blue. The alpha byte must stay FF, because TurboArgb keeps it and
// a lower value would paint translucent.
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kGrey = 0xFF808080;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kNoItemBack = 0xFFF5F5F5;
constexpr uint32_t kDodgerBlue = 0xFF1E90FF;

// The look of the turbo cursor: a click on the book is an order.
constexpr Qt::CursorShape kTurboCursor = Qt::PointingHandCursor;

constexpr int kSpreadTextLength = 8;

// The size in points of a font given in pixels too.
double FontPoints(const QFont& Font) {
  // Qt reports -1 points for a font set in pixels; QFontInfo then gives the size of the font
  // really used.
  return Font.pointSizeF() > 0 ? Font.pointSizeF() : QFontInfo(Font).pointSizeF();
}

QColor TurboArgb(uint32_t Color) { return QColor::fromRgba(Color); }

QString TurboText(const char* S) { return QString::fromLatin1(S); }

QString TurboRowText(table::TVyxRecord* Row, const char* Name) {
  if (!Row) return QString();
  const rtl::Variant value = Row->GetDataN(TurboText(Name));
  return value.IsClear() ? QString() : value.ToString();
}

// A value can be set and still hold empty text, so both cases count as blank.
bool TurboBlank(const rtl::Variant& Value) { return Value.IsClear() || Value.ToString().isEmpty(); }

void TurboFill(QWidget* Widget, uint32_t Color) {
  QPalette palette = Widget->palette();
  palette.setColor(QPalette::Window, TurboArgb(Color));
  Widget->setPalette(palette);
  // Without this a child widget leaves its background to the parent and the palette colour is not
  // seen.
  Widget->setAutoFillBackground(true);
}

void TurboTextColor(QWidget* Widget, uint32_t Color) {
  QPalette palette = Widget->palette();
  palette.setColor(QPalette::WindowText, TurboArgb(Color));
  Widget->setPalette(palette);
}

// Replaces each "%s" in turn: "Lot size: %s, qty: %s" with "10" and "50" becomes "Lot size: 10,
// qty: 50". Inserted text is not scanned again, a placeholder with no argument left vanishes, and
// surplus arguments are ignored.
QString TurboPrompt(const QString& Prompt, std::initializer_list<QString> Args) {
  QString result;
  auto arg = Args.begin();
  for (int i = 0; i < Prompt.size(); ++i) {
    if (Prompt[i] == u'%' && i + 1 < Prompt.size() && Prompt[i + 1] == u's') {
      if (arg != Args.end()) result += *arg++;
      ++i;
    } else {
      result += Prompt[i];
    }
  }
  return result;
}

}  // namespace turbo_order_detail

using namespace turbo_order_detail;

// ---- TZarelDrawButton ----

TZarelDrawButton::TZarelDrawButton(QWidget* Parent) : QAbstractButton(Parent) {
  setAttribute(Qt::WA_Hover);
  // A click must not pull the keyboard focus out of the quantity field.
  setFocusPolicy(Qt::NoFocus);
}

void TZarelDrawButton::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  canvas.setFont(font());
  if (OnDraw) OnDraw(this, canvas, rect());
}

void TZarelDrawButton::enterEvent(QEnterEvent* Event) {
  // DrawButton reads this flag through Hot() to darken the background, hence the repaint right
  // after it.
  fHot = true;
  update();
  QAbstractButton::enterEvent(Event);
}

void TZarelDrawButton::leaveEvent(QEvent* Event) {
  fHot = false;
  update();
  QAbstractButton::leaveEvent(Event);
}

// ---- TBuySellSide ----

TBuySellSide::TBuySellSide(char16_t ADirection, TZarelDrawButton* AButton, TSideAlignment AAlignment)
    : Alignment(AAlignment), Button(AButton), Direction(ADirection) {}

// Sizes the button from the font, so the layout has to be run again afterwards. At 8 points this
// gives 72 by 40 pixels, the size set in the constructor.
void TBuySellSide::SetFont(const QFont& Font) {
  const double size = FontPoints(Font);
  Button->resize(int(9 * size), int(5 * size));
  Button->setFont(Font);
}

void TBuySellSide::SetPosition(const QRect& R) {
  // R's right and bottom are exclusive edges here, as the layout computes them.
  const int left = R.left(), top = R.top(), right = R.left() + R.width(), bottom = R.top() + R.height();
  // With a frame 284 wide and 72-pixel buttons, the left side spans 0 to 142: the margin is 2, the
  // button starts at 68 and the text runs from 0 up to 66.
  const int width = Button->width(), height = Button->height();
  const int margin = R.width() > 2 * width ? 8 : 2;
  const int buttonTop = (top + bottom - height) / 2;
  int buttonLeft = 0, textLeft = 0, textRight = 0;
  // saRight puts the texts to the right of the button and saLeft to its left, so the two buttons
  // meet in the middle of the frame.
  if (Alignment == TSideAlignment::saRight) {
    buttonLeft = left + margin;
    textLeft = buttonLeft + width + margin;
    textRight = right;
  } else {
    buttonLeft = right - width - margin;
    textLeft = left;
    textRight = buttonLeft - margin;
  }
  Button->move(buttonLeft, buttonTop);
  // The button's middle divides the two texts. For a 40-pixel button the price takes rows 0 to 19
  // and the quantity rows 21 to 35, counted from the button's top; QRect's corner points are
  // inclusive, hence the -1 terms.
  const int priceBottom = buttonTop + height / 2;
  WaPriceRect = QRect(QPoint(textLeft, buttonTop), QPoint(textRight - 1, priceBottom - 1));
  QuantityRect = QRect(QPoint(textLeft, priceBottom + 1), QPoint(textRight - 1, buttonTop + height - 4 - 1));
  // Texts with less than half a button's width are not drawn and show no tooltip; a 72-pixel
  // button needs 36 pixels.
  Visible = textRight - textLeft >= width / 2;
}

// ---- TfrTurboOrder ----

TfrTurboOrder::TfrTurboOrder(ITurboOrderHost& Host, const QFont& GridFont, QWidget* Parent)
    : TfrBase(Parent), fHost(Host), fButtonFont(GridFont) {
  setObjectName(TurboText("frmTurboOrder"));
  resize(284, 84);
  OrderValue = new QLabel(TurboText("Quantity:"), this);  // owned by the frame
  OrderValue->setObjectName(TurboText("OrderValue"));
  OrderValue->move(4, 6);
  OrderValue->adjustSize();
  neOrderValue = new controls::TZarelNumberEdit(this);  // owned by the frame
  neOrderValue->setObjectName(TurboText("neOrderValue"));
  neOrderValue->setGeometry(60, 2, 101, 21);
  neOrderValue->SetFormat(controls::nefInteger);
  neOrderValue->SetMaxLength(10);
  neOrderValue->OnChangeTracking = [this](controls::TCustomZarelNumberEdit*) { neOrderValueChange(); };
  TurboMode = new QCheckBox(TurboText("Turbo"), this);  // owned by the frame
  TurboMode->setObjectName(TurboText("TurboMode"));
  TurboMode->setToolTip(TurboText("Quick entry mode, without displaying order entry dialog"));
  TurboMode->move(168, 4);
  TurboMode->adjustSize();
  connect(TurboMode, &QCheckBox::clicked, this, [this] { TurboModeClick(); });
  VwapMode = new QCheckBox(TurboText("VWAP"), this);  // owned by the frame
  VwapMode->setObjectName(TurboText("VwapMode"));
  VwapMode->setToolTip(TurboText("\"Volume weighted average price\" or \"Limit\" order type"));
  VwapMode->move(227, 4);
  VwapMode->adjustSize();
  VwapMode->hide();
  // Qt does not emit clicked for setChecked, so when SetSecurity unticks the box VwapModeClick
  // does not run.
  connect(VwapMode, &QCheckBox::clicked, this, [this] { VwapModeClick(); });
  // Holds two prompts split by '|': the first for ordinary boards with two values, the second for
  // CCP REPO boards with three. KeepDesignTexts takes them apart before the label is shown.
  LotSize = new QLabel(TurboText("Lot size: %s, qty: %s|Qty: %s, value: %s %s"), this);  // owned by the frame
  LotSize->setObjectName(TurboText("LotSize"));
  LotSize->setGeometry(4, 24, 275, 16);
  SellButton = new TZarelDrawButton(this);  // owned by the frame
  SellButton->setObjectName(TurboText("SellButton"));
  SellButton->setText(TurboText("Sell"));
  SellButton->setToolTip(TurboText("Sell order price"));
  SellButton->setGeometry(64, 40, 72, 40);
  BuyButton = new TZarelDrawButton(this);  // owned by the frame
  BuyButton->setObjectName(TurboText("BuyButton"));
  BuyButton->setText(TurboText("Buy"));
  BuyButton->setToolTip(TurboText("Buy order price"));
  BuyButton->setGeometry(145, 40, 72, 40);
  // Both buttons share one drawing and one click routine, which tell the side by the sender.
  for (TZarelDrawButton* button : {SellButton, BuyButton}) {
    button->OnDraw = [this](TZarelDrawButton* Sender, QPainter& Canvas, const QRect& Rect) {
      DrawButton(Sender, Canvas, Rect);
    };
    connect(button, &QAbstractButton::clicked, this, [this, button] { BuySellButtonClick(button); });
  }
  SpreadBkg = new QFrame(this);  // owned by the frame
  SpreadBkg->setObjectName(TurboText("SpreadBkg"));
  SpreadBkg->setFrameShape(QFrame::NoFrame);
  SpreadBkg->setGeometry(116, 45, 52, 14);
  TurboFill(SpreadBkg, kDodgerBlue);
  Spread = new QLabel(TurboText("0,000001"), SpreadBkg);  // owned by the spread box
  Spread->setObjectName(TurboText("Spread"));
  Spread->setToolTip(TurboText("Price spread"));
  Spread->setAlignment(Qt::AlignCenter);
  Spread->setGeometry(SpreadBkg->rect());

  NoDefaultAccount =
      TurboText("No default account specified. Use \"Data Sets\" dialog to configure default account.");
  WaPriceHint = TurboText("Weighted average price for order volume");
  QuantityHint = TurboText("Maximum volume for order price");
  LimitPriceHint = TurboText("Maximum price for order volume");
  CcpRepoSell = TurboText("Buy/Sell");
  CcpRepoBuy = TurboText("Sell/Buy");
  DepositSell = TurboText("Withdraw");
  DepositBuy = TurboText("Place");
  // Has to run while the buttons and the label still hold their design texts, before
  // UpdateCaptions can replace the captions.
  KeepDesignTexts();

  // The sides must exist before SetButtonFont below and before a change of quantity is handled, as
  // both dereference them.
  fLeftSide = std::make_unique<TBuySellSide>(u'S', SellButton, TSideAlignment::saLeft);
  fRightSide = std::make_unique<TBuySellSide>(u'B', BuyButton, TSideAlignment::saRight);
  // A user who may not trade gets the Turbo box disabled and cleared, so EnterTurboOrder does not
  // take its path without a dialog.
  const bool mayTrade = !fHost.IsAdministrator() && fHost.MayEnterOrders();
  TurboMode->setEnabled(mayTrade);
  if (!mayTrade) TurboMode->setChecked(false);
  TurboTextColor(LotSize, transactions::InfoLabelColor());
  TurboTextColor(Spread, kWhite);
  SetFrameColor(kWhite);
  SettingsChanged();
  // Comes last because it sizes both buttons, fixes the frame's height and lays everything out.
  SetButtonFont(GridFont);
}

TfrTurboOrder::~TfrTurboOrder() = default;

void TfrTurboOrder::KeepDesignTexts() {
  sOriginSell = SellButton->text();
  sOriginBuy = BuyButton->text();
  fLotSizePrompt = foundation::HintPart(LotSize->text(), false);
  fCcpRepoPrompt = foundation::HintPart(LotSize->text(), true);
  // Cleared so that the raw prompt with its placeholders is not shown as a caption.
  LotSize->clear();
}

void TfrTurboOrder::Loaded() {
  // The translation works on the design texts; what it makes of them is kept.
  SellButton->setText(sOriginSell);
  BuyButton->setText(sOriginBuy);
  // Joined again with '|', since KeepDesignTexts splits the translated text at that mark.
  LotSize->setText(fLotSizePrompt + u'|' + fCcpRepoPrompt);
  TfrBase::Loaded();
  KeepDesignTexts();
  // The buttons now carry the plain captions, so a corporate or CCP REPO board needs its own pair
  // put back.
  UpdateCaptions();
  UpdateLotSizeText();
}

// The corporate pair wins when the CCP REPO flag is set as well. Both flags must be current, so
// SetSecurity sets them before it calls this.
void TfrTurboOrder::UpdateCaptions() {
  // The left (sell) button always takes the first of a pair.
  if (fIsCorporate) {
    SellButton->setText(DepositSell);
    BuyButton->setText(DepositBuy);
  } else if (fIsCcpRepo) {
    SellButton->setText(CcpRepoSell);
    BuyButton->setText(CcpRepoBuy);
  } else {
    SellButton->setText(sOriginSell);
    BuyButton->setText(sOriginBuy);
  }
}

void TfrTurboOrder::SetFrameColor(uint32_t Value) {
  SetColor(Value);
  update();
}

// ---- Binding ----

void TfrTurboOrder::SetSecurity(table::TVyxRecord* Value) {
  // The comparison is by pointer: a repeated call with the same record does not read its decimals
  // and board flags again.
  if (Value == fSecurity) return;
  fSecurity = Value;
  fDecimals = 0;
  if (Value) {
    const rtl::Variant decimals = Value->GetDataN(TurboText("DECIMALS"));
    fDecimals = decimals.IsClear() ? 0 : int(decimals.ToInt64());
  }
  // Without a security no method bit is set, which switches off the negdeal, CCP REPO and VWAP
  // flags together.
  const uint32_t methods = Value ? fHost.BoardOrderMethods(Value) : 0;
  fIsNegdeal = (methods & kNegdealMethods) != 0;
  fIsCcpRepo = (methods & kCcpRepoMethods) != 0;
  fInstrType = Value ? fHost.InstrumentType(Value) : u'\0';
  fIsCorporate = fHost.IsCorporate();
  // On a CCP REPO board the limit price and the weighted price can have different numbers of
  // decimals, so each is asked for; elsewhere both use the security's DECIMALS.
  if (fIsCcpRepo) {
    fPriceDecimals = fHost.MinStepDecimals(Value, true);
    fWaPriceDecimals = fHost.MinStepDecimals(Value, false);
  } else {
    fPriceDecimals = fDecimals;
    fWaPriceDecimals = fDecimals;
  }
  UpdateCaptions();
  fVwapOrderSupported = (methods & kVwapOrderMethod) != 0;
  fShowVwapInfo = true;
  VwapMode->setEnabled(fVwapOrderSupported);
  VwapMode->show();
  // IsVwapOrder would already answer false here; clearing the box also keeps an old tick from
  // coming back with the next security that supports VWAP.
  if (!fVwapOrderSupported) VwapMode->setChecked(false);
  neOrderValue->SetIncrement(1);
  UpdateLotSizeText();
  Invalidate();
}

void TfrTurboOrder::SetContext(const rtl::Ref<table::IVyxDisplayContext>& Value) {
  if (Value.get() == fContext.get()) return;
  fContext = Value;
  Invalidate();
}

void TfrTurboOrder::UpdateQuotes(const windows::TQuoteIndexArray& Indices) {
  // assign keeps the capacity, so a rebuild of the same depth allocates nothing.
  fIndices.assign(Indices.begin(), Indices.end());
  // A hidden frame only stores the lines; showEvent does the calculation when it appears.
  if (!isHidden()) UpdateSides(false);
}

void TfrTurboOrder::SettingsChanged() {
  foundation::THBSettingsManager* settings = foundation::HBSettings();
  neOrderValue->SetThousands(settings && settings->Profile() && settings->Profile()->ThousandSeparators);
  Invalidate();
}

bool TfrTurboOrder::IsVwapOrder() const { return fVwapOrderSupported && VwapMode->isChecked(); }

// ---- The sides ----

bool TfrTurboOrder::CalcVwap(char16_t BookSide, int64_t Quantity, double& Price, double& WaPrice,
                             int64_t& CumQty) const {
  // Buying 10 against offers of 4 at 100 and 10 at 101 (running sums 4 and 14): the first line
  // adds 400 and leaves 6, the second adds 6 * 101 = 606 and ends the walk. Price is then 101, the
  // worst price touched, CumQty is 14, the whole volume up to that price, and the average is 1006
  // / 10 = 100.6 before rounding.
  int64_t remaining = Quantity, previous = 0;
  double sum = 0, average = 0;
  bool found = false;
  const int count = int(fIndices.size());
  // Each walk meets its side's lines from the best price outward: the book
  // accumulates the running sums of bids from the end and of offers from the start.
  const bool fromEnd = BookSide == u'B';
  for (int k = 0; k < count; ++k) {
    const windows::TQuoteIndex& line = fIndices[fromEnd ? count - 1 - k : k];
    // Skipped lines must not touch previous, or the next line's own quantity would come out wrong.
    if (line.RecNo < 0 || line.Direction != BookSide) continue;
    // The book stores running totals, so a line's own quantity is the difference from the line
    // before it on the same side.
    const int64_t lineQty = line.RunningSum - previous;
    previous = line.RunningSum;
    const int64_t taken = std::min(lineQty, remaining);
    sum += double(taken) * line.Price;
    remaining -= lineQty;
    Price = line.Price;
    CumQty = line.RunningSum;
    // Divides by what was really filled. If the book holds only 4 of the 10 wanted, the sum is
    // shared by 4, not by 10.
    average = sum / double(std::min(Quantity, Quantity - remaining));
    found = true;
    if (remaining <= 0) break;
  }
  if (!found) {
    // Price is left as it was; the false result tells the caller not to use it.
    CumQty = 0;
    WaPrice = 0;
    return false;
  }
  // The flag is true when the walk went over the offers, that is, for the buy button.
  WaPrice = fHost.RoundToMinStep(fSecurity, average, BookSide == u'S');
  return true;
}

void TfrTurboOrder::UpdateSides(bool Force) {
  // Blank or invalid text counts as zero and a negative number is raised to zero; either way both
  // sides become invalid and their buttons are disabled.
  fOrderQty = neOrderValue->Valid() && !neOrderValue->text().trimmed().isEmpty() ? neOrderValue->AsInteger() : 0;
  if (fOrderQty < 0) fOrderQty = 0;
  UpdateSide(*fLeftSide, Force);
  UpdateSide(*fRightSide, Force);
  // Needs both sides up to date, as it compares their weighted prices.
  UpdateSpread();
}

void TfrTurboOrder::UpdateSide(TBuySellSide& Side, bool Force) {
  // The old values are copied first because CalcVwap writes straight into the side's fields, and
  // the comparisons below decide what to repaint.
  const bool wasValid = Side.Valid, wasEnough = Side.Enough;
  const double oldPrice = Side.Price, oldWaPrice = Side.WaPrice;
  const int64_t oldQuantity = Side.Quantity;
  // The sell button fills against the bids, the buy button against the offers.
  const char16_t bookSide = Side.Direction == u'S' ? u'B' : u'S';
  // With no quantity or no security CalcVwap is not called, so the previous numbers stay in the
  // side and only Valid tells that they no longer count.
  Side.Valid = fOrderQty > 0 && fSecurity && CalcVwap(bookSide, fOrderQty, Side.Price, Side.WaPrice, Side.Quantity);
  // A side can be valid without being enough: with 4 in the book for an order of 10, prices are
  // shown but the quantity is painted bold and red.
  Side.Enough = Side.Valid && Side.Quantity >= fOrderQty;
  // On a corporate board only the left button can become enabled.
  Side.Button->setEnabled(Side.Valid && (!fIsCorporate || Side.Alignment == TSideAlignment::saLeft) &&
                          fHost.MayEnterOrders());

  const bool vwap = IsVwapOrder();
  const bool validChanged = Force || wasValid != Side.Valid;
  // The limit price normally sits on the button and the weighted price beside it; VWAP mode swaps
  // them. The repaint has to follow the same swap, or the changed price would stay stale on
  // screen.
  if (validChanged || oldPrice != Side.Price) {
    if (vwap)
      update(Side.WaPriceRect);
    else
      Side.Button->update();
  }
  if (validChanged || oldWaPrice != Side.WaPrice) {
    if (vwap)
      Side.Button->update();
    else
      update(Side.WaPriceRect);
  }
  // Force is left out because the quantity shown does not depend on the VWAP mode.
  if (wasValid != Side.Valid || wasEnough != Side.Enough || oldQuantity != Side.Quantity) update(Side.QuantityRect);
}

void TfrTurboOrder::UpdateSpread() {
  if (!fLeftSide->Valid || !fRightSide->Valid) {
    SpreadBkg->hide();
    return;
  }
  // Most rebuilds leave both weighted prices as they were: the text and the
  // palette are only made again when what they show changed.
  const TSpreadShown shown{fLeftSide->WaPrice, fRightSide->WaPrice, fWaPriceDecimals,
                           fLeftSide->Enough && fRightSide->Enough};
  if (!fSpreadShown || !(*fSpreadShown == shown)) {
    fSpreadShown = shown;
    QString text = rtl::FloatToStrF(std::fabs(shown.Left - shown.Right), rtl::ffNumber, 15, shown.Decimals);
    // The '>' and the red box mean that at least one side could not fill the whole quantity.
    if (!shown.Enough) text.prepend(u'>');
    // The '>' counts towards the limit: ">0,000001" has 9 characters and is cut to ">0,00000".
    if (text.size() > kSpreadTextLength) text.truncate(kSpreadTextLength);
    TurboFill(SpreadBkg, shown.Enough ? kBlue : kRed);
    Spread->setText(text);
  }
  SpreadBkg->show();
}

// ---- The lot-size text ----

bool TfrTurboOrder::CalcRepoValue(int64_t Lots, double& Value) {
  Value = 0;
  // A negative number of lots succeeds with the value 0, so the caption shows a number and not
  // "?".
  if (Lots < 0) return true;
  return fHost.CalcRepoValue(fSecurity, Lots, Value);
}

void TfrTurboOrder::UpdateLotSizeText() {
  // Stays empty without a security or a usable quantity, and the label is then blanked below.
  fLotSizeCaption.clear();
  const bool validQty = neOrderValue->Valid() && !neOrderValue->text().trimmed().isEmpty();
  if (fSecurity && validQty) {
    const int64_t lots = neOrderValue->AsInteger();
    const table::TFixed lot = fHost.LotSize(fSecurity);
    // The fractional part of the lot does not enter the number of pieces.
    const table::TFixed pieces = table::FixedFromInt64(lots) * table::FixedFromInt64(lot.Trunc());
    const rtl::TFormatSettings& format = rtl::FormatSettings();
    if (fIsCcpRepo) {
      double value = 0;
      QString valueText;
      if (CalcRepoValue(lots, value)) {
        // Kept beyond the caption: EnterTurboOrder sends it as REPOORDERVALUEHINT when it is
        // positive, so the 0 set on failure keeps the hint out.
        fOrderRepoValue = value;
        valueText = rtl::FormatFloat(TurboText("0,.00"), value);
      } else {
        fOrderRepoValue = 0;
        valueText = TurboText("?");
      }
      fLotSizeCaption =
          TurboPrompt(fCcpRepoPrompt, {table::FixedToStrFS(pieces, format), valueText, fHost.CurrencyText(fSecurity)});
    } else {
      // With a lot of 10 and 5 lots the caption reads "Lot size: 10, qty: 50".
      fLotSizeCaption =
          TurboPrompt(fLotSizePrompt, {table::FixedToStrFS(lot, format), table::FixedToStrFS(pieces, format)});
    }
  }
  FitLotSizeCaption();
}

// Shortens only what the label shows. fLotSizeCaption keeps the full text, so FrameResize can fit
// it again to a new width; the tooltip carries the full text only while the label is cut.
void TfrTurboOrder::FitLotSizeCaption() {
  const QString shown = LotSize->fontMetrics().elidedText(fLotSizeCaption, Qt::ElideRight, LotSize->width());
  LotSize->setText(shown);
  LotSize->setToolTip(shown == fLotSizeCaption ? QString() : fLotSizeCaption);
}

// ---- The transaction ----

QString TfrTurboOrder::BrokerRef(const QString& Board, const QString& Account, const QString& ClientCode) {
  // Gives a reference only when exactly one row fits. No table, a missing column, no match and
  // several matches all give empty text.
  table::TVyxTable* refs = fHost.BrokerRefs();
  if (!refs) return QString();
  table::TVyxColumn* account = refs->Columns()->Find(TurboText("ACCOUNT"));
  table::TVyxColumn* client = refs->Columns()->Find(TurboText("CLIENTCODE"));
  table::TVyxColumn* board = refs->Columns()->Find(TurboText("SECBOARD"));
  table::TVyxColumn* reference = refs->Columns()->Find(TurboText("REFERENCE"));
  // The board column is not required; without it rows match by account and client code alone.
  if (!account || !client || !reference) return QString();
  QString found;
  int matches = 0;
  for (int i = 0; i < refs->Records()->Count(); ++i) {
    table::TVyxRecord* row = refs->Records()->GetRecord(i);
    if (row->GetDataC(account).ToString() != Account || row->GetDataC(client).ToString() != ClientCode) continue;
    const QString rowBoard = board ? row->GetDataC(board).ToString() : QString();
    // A row with a blank board applies to each board, so one such row and one naming this board
    // already make two matches.
    if (!rowBoard.isEmpty() && rowBoard != Board) continue;
    // Several matching rows leave the choice to the user.
    if (++matches > 1) return QString();
    found = row->GetDataC(reference).ToString();
  }
  return found;
}

// Collects the parameters from the stored side and the default value sets, then either sends them
// without a dialog or opens the one for this kind of board. The parameters live in this call's
// stack frame, so the host has to be done with the pointer when its method returns.
void TfrTurboOrder::EnterTurboOrder(const TBuySellSide& Side, const QString& CpFirmID) {
  table::TVyxParams params;
  const QString board = TurboRowText(fSecurity, "SECBOARD");
  const bool vwap = IsVwapOrder();
  params.Add(TurboText("BUYSELL"), QString(QChar(Side.Direction)));
  params.Add(TurboText("SECBOARD"), board);
  params.Add(TurboText("SECCODE"), TurboRowText(fSecurity, "SECCODE"));
  // In VWAP mode the order carries the weighted price, the same one the button shows. An invalid
  // side sends no PRICE at all.
  if (Side.Valid) params.Add(TurboText("PRICE"), vwap ? Side.WaPrice : Side.Price);
  if (fOrderQty > 0) params.Add(TurboText("QUANTITY"), fOrderQty);
  // A negdeal names the counterparty firm instead of the order type fields.
  if (fIsNegdeal) {
    params.Add(TurboText("CPFIRMID"), CpFirmID);
  } else {
    params.Add(TurboText("MKTLIMIT"), vwap ? TurboText("W") : TurboText("L"));
    params.Add(TurboText("IMMCANCEL"), vwap ? TurboText("N") : TurboText(" "));
    params.Add(TurboText("SPLITFLAG"), TurboText("S"));
    params.Add(TurboText("HIDDEN"), int64_t(0))->SetVisible(false);
  }
  const QString firm = fHost.UserFirmID();
  rtl::Variant account = fHost.ValueSetDefault(marketdata::vstTrdAccs, board);
  // The account form's callback is asked only when the value set has no default for this board,
  // and it may be unset.
  if (TurboBlank(account) && elements::TfrmTransElemTrdAcc::OnGetDefaultAccount)
    elements::TfrmTransElemTrdAcc::OnGetDefaultAccount(board, firm, account);
  const QString accountText = TurboBlank(account) ? QString() : account.ToString();
  params.Add(TurboText("ACCOUNT"), accountText);
  params.Add(TurboText("TRDACCFIRMID"), firm);
  const rtl::Variant client = fHost.ValueSetDefault(marketdata::vstClientCodes, board);
  const QString clientText = TurboBlank(client) ? QString() : client.ToString();
  params.Add(TurboText("CLIENTCODE"), clientText);
  // Has to follow the account and client code, which select the row.
  params.Add(TurboText("BROKERREF"), BrokerRef(board, accountText, clientText));
  params.Add(TurboText("PRICEYIELDENTERTYPE"), TurboText("P"));
  if (fIsCcpRepo && fOrderRepoValue > 0) params.Add(TurboText("REPOORDERVALUEHINT"), fOrderRepoValue);

  // Without a default account the user is told so, and the code goes on to the dialog below, where
  // the account can be entered.
  if (TurboMode->isChecked() && fOrderQty > 0) {
    if (accountText.isEmpty()) {
      fHost.ShowInformation(this, NoDefaultAccount);
    } else {
      // The swap instrument is told apart before the CCP REPO board.
      QString name;
      if (fInstrType == u'W')
        name = fIsNegdeal ? TurboText("NEGDEAL_SWAP") : TurboText("ORDER_SWAP");
      else if (fIsCcpRepo)
        name = fIsNegdeal ? TurboText("CCP_REPO_NEGDEAL") : TurboText("CCP_REPO_ORDER");
      else
        name = fIsNegdeal ? TurboText("NEGDEAL") : TurboText("ORDER");
      // Chosen apart from the transaction name: a swap on a negdeal board gets its dialog through
      // fInstrType, while a swap order elsewhere uses the CCP REPO or the plain order dialog.
      const QString dialogClass = fIsNegdeal  ? fHost.NegdealDialogClass(fInstrType, 4)
                                  : fIsCcpRepo ? fHost.CcpRepoOrderDialogClass(u'\0')
                                               : fHost.OrderDialogClass();
      // Validation, then confirmation, then execution: refusing either of the first two ends the
      // click with nothing sent and no dialog opened.
      if (fHost.ValidateTransaction(name, &params) != forms::mrYes) return;
      if (!fHost.ConfirmTransaction(dialogClass, name, &params)) return;
      fHost.ExecuteNoUI(name, &params);
      return;
    }
  }
  if (fIsNegdeal)
    fHost.ShowNegdealDialog(&params);
  else
    fHost.ShowOrderDialog(&params);
}

// ---- Handlers ----

void TfrTurboOrder::neOrderValueChange() {
  UpdateLotSizeText();
  // Needs no fresh quotes, as the walk uses the lines stored by the last UpdateQuotes.
  UpdateSides(false);
}

QString TurboDealCpFirmID() {
  const TKVProfile* profile = EditionProfile();
  return profile ? profile->TurboDealCpFirmID : QString::fromLatin1(TKVProfile::kDefaultTurboDealCpFirmID);
}

void TfrTurboOrder::BuySellButtonClick(QObject* Sender) {
  const TBuySellSide& side = Sender == SellButton ? *fLeftSide : *fRightSide;
  // Across the wrap, a click at 0xFFFFFF00 and one at 0x64 are 0x164 = 356 ms apart, so the second
  // is still ignored.
  const uint32_t now = fHost.TickCount();
  // Unsigned, so the guard holds across the tick counter's wrap.
  if (uint32_t(now - fClickTime) <= kClickGuardMs) return;
  // Only an accepted click moves the mark. With clicks at 1000, 1400 and 1600 the second is
  // dropped and the third passes, being 600 ms after the first.
  fClickTime = now;
  EnterTurboOrder(side, TurboDealCpFirmID());
}

// Forced because the prices themselves have not changed, only the places where they are shown.
void TfrTurboOrder::VwapModeClick() { UpdateSides(true); }

void TfrTurboOrder::TurboModeClick() {
  // The quote grid is included when one is attached, as the cursor warns there as well.
  QList<QWidget*> targets{this, SellButton, BuyButton};
  if (fGrid) targets << fGrid.data();
  for (QWidget* target : targets) {
    if (TurboMode->isChecked())
      target->setCursor(kTurboCursor);
    else
      target->unsetCursor();
  }
}

// ---- Layout ----

void TfrTurboOrder::SetButtonFont(const QFont& Font) {
  fButtonFont = Font;
  // At 8 points h is 8 and d is 0, which makes the spread box 52 by 14, as in the constructor;
  // from 9 points on d adds at least one pixel to its height.
  const int h = int(std::ceil(FontPoints(Font)));
  const int d = (h - 1) / 8;
  Spread->setFont(Font);
  TurboTextColor(Spread, kWhite);
  SpreadBkg->resize((13 * h) / 2, (7 * h) / 4 + d);
  Spread->setGeometry(SpreadBkg->rect());
  fLeftSide->SetFont(Font);
  fRightSide->SetFont(Font);
  // With the label at 24, 16 high, and 40-pixel buttons, the height is 24 + 16 + 40 + 6 = 86.
  setFixedHeight(LotSize->y() + LotSize->height() + SellButton->height() + 6);
  // Called directly, because a font change that leaves the frame's height as it was brings no
  // resize event, although the buttons may have changed.
  FrameResize();
  AdjustOwnerHeight();
  Invalidate();
}

void TfrTurboOrder::FrameResize() {
  const int left = 0, right = width(), top = LotSize->y() + LotSize->height(), bottom = height();
  const int boxWidth = SpreadBkg->width();
  // The label gets its new width first, since the caption is shortened to fit that width.
  LotSize->resize(right - left - 8, LotSize->height());
  FitLotSizeCaption();
  const int middle = (left + right) / 2;
  fLeftSide->SetPosition(QRect(left, top, middle - left, bottom - top));
  fRightSide->SetPosition(QRect(middle + 1, top, right - middle - 1, bottom - top));
  // The box sits between the buttons, its bottom edge at their vertical middle.
  const int buttonMiddle = SellButton->y() + SellButton->height() / 2;
  SpreadBkg->move((left + right - boxWidth) / 2 + 5, buttonMiddle - SpreadBkg->height() - 1);
  // The box overlaps the inner corners of both buttons and must stay above them.
  SpreadBkg->raise();
}

void TfrTurboOrder::AdjustOwnerHeight() {
  // Nothing is enlarged for a hidden strip; showEvent calls this again.
  if (isHidden()) return;
  windows::TfrBaseChild* window = nullptr;
  // Climbs the parent chain to the nearest child window, whose frame is the one to resize.
  for (QObject* p = parent(); p && !window; p = p->parent()) window = dynamic_cast<windows::TfrBaseChild*>(p);
  controls::TMDIFrame* frame = window ? window->Frame() : nullptr;
  if (!frame) return;
  const controls::TPanelHeader& header = frame->Header();
  const bool topHeader = header.Visible() && header.Position() == controls::THeaderPosition::hpTop;
  const int need = height() - 2 + (topHeader ? header.HeaderSize() : 0);
  const int client = int(frame->ClientRectF().height());
  const bool minimized = frame->Status() == controls::TWindowState::wsMinimized;
  // A frame that already has room is left alone, except a minimized one with its header on top.
  if (client >= need && !(minimized && topHeader)) return;
  QWidget* parentWidget = frame->parentWidget();
  // QRect::bottom() is the last row inside the rectangle, hence the comparison with the parent's
  // height less one.
  const bool docked = parentWidget && frame->geometry().bottom() == parentWidget->height() - 1;
  const int oldBottom = frame->geometry().bottom();
  controls::TMDILayer* layer = frame->Layer();
  controls::TMDISystem* system = layer && layer->Owner() ? layer->Owner()->Owner() : nullptr;
  controls::TSnapping* snapping = system ? &system->Snapping() : nullptr;
  // Snapping is off while the frame is resized and moved, so it cannot shift the result; its
  // former state is put back at the end.
  const bool snapped = snapping ? snapping->Switch(false) : false;
  frame->RequestSize(frame->width(), frame->height() + (need - client));
  // A frame resting on the parent's bottom edge grows upwards: 26 pixels more height move its top
  // up by 26. The height is read again, as the frame may not have taken the size asked for.
  if (docked) frame->move(frame->x(), oldBottom - frame->height() + 1);
  if (snapping) snapping->Switch(snapped);
}

void TfrTurboOrder::resizeEvent(QResizeEvent* Event) {
  TfrBase::resizeEvent(Event);
  FrameResize();
}

void TfrTurboOrder::showEvent(QShowEvent* Event) {
  TfrBase::showEvent(Event);
  AdjustOwnerHeight();
  UpdateSides(false);
}

bool TfrTurboOrder::event(QEvent* Event) {
  if (Event->type() == QEvent::ToolTip) {
    const QPoint at = static_cast<QHelpEvent*>(Event)->pos();
    // The prices and quantities beside the buttons are painted, not widgets of their own, so their
    // tooltips are found by position. An invalid or hidden side has nothing painted there and is
    // passed over.
    for (const TBuySellSide* side : {fLeftSide.get(), fRightSide.get()}) {
      if (!side->Valid || !side->Visible) continue;
      QString hint;
      if (side->WaPriceRect.contains(at))
        hint = IsVwapOrder() ? LimitPriceHint : WaPriceHint;
      else if (side->QuantityRect.contains(at))
        hint = QuantityHint;
      if (hint.isEmpty()) continue;
      QToolTip::showText(static_cast<QHelpEvent*>(Event)->globalPos(), hint, this);
      // Returning true ends the event here, so the frame's own tooltip does not replace this one.
      return true;
    }
  }
  return TfrBase::event(Event);
}

void TfrTurboOrder::Invalidate() {
  update();
  SellButton->update();
  BuyButton->update();
}

// ---- Painting ----

foundation::TZarelCustomColors* TfrTurboOrder::SideColors(char16_t Side) const {
  // A CCP REPO board names its sides the other way round.
  const bool sell = (Side == u'S') != fIsCcpRepo;
  // With any link of this chain missing, callers get null and use their own default colours.
  if (!fContext) return nullptr;
  auto* styler = dynamic_cast<foundation::TZarelCustomStyler*>(fContext->GetStyler());
  if (!styler || !styler->Styles() || !styler->Styles()->Items()) return nullptr;
  return styler->Styles()->Items()->Find(sell ? TurboText("SellOrders") : TurboText("BuyOrders"));
}

QString TfrTurboOrder::FormatPrice(double Value, int Decimals) const {
  return rtl::FloatToStrF(Value, rtl::ffNumber, 15, std::max(0, Decimals));
}

void TfrTurboOrder::paintEvent(QPaintEvent* Event) {
  TfrBase::paintEvent(Event);
  // Drawn off screen first, so a refresh never shows a half-painted strip.
  QImage image(size(), QImage::Format_ARGB32_Premultiplied);
  {
    QPainter canvas(&image);
    PaintBackground(canvas);
  }
  QPainter painter(this);
  painter.drawImage(0, 0, image);
}

void TfrTurboOrder::PaintBackground(QPainter& Canvas) {
  // A new QImage has undefined pixels, so this fill has to cover the whole area before anything
  // else is drawn.
  Canvas.fillRect(rect(), TurboArgb(Color()));
  Canvas.setPen(TurboArgb(kGrey));
  Canvas.drawLine(0, height() - 1, width() - 1, height() - 1);
  Canvas.setFont(fButtonFont);
  DrawSideInfo(Canvas, *fLeftSide);
  DrawSideInfo(Canvas, *fRightSide);
}

void TfrTurboOrder::DrawSideInfo(QPainter& Canvas, const TBuySellSide& Side) {
  if (!fShowVwapInfo || !Side.Valid || !Side.Visible) return;
  const bool fromRight = Side.Alignment == TSideAlignment::saLeft;
  // Shows the price that the button does not show, with that price's own number of decimals.
  const QString second = IsVwapOrder() ? FormatPrice(Side.Price, fPriceDecimals) : FormatPrice(Side.WaPrice, fWaPriceDecimals);
  DrawPriceText(Canvas, Side.WaPriceRect, second, kBlack, fromRight);

  // The sell button fills against the bids, so its quantity takes the colour of the buy orders,
  // and the other way round.
  const char16_t bookSide = Side.Direction == u'S' ? u'B' : u'S';
  const foundation::TZarelCustomColors* item = SideColors(bookSide);
  QFont font = fButtonFont;
  // Bold is set before the text is measured, otherwise the coloured box would be too narrow for
  // it.
  font.setBold(!Side.Enough);
  Canvas.setFont(font);
  const QString quantity = rtl::FloatToStrF(double(Side.Quantity), rtl::ffNumber, 15, 0);
  const int textWidth = Canvas.fontMetrics().horizontalAdvance(quantity) + 1;
  const QRect& r = Side.QuantityRect;
  // The text keeps close to its button: at the right end for the left side, at the left end for
  // the right one.
  const QRect box = fromRight ? QRect(r.right() - textWidth + 1, r.top(), textWidth, r.height())
                              : QRect(r.left(), r.top(), textWidth, r.height());
  const QColor back = item && item->HasBackColor() ? TurboArgb(item->ActualBack()) : TurboArgb(Color());
  Canvas.fillRect(box, back);
  const uint32_t fore = !Side.Enough ? kRed : item && item->HasForeColor() ? item->ActualFore() : kBlack;
  Canvas.setPen(TurboArgb(fore));
  Canvas.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, quantity);
  // DrawPriceText takes the canvas font as its starting font, so a bold one left here would alter
  // the other side's price.
  Canvas.setFont(fButtonFont);
}

void TfrTurboOrder::DrawButton(TZarelDrawButton* Sender, QPainter& Canvas, const QRect& Rect) {
  const TBuySellSide& side = Sender == SellButton ? *fLeftSide : *fRightSide;
  const foundation::TZarelCustomColors* item = SideColors(side.Direction);
  uint32_t back = kNoItemBack;
  // The alpha is forced to FF so that the button's background is opaque.
  if (item && item->HasBackColor()) back = foundation::AdjustSaturation(item->ActualBack(), 2.0) | 0xFF000000;
  uint32_t text = item && item->HasForeColor() ? item->ActualFore() : kBlack;
  if (Sender->Hot())
    back = controls::MixColors(back, kBlack, 95, 100);
  else if (Sender->isDown())
    back = controls::MixColors(back, kBlack, 90, 100);
  // Comes after the style colours, so a disabled button is grey whatever the scheme says.
  if (!Sender->isEnabled()) text = kGrey;
  Canvas.fillRect(Rect.adjusted(1, 1, -1, -1), TurboArgb(back));

  QRect inner = Rect.adjusted(2, 2, -2, -1);
  const bool left = side.Alignment == TSideAlignment::saLeft;
  if (left)
    inner.setRight(inner.right() - 2);
  else
    inner.setLeft(inner.left() + 2);
  QRect caption = inner;
  // The caption takes the upper half at the outer edge, while the price sits at the bottom inner
  // edge, so the spread box over the upper inner corner hides neither.
  caption.setBottom(inner.top() + Rect.height() / 2 - 1);
  Canvas.setFont(Sender->font());
  Canvas.setPen(TurboArgb(text));
  Canvas.drawText(caption, Qt::AlignBottom | (left ? Qt::AlignLeft : Qt::AlignRight), Sender->text());
  // An invalid side shows its caption alone, as its stored price may be an old one.
  if (side.Valid) {
    const QString price =
        IsVwapOrder() ? FormatPrice(side.WaPrice, fWaPriceDecimals) : FormatPrice(side.Price, fPriceDecimals);
    DrawPriceText(Canvas, inner, price, text, left);
  }
}

QFont TfrTurboOrder::PriceTailFont(const QFont& HeadFont) {
  QFont tail = HeadFont;
  // Works from FontPoints, because a font given in pixels has no point size to add to; 8 points
  // become 10.
  tail.setPointSizeF(FontPoints(HeadFont) + 2);
  tail.setBold(true);
  return tail;
}

// With a point as separator "101.25" splits into the head "101." and the tail "25"; without a
// separator everything goes into the head. If the tail is too wide its last digits are cut, not
// rounded, and at least one stays.
void TfrTurboOrder::SplitPriceText(const QString& Text, const QFont& HeadFont, int Width, QString& Head,
                                   QString& Tail) {
  const int separator = Text.indexOf(rtl::FormatSettings().DecimalSeparator);
  Head = separator < 0 ? Text : Text.left(separator + 1);
  Tail = separator < 0 ? QString() : Text.mid(separator + 1);
  const QFontMetrics tailMetrics(PriceTailFont(HeadFont));
  const int room = Width - QFontMetrics(HeadFont).horizontalAdvance(Head) - 1;
  while (Tail.size() > 1 && tailMetrics.horizontalAdvance(Tail) > room) Tail.chop(1);
}

void TfrTurboOrder::DrawPriceText(QPainter& Canvas, const QRect& R, const QString& Text, uint32_t Color,
                                  bool FromRight) {
  // The caller chooses the head font by setting it on the canvas beforehand.
  const QFont headFont = Canvas.font();
  const QFont tailFont = PriceTailFont(headFont);
  QString head, tail;
  SplitPriceText(Text, headFont, R.width(), head, tail);
  const int headWidth = QFontMetrics(headFont).horizontalAdvance(head);
  const int tailWidth = tail.isEmpty() ? 0 : QFontMetrics(tailFont).horizontalAdvance(tail);

  // The head sits one pixel higher than the tail, so the two read as one line.
  QRect headRect = R, tailRect = R;
  headRect.setBottom(R.bottom() - 1);
  if (FromRight) {
    // From the right the tail is placed first and the head ends before it. With the right edge at
    // 65 and a tail of 20 pixels, the tail starts at 46 and the head ends at 44, one pixel apart;
    // the other branch keeps the same gap.
    tailRect.setLeft(R.right() - tailWidth + 1);
    headRect.setRight(tail.isEmpty() ? R.right() : tailRect.left() - 2);
  } else {
    headRect.setRight(R.left() + headWidth - 1);
    tailRect.setLeft(headRect.right() + 2);
  }
  Canvas.setPen(TurboArgb(Color));
  Canvas.setFont(headFont);
  Canvas.drawText(headRect, Qt::AlignBottom | (FromRight ? Qt::AlignRight : Qt::AlignLeft), head);
  if (!tail.isEmpty()) {
    Canvas.setFont(tailFont);
    Canvas.drawText(tailRect, Qt::AlignBottom | Qt::AlignLeft, tail);
  }
  // Gives the canvas back with the font it came with; the pen colour stays changed.
  Canvas.setFont(headFont);
}

}  // namespace edition
