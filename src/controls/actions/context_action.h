// Table actions: a QAction that, when executed and not handled by a handler
// of its own, builds a context (what is to be done, with parameters copied
// from the action) and hands it to the host that offers IVyxHandler along the
// owner chain of the component that fired it. Its enabler (Activator) decides
// Enabled on every update. The kinds that open windows or run transactions
// live in display_actions.h. User-interface thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/rights/access_manager.h"
#include "rtl/enum_set.h"
#include "rtl/ref.h"
#include "table/table_fwd.h"
#include "table_actions/contained_action.h"
#include "table_actions/context.h"
#include "table_actions/market_type.h"

namespace foundation {
class TZarelCustomStyler;
class TZarelColorsCollection;
}  // namespace foundation

namespace controls {

class TVyxActionEnabler;

enum TVyxActionRole : uint8_t {
  apTechAdmin,
  apRorede,
  apClearingAdmin,
  apRegRorede,
  apCentralBank,
  apFirmManager,
  apTrader,
  apInvestor,
  apClearingManager,
  apSuperUser,
  apRiskManager,
  apMarketWatch,
  apFfmsInspector,
};
using TVyxActionRoles = rtl::EnumSet<TVyxActionRole, uint16_t>;

class TVyxContextAction;
using TVyxExecuteEvent = std::function<void(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context)>;

class TVyxContextAction : public table::TContainedAction, public foundation::IAccessContextAction {
  Q_OBJECT

public:
  explicit TVyxContextAction(QObject* Owner = nullptr);
  ~TVyxContextAction() override;

  // The enabler asked on every update; not owned, forgotten when it goes.
  TVyxActionEnabler* Activator() const;
  void SetActivator(TVyxActionEnabler* Value);
  // The index of the enabler item that accepted the action on the last update; -1 when none.
  int32_t Enabler() const { return fEnabler; }
  void SetEnabler(int32_t Value) { fEnabler = Value; }
  // The parameter template every context copies.
  table::TVyxParams* Params() const { return fParams.get(); }
  // Copies Value into the own set and signals the change.
  void SetParams(const table::TVyxParams* Value);
  // Carried and copied only: the access rules and the modules read them.
  TVyxActionRoles Roles() const { return fRoles; }
  void SetRoles(TVyxActionRoles Value) { fRoles = Value; }
  table::TVyxMarketType Market() const { return fMarket; }
  void SetMarket(table::TVyxMarketType Value) { fMarket = Value; }
  uint32_t OrderMethods() const { return fOrderMethods; }
  void SetOrderMethods(uint32_t Value) { fOrderMethods = Value; }
  uint32_t UpdateCode() const { return fUpdateCode; }
  void SetUpdateCode(uint32_t Value) { fUpdateCode = Value; }

  // The identity of the action everywhere: its object name.
  QString Code() const { return objectName(); }
  // The caption without a trailing "..." and without its first "&".
  QString DisplayCaption() const;

  // Enabler := -1, the Activator's check, then OnUpdate.
  bool Update() override;
  // Update; a disabled action builds nothing and answers false; otherwise
  // the context of Prepare goes to ExecuteContext. Errors of building the
  // context reach the caller.
  bool Execute() override;
  // A new context, completed by the host and then by OnPrepare.
  rtl::Ref<table::IVyxContext> Prepare();
  virtual rtl::Ref<table::IVyxContext> CreateContext();
  // OnExecute when set, else the host's ExecuteContext; false without either.
  virtual bool ExecuteContext(const rtl::Ref<table::IVyxContext>& Context);

  // Copies this action onto Dest: the plain action's part, then each part
  // that both this action and Dest have.
  virtual void AssignTo(table::TContainedAction* Dest) const;

  // The two older stored properties: "ActionID" is read and dropped,
  // "Markets" (a set text as "[mktEquities, mktCurrency]") becomes Market:
  // one member gives it, none or several give mktAnything. False for any
  // other name; a set naming no market type raises EConvertError.
  bool ReadStoredProperty(const QString& Name, const QString& Text);

  // The host: the first component offering IVyxHandler from the component
  // that fired the action (the action itself when none) up its owner chain.
  table::IVyxHandler* FindHandler() const;

  table::TVyxMarketType AccessMarket() const override { return fMarket; }
  void SetAccessMarket(table::TVyxMarketType Value) override { fMarket = Value; }
  uint32_t AccessOrderMethods() const override { return fOrderMethods; }

  TVyxExecuteEvent OnExecute;
  TVyxExecuteEvent OnPrepare;

protected:
  // Signals a change of the action to the menus and buttons showing it.
  void ActionChanged() { emit changed(); }

private:
  // A control bound to the action was used (Qt has already toggled a
  // checkable action and skips a disabled one).
  void Triggered();

  QPointer<TVyxActionEnabler> fActivator;
  int32_t fEnabler = -1;
  std::unique_ptr<table::TVyxParams> fParams;
  TVyxActionRoles fRoles;
  table::TVyxMarketType fMarket = table::mktAnything;
  uint32_t fUpdateCode = 0;
  uint32_t fOrderMethods = 0;
};

// Builds a plain context.
class TVyxSimpleAction : public TVyxContextAction {
  Q_OBJECT

public:
  using TVyxContextAction::TVyxContextAction;
};

// An action whose context carries a styler for the window it opens, with the
// colour items the window may colour.
class TVyxStyledAction : public TVyxContextAction {
  Q_OBJECT

public:
  explicit TVyxStyledAction(QObject* Owner = nullptr);
  ~TVyxStyledAction() override;

  foundation::TZarelColorsCollection* Colors() const { return fColors.get(); }
  void SetColors(const foundation::TZarelColorsCollection* Value);

  virtual std::unique_ptr<foundation::TZarelCustomStyler> CreateStyler() = 0;
  void AssignTo(table::TContainedAction* Dest) const override;

private:
  std::unique_ptr<foundation::TZarelColorsCollection> fColors;
};

// The first of Owner's children, in their order, that is a context action
// whose code equals Code ignoring the case of ASCII letters; nullptr when none.
TVyxContextAction* FindContextActionByCode(QObject* Owner, const QString& Code);

}  // namespace controls
