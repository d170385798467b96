// The RPS deal dialogs in the running program: the edition's main window
// logged on to the simulated trading system opens the negotiated deal from
// its Negdeal menu (with the quantity its amount prompt shows) and the complex
// deal with the firm chooser on both tabs (pictures under docs/screenshots
// when VYX_SCREENSHOTS is set).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <chrono>
#include <functional>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/complex_negdeal.h"
#include "edition/edition_main.h"
#include "edition/order_frames.h"
#include "elements/chooser_frames.h"
#include "edition/positions_module.h"
#include "edition/rps_negdeal.h"
#include "elements/client_code_frame.h"
#include "elements/instrument_frames.h"
#include "forms/forms_test_helpers.h"
#include "main_window_test_kit.h"
#include "program_dialogs.h"
#include "foundation/settings/user_documents.h"
#include "rtl/scope_guard.h"
#include "table/view.h"
#include "table/grid_bookmarks.h"
#include "table_actions/contained_action.h"
#include "table/view_storage.h"
#include "windows/base_browse.h"
#include "table/record.h"
#include "table/table.h"
#include "transactions/transaction_dialog.h"
#include "transactions/value_frames.h"
#include "edition_program_kit.h"
#include "edition_test_text.h"

namespace edition {
namespace {

using ::edition::test::S;

class RpsNegdealInTheProgram : public ::testing::Test {
protected:
  void SetUp() override {
    // The program's start-up registers these dialogs; the kit starts short of it.
    RegisterRpsNegdealDialogs();
    RegisterRpsNegdealComplexDialogs();
    ASSERT_TRUE(program_kit::StartEditionProgram(Positions, Kit));
    connection::TIvraManager* facade = Kit.Window->IvraManagerObject();
    facade->LoadTableAndRefresh(S("SETTLECODES"), nullptr, true, nullptr);
    ASSERT_TRUE(zyntest::WaitUntil([facade] {
      table::TVyxTable* codes = facade->FindVyxTable(S("SETTLECODES"));
      return codes && codes->Records()->Find({S("T0")});
    }));
    // The deal boards, whatever the profile chose before.
    const QStringList boards{S("SMST"), S("SMNG"), S("SMNV"), S("EDNG")};
    facade->SelectBoards(boards);
    table::TVyxTable* boardRows = facade->FindVyxTable(S("BOARDS"));
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      for (int i = 0; boardRows && i < boardRows->Records()->Count(); ++i) {
        table::TVyxRecord* row = boardRows->Records()->GetRecord(i);
        if (!boards.contains(row->GetDataN(S("BOARDID")).ToString())) continue;
        const rtl::Variant chosen = row->GetDataN(S("SYS_USERSTATUS"));
        if (chosen.IsNull() || chosen.IsEmpty() || !chosen.ToBoolean()) return false;
      }
      return boardRows != nullptr;
    }));
  }
  void TearDown() override {
    Kit.Finish();
    Positions.reset();
    for (const QString& name : {kRpsNegdealClass, kQuoteAcceptClass, kRpsNegdealComplexClass, kRpsNegdealComplexCPClass})
      transactions::UnregisterTransactionDialogClass(name);
  }

  // Triggers the main window's action Name and runs Script on the dialog it opens.
  // Update false: the caller has run the action's own update, as the
  // program's idle update does for the table windows' actions.
  template <class T>
  void WithDialog(const char* Name, const std::function<void(T* Dialog)>& Script, bool Update = true) {
    QAction* enter = Kit.Window->MainAction(S(Name));
    ASSERT_NE(enter, nullptr) << Name;
    bool opened = false;
    ::WhenModal([&](QWidget* Widget) {
      auto* dialog = dynamic_cast<T*>(Widget);
      ASSERT_NE(dialog, nullptr) << Widget->metaObject()->className() << " "
                                 << (Widget->findChildren<QLabel*>().isEmpty() ? std::string() : Widget->findChildren<QLabel*>().first()->text().toStdString());
      opened = true;
      Script(dialog);
      dialog->Cancel()->click();
    });
    if (Update) Kit.Window->UpdateActions();
    ASSERT_TRUE(enter->isEnabled()) << Name;
    enter->trigger();
    EXPECT_TRUE(opened) << Name;
  }

  static void Pause() { zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(600)); }

  std::unique_ptr<TmdlPositions> Positions;
  mwtest::MainWindowKit Kit;
};

