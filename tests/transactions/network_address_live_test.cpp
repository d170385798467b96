// The network address dialog on the simulated market, logged on as the
// exchange's administrator: a range added, modified and deleted, each shown
// in the list one second after its success; a change of a range the owner
// does not have is refused and the list is not read again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include "connection/session/session_prompts.h"
#include "connection/session/simulated_session.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "transactions/network_address_dialogs.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"

namespace network_address_live_test {

using namespace transactions;
using zyntest::WaitUntil;

namespace {

QString S(const char* Text) { return QString::fromLatin1(Text); }

// Notes the answers and failures the session would show the user.
class FailureNotes : public connection::IConnectionPrompts {
public:
  int FatalReport(const connection::TZynClient&, const connection::TFatalReport&) override { return 0; }
  bool TimeSyncFailed(const QString&) override { return false; }
  void JobAnswered(QWidget*, const QString&, bool, const QString& Details) override { Texts << Details; }
  void JobFailed(QWidget*, const QString&, const QString& Text, const QString&) override { Texts << Text; }
  void LoggingFolder(QWidget*, const QString&) override {}
  QStringList Texts;
};

class AddressesOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    Start();
    ASSERT_TRUE(Logon("SIMADMIN01")) << fReports.join(u'\n').toStdString();
    RegisterIpAddrDialog();
    foundation::HBSettings()->Profile()->AsyncTransactions = true;
    foundation::HBSettings()->Profile()->ConfirmTransactions = false;
  }
  void TearDown() override {
    delete Dialog.data();
    EXPECT_EQ(Script.Unexpected, 0);
    Stop();
  }

  void Open(const char* IdParam, const char* Id) {
    Dialog = static_cast<TdlgIpAddr*>(
        CreateHBDialog(S(TdlgIpAddr::kClassName), nullptr, fManager.get(), fStore.get(), nullptr, dmEnter));
    table::TVyxParams params;
    params.Add(S(IdParam), S(Id));
    Dialog->RestoreParams(&params);
    Dialog->show();
  }
  // The ranges listed, "FROM-TO" each, sorted.
  QString Listed() const {
    QStringList ranges;
    table::TVyxTable* t = Dialog->AddressTable();
    for (int i = 0; i < t->Records()->Count(); ++i) {
      table::TVyxRecord* row = t->Records()->GetRecord(i);
      ranges << row->GetDataN(S("IPFROM")).ToString().trimmed() + u'-' +
                    (row->GetIsNullN(S("IPTO")) ? QString() : row->GetDataN(S("IPTO")).ToString().trimmed());
    }
    ranges.sort();
    return ranges.join(u' ');
  }
  int FindRow(const char* From) const {
    table::TVyxView* view = Dialog->IpAddr->View();
    for (int i = 0; i < view->Records()->Count(); ++i)
      if (view->Records()->GetItem(i)->GetDataN(S("IPFROM")).ToString().trimmed() == S(From)) return i;
    return -1;
  }
  void Focus(const char* From) {
    const int row = FindRow(From);
    ASSERT_GE(row, 0) << From;
    Dialog->IpAddr->MoveFocusTo({0, row}, false, {});
  }
  // Runs one change and waits for its list: true when the list changed to
  // Expect, no sooner than the reload delay after the success.
  bool ChangeShows(const std::function<void()>& Change, const QString& Expect) {
    const QString before = Listed();
    Change();
    if (!WaitUntil([this] { return !Dialog->Executing(); })) return false;
    if (!Dialog->GWDelayTimer->isActive()) return false;
    QElapsedTimer since;
    since.start();
    EXPECT_EQ(Listed(), before) << "read again before the delay";
    if (!WaitUntil([&] { return Listed() == Expect; })) {
      ADD_FAILURE() << Listed().toStdString();
      return false;
    }
    EXPECT_GE(since.elapsed(), 900);
    return true;
  }

  forms::TerminalApplication* Application = EnsureFormsApplication();
  txtest::TemporarySettings Settings;
  txtest::ModalScript Script;
  QPointer<TdlgIpAddr> Dialog;
};

