// The counterparty-list editor (TdlgTransQuoteCpList): the firms of an
// addressee ("white") or deny ("black") list of the user's firm, chosen on the
// two grids of the dual list, sent as aux:CPLIST_CREATE or aux:CPLIST_MODIFY
// with only the firms that changed (additions before removals), and, for a
// black list, followed by aux:QUOTE_SET_DENY_CPLIST when the "active deny
// list" tick changed. The chosen firms are exported to and imported from
// delimited text files (comma-separated with the regional list separator, or
// tab-separated).
// The auxiliary tables come from the deposit storage (TDepositStorage), FIRMS
// from the dialog's store. User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <memory>

#include "elements/firm_filter_dialogs.h"
#include "table/table_fwd.h"

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace connection {
class TZarelJob;
}  // namespace connection

namespace quotes {

inline constexpr const char* kCpListEditorClass = "TdlgTransQuoteCpList";
inline constexpr int kCpListNameLength = 30;
// Firm type bits of firms that are never offered as list members.
inline constexpr int32_t kHiddenFirmTypeBits = 0x2000 | 0x4000;

// The list number of a create's reply: the reply parameter CL when it is a
// positive integer, else the integer after "CL=" in the reply text up to the
// next ";" or the end; 0 when neither holds one.
int64_t ListNumberOfReply(const QString& ClParam, const QString& ReplyText);

class TdlgTransQuoteCpList : public elements::TdlgDualList {
  Q_OBJECT

public:
  explicit TdlgTransQuoteCpList(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransQuoteCpList() override;

  QLabel* ListName;
  QLineEdit* edListName;
  QRadioButton* WhiteList;
  QRadioButton* BlackList;
  QFileDialog* SaveDialog;
  QFileDialog* OpenDialog;
  QPushButton* Export;
  QPushButton* Import;
  QCheckBox* ActiveBlackList;

  int64_t CpListID() const { return fCpListID; }
  bool IsActiveBlackList() const { return fIsActiveBlackList; }
  // The firms of the list when it was shown, and the firms chosen now.
  const std::map<QString, bool>& Original() const { return *fOriginal; }
  const std::map<QString, bool>& Current() const { return *fCurrent; }

  // ---- The transaction dialog protocol
  transactions::TTransactionDialogOptions Options() const override;
  QString DefaultTransName() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;
  void TransactionCompleted(QObject* Sender, connection::TZarelJob* Job) override;

  // ---- The dual list
  bool IsAvailableRow(table::TVyxRecord* Row) override;
  bool IsSelectedRow(table::TVyxRecord* Row) override;
  void MoveRows(controls::TVyxGrid* Grid, TMoveDirection Direction, bool All) override;

  void ExportClick();
  void ImportClick();
  void ListTypeClick();
  // What the two buttons do once a file is chosen. FilterIndex 1 writes with
  // the regional list separator, 2 with a tab; any other writes nothing.
  void ExportToFile(const QString& FileName, int FilterIndex);
  // True when the file was read; a failed import leaves the choice as it was.
  bool ImportFromFile(const QString& FileName);

protected:
  void FormCreate() override;
  // OK submits the list as every transaction dialog does.
  void OkClick() override;
  // The user's firm; the facade's when there is one.
  virtual QString UserFirmID() const;
  // A transaction with no dialog and no completion handler: the facade's,
  // which reports a failure itself.
  virtual void ExecuteWithoutDialog(const QString& TransName, table::TVyxParams* Params);

private:
  void FillFromList(int64_t CpListID);
  table::TVyxTable* FirmsTable() const;
  QString FirmOf(table::TVyxRecord* Row) const;

  int64_t fCpListID = 0;
  std::unique_ptr<std::map<QString, bool>> fOriginal;
  std::unique_ptr<std::map<QString, bool>> fCurrent;
  bool fIsActiveBlackList = false;
  QString sCreateCaption;
  QString sEditCaption;
  table::TVyxTable* fFirms = nullptr;
  table::TVyxColumn* cFirmID = nullptr;
  table::TVyxColumn* cFirmType = nullptr;
};

void RegisterCpListEditor();

}  // namespace quotes
