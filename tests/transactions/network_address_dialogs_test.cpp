// The network address dialogs: the address text rules, the range editor's
// key filter and its filling of To, the parameters of each change with and
// without the external flag column, the confirmation of deletes only, the
// reload one second after a success, and the owner's name shown without a
// lookup in TRADES. A store made by hand stands in for the session; the
// submissions are noted instead of sent.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include "connection/library/jobs.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "transactions/network_address_dialogs.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/value_sets_test_kit.h"

namespace network_address_dialogs_test {

using namespace transactions;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

TEST(NetworkAddressText, ValidityAndNormalisationOfTheExamples) {
  struct Case {
    const char* Text;
    bool Valid;
    const char* Normal;
  };
  const Case cases[] = {
      {"192.168.001.010", true, "192.168.1.10"},
      {"10.0.0.1", true, "10.0.0.1"},
      {"256.1.1.1", false, "256.1.1.1"},
      {"255.255.255.255", true, "255.255.255.255"},
      {"1.2.3", false, "1.2.3"},
      {"1.2.3.4.5", false, "1.2.3.4.5"},
      {"1.2.3.a", false, "1.2.3.a"},
      // Empty octets pass the check; normalising makes them "0".
      {"1..2.3", true, "1.0.2.3"},
      {"...", true, "0.0.0.0"},
      {"010.000..1", true, "10.0.0.1"},
      // Leading zeros never count toward the octet's value.
      {"0000255.1.1.1", true, "255.1.1.1"},
      {"1.2.3.0256", false, "1.2.3.256"},
      {"", false, ""},
      {"0", false, "0"},
      {"00", false, "0"},
      {" 1.2.3.4", false, " 1.2.3.4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidIp(S(c.Text)), c.Valid) << c.Text;
    EXPECT_EQ(NormalizeIp(S(c.Text)), S(c.Normal)) << c.Text;
  }
}

TEST(NetworkAddressText, RandomTextsNeverChangeValidityAndNormaliseOnce) {
  QRandomGenerator random(84);
  const QString alphabet = QStringLiteral("0123456789....0");
  for (int round = 0; round < 20000; ++round) {
    QString text;
    const int length = int(random.bounded(20));
    for (int i = 0; i < length; ++i) {
      // Mostly digits and dots, now and then any 16-bit unit.
      const quint32 pick = random.bounded(40);
      // Of the 40 picks, 38 go to the alphabet by remainder, so 25 gives 25 % 15 = 10, a dot. The
      // other two, one in twenty, draw any 16-bit unit, including single halves of surrogate
      // pairs.
      text += pick < 38 ? alphabet.at(int(pick % uint32_t(alphabet.size())))
                        : QChar(char16_t(random.bounded(0x10000)));
    }
    const QString normal = NormalizeIp(text);
    ASSERT_EQ(IsValidIp(normal), IsValidIp(text)) << text.toStdString();
    if (IsValidIp(text)) ASSERT_EQ(NormalizeIp(normal), normal) << text.toStdString();
  }
}

// ---- The range editor ----

class RangeEditor : public ::testing::Test {
protected:
  // The tests depend on focus changes, and a widget gets the focus only in an active window, so
  // the editor is shown and activated and the events are run before a test starts.
  void SetUp() override {
    EnsureFormsApplication();
    Range = forms::CreateForm<TdlgIpAddrRange>();
    Range->OnBeep = [this] { ++Beeps; };
    Range->show();
    QApplication::setActiveWindow(Range.get());
    Range->edFrom->setFocus();
    QApplication::processEvents();
  }

  std::unique_ptr<TdlgIpAddrRange> Range;
  int Beeps = 0;
};

// The five beeps are for a, x, the hyphen, the comma and the blank; what is left spells the
// address.
TEST_F(RangeEditor, LettersAreDroppedWithABeepAndNavigationKeysPassQuietly) {
  QTest::keyClicks(Range->edFrom, QStringLiteral("1a9x2.16-8,.0 .1"));
  EXPECT_EQ(Range->edFrom->text(), QStringLiteral("192.168.0.1"));
  EXPECT_EQ(Beeps, 5);
  // Keys without a character move and delete without a beep.
  QTest::keyClick(Range->edFrom, Qt::Key_Home);
  // Home and Delete take the leading 1, End and Backspace the trailing one; Beeps must still be
  // the 5 from the typing above.
  QTest::keyClick(Range->edFrom, Qt::Key_Delete);
  QTest::keyClick(Range->edFrom, Qt::Key_End);
  QTest::keyClick(Range->edFrom, Qt::Key_Backspace);
  EXPECT_EQ(Range->edFrom->text(), QStringLiteral("92.168.0."));
  EXPECT_EQ(Beeps, 5);
}

// Ctrl+V passes the key filter and puts in the whole text, letters included, without a beep. So
// the check of the finished address, made when the actions are updated, is what keeps OK disabled.
TEST_F(RangeEditor, APastedInvalidAddressKeepsOkDisabled) {
  struct Case {
    const char* Pasted;
    bool Ok;
  };
  const Case cases[] = {{"1.2.3.a", false}, {"256.1.1.1", false}, {"1.2.3", false}, {"10.0.0.1", true}};
  for (const Case& c : cases) {
    Range->edFrom->clear();
    QApplication::clipboard()->setText(S(c.Pasted));
    QTest::keyClick(Range->edFrom, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Range->edFrom->text(), S(c.Pasted));
    Range->UpdateActions();
    EXPECT_EQ(Range->OkButton()->isEnabled(), c.Ok) << c.Pasted;
  }
  EXPECT_EQ(Beeps, 0);
  // An invalid To blocks as well; an empty one does not.
  Range->edTo->setText(QStringLiteral("1.2.3"));
  Range->UpdateActions();
  EXPECT_FALSE(Range->OkButton()->isEnabled());
}

TEST_F(RangeEditor, LeavingAnEditNormalisesAndToIsFilledFromFrom) {
  QTest::keyClicks(Range->edFrom, QStringLiteral("010.000.0.001"));
  // Moving the focus triggers both steps: From is normalised as it is left, and To, still empty,
  // gets the normalised text. It comes selected, so typing a different end replaces it.
  Range->edTo->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(Range->edFrom->text(), QStringLiteral("10.0.0.1"));
  EXPECT_EQ(Range->edTo->text(), QStringLiteral("10.0.0.1"));
  EXPECT_EQ(Range->edTo->selectedText(), QStringLiteral("10.0.0.1"));

  // OK fills an empty To too; a From above its To passes unchanged.
  Range->edTo->clear();
  Range->edFrom->setText(QStringLiteral("10.0.0.9"));
  Range->OkClick();
  EXPECT_EQ(Range->edTo->text(), QStringLiteral("10.0.0.9"));
  Range->edTo->setText(QStringLiteral("10.0.0.2"));
  Range->OkClick();
  EXPECT_EQ(Range->edFrom->text(), QStringLiteral("10.0.0.9"));
  EXPECT_EQ(Range->edTo->text(), QStringLiteral("10.0.0.2"));
}

// ---- The address dialog over a store of its own ----

struct Submitted {
  QString Name;
  QStringList Params;  // "NAME=value", in order
};

// Keeps the dialog's logic but cuts off the sending: what would be submitted is noted in Sent. No
// answer comes by itself, so the tests give one with Complete.
class TestIpAddr : public TdlgIpAddr {
public:
  using TdlgIpAddr::TdlgIpAddr;
  void SubmitTransaction(const QString& Name, table::TVyxParams* Params, bool) override {
    Submitted s{Name, {}};
    for (int i = 0; i < Params->Count(); ++i) {
      const rtl::Variant v = Params->GetItem(i)->Value();
      s.Params << Params->GetItem(i)->Name() + u'=' + (v.IsNull() || v.IsEmpty() ? QString() : v.ToString());
    }
    Sent.push_back(s);
  }
  std::vector<Submitted> Sent;
};

const QString kTestClass = QStringLiteral("TdlgIpAddrTest");

class AddressDialog : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterHBDialog<TestIpAddr>(kTestClass);
    foundation::HBSettings()->Profile()->ConfirmTransactions = true;
    foundation::HBSettings()->Profile()->AsyncTransactions = true;
  }
  // Runs before the members are destroyed, so the dialog goes while its store is still alive.
  // Dialog may be null here, which delete allows.
  void TearDown() override {
    delete Dialog;
    UnregisterTransactionDialogClass(kTestClass);
  }

