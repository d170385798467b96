/*
 * Holds the tabbed window in which packets of orders are prepared, and passes the page in front to
 * a modal execution dialog. OpenOrderPacketDialog is the way in: it registers the dialog class,
 * asks CreateHBDialog for the window and fills it with pages when it has none yet. AddPage binds a
 * frame to its table, taken from the manager or, without one, from the store. Switching tabs and
 * returning from a run lead to UpdateActions, which sets the two execute buttons from the
 * connection and the current frame.
 */
#include "transactions/packet_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "connection/session/facade.h"
#include "foundation/application/main_window_services.h"
#include "foundation/rights/access_manager.h"
#include "table/table.h"
#include "transactions/packet_execution.h"
#include "transactions/packet_kinds.h"
#include "transactions/packet_page.h"

namespace transactions {

namespace {

// The help context of the deposits market's packet dialog.
constexpr int kDepositsHelpContext = 20580;

}  // namespace

TdlgOrderPacket::TdlgOrderPacket(const TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(QStringLiteral("dlgOrderPacket"));
  SetCaption(QStringLiteral("Enter Packet"));
  setSizeGripEnabled(true);
  Packets = new QTabWidget(this);
  Packets->setObjectName(QStringLiteral("Packets"));
  Packets->setTabPosition(QTabWidget::North);
  ExecuteAll = new QPushButton(QStringLiteral("Enter Whole Packet"), this);
  ExecuteAll->setObjectName(QStringLiteral("ExecuteAll"));
  ExecuteSel = new QPushButton(QStringLiteral("Enter Selected Orders"), this);
  ExecuteSel->setObjectName(QStringLiteral("ExecuteSel"));
  // The inherited OK button becomes the provision button. It starts hidden and without the default
  // role; FormCreate decides whether it is shown.
  Ok()->setText(QStringLiteral("Calculate Provision..."));
  Ok()->setDefault(false);
  Ok()->hide();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ExecuteAll);
  buttons->addWidget(ExecuteSel);
  buttons->addStretch();
  buttons->addWidget(Ok());
  buttons->addWidget(Cancel());
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Packets, 1);
  layout->addLayout(buttons);
  resize(984, 508);
  connect(ExecuteAll, &QPushButton::clicked, this, [this] { ExecutePacket(true); });
  connect(ExecuteSel, &QPushButton::clicked, this, [this] { ExecutePacket(false); });
  // The signal also comes when the first tab is added, before AddPage has called SetupGrid on that
  // frame.
  connect(Packets, &QTabWidget::currentChanged, this, [this] { UpdateActions(); });
}

void TdlgOrderPacket::FormCreate() {
  TdlgBaseHB::FormCreate();
  if (MarketType() == table::mktDeposits) setProperty("HelpContext", kDepositsHelpContext);
  const foundation::IMainWindowServices* main = foundation::MainWindowServices();
  // Provision calculations exist only where the edition offers them.
  Ok()->setVisible(main && main->GUIBehaviour().Contains(foundation::ibCalcProvision) &&
                   foundation::AccessManager().MemberOf(QStringLiteral("TransactionsAllowed")));
}

void TdlgOrderPacket::FormShow() {
  TdlgBaseHB::FormShow();
  DisplayPage(LastPacketPage);
}

void TdlgOrderPacket::FormHide() {
  // An index is kept, not a kind, so it fits the next dialog only while the kinds keep their
  // order.
  LastPacketPage = Packets->currentIndex();
  TdlgBaseHB::FormHide();
}

void TdlgOrderPacket::AddPage(const QString& ACaption, const QString& ATableName, TfrmBaseOrderPacket* AFrame,
                              const QStringList& AFields) {
  Packets->addTab(AFrame, ACaption);
  table::TVyxTable* table = nullptr;
  if (Manager()) {
    // With a manager the table is filled from the cache before the grid gets it; the store's table
    // is used as it stands.
    table = Manager()->NeedVyxTable(ATableName);
    Manager()->LoadTableFromCache(table);
  } else {
    table = Store()->Tables()->FindTable(ATableName);
  }
  AFrame->SetupGrid(table);
  AFrame->Localize();
  AFrame->SetupColumns(AFields);
  AFrame->UpdateActions();
}

