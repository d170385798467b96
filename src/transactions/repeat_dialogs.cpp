/*
 * Adds a repeat command to the order dialogs, and on top of it a buy/sell tab bar that carries the
 * order's direction. For a new order the command fills the form from stored parameters; otherwise
 * it resubmits the original ones. The selected tab is the source of the direction: its data points
 * to a TBuySellTab owned by fTabs, which the gathered parameters, the panel tint and the frame
 * notifications read. Tab changes made by code run with fTabsUpdating raised, so that they are not
 * taken for a user's click. AfterConstruction must attach the tab objects before DisplayParams
 * searches them.
 */
#include "transactions/repeat_dialogs.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>

#include "foundation/settings/settings_manager.h"
#include "foundation/settings/stored_params.h"
#include "foundation/text/translator.h"
#include "rtl/scope_guard.h"
#include "table/params.h"
#include "table/xml_filters.h"
#include "transactions/engine_texts.h"
#include "transactions/order_type_frames.h"
#include "transactions/transaction_frame.h"

namespace transactions {

namespace {

using namespace detail;


constexpr const char* kAgainText = "Repeat Last";
constexpr const char* kAgainHint = "Fill the form using previous order parameters (Ctrl+R)";
constexpr const char* kRepeatLinkText = "Repeat last";
constexpr const char* kEnterOrderText = "Enter Order";
constexpr TCatalogueText kIcebergOrder{"IcebergOrder", "Enter Iceberg Order"};
constexpr TCatalogueText kIcebergPacket{"IcebergPacket", " (Iceberg)"};

bool EntersNew(TDialogMode Mode) { return Mode == dmEnter || Mode == dmPacket; }

// Sets the colour for all palette groups, the disabled one included, so a disabled control does
// not turn grey by itself. UpdateActions therefore picks the grey explicitly.
void SetTextColor(QWidget* Control, foundation::TAlphaColor Color) {
  QPalette palette = Control->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(Color));
  Control->setPalette(palette);
}

// The repeat link: a text that runs its command when clicked while enabled.
class TRepeatLinkLabel : public QLabel {
public:
  using QLabel::QLabel;
  std::function<void()> OnClick;

protected:
  void mouseReleaseEvent(QMouseEvent* Event) override {
    QLabel::mouseReleaseEvent(Event);
    // Releasing the button outside the label cancels the click, as with a push button.
    if (isEnabled() && OnClick && rect().contains(Event->position().toPoint())) OnClick();
  }
};

}  // namespace

// ---- TdlgBaseHBRepeat ----

TdlgBaseHBRepeat::TdlgBaseHBRepeat(const TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  resize(262, 158);
  Ok()->setGeometry(176, 10, 79, 25);
  Cancel()->setGeometry(176, 42, 79, 25);
  Again = new QPushButton(QString::fromLatin1(kAgainText), this);  // owned by the dialog
  Again->setObjectName(QStringLiteral("Again"));
  Again->setToolTip(QString::fromLatin1(kAgainHint));
  Again->setGeometry(176, 98, 79, 25);
  // As an auto-default button of a QDialog it would answer Enter while focused; now Enter goes to
  // the dialog's default button.
  Again->setAutoDefault(false);
  QWidget::setTabOrder(Cancel(), Again);
  connect(Again, &QPushButton::clicked, this, [this] { AgainClick(); });
  // The hint promises the key; it repeats only where a new order is entered.
  auto* repeatKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);  // owned by the dialog
  repeatKey->setContext(Qt::WindowShortcut);
  connect(repeatKey, &QShortcut::activated, this, [this] {
    // RepeatControl is whichever control stands for the command, Again or the link, and is null
    // until AfterConstruction has run. Testing its state gives the key the same conditions as a
    // click.
    if (EntersNew(Mode()) && RepeatControl && RepeatControl->isVisible() && RepeatControl->isEnabled())
      AgainClick();
  });
}

TdlgBaseHBRepeat::~TdlgBaseHBRepeat() = default;