  TestIpAddr* Open(bool ExternalColumn, const char* IdParam = "FIRMID", const char* Id = "MC0001000000") {
    // Both lists are variables because a braced list cannot be an operand of the conditional
    // operator, and their arrays must live until AddTable has read them.
    std::initializer_list<const char*> withFlag{"FIRMID", "IPFROM", "IPTO", "EXTIPFLAG"};
    std::initializer_list<const char*> withoutFlag{"FIRMID", "IPFROM", "IPTO"};
    Addresses = vstest::AddTable(Store.get(), "FIRM_IPADDR", ExternalColumn ? withFlag : withoutFlag, "FIRMID,IPFROM");
    vstest::AddTable(Store.get(), "USER_IPADDR", {"USERID", "IPFROM", "IPTO"}, "USERID,IPFROM");
    table::TVyxTable* firms = vstest::AddTable(Store.get(), "FIRMS", {"FIRMID", "FIRMNAME"}, "FIRMID");
    vstest::AddRow(firms, {"MC0001000000", "Sim Broker"});
    table::TVyxTable* users = vstest::AddTable(Store.get(), "USERS", {"USERID", "USERNAME"}, "USERID");
    vstest::AddRow(users, {"SIMTRADER01", "Sim Trader"});
    Dialog = static_cast<TestIpAddr*>(CreateHBDialog(kTestClass, nullptr, nullptr, Store.get(), nullptr, dmEnter));
    Dialog->SetConfirmMessage(QStringLiteral("delete ip-address range"));
    table::TVyxParams params;
    params.Add(S(IdParam), S(Id));
    Dialog->RestoreParams(&params);
    // The rows the trading system answers with.
    if (ExternalColumn) {
      vstest::AddRow(Addresses, {"MC0001000000", "10.0.0.1", "10.0.0.9", "Y"});
      vstest::AddRow(Addresses, {"MC0001000000", "10.1.0.1", nullptr, "N"});
    } else {
      vstest::AddRow(Addresses, {"MC0001000000", "10.0.0.1", "10.0.0.9"});
      vstest::AddRow(Addresses, {"MC0001000000", "10.1.0.1", nullptr});
    }
    Dialog->show();
    QApplication::processEvents();
    return Dialog;
  }
  void Focus(int Row) {
    Dialog->IpAddr->MoveFocusTo({0, Row}, false, {});
    Dialog->UpdateActions();
  }
  // Answers the range editor with OK after typing From and To.
  void EditWith(txtest::ModalScript& Script, const char* From, const char* To) {
    // Dialogs of another class, such as the confirmation, are passed over, so the fields keep what
    // the last editor showed. They are read before From and To are set and thus hold what the
    // dialog filled in; nullptr leaves an edit as it was.
    Script.Inspect = [this, From, To](QDialog* D) {
      auto* range = qobject_cast<TdlgIpAddrRange*>(D);
      if (!range) return;
      RangeHeight = range->height();
      RangeFlagShown = !range->ExternalIP->isHidden();
      RangeFlagEnabled = range->ExternalIP->isEnabled();
      RangeFlagChecked = range->ExternalIP->isChecked();
      RangeFrom = range->edFrom->text();
      RangeTo = range->edTo->text();
      if (From) range->edFrom->setText(S(From));
      if (To) range->edTo->setText(S(To));
    };
  }
  // Plays the answer to the change last submitted. The job lives on the stack, so the dialog can
  // use it only during the call.
  void Complete(bool Success) {
    connection::TZarelJob job(connection::mjtExecute, false);
    job.SetResult(Success, Success ? 0 : -8, QString(), Success ? QString() : S("(131) not found"), QString());
    Dialog->TransactionCompleted(nullptr, &job);
  }