TEST_F(RpsNegdealInTheProgram, TheNegdealMenuOpensTheDealWithItsAmountPrompt) {
  WithDialog<TdlgTransRpsNegdealA>("NegdealFromMenu", [](TdlgTransRpsNegdealA* Dialog) {
    Dialog->frmSec->lcBoard->SetKeyValue(S("SMNG"));
    Dialog->frmSec->lcSec->SetKeyValue(S("SIMA"));
    Dialog->frmSettleCode->lcSettleCode->SetKeyValue(S("T0"));
    Dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S("SIMTA0000001"));
    Dialog->frmPrice->edPrice->setText(S("100.50"));
    Dialog->frmQty->edQty->setText(S("25"));
    Pause();
    Dialog->UpdateActions();
    QApplication::processEvents();
    // The settlement code may come with the security's codes after the pause.
    zyntest::WaitUntil([Dialog] { return !Dialog->frmOrderValue->edOrderValue->EmptyText().isEmpty(); });
    EXPECT_EQ(Dialog->frmOrderValue->edOrderValue->EmptyText(), S("25,125.00"))
        << "board " << Dialog->frmSec->lcBoard->KeyValue().ToString().toStdString() << " security "
        << Dialog->frmSec->lcSec->KeyValue().ToString().toStdString() << " settlement "
        << Dialog->frmSettleCode->lcSettleCode->KeyValue().ToString().toStdString();
    // On a board of deals by value the amount edit takes the value's place.
    Dialog->frmSec->lcBoard->SetKeyValue(S("SMNV"));
    Dialog->frmSec->lcSec->SetKeyValue(S("SIMA"));
    Dialog->frmSettleCode->lcSettleCode->SetKeyValue(S("T0"));
    Pause();
    // The board's methods reach the frames once its row is found.
    EXPECT_TRUE(zyntest::WaitUntil([Dialog] { return Dialog->frmOrderValue->isVisible(); }))
        << "board " << Dialog->frmSec->lcBoard->KeyValue().ToString().toStdString() << " listed "
        << (Dialog->frmSec->lcBoard->ListSource() ? Dialog->frmSec->lcBoard->ListSource()->Records()->Count() : -1);
    SaveScreenshot(Dialog, S("rps_negdeal.png"));
  });
}

TEST_F(RpsNegdealInTheProgram, TheComplexDealWithTheChooserOnBothTabs) {
  WithDialog<TdlgTransRpsNegdealComplexA>("RpsComplexNegdealCP", [](TdlgTransRpsNegdealComplexA* Dialog) {
    ASSERT_NE(Dialog->CpFirmChooser(), nullptr);
    Dialog->frmSec->lcBoard->SetKeyValue(S("SMNG"));
    Dialog->frmSec->lcSec->SetKeyValue(S("SIMA"));
    Dialog->Source->lcTrdAcc->SetKeyValue(S("SIMTA0000001"));
    Pause();
    QApplication::processEvents();
    ASSERT_EQ(Dialog->BuySellTabs->count(), 2);
    Dialog->BuySellTabs->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_EQ(Dialog->Source->TrdAccBox->title(), S(" Target account "));
    SaveScreenshot(Dialog, S("rps_negdeal_complex_cp_buy.png"));
    Dialog->BuySellTabs->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(Dialog->Source->TrdAccBox->title(), S(" Source account "));
    SaveScreenshot(Dialog, S("rps_negdeal_complex_cp_sell.png"));
  });
}


// A received deal's Accept and Counter-edit open the deal dialog in their
// modes on its row (a security of a known instrument type: the main window
// opens no deal dialog for an unknown one): the deal's number is the one the
// dialog answers.
TEST_F(RpsNegdealInTheProgram, TheReceivedDealsWindowAcceptsAndEditsTheDeal) {
  const foundation::IResourceModule* previousResources = foundation::MainBplInstance;
  foundation::MainBplInstance = &foundation::FoundationResources();
  rtl::ScopeGuard restoreResources([previousResources] { foundation::MainBplInstance = previousResources; });
  Kit.Window->show();
  windows::TfrBaseBrowse* received = Kit.OpenTableWindow("ReceivedNegdeals");
  ASSERT_NE(received, nullptr);
  table::TVyxView* rows = received->GetGridView() ? received->GetGridView() : received->GetDataSet();
  int deal = -1;
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    for (int i = 0; rows && i < rows->Records()->Count() && deal < 0; ++i)
      if (rows->Records()->GetItem(i)->GetDataN(S("DEALNO")).ToInt64() == 699202) deal = i;
    return deal >= 0;
  }));
  received->SetFocused(QPoint(0, deal));
  // The dialog is chosen by the deal's security: the securities must be in.
  connection::TIvraManager* facade = Kit.Window->IvraManagerObject();
  facade->LoadTableAndRefresh(S("SECURITIES"), nullptr, true, nullptr);
  ASSERT_TRUE(zyntest::WaitUntil([facade] {
    table::TVyxTable* secs = facade->FindVyxTable(S("SECURITIES"));
    return secs && secs->Records()->Find({S("EDNG"), S("SIMA")});
  }));
  // A click selects the row it focuses.
  if (table::TVyxGridBookmarks* selection = received->GetSelection()) {
    selection->Clear();
    selection->Append(received->GetCurrent());
  }
  struct Case {
    const char* Action;
    transactions::TDialogMode Mode;
  };
  for (const Case& c : {Case{"NegdealAccept", transactions::dmAccept}, Case{"NegdealCpEdit", transactions::dmCpEdit}}) {
    QAction* action = Kit.Window->MainAction(S(c.Action));
    ASSERT_NE(action, nullptr) << c.Action;
    auto* contained = qobject_cast<table::TContainedAction*>(action);
    ASSERT_NE(contained, nullptr) << c.Action;
    contained->Update();
    WithDialog<TdlgTransRpsNegdealA>(
        c.Action,
        [&](TdlgTransRpsNegdealA* Dialog) {
          EXPECT_EQ(Dialog->Mode(), c.Mode) << c.Action;
          EXPECT_EQ(Dialog->OrdinalNumber().ToInt64(), 699202) << c.Action;
          // The answer buys what the second firm sells.
          EXPECT_EQ(Dialog->GetDirection(), u'B') << c.Action;
        },
        false);
  }
}

}  // namespace
}  // namespace edition