void TdlgBaseHBRepeat::AfterConstruction() {
  // A default for dialogs without the link; the buy/sell layer sets its own choice after this
  // method returns.
  RepeatControl = Again;
  SetSaveLastUsedParams(true);
  switch (Mode()) {
    case dmEdit:
      // Esc restores the withdrawn order rather than leaving it withdrawn.
      Again->setVisible(true);
      SetCancelButton(Again);
      Again->setText(CatalogueText(kRestoreButton));
      Again->setToolTip(QString());
      break;
    case dmAccept:
    case dmCpEdit:
    case dmAmend: Again->setVisible(false); break;
    case dmEnter:
    case dmPacket: break;
  }
  TdlgBaseHB::AfterConstruction();
}

void TdlgBaseHBRepeat::UpdateActions() {
  TdlgBaseHB::UpdateActions();
  // isVisibleTo tells whether Again would show together with the dialog, so the state is also kept
  // up while the dialog itself is still hidden.
  if (!Again->isVisibleTo(this)) return;
  // Restoring in dmEdit works from the original parameters, so it needs nothing remembered.
  Again->setEnabled(!Executing() && (Mode() == dmEdit || RememberedParams() != nullptr));
}

void TdlgBaseHBRepeat::AgainClick() {
  if (EntersNew(Mode())) {
    std::unique_ptr<table::TVyxParams> remembered = RememberedParams();
    if (!remembered) return;
    IsRepeating = true;
    // The guard clears the flag on every way out, including an exception from RestoreParams.
    rtl::ScopeGuard done([this] { IsRepeating = false; });
    RestoreParams(remembered.get());
    return;
  }
  if (OriginalParams() == nullptr) return;
  // What goes out is a copy: whatever the submission writes into it, the
  // withdrawn transaction stays as it was shown for the next Restore.
  table::TVyxParams restored;
  restored.Assign(OriginalParams());
  ExecuteRestoring(TransactionName(), &restored, true);
}

// Returns a fresh copy that the caller owns, or null when there is no storage or neither key holds
// parameters.
std::unique_ptr<table::TVyxParams> TdlgBaseHBRepeat::RememberedParams() const {
  foundation::TZarelStorage* storage = foundation::SettingsManager()->Storage();
  if (storage == nullptr) return nullptr;
  // The dialog's own key takes precedence over the transaction name, and the two sets are not
  // merged. If the dialog key has 0 parameters and the transaction name has 5, those 5 are
  // returned; if both have some, only the dialog's are.
  for (const QString& key : {DialogKey(), TransactionName()}) {
    if (key.isEmpty()) continue;
    const foundation::TSettingsParams* stored = storage->Find(key)->Params();
    if (stored == nullptr || stored->Count() == 0) continue;
    auto params = std::make_unique<table::TVyxParams>();
    table::XmlReadParams(stored->Params(), QString(), params.get(), true);
    return params;
  }
  return nullptr;
}

// ---- TdlgBaseHBBuySell ----

TdlgBaseHBBuySell::TdlgBaseHBBuySell(const TTransactionDialogArgs& Args) : TdlgBaseHBRepeat(Args) {
  resize(444, 174);
  BuySell = new QWidget(this);  // owned by the dialog
  BuySell->setObjectName(QStringLiteral("BuySell"));
  BuySell->setGeometry(8, 8, 421, 121);
  BuySellTabs = new QTabBar(BuySell);  // owned by the tab control
  BuySellTabs->setObjectName(QStringLiteral("BuySellTabs"));
  BuySellTabs->setFocusPolicy(Qt::NoFocus);
  BuySellTabs->setExpanding(false);
  BuySellTabs->setStyleSheet(QStringLiteral("QTabBar::tab { width: 98px; height: 26px; }"));
  BuySellTabs->addTab(QStringLiteral("Buy"));
  BuySellTabs->addTab(QStringLiteral("Sell"));
  BuySellTabs->setGeometry(0, 0, 421, 26);
  BuySellTabs->setCurrentIndex(0);
  BuySellPanel = new QWidget(BuySell);  // owned by the tab control
  BuySellPanel->setObjectName(QStringLiteral("BuySellPanel"));
  BuySellPanel->setAutoFillBackground(true);
  BuySellPanel->setGeometry(0, 26, 421, 95);
  BuySellPanel->lower();
  auto* link = new TRepeatLinkLabel(QString::fromLatin1(kRepeatLinkText), this);  // owned by the dialog
  link->OnClick = [this] { AgainClick(); };
  RepeatLink = link;
  RepeatLink->setObjectName(QStringLiteral("RepeatLink"));
  RepeatLink->setCursor(Qt::PointingHandCursor);
  RepeatLink->adjustSize();
  RepeatLink->move(364, 10);

  Ok()->setText(QString::fromLatin1(kEnterOrderText));
  Ok()->setGeometry(8, 138, 177, 25);
  Again->setGeometry(196, 138, 128, 25);
  Cancel()->setGeometry(364, 138, 75, 25);
  SetControlAnchors(Again, akBottom);
  fIcebergOrder = QString::fromUtf8(kIcebergOrder.Default);
  fIcebergPacket = QString::fromUtf8(kIcebergPacket.Default);
  // QTabBar signals after the tab has changed, so a refusal has to switch back. If tab 1 is
  // clicked while fLastTab is 0 and the change is refused, index 0 is selected again; the nested
  // signal finds fTabsUpdating at 1, records tab 0 and returns without asking or notifying.
  connect(BuySellTabs, &QTabBar::currentChanged, this, [this](int Index) {
    if (fTabsUpdating > 0) {
      fLastTab = Index;
      return;
    }
    bool allow = true;
    BuySellChanging(allow);
    if (!allow) {
      ++fTabsUpdating;
      rtl::ScopeGuard done([this] { --fTabsUpdating; });
      BuySellTabs->setCurrentIndex(fLastTab);
      return;
    }
    fLastTab = Index;
    BuySellChange();
  });
}