void TdlgOrderPacket::AddPage(const QString& ACaption, const QString& ATableName, TfrmBaseOrderPacket* AFrame,
                              const QString& AFields) {
  QStringList fields;
  // "A, B,,C" gives the three names A, B and C.
  for (const QString& name : AFields.split(u',', Qt::SkipEmptyParts)) fields.append(name.trimmed());
  AddPage(ACaption, ATableName, AFrame, fields);
}

void TdlgOrderPacket::DisplayPage(int PageIndex) {
  // An index without a tab leaves the current page alone, as does the -1 that a tab widget without
  // pages reports.
  if (PageIndex >= 0 && PageIndex < Packets->count()) Packets->setCurrentIndex(PageIndex);
}

// Null when there is no page; UpdateActions and ExecutePacket test for it.
TfrmBaseOrderPacket* TdlgOrderPacket::CurrentFrame() const {
  return qobject_cast<TfrmBaseOrderPacket*>(Packets->currentWidget());
}

int TdlgOrderPacket::PageCount() const { return Packets->count(); }

void TdlgOrderPacket::UpdateActions() {
  TdlgBaseHB::UpdateActions();
  TfrmBaseOrderPacket* frame = CurrentFrame();
  if (frame) frame->UpdateActions();
  const bool connected = Manager() && Manager()->State() == marketdata::mcsConnected;
  // CanExecute takes true for the selected rows and false for the whole page, the reverse of the
  // All argument of ExecutePacket.
  ExecuteAll->setEnabled(connected && frame && frame->RowCount() > 0 && frame->CanExecute(false));
  ExecuteSel->setEnabled(connected && frame && frame->SelectedCount() > 0 && frame->CanExecute(true));
}

void TdlgOrderPacket::ExecutePacket(bool All) {
  TfrmBaseOrderPacket* frame = CurrentFrame();
  if (!frame) return;
  TdlgExecutePacket dialog(this, Manager(), frame, All);
  dialog.exec();
  // The run may have changed or deleted rows, so the buttons are worked out again.
  UpdateActions();
}

const TTransactionDialogClass* RegisterOrderPacketDialog() {
  static const TTransactionDialogClass* registered = [] {
    auto descriptor = std::make_unique<THBDialogClass>(
        QString::fromLatin1(TdlgOrderPacket::kClassName),
        [](const TTransactionDialogArgs& Args) { return std::make_unique<TdlgOrderPacket>(Args); });
    descriptor->SetAllowMultipleCopies(false);
    // Modeless, so that opening it again finds the open one.
    RegisterNonModalDialogs({QString::fromLatin1(TdlgOrderPacket::kClassName)});
    return RegisterTransactionDialogClass(std::move(descriptor));
  }();
  return registered;
}

TdlgOrderPacket* OpenOrderPacketDialog(const TOrderPacketManager& Kinds, QObject* Owner,
                                       connection::TIvraManager* Manager, table::TVyxStore* Store,
                                       table::TVyxMarketType Market) {
  // Tested first, so that no empty window is created.
  if (Kinds.Count() == 0) return nullptr;
  RegisterOrderPacketDialog();
  auto* dialog = qobject_cast<TdlgOrderPacket*>(CreateHBDialog(QString::fromLatin1(TdlgOrderPacket::kClassName),
                                                               Owner, Manager, Store, nullptr, dmEnter, Market));
  if (!dialog) return nullptr;
  // Pages already present mean an open dialog was handed back; adding the kinds again would double
  // its tabs.
  if (dialog->PageCount() > 0) {
    dialog->DisplayPage(LastPacketPage);
  } else {
    for (int i = 0; i < Kinds.Count(); ++i) {
      const TOrderPacket* kind = Kinds.GetPacket(i);
      // The execution dialog later reads the dialog class and the transaction name back from this
      // frame.
      TfrmBaseOrderPacket* frame =
          kind->FrameClass()(dialog, kind->DialogClass(), kind->TransName(), kind->ImporterClass());
      dialog->AddPage(kind->Caption(), kind->TableName(), frame, kind->Columns());
    }
  }
  dialog->show();
  dialog->raise();
  return dialog;
}

}  // namespace transactions