  // Declared first because members are built in this order: the application must exist before the
  // settings, the store and the dialog.
  forms::TerminalApplication* Application = EnsureFormsApplication();
  txtest::TemporarySettings Settings;
  table::VyxPtr<table::TVyxStore> Store{new table::TVyxStore(QStringLiteral("HB"))};
  table::TVyxTable* Addresses = nullptr;
  TestIpAddr* Dialog = nullptr;
  int RangeHeight = 0;
  // Shown and Enabled start as the opposite of what the test with the flag column expects, so an
  // editor that never opened cannot pass it.
  bool RangeFlagShown = false, RangeFlagEnabled = true, RangeFlagChecked = false;
  QString RangeFrom, RangeTo;
};

// The script answers the two editors with OK and the delete with Yes. An add sends only the NEW
// addresses, a delete only the OLD ones, and a modify both. Submissions are merely noted, so they
// do not move rows 0 and 1.
TEST_F(AddressDialog, TheParametersOfEachChangeWithTheExternalFlag) {
  Open(true);
  txtest::ModalScript script({forms::mrOk, forms::mrOk, forms::mrYes});
  EditWith(script, "10.2.0.1", "10.2.0.5");
  Dialog->AddClick();
  EXPECT_TRUE(RangeFlagShown);
  EXPECT_EQ(RangeHeight, 140);
  Complete(true);

  // Modifying the row without IPTO shows and sends "0.0.0.0"; its flag stays.
  Focus(1);
  EditWith(script, "10.1.0.2", nullptr);
  Dialog->ModifyClick();
  EXPECT_EQ(RangeFrom, QStringLiteral("10.1.0.1"));
  EXPECT_EQ(RangeTo, QStringLiteral("0.0.0.0"));
  EXPECT_FALSE(RangeFlagEnabled);
  EXPECT_FALSE(RangeFlagChecked);
  Complete(true);

  Focus(0);
  Dialog->DeleteClick();
  Complete(true);

  ASSERT_EQ(Dialog->Sent.size(), 3u);
  for (const Submitted& s : Dialog->Sent) EXPECT_EQ(s.Name, QStringLiteral("OPR_SET_IPADDR"));
  EXPECT_EQ(Dialog->Sent[0].Params.join(u' '),
            S("USERFIRMID=MC0001000000 USERORFIRM=F ACTION=A NEWIPFROM=10.2.0.1 NEWIPTO=10.2.0.5 EXTIPFLAG=N"));
  EXPECT_EQ(Dialog->Sent[1].Params.join(u' '),
            S("USERFIRMID=MC0001000000 USERORFIRM=F ACTION=M OLDIPFROM=10.1.0.1 OLDIPTO=0.0.0.0 NEWIPFROM=10.1.0.2 "
              "NEWIPTO=0.0.0.0 EXTIPFLAG=N"));
  EXPECT_EQ(Dialog->Sent[2].Params.join(u' '),
            S("USERFIRMID=MC0001000000 USERORFIRM=F ACTION=D OLDIPFROM=10.0.0.1 OLDIPTO=10.0.0.9 EXTIPFLAG=Y"));
  // Only the delete asked, with the administration's text.
  ASSERT_EQ(script.Shown.size(), 3u);
  EXPECT_EQ(script.Unexpected, 0);
  EXPECT_TRUE(script.Shown[0].ClassName.contains(QStringLiteral("TdlgIpAddrRange")));
  EXPECT_TRUE(script.Shown[1].ClassName.contains(QStringLiteral("TdlgIpAddrRange")));
  EXPECT_TRUE(script.Shown[2].ClassName.contains(QStringLiteral("Confirmation")));
}