TEST_F(AddressesOnSimulator, ARangeIsAddedModifiedAndDeletedEachShownASecondLater) {
  Open("FIRMID", "MC0001000000");
  ASSERT_TRUE(WaitUntil([this] { return Dialog->AddressTable()->Records()->Count() == 2; }));
  EXPECT_EQ(Listed(), S("10.0.0.1-10.0.0.254 192.168.1.10-192.168.1.20"));
  ASSERT_NE(Dialog->ExternalIpColumn(), nullptr);

  auto edit = [this](const char* From, const char* To) {
    Script.Add(forms::mrOk);
    Script.Inspect = [From, To](QDialog* D) {
      if (auto* range = qobject_cast<TdlgIpAddrRange*>(D)) {
        range->edFrom->setText(S(From));
        range->edTo->setText(S(To));
      }
    };
  };
  EXPECT_TRUE(ChangeShows(
      [&] {
        edit("010.002.000.001", "");
        Dialog->AddClick();
      },
      S("10.0.0.1-10.0.0.254 10.2.0.1-10.2.0.1 192.168.1.10-192.168.1.20")));
  EXPECT_TRUE(ChangeShows(
      [&] {
        Focus("10.2.0.1");
        edit("10.2.0.1", "10.2.0.50");
        Dialog->ModifyClick();
      },
      S("10.0.0.1-10.0.0.254 10.2.0.1-10.2.0.50 192.168.1.10-192.168.1.20")));
  // The modified range kept the flag it was added with.
  Focus("10.2.0.1");
  EXPECT_EQ(Dialog->IpAddr->FocusedRow()->GetDataN(S("EXTIPFLAG")).ToString(), S("N"));
  EXPECT_TRUE(ChangeShows(
      [&] {
        Focus("192.168.1.10");
        Dialog->DeleteClick();
      },
      S("10.0.0.1-10.0.0.254 10.2.0.1-10.2.0.50")));
}

TEST_F(AddressesOnSimulator, AnUnknownOldRangeIsRefusedAndTheListIsNotReadAgain) {
  Open("USERID", "SIMTRADER01");
  ASSERT_TRUE(WaitUntil([this] { return Dialog->AddressTable()->Records()->Count() == 2; }));
  // The range without an end is sent as ending at 0.0.0.0, as the market keeps it.
  Focus("10.1.0.0");
  Dialog->DeleteClick();
  ASSERT_TRUE(WaitUntil([this] { return !Dialog->Executing(); }));
  EXPECT_TRUE(Dialog->GWDelayTimer->isActive());
  ASSERT_TRUE(WaitUntil([this] { return Dialog->AddressTable()->Records()->Count() == 1; }));

  // A row the market no longer has: the change is refused with its code.
  table::TVyxTable* t = Dialog->AddressTable();
  t->Records()->GetRecord(0)->Edit();
  t->Records()->GetRecord(0)->SetDataN(S("IPTO"), S("10.9.9.9"));
  t->Records()->GetRecord(0)->Post();
  FailureNotes notes;
  connection::TScopedConnectionPrompts installed(&notes);
  Focus("10.0.0.5");
  Dialog->DeleteClick();
  ASSERT_TRUE(WaitUntil([this] { return !Dialog->Executing(); }));
  EXPECT_FALSE(Dialog->GWDelayTimer->isActive());
  // The refusal reaches the user with its code.
  EXPECT_TRUE(notes.Texts.join(u'\n').contains(S("(131)"))) << notes.Texts.join(u'\n').toStdString();
  EXPECT_EQ(Listed(), S("10.0.0.5-10.9.9.9"));
}

TEST_F(AddressesOnSimulator, TheEntryPointOpensAUsersRangesModally) {
  TransactionsHostDouble main;
  main.fStore = fStore.get();
  QString caption, owner, confirmation;
  Script.Add(forms::mrCancel);
  Script.Inspect = [&](QDialog* D) {
    auto* dialog = qobject_cast<TdlgIpAddr*>(D);
    ASSERT_NE(dialog, nullptr);
    caption = dialog->windowTitle();
    owner = dialog->IdValue();
    confirmation = dialog->ConfirmMessage();
  };
  ExecuteIpAddrDialog(main, S("USERID"), S("SIMTRADER01"));
  // The closed dialog goes before the session's store.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(caption, S("User Network Addresses"));
  EXPECT_EQ(owner, S("SIMTRADER01"));
  EXPECT_EQ(confirmation, S("delete ip-address range"));
}

// Pictures for the documentation (taken when VYX_SCREENSHOTS is set): a
// firm's ranges, and the editor of one of them.
TEST_F(AddressesOnSimulator, Screenshot) {
  Open("FIRMID", "MC0001000000");
  ASSERT_TRUE(WaitUntil([this] { return Dialog->AddressTable()->Records()->Count() == 2; }));
  Focus("192.168.1.10");
  // The columns fitted to their texts, as the user does from the header.
  Dialog->IpAddr->OptimizeColumns();
  Dialog->UpdateActions();
  QApplication::processEvents();
  SaveScreenshot(Dialog, S("network_addresses.png"));
  Script.Add(forms::mrCancel);
  Script.Inspect = [](QDialog* D) {
    D->activateWindow();
    QApplication::processEvents();
    SaveScreenshot(D, S("network_address_range.png"));
  };
  Dialog->ModifyClick();
}

}  // namespace

}  // namespace network_address_live_test
