// The message dialog: a text to one user, one firm, the firms of one
// exchange, a chosen group of firms or everybody, sent as "MESSAGE_SEND";
// a long text goes as numbered slices (message_slices.h), several messages
// through the mass execution, and in packet mode rows of the message packet
// table instead. User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>

#include "table/view.h"
#include "transactions/engine_dialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace controls {
class TVyxGrid;
class TVyxLookupCombo;
}  // namespace controls

namespace transactions {

class TdlgSendMessage : public TdlgBaseHB {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgSendMessage";

  explicit TdlgSendMessage(const TTransactionDialogArgs& Args);
  ~TdlgSendMessage() override;

  // Empties the group of firms kept for the session.
  static void Reset();
  // The group of firms kept between openings of the dialog.
  static QStringList& SelectedFirms();

  TTransactionDialogOptions Options() const override;
  void SettingsChanged() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;
  void SetupFocus() override;
  QString ConfirmAction(TDialogMode Mode) override { return QString(); }
  QString ConfirmPrompt() override;
  QString DefaultTransName() override { return Transaction(); }

  virtual QString Transaction() const { return QStringLiteral("MESSAGE_SEND"); }
  virtual QString FieldList() const { return QStringLiteral("URGENCY,TOALL,USERIDTO,FIRMIDTO,EXCHANGE,MESSAGE"); }
  virtual QString PacketTable() const { return QStringLiteral("SYS_PKT_MESSAGE_SEND"); }

  const QString& LongMessageConfirmation() const { return fLongMessageConfirmation; }
  void SetLongMessageConfirmation(const QString& Value) { fLongMessageConfirmation = Value; }
  int MessageSplitThreshold() const { return fMessageSplitThreshold; }
  int MaxLength() const { return fMaxLength; }
  // FIRMID of the checked rows of the firm list, in check order.
  QStringList CheckedFirms() const;

  QRadioButton* Firm;
  QRadioButton* User;
  QRadioButton* Exchange;
  QRadioButton* GroupOfFirms;
  QRadioButton* All;
  controls::TVyxLookupCombo* lcTo;
  QPlainTextEdit* edMessage;
  QLabel* TextLength;
  QCheckBox* WordWrap;
  QCheckBox* Urgency;
  QWidget* pnFirmList;
  QLineEdit* FirmFilter;
  controls::TVyxGrid* FirmList;
  QCheckBox* SelFirmCount;
  QLabel* lbSelFirmCount;
  QPushButton* LoadFirmsButton;
  QPushButton* SaveFirmsButton;

  void FirmClick();
  void edMessageChange();
  void ChecksChanged();
  void SelFirmCountClick();
  void SaveFirmsButtonClick();
  void LoadFirmsButtonClick();
  void FirmFilterChange();
  void lcToChange();
  void lcToCloseUp();
  void SendClick();

  // The firm list files without their dialogs.
  void SaveFirms(const QString& Path);
  void LoadFirms(const QString& Path);

protected:
  void FormCreate() override;
  void FormShow() override;
  void keyPressEvent(QKeyEvent* Event) override;

private:
  void RebuildReceivers(bool KeepGroup);
  void ApplySelectedFirms();
  void ChooseReceiver(QRadioButton* Radio, const rtl::Variant& Value);
  bool FirmTypeOk(table::TVyxRecord* Row) const;
  bool TypedOk(table::TVyxRecord* Row) const;
  void GroupFilter(table::TVyxRecord* Row, bool& Accept);
  void AddPacketRow(const table::TVyxParams& Params);
  table::TVyxTable* Table(const char* Name) const;

  table::VyxPtr<table::TVyxView> FView;
  int fCompactWidth = 0;
  bool fLocked = false;
  QString fFirmSubstr;
  QString fToSubstr;
  bool fToLocked = false;
  int fMessageSplitThreshold = 0;
  int fMaxLength = 0;
  QString fLongMessageConfirmation;
  QString fOrigGroupOfFirmsCaption;
  table::TVyxColumn* cFirmType = nullptr;
};

// Registers the message dialog's class (once).
void RegisterSendMessageDialog();

}  // namespace transactions
