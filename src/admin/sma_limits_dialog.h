// The SMA limits editor (TdlgTransSMALimits): the sponsored-market-access
// restrictions of one user or user group of a firm, its general switch and
// rate limit and eight pages of limit rows and access lists. Each page edits
// a local copy (a table mirror) of its trading-system table in a grid with
// the editable grid frame; Apply sends the changes as one batch, the general
// parameters first, and a refused element keeps its edits with the failing
// row focused while the elements before it are applied and reloaded.
// An administrator edits any firm's owners, a user with bit 27 of the user
// type the own firm's (client codes excepted); anyone else only reads the own
// limits. User-interface thread only.
#pragma once

#include <QString>
#include <array>
#include <memory>
#include <set>
#include <vector>

#include "admin/sma_limits_batch.h"
#include "table/item.h"
#include "transactions/engine_dialog.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace controls {
class TCustomVyxLookupCombo;
class TVyxGrid;
class TVyxLookupCombo;
class TZarelNumberEdit;
}  // namespace controls
namespace table {
class TParamsFilter;
}  // namespace table

namespace admin {

class TfrmGridEdit;
class TSynchroVyxTable;

// The limit on the rows of one element, and its page counter's format.
inline constexpr int kSMARecordLimit = 500;

class TdlgTransSMALimits : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransSMALimits";
  enum TLimitOwner { loUser, loGroup };

  struct TLimitControls {
    bool Available = false;
    bool ReadOnly = true;
    QCheckBox* OnOff = nullptr;
    controls::TVyxGrid* Grid = nullptr;
    TfrmGridEdit* Editor = nullptr;
    table::VyxPtr<table::TVyxView> SourceView;
    std::unique_ptr<table::TParamsFilter> SourceFilter;
    std::unique_ptr<TSynchroVyxTable> TargetTable;
    table::VyxPtr<table::TVyxView> TargetView;
    std::vector<table::TVyxColumn*> ReadOnlyCols;
    bool HasAccessList = false;
    bool HasAccessListTmp = false;
    QRadioButton* BlackList = nullptr;
    QRadioButton* WhiteList = nullptr;
    // Copy rows stored locally and not applied yet (drawn bold).
    std::set<uint32_t> Changed;
    // The next load leaves the focus where it is (the refused row's).
    bool KeepFocus = false;
    QWidget* Page = nullptr;
  };

  explicit TdlgTransSMALimits(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransSMALimits() override;

  // Whether the session's interface has the element's table and transaction;
  // without an element, the general one and at least one other.
  static bool Available(TLimitElem Elem);
  static bool Available();
  // Registers the dialog class and the editor's texts.
  static void Register();

  controls::TVyxLookupCombo* lcFirm;
  QRadioButton* rbUsers;
  QRadioButton* rbGroups;
  controls::TVyxLookupCombo* lcUser;
  controls::TVyxLookupCombo* lcGroup;
  QCheckBox* OnlySMAUsers;
  QCheckBox* RestrictionOn;
  QLabel* lbTransRateLimit;
  controls::TZarelNumberEdit* neTransRateLimit;
  QListWidget* lvLimits;
  QStackedWidget* pcLimits;
  QPushButton* actApply;
  QPushButton* actRevert;

  TLimitControls& Controls(TLimitElem Elem) { return fControls[Elem]; }
  TLimitElems Changes() const { return fChanges; }
  bool ReadOnlyMode() const { return fReadOnlyMode; }
  // Table loads of the owner under way.
  bool Loading() const { return fLoadingCount > 0; }
  bool Administrator() const { return fAdministrator; }
  TLimitOwner LimitOwner() const { return fLimitOwner; }
  // The captions the list of limits offers now, in order.
  QStringList ListedLimits() const;
  // The page's list item and the page chosen together.
  void SelectElem(TLimitElem Elem);
  TLimitElem CurrentElem() const;
  // The owner the sets name.
  TLimitOwnerKey OwnerKey() const;
  // The batch Apply would send: transaction names and sets, in order.
  void BuildBatch(QStringList& Names, std::vector<std::unique_ptr<table::TVyxParams>>& Sets);

  void actApplyExecute();
  void actRevertExecute();
  void CancelClick();
  void OkClick();
  void SetLimitOwner(TLimitOwner Value);
  void LimitsOnClick(TLimitElem Elem);
  void OnlySMAUsersClick();

  // ---- Overrides of the dialog base
  void DisplayParams(table::TVyxParams* Params) override;
  void TransactionCompleted(QObject* Sender, connection::TZarelJob* Job) override;
  bool ShowConfirmation(const QString&, const QString&, table::TVyxParams*, transactions::TConfirmFlags) override {
    return true;
  }
  bool InputAccepted() override { return true; }

protected:
  void closeEvent(QCloseEvent* Event) override;

private:
  void BuildForm();
  void BuildPage(TLimitElem Elem);
  void MakeViews();
  void RebuildLimitList();
  void UpdateControls();
  void ReloadOwner();
  void SetupTable(TLimitElem Elem, bool Afresh);
  void PrepareColumns(TLimitElem Elem);
  void TableLoaded(TLimitElem Elem, bool Success);
  void RecordChange(TLimitElem Elem);
  void StopFollowing(TLimitElem Elem);
  void UpdateCounter(TLimitElem Elem);
  void FirmChanged();
  void OwnerChanged();
  bool FirmAccepted(table::TVyxRecord* Row);
  bool UserAccepted(table::TVyxRecord* Row);
  bool IsSMAUser(table::TVyxRecord* Row) const;
  table::TVyxRecord* OwnerRecord() const;
  QString OwnerName() const;
  QString OwnerQuestion(const char* Key) const;
  QString CurrentFirm() const;
  QString CurrentOwnerID() const;
  table::TVyxTable* StoreTable(const char* Name) const;

  std::array<TLimitControls, kLimitElemCount> fControls;
  int fChanging = 0;
  TLimitElems fChanges;
  bool fSelecting = false;
  bool fInitFailed = false;
  bool fReadOnlyMode = false;
  int fLoadingCount = 0;
  TLimitOwner fLimitOwner = loUser;
  std::vector<TLimitElem> fLimitNames;
  int fDisplayCount = 0;
  bool fAdministrator = false;
  bool fCloseAfterApply = false;
  table::VyxPtr<table::TVyxView> fFirms;
  table::VyxPtr<table::TVyxView> fUsers;
  table::VyxPtr<table::TVyxView> fGroups;
  // The copy rows of the batch in flight, element by element, in set order.
  std::array<std::vector<uint32_t>, kLimitElemCount> fBatchRows;
};

}  // namespace admin