TdlgBaseHBBuySell::~TdlgBaseHBBuySell() {
  // The tab objects go before the dialog; their tabs go with the tab control.
  fTabs.clear();
}

void TdlgBaseHBBuySell::AfterConstruction() {
  // Must follow the order in which the constructor added the tabs, Buy at 0 and Sell at 1, because
  // the loop below pairs them by index. The tab data holds a plain pointer; ownership stays with
  // fTabs.
  fTabs.push_back(std::make_unique<TBuySellTab>(BuySellTabs, u'B', u'B'));
  fTabs.push_back(std::make_unique<TBuySellTab>(BuySellTabs, u'S', u'S'));
  for (int i = 0; i < 2; ++i) BuySellTabs->setTabData(i, QVariant::fromValue<quintptr>(quintptr(fTabs[size_t(i)].get())));
  // The repeat layer decides whether Again is shown in this mode; the link
  // follows that decision, so it is taken first.
  const bool againShown = !(Mode() == dmAccept || Mode() == dmCpEdit || Mode() == dmAmend);
  RepeatLink->setVisible(againShown);
  if (againShown) {
    QFont font = RepeatLink->font();
    font.setUnderline(true);
    RepeatLink->setFont(font);
    SetTextColor(RepeatLink, kNavy);
    // Again's standard text is replaced by the link's own wording; any other caption on Again is
    // carried over to the link.
    RepeatLink->setText(Again->text() == QString::fromLatin1(kAgainText) ? QString::fromLatin1(kRepeatLinkText)
                                                                         : Again->text());
    RepeatLink->setToolTip(Again->toolTip());
    RepeatLink->adjustSize();
    if (EntersNew(Mode())) {
      // Aligns the link with the right edge of BuySell. QRect::right() is one less than left plus
      // width, hence the + 1: at x 8 and width 421 it gives 428, the edge is 429, and a link 60
      // wide starts at 369.
      RepeatLink->move(BuySell->geometry().right() + 1 - RepeatLink->width(), RepeatLink->y());
      RepeatLink->raise();
      // The repeat layer called below leaves Again's visibility alone in dmEnter and dmPacket, so
      // it stays hidden and the link takes its place.
      Again->setVisible(false);
    } else {
      RepeatLink->setVisible(false);
    }
  }
  TdlgBaseHBRepeat::AfterConstruction();
  // Has to follow the base call, which sets Again. The shortcut reads this to decide whether
  // Ctrl+R may repeat.
  RepeatControl = RepeatLink;
  if (Mode() == dmEdit) RepeatControl = Again;
}

void TdlgBaseHBBuySell::FormCreate() {
  TdlgBaseHBRepeat::FormCreate();
  // Taken once, as the base for every later caption. Appending to the button's current text
  // instead would add the iceberg suffix again at each update.
  fOrigOkCaption = Ok()->text();
  IndicateBuySell();
}

