// The window-wide filters of the main window's toolbars: one parameter, chosen
// in a lookup combo and switched on and off with a toggle button, that every
// window following a master relation applies. TBankAccGlobalFilter also widens
// a chosen bank account to its collateral pool or to the accounts below it in
// the clearing hierarchy.
// User-interface thread only. The filter borrows the combo and the button (it
// forgets either when it is destroyed first) and owns its parameter.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "table/table_fwd.h"

class QAbstractButton;

namespace rtl {
class Variant;
}  // namespace rtl

namespace controls {
class TCustomVyxLookupCombo;
}  // namespace controls

namespace windows {

class TMasterPeer;

class TGlobalFilter {
public:
  using TNotifyEvent = std::function<void(TGlobalFilter* Sender)>;

  // All three are required ("Nil arguments not allowed in TGlobalFilter.Create")
  // and the master must have exactly one field ("TGlobalFilter can filter by one
  // parameter only"). Takes over the combo's OnChange and the button's clicks;
  // the button becomes checkable: checked is pressed.
  TGlobalFilter(TMasterPeer* aMaster, controls::TCustomVyxLookupCombo* aValueList, QAbstractButton* aApplyButton);
  // Lets go of the combo (cleared) and the button (released), then tells
  // OnChange once more.
  virtual ~TGlobalFilter();
  TGlobalFilter(const TGlobalFilter&) = delete;
  TGlobalFilter& operator=(const TGlobalFilter&) = delete;

  // Filters by Value; the value already filtered by, or an unassigned one,
  // switches the filter off.
  void FilterBy(const rtl::Variant& Value);

  table::TVyxParam* Filter() const { return fFilter.get(); }
  const TNotifyEvent& OnChange() const { return fOnChange; }
  void SetOnChange(TNotifyEvent Value) { fOnChange = std::move(Value); }

protected:
  controls::TCustomVyxLookupCombo* ValueList() const { return fValueList.data(); }
  // Set while a derived filter rebuilds the value list: those changes do not
  // reach OnChange.
  bool fChanging = false;

private:
  void ValueListChange();
  void ApplyButtonClick();
  void FilterChange();
  // Runs a change of the parameter with its notifications held, so that the
  // parameter signals at most once, at the end.
  template <class F>
  void Held(F&& Change);

  QPointer<controls::TCustomVyxLookupCombo> fValueList;
  QPointer<QAbstractButton> fApplyButton;
  std::unique_ptr<table::TVyxParam> fFilter;
  TMasterPeer* fMaster;
  TNotifyEvent fOnChange;
  // Set while a change of the parameter is passed on to the combo, the button
  // and the master: the combo's own change events and the parameter's nested
  // ones are part of that change, not new choices.
  bool fSyncing = false;
  // The connection of the button's click, dropped at destruction.
  QMetaObject::Connection fClick;
};

class TBankAccGlobalFilter : public TGlobalFilter {
public:
  using TGlobalFilter::TGlobalFilter;

  // The chosen account widened to every account of the same collateral pool
  // of its firm; false narrows it back to the account.
  void ShowPoolBankAccs(bool Show);
  // The chosen account with the accounts below it in the clearing hierarchy;
  // false narrows it back.
  void ShowLowerLevelBankAccs(bool Show);

private:
  template <class F>
  void Rebuild(F&& Collect);
};

}  // namespace windows