TEST_F(AddressDialog, WithoutTheFlagColumnTheEditorIsShorterAndNoFlagIsSent) {
  Open(false);
  txtest::ModalScript script({forms::mrOk, forms::mrYes});
  EditWith(script, "10.2.0.1", nullptr);
  Dialog->AddClick();
  EXPECT_FALSE(RangeFlagShown);
  EXPECT_EQ(RangeHeight, 140 - (17 + 8));
  Complete(true);
  Focus(0);
  Dialog->DeleteClick();
  ASSERT_EQ(Dialog->Sent.size(), 2u);
  EXPECT_EQ(Dialog->Sent[0].Params.join(u' '),
            S("USERFIRMID=MC0001000000 USERORFIRM=F ACTION=A NEWIPFROM=10.2.0.1 NEWIPTO=10.2.0.1"));
  EXPECT_EQ(Dialog->Sent[1].Params.join(u' '),
            S("USERFIRMID=MC0001000000 USERORFIRM=F ACTION=D OLDIPFROM=10.0.0.1 OLDIPTO=10.0.0.9"));
}

TEST_F(AddressDialog, ADeclinedDeleteSendsNothingAndCancelledEditsNeither) {
  Open(true);
  txtest::ModalScript script({forms::mrCancel, forms::mrNo});
  Dialog->AddClick();
  Focus(0);
  Dialog->DeleteClick();
  EXPECT_TRUE(Dialog->Sent.empty());
  EXPECT_EQ(script.Unexpected, 0);
}