void TdlgBaseHBBuySell::Localize() {
  fIcebergOrder = CatalogueText(kIcebergOrder);
  fIcebergPacket = CatalogueText(kIcebergPacket);
  TdlgBaseHBRepeat::Localize();
}

char16_t TdlgBaseHBBuySell::GetDirection() const {
  const TBuySellTab* tab = GetBuySellTab(BuySellTabs->currentIndex());
  return tab ? tab->BuySellCode() : char16_t(0);
}

char16_t TdlgBaseHBBuySell::GetDirectionColorCode() const {
  const TBuySellTab* tab = GetBuySellTab(BuySellTabs->currentIndex());
  return tab ? tab->ColorCode() : char16_t(0);
}

// Returns null for an index out of range, including the -1 that QTabBar reports when it has no
// tab, and for a tab whose data is not yet set. The pointer is valid until DeleteTab or the
// destructor drops the object.
TBuySellTab* TdlgBaseHBBuySell::GetBuySellTab(int aIndex) const {
  if (aIndex < 0 || aIndex >= BuySellTabs->count()) return nullptr;
  return reinterpret_cast<TBuySellTab*>(BuySellTabs->tabData(aIndex).value<quintptr>());
}

bool TdlgBaseHBBuySell::HasBuySell() { return BuySellTabs->count() > 1; }

// An order that already exists keeps its direction, and a bar with a single tab has nothing to
// switch to.
bool TdlgBaseHBBuySell::CanToggleBuySell() {
  return EntersNew(Mode()) && BuySellTabs->currentIndex() >= 0 && HasBuySell();
}

// SelectTab silences the change handler, so the tint and the notification are done here, once. The
// index goes from 0 to 1 and from 1 to 0, which assumes both tabs exist; the key handler checks
// that through CanToggleBuySell.
void TdlgBaseHBBuySell::ToggleBuySell() {
  TdlgBaseHBRepeat::ToggleBuySell();
  SelectTab((BuySellTabs->currentIndex() + 1) % 2);
  IndicateBuySell();
  NotifyDirection(GetDirection());
}

void TdlgBaseHBBuySell::SelectTab(int Index) {
  ++fTabsUpdating;
  rtl::ScopeGuard done([this] { --fTabsUpdating; });
  BuySellTabs->setCurrentIndex(Index);
  // Read back from the bar rather than copied from Index, since QTabBar ignores an invalid index
  // and sends no signal when the tab does not change.
  fLastTab = BuySellTabs->currentIndex();
}

void TdlgBaseHBBuySell::NotifyDirection(char16_t Direction) {
  // The direction travels as a number: 'B' arrives as 66, 'S' as 83, and 0 means no tab is
  // selected.
  NotifyFrames(this, fcBuySellChanged, {nullptr, nullptr, nullptr, intptr_t(Direction)});
}

void TdlgBaseHBBuySell::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Tab && (Event->modifiers() & Qt::ControlModifier) && CanToggleBuySell()) {
    ToggleBuySell();
    Event->accept();
    return;
  }
  TdlgBaseHBRepeat::keyPressEvent(Event);
}

// Clicks on the bar follow the same rule as Ctrl+Tab.
void TdlgBaseHBBuySell::BuySellChanging(bool& AllowChange) { AllowChange = CanToggleBuySell(); }

void TdlgBaseHBBuySell::BuySellChange() {
  IndicateBuySell();
  if (fTabsUpdating == 0) NotifyDirection(GetDirection());
}

void TdlgBaseHBBuySell::SettingsChanged() {
  TdlgBaseHBRepeat::SettingsChanged();
  IndicateBuySell();
}

QString TdlgBaseHBBuySell::WindowMenuCaption() {
  QString caption = TdlgBaseHBRepeat::WindowMenuCaption();
  if (BuySellTabs->currentIndex() >= 0) caption += QStringLiteral(" - ") + BuySellTabs->tabText(BuySellTabs->currentIndex());
  return caption;
}

