/*
 * Runs a table action: refreshes its enabled state, builds a context from its settings, lets the
 * host and then a hook complete it, and passes it to the action's own handler or else to the host.
 * Code calls Execute and gets errors as exceptions; the use of a control arrives in Triggered,
 * which sends them to the application. Both run Update, Prepare and ExecuteContext in that order.
 * The host is searched for from the component recorded as firing the action, so that record has to
 * stay in place through the last two steps.
 */
#include "controls/actions/context_action.h"

#include "controls/actions/action_cycle.h"
#include "controls/actions/action_enabler.h"
#include "controls/actions/contexts.h"
#include "foundation/style/color_schemes.h"
#include "forms/application.h"
#include "rtl/ascii.h"
#include "rtl/exceptions.h"
#include "table/params.h"

namespace controls {


// ---- TVyxContextAction ----------------------------------------------------------------

TVyxContextAction::TVyxContextAction(QObject* Owner)
    : table::TContainedAction(Owner), fParams(std::make_unique<table::TVyxParams>()) {
  FiringComponent(nullptr);  // starts watching for the controls that fire actions
  connect(this, &QAction::triggered, this, [this] { Triggered(); });
}

TVyxContextAction::~TVyxContextAction() = default;

TVyxActionEnabler* TVyxContextAction::Activator() const { return fActivator.data(); }

void TVyxContextAction::SetActivator(TVyxActionEnabler* Value) { fActivator = Value; }

void TVyxContextAction::SetParams(const table::TVyxParams* Value) {
  fParams->Assign(Value);
  ActionChanged();
}

// The ellipsis goes first, then one ampersand: "Buy && Sell..." becomes "Buy && Sell" and then
// "Buy & Sell". The action's own text is not changed.
QString TVyxContextAction::DisplayCaption() const {
  QString caption = text();
  if (caption.endsWith(QLatin1String("..."))) caption.chop(3);
  const qsizetype amp = caption.indexOf(QLatin1Char('&'));
  if (amp >= 0) caption.remove(amp, 1);
  return caption;
}

bool TVyxContextAction::Update() {
  // Cleared first, so that an index from an earlier update does not survive when there is no
  // enabler to ask.
  fEnabler = -1;
  if (fActivator) fActivator->Check(this);
  return table::TContainedAction::Update();
}

bool TVyxContextAction::Execute() {
  Update();
  // The plain action's part: no execute handler is ever set on these actions,
  // so it never reports the action handled.
  if (!isEnabled()) return false;
  // No control was used here, so Qt has not toggled the action. setChecked emits toggled but not
  // triggered, so Triggered does not run the action a second time.
  if (isCheckable()) setChecked(!isChecked());
  return ExecuteContext(Prepare());
}

void TVyxContextAction::Triggered() {
  // Qt reports the use of a control as a signal: errors go to the
  // application's handler rather than through Qt's event loop.
  QObject* component = ActionComponent();
  // A component that is already recorded is used and left in place; one found here is cleared on
  // both ways out, so that the next use does not start from a stale component.
  const bool tracked = !component;
  if (tracked) {
    SetActionComponent(FiringComponent(this));
  }
  try {
    Update();
    if (isEnabled()) ExecuteContext(Prepare());
  } catch (const std::exception& error) {
    if (tracked) SetActionComponent(nullptr);
    forms::HandleException(error);
    return;
  }
  if (tracked) SetActionComponent(nullptr);
}

table::IVyxHandler* TVyxContextAction::FindHandler() const {
  QObject* start = ActionComponent() ? ActionComponent() : const_cast<TVyxContextAction*>(this);
  return table::FindContext<table::IVyxHandler>(start);
}

rtl::Ref<table::IVyxContext> TVyxContextAction::Prepare() {
  rtl::Ref<table::IVyxContext> context = CreateContext();
  if (table::IVyxHandler* handler = FindHandler()) handler->PrepareContext(context);
  // Runs after the host, so the hook sees what the host filled in and has the last word.
  if (OnPrepare) OnPrepare(this, context);
  return context;
}

rtl::Ref<table::IVyxContext> TVyxContextAction::CreateContext() {
  return rtl::Ref<table::IVyxContext>(new TVyxContext(this));
}

bool TVyxContextAction::ExecuteContext(const rtl::Ref<table::IVyxContext>& Context) {
  // The action's own handler replaces the host here, though the host has already prepared the
  // context. True means that one of them was called, not that the work succeeded.
  if (OnExecute) {
    OnExecute(this, Context);
    return true;
  }
  table::IVyxHandler* handler = FindHandler();
  if (!handler) return false;
  handler->ExecuteContext(Context);
  return true;
}

void TVyxContextAction::AssignTo(table::TContainedAction* Dest) const {
  if (!Dest) return;
  Dest->setText(text());
  Dest->setToolTip(toolTip());
  Dest->setCheckable(isCheckable());
  Dest->setChecked(isChecked());
  Dest->setEnabled(isEnabled());
  Dest->setVisible(isVisible());
  Dest->setShortcut(shortcut());
  Dest->SetImageIndex(ImageIndex());
  Dest->SetHelpContext(HelpContext());
  Dest->OnUpdate = OnUpdate;
  // A plain action takes only the part above. The object name is not copied, so Dest keeps its own
  // Code.
  auto* target = qobject_cast<TVyxContextAction*>(Dest);
  if (!target) return;
  target->SetActivator(fActivator.data());
  target->fParams->Assign(fParams.get());
  target->fRoles = fRoles;
  target->fMarket = fMarket;
  target->fOrderMethods = fOrderMethods;
  target->fUpdateCode = fUpdateCode;
  target->OnExecute = OnExecute;
  target->OnPrepare = OnPrepare;
}

bool TVyxContextAction::ReadStoredProperty(const QString& Name, const QString& Text) {
  if (Name.compare(QLatin1String("ActionID"), Qt::CaseInsensitive) == 0) return true;
  if (Name.compare(QLatin1String("Markets"), Qt::CaseInsensitive) != 0) return false;
  QString body = Text.trimmed();
  if (body.startsWith(QLatin1Char('['))) body.remove(0, 1);
  if (body.endsWith(QLatin1Char(']'))) body.chop(1);
  table::TVyxMarketTypes markets;
  int members = 0;
  for (const QString& part : body.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString name = part.trimmed();
    if (name.isEmpty()) continue;
    table::TVyxMarketType market;
    if (!table::MarketTypeFromName(name, market))
      throw rtl::EConvertError(QStringLiteral("Invalid property value: Markets %1").arg(Text));
    // A repeated name counts once: "[mktEquities, mktEquities]" has one member and gives
    // mktEquities. An unknown name throws before fMarket is touched.
    if (!markets.Contains(market)) ++members;
    markets.Include(market);
  }
  // This value stays for "[]", which leaves members at 0.
  fMarket = table::mktAnything;
  if (members == 1)
    for (int i = 0; i < table::kMarketTypeCount; ++i)
      if (markets.Contains(table::TVyxMarketType(i))) fMarket = table::TVyxMarketType(i);
  return true;
}

// ---- TVyxStyledAction -----------------------------------------------------------------

TVyxStyledAction::TVyxStyledAction(QObject* Owner)
    : TVyxContextAction(Owner), fColors(std::make_unique<foundation::TZarelColorsCollection>(nullptr)) {}

TVyxStyledAction::~TVyxStyledAction() = default;

void TVyxStyledAction::SetColors(const foundation::TZarelColorsCollection* Value) { fColors->Assign(Value); }

void TVyxStyledAction::AssignTo(table::TContainedAction* Dest) const {
  TVyxContextAction::AssignTo(Dest);
  if (auto* target = qobject_cast<TVyxStyledAction*>(Dest)) target->SetColors(fColors.get());
}

// ---- lookup ---------------------------------------------------------------------------

TVyxContextAction* FindContextActionByCode(QObject* Owner, const QString& Code) {
  if (!Owner) return nullptr;
  for (QObject* child : Owner->children()) {
    // Only direct children are looked at; those of other types come out of the cast as null and
    // are passed over.
    auto* action = qobject_cast<TVyxContextAction*>(child);
    if (action && rtl::CompareAsciiNoCase(action->Code(), Code) == 0) return action;
  }
  return nullptr;
}

}  // namespace controls
