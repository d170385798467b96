// The packet dialog: one tab page per packet kind of the registry, each with
// the kind's page frame, and the two buttons that hand the current page to
// the execution dialog. One packet dialog exists at a time; opening it again
// shows the open one on the page shown last. Pages work offline; entering
// needs the connection. User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>

#include "transactions/engine_dialog.h"

class QPushButton;
class QTabWidget;

namespace transactions {

class TOrderPacketManager;
class TfrmBaseOrderPacket;

// The page shown last; it outlives the dialog.
inline int LastPacketPage = 0;

class TdlgOrderPacket : public TdlgBaseHB {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgOrderPacket";

  explicit TdlgOrderPacket(const TTransactionDialogArgs& Args);

  QTabWidget* Packets;
  QPushButton* ExecuteAll;
  QPushButton* ExecuteSel;

  // Adds a page holding Frame over the packet table TableName, its grid
  // showing Fields; the dialog owns the frame.
  void AddPage(const QString& ACaption, const QString& ATableName, TfrmBaseOrderPacket* AFrame,
               const QStringList& AFields);
  void AddPage(const QString& ACaption, const QString& ATableName, TfrmBaseOrderPacket* AFrame,
               const QString& AFields);
  void DisplayPage(int PageIndex);
  TfrmBaseOrderPacket* CurrentFrame() const;
  int PageCount() const;

  bool CanWorkOffline() const override { return true; }
  void UpdateActions() override;
  void ExecutePacket(bool All);

protected:
  void FormCreate() override;
  void FormShow() override;
  void FormHide() override;
};

// Registers the packet dialog's class (once).
const TTransactionDialogClass* RegisterOrderPacketDialog();

// Opens the packet dialog with the kinds of Kinds, or shows the open one on
// page LastPacketPage; nullptr when there is no kind. The dialog is shown
// modeless; its owner frees it.
TdlgOrderPacket* OpenOrderPacketDialog(const TOrderPacketManager& Kinds, QObject* Owner,
                                       connection::TIvraManager* Manager, table::TVyxStore* Store,
                                       table::TVyxMarketType Market);

}  // namespace transactions