// The failed delete comes first, so an idle timer there proves that the failure did not start it.
// The dialog stays open after both results, and the second delete works on the row that is still
// focused.
TEST_F(AddressDialog, ASuccessReloadsOneSecondLaterAndAFailureNever) {
  Open(true);
  EXPECT_FALSE(Dialog->CloseOnSuccess());
  EXPECT_FALSE(Dialog->SaveLastUsedParams());
  EXPECT_EQ(Dialog->GWDelayTimer->interval(), 1000);
  txtest::ModalScript script({forms::mrYes, forms::mrYes});
  Focus(0);
  Dialog->DeleteClick();
  Complete(false);
  EXPECT_FALSE(Dialog->GWDelayTimer->isActive());
  EXPECT_TRUE(Dialog->isVisible());
  Dialog->DeleteClick();
  Complete(true);
  EXPECT_TRUE(Dialog->GWDelayTimer->isActive());
  EXPECT_TRUE(Dialog->isVisible());
  // Calls the timer's handler directly to avoid waiting a second; the handler must leave the timer
  // stopped.
  Dialog->GWDelayTimerTimer();
  EXPECT_FALSE(Dialog->GWDelayTimer->isActive());
}

// Open adds no TRADES table, so a name can come only from FIRMS or USERS. With names switched off,
// or without a matching row, the label is the identifier itself. The owner's parameter, FIRMID or
// USERID, decides between the firm and the user captions.
TEST_F(AddressDialog, TheOwnerIsNamedFromItsOwnTableWithoutTrades) {
  struct Case {
    bool Names;
    const char* Param;
    const char* Id;
    const char* Label;
    const char* Caption;
    const char* IdCaption;
  };
  const Case cases[] = {
      {false, "FIRMID", "MC0001000000", "MC0001000000", "Firm Network Addresses", "Firm:"},
      {true, "FIRMID", "MC0001000000", "Sim Broker", "Firm Network Addresses", "Firm:"},
      {true, "USERID", "SIMTRADER01", "Sim Trader", "User Network Addresses", "Trader:"},
      // An owner without a row keeps its identifier.
      {true, "FIRMID", "MC0009000000", "MC0009000000", "Firm Network Addresses", "Firm:"},
  };
  for (const Case& c : cases) {
    foundation::HBSettings()->Profile()->NamesInsteadOfIds = c.Names;
    // The old store must be gone before a new one with the same name is built; a single reset with
    // new would build it while the old one still exists.
    Store.reset();
    Store.reset(new table::TVyxStore(QStringLiteral("HB")));
    Open(true, c.Param, c.Id);
    EXPECT_EQ(Dialog->lbId->text(), S(c.Label)) << c.Id;
    EXPECT_EQ(Dialog->windowTitle(), S(c.Caption));
    EXPECT_EQ(Dialog->Id->text(), S(c.IdCaption));
    EXPECT_EQ(Dialog->UserIdMode(), QByteArray(c.Param) == "USERID");
    delete Dialog;
    // Cleared so that TearDown does not delete the dialog a second time.
    Dialog = nullptr;
  }
}

// Does without Open, which passes an owner in each call. The dialog is kept in the member, so
// TearDown deletes it even though RestoreParams throws.
TEST_F(AddressDialog, WithoutAnOwnerTheDialogRefusesToOpen) {
  Dialog = static_cast<TestIpAddr*>(CreateHBDialog(kTestClass, nullptr, nullptr, Store.get(), nullptr, dmEnter));
  table::TVyxParams params;
  try {
    Dialog->RestoreParams(&params);
    FAIL() << "opened without an owner";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("ID not specified!"));
  }
}

// Clearing the table after Open leaves no row to focus. Add needs none and stays enabled.
TEST_F(AddressDialog, ModifyAndDeleteNeedAFocusedRow) {
  Open(true);
  Addresses->Clear();
  Dialog->UpdateActions();
  EXPECT_TRUE(Dialog->Add->isEnabled());
  EXPECT_FALSE(Dialog->Modify->isEnabled());
  EXPECT_FALSE(Dialog->Delete->isEnabled());
}

// A picture for the documentation (taken when VYX_SCREENSHOTS is set): the
// range editor of an address table without the external flag.
TEST_F(AddressDialog, ScreenshotOfTheShortRangeEditor) {
  Open(false);
  txtest::ModalScript script({forms::mrCancel});
  // Runs while the editor is open. From is filled and the actions are updated first, so the
  // picture shows the editor with a valid address; the script's answer is Cancel, so the address
  // is not submitted.
  script.Inspect = [](QDialog* D) {
    auto* range = qobject_cast<TdlgIpAddrRange*>(D);
    if (!range) return;
    range->edFrom->setText(QStringLiteral("10.2.0.1"));
    range->UpdateActions();
    SaveScreenshot(D, QStringLiteral("network_address_range_short.png"));
  };
  Dialog->AddClick();
  EXPECT_EQ(script.Shown.size(), 1u);
}

}  // namespace

}  // namespace network_address_dialogs_test
