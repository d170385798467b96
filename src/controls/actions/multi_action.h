// The multi action: one toolbar or menu command that stands for the first
// usable action of a list (one "Withdraw" for orders, quotes and deals), with
// a default action when none is usable. It takes the caption, hint, state,
// help context and, when asked, the image of the action it stands for.
// User-interface thread only.
#pragma once

#include <QPointer>
#include <memory>

#include "foundation/rights/access_manager.h"
#include "rtl/enum_set.h"
#include "table/table_fwd.h"
#include "table_actions/contained_action.h"

namespace controls {

enum TMultiActionOption : uint8_t { maCaption, maBorrowImage };
using TMultiActionOptions = rtl::EnumSet<TMultiActionOption, uint8_t>;

class TVyxMultiAction : public table::TContainedAction, public foundation::IAccessMultiAction {
  Q_OBJECT

public:
  explicit TVyxMultiAction(QObject* Owner = nullptr);
  ~TVyxMultiAction() override;

  table::TVyxActionItems* Items() const { return fItems.get(); }
  void SetItems(const table::TVyxActionItems* Value);
  TMultiActionOptions Options() const { return fOptions; }
  void SetOptions(TMultiActionOptions Value) { fOptions = Value; }
  // Used when no item's action is usable; not owned, forgotten when it goes.
  table::TContainedAction* DefaultAction() const { return fDefaultAction.data(); }
  void SetDefaultAction(table::TContainedAction* Value) { fDefaultAction = Value; }
  // The action the multi action stands for now; none when nothing is usable.
  table::TContainedAction* ActiveAction() const { return fActiveAction.data(); }
  bool UpdatingItems() const { return fUpdatingItems; }

  // Updates the items and picks the active action; always true.
  bool Update() override;
  // Update, then the active action's execute when it is visible and enabled,
  // handed the component that fired this one; false otherwise.
  bool Execute() override;

  int AccessItemCount() const override;
  QAction* AccessItemAction(int Index) const override;

private:
  void SetActiveAction(table::TContainedAction* Action);
  void Triggered();

  std::unique_ptr<table::TVyxActionItems> fItems;
  TMultiActionOptions fOptions;
  QPointer<table::TContainedAction> fDefaultAction;
  QPointer<table::TContainedAction> fActiveAction;
  bool fUpdatingItems = false;
};

}  // namespace controls
