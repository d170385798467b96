// The logged-on facade that the element-frame tests open their dialogs over:
// the simulator's market with BOARDS and SECURITIES loaded and the three
// simulated boards chosen for the session (only chosen boards carry order
// methods), value sets off and the user's settings in a temporary folder;
// and the dialog of the settlement-code and REPO frame tests. A test that
// shows a widget has the application from the start.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "connection/session/facade.h"
#include "connection/session/simulated_session.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "table/record.h"
#include "table/table.h"
#include "transactions/engine_dialog.h"
#include "transactions/repo_leg_frame.h"
#include "transactions/security_frame.h"
#include "transactions/settle_code_frame.h"
#include "transactions/transactions_test_kit.h"

namespace txtest {

// The security frame (boards with order method bit 0, lookups never filled
// by themselves), the settlement-code frame below it and, WithRepo, the REPO
// second-leg frame below that.
class CodeDialog : public transactions::TdlgBaseHB {
public:
  CodeDialog(const transactions::TTransactionDialogArgs& Args, bool WithRepo) : TdlgBaseHB(Args) {
    Sec = new transactions::TfrmTransElemSec(this);  // owned by the dialog, as the frames below
    Sec->OrderMethods().Add(0x1, foundation::mmAnyBitSet);
    Sec->SetEnableEmptyLookups(true);
    Code = new transactions::TfrmTransElemSettleCode(this);
    Code->move(0, 60);
    if (!WithRepo) return;
    Repo = new transactions::TfrmTransElemRepo2(this);
    Repo->move(0, 90);
  }
  transactions::TfrmTransElemSec* Sec;
  transactions::TfrmTransElemSettleCode* Code;
  transactions::TfrmTransElemRepo2* Repo = nullptr;
};

class FrameSession : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  // Logs on and waits for the board choice; Tables load after BOARDS and
  // SECURITIES. Scenario lines, when given, shape the market before log-on.
  void StartSession(std::initializer_list<const char*> Tables = {}, const char* Scenario = nullptr) {
    Start();
    if (Scenario) fSim->Scenario(Scenario);
    Settings = std::make_unique<TemporarySettings>();
    foundation::HBSettings()->Profile()->UseValueSets = false;
    ASSERT_TRUE(Logon()) << fReports.join(u'\n').toStdString();
    ASSERT_TRUE(Load("BOARDS"));
    ASSERT_TRUE(Load("SECURITIES"));
    for (const char* table : Tables) ASSERT_TRUE(Load(table)) << table;
    fManager->SelectBoards({QStringLiteral("SMST"), QStringLiteral("SMBD"), QStringLiteral("SMNG")});
    table::TVyxTable* boards = fManager->FindVyxTable(QStringLiteral("BOARDS"));
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      // The market may have boards beyond the three selected; only these count.
      const QStringList selected{QStringLiteral("SMST"), QStringLiteral("SMBD"), QStringLiteral("SMNG")};
      for (int i = 0; i < boards->Records()->Count(); ++i) {
        table::TVyxRecord* row = boards->Records()->GetRecord(i);
        if (!selected.contains(row->GetDataN(QStringLiteral("BOARDID")).ToString())) continue;
        const rtl::Variant chosen = row->GetDataN(QStringLiteral("SYS_USERSTATUS"));
        if (chosen.IsNull() || chosen.IsEmpty() || !chosen.ToBoolean()) return false;
      }
      return true;
    }));
  }
  // The freshness of security settlement codes is judged by the trading
  // system's clock: the frames that list them wait for it.
  void WaitForSystemTime() {
    ASSERT_TRUE(Load("HBSYSTIME"));
    ASSERT_TRUE(zyntest::WaitUntil([&] { return fManager->SystemDateTime() != 0; }));
  }
  void StopSession() {
    Settings.reset();
    Stop();
  }

  // A dialog of a registered class over the session, Params shown (none: an
  // empty set).
  template <class D>
  D* OpenDialog(const QString& Class, table::TVyxParams* Params, transactions::TDialogMode Mode,
                marketdata::TValueSets* Sets = nullptr) {
    auto* dialog = static_cast<D*>(
        transactions::CreateHBDialog(Class, nullptr, fManager.get(), fStore.get(), Sets, Mode));
    table::TVyxParams empty;
    dialog->RestoreParams(Params ? Params : &empty);
    return dialog;
  }
  // Closes the dialog a test left open, forgets its class, then ends the session.
  void FinishSession(const QString& Class, QWidget* Dialog) {
    delete Dialog;
    EXPECT_EQ(Modal.Unexpected, 0);
    transactions::UnregisterNonModalDialogs({Class});
    transactions::UnregisterTransactionDialogClass(Class);
    StopSession();
  }

  // The modal script starts its timer when made: the application comes first.
  forms::TerminalApplication* Application = EnsureFormsApplication();
  std::unique_ptr<TemporarySettings> Settings;
  ModalScript Modal;
};

}  // namespace txtest