void TdlgBaseHBBuySell::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHBRepeat::DisplayParams(Params);
  char16_t direction;
  // A BUYSELL value other than "S", even an empty one, counts as buy. Without the parameter the
  // first tab's direction is used.
  if (Params && Params->Find(QStringLiteral("BUYSELL")))
    direction = Params->Get(QStringLiteral("BUYSELL")).ToString() == QStringLiteral("S") ? u'S' : u'B';
  else
    direction = fTabs.empty() ? u'B' : GetBuySellTab(0) ? GetBuySellTab(0)->BuySellCode() : u'B';
  int found = -1;
  for (int i = 0; i < BuySellTabs->count() && found < 0; ++i)
    if (GetBuySellTab(i)->BuySellCode() == direction) found = i;
  // A lone tab is taken even if its code differs, and the direction then follows the tab: with
  // only Sell left and "B" in the parameters, the frames are told 'S'.
  if (found < 0 && BuySellTabs->count() == 1) found = 0;
  if (found >= 0) {
    SelectTab(found);
    direction = GetBuySellTab(found)->BuySellCode();
  }
  IndicateBuySell();
  NotifyDirection(direction);
  if (EntersNew(Mode())) return;
  // An edited, accepted or amended transaction keeps its direction.
  for (size_t i = fTabs.size(); i-- > 0;)
    if (fTabs[i]->BuySellCode() != direction) DeleteTab(fTabs[i].get());
}

// Removes the tab and destroys its object, so Tab must not be used afterwards, and a caller
// looping over fTabs has to go backwards. The neighbour is selected first: deleting Buy at 0
// selects Sell at 1, which moves to index 0 when the tab goes, and fLastTab ends at 0. The guard
// keeps these changes from the click handler.
void TdlgBaseHBBuySell::DeleteTab(TBuySellTab* Tab) {
  ++fTabsUpdating;
  rtl::ScopeGuard done([this] { --fTabsUpdating; });
  for (int i = 0; i < BuySellTabs->count(); ++i) {
    if (GetBuySellTab(i) != Tab) continue;
    const int next = (i + 1) % BuySellTabs->count();
    if (next != i) BuySellTabs->setCurrentIndex(next);
    BuySellTabs->removeTab(i);
    break;
  }
  fLastTab = BuySellTabs->currentIndex();
  // Comes last, because the loop above reads the objects through the tab data.
  std::erase_if(fTabs, [Tab](const std::unique_ptr<TBuySellTab>& T) { return T.get() == Tab; });
}

void TdlgBaseHBBuySell::GatherParams(table::TVyxParams* Params) {
  const char16_t direction = GetDirection();
  // With no tab selected the parameter is still written, as an empty string.
  Params->Put(QStringLiteral("BUYSELL"), direction ? QString(QChar(direction)) : QString());
  TdlgBaseHBRepeat::GatherParams(Params);
}

void TdlgBaseHBBuySell::IndicateBuySell() {
  TintWithEntryColor(BuySellPanel, GetDirectionColorCode());
  // The panel fills the selected tab's page, or the whole area under the bar.
  const int top = BuySellTabs->height();
  // Recomputed each time because the bar's height may differ from the 26 set at construction; with
  // a height of 121 that value leaves 95 for the panel.
  BuySellPanel->setGeometry(0, top, BuySell->width(), BuySell->height() - top);
  BuySellPanel->lower();
}

QWidget* TdlgBaseHBBuySell::FrameLayoutParent(const QWidget* Frame) const {
  return BuySell->isAncestorOf(Frame) ? BuySell : nullptr;
}

void TdlgBaseHBBuySell::UpdateActions() {
  // The base returns early while Again is hidden, as it is when a new order is entered, so the
  // link needs its own check here.
  TdlgBaseHBRepeat::UpdateActions();
  if (RepeatLink->isVisibleTo(this)) {
    const bool enabled = !Executing() && RememberedParams() != nullptr;
    RepeatLink->setEnabled(enabled);
    SetTextColor(RepeatLink, enabled ? kNavy : kDarkGray);
  }
  UpdateOkCaption();
}

// In dmPacket the suffix is added to the original caption, while in other modes the iceberg text
// replaces it. Running this on each update also brings the plain caption back once the order is no
// longer an iceberg.
void TdlgBaseHBBuySell::UpdateOkCaption() {
  if (!IsIceberg())
    Ok()->setText(fOrigOkCaption);
  else if (Mode() == dmPacket)
    Ok()->setText(fOrigOkCaption + fIcebergPacket);
  else
    Ok()->setText(fIcebergOrder);
}

}  // namespace transactions
