// The message dialog on the simulated market: who may be addressed, a long
// text of an administrator going as slices, a group of firms getting one
// message each after the plural question, a reply preselecting its sender,
// and a checked firm that no search hides.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextEdit>

#include "connection/session/simulated_session.h"
#include "controls/edit/lookup_combo.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "foundation/main_window_double.h"
#include "foundation/rights/access_manager.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/firm_list_file.h"
#include "transactions/mass_execution.h"
#include "transactions/message_dialog.h"
#include "transactions/message_slices.h"
#include "transactions/transactions_test_kit.h"

namespace message_dialog_live_test {

using namespace transactions;

namespace {

QString S(const char* Text) { return QString::fromLatin1(Text); }

constexpr const char* kTraderIsAdmin = R"(<RolePerms><Roles><Role Id="Trader"/></Roles>
  <Groups><Group Id="Admins"><Role Id="Trader"/></Group></Groups><Actions/></RolePerms>)";
constexpr const char* kTraderOnly = R"(<RolePerms><Roles><Role Id="Trader"/></Roles>
  <Groups><Group Id="Traders"><Role Id="Trader"/></Group></Groups><Actions/></RolePerms>)";

}  // namespace

class MessageDialogLive : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    ASSERT_TRUE(Logon()) << fReports.join(u'\n').toStdString();
    ASSERT_TRUE(Load("FIRMS"));
    ASSERT_TRUE(Load("USERS"));
    RegisterSendMessageDialog();
    TdlgSendMessage::Reset();
    Main.fBehaviour.Include(foundation::ibAllowLongBCMessages);
  }
  void TearDown() override {
    delete Dialog.data();
    TdlgSendMessage::Reset();
    Stop();
  }

  TdlgSendMessage* Open(const char* Role, table::TVyxParams* Shown = nullptr) {
    // The logged-on trader's role is Trader; the privileged group holds it or not.
    zyntest::LoadRoles(QByteArray(Role) == "TechAdmin" ? kTraderIsAdmin : kTraderOnly);
    foundation::AccessManager().SetupUserRole(1, 1, S("Trader"));
    Dialog = static_cast<TdlgSendMessage*>(CreateHBDialog(S(TdlgSendMessage::kClassName), nullptr, fManager.get(),
                                                         fStore.get(), nullptr, dmEnter));
    table::TVyxParams none;
    Dialog->RestoreParams(Shown ? Shown : &none);
    Dialog->show();
    return Dialog;
  }

  // Sends with the dialog's Send button, answering its questions by Answers;
  // the mass execution's own window is left to run.
  std::vector<txtest::ShownDialog> Send(std::initializer_list<int> Answers) {
    txtest::ModalScript script(Answers);
    script.Ignore = [](QDialog* D) { return qobject_cast<TdlgMultipleExecute*>(D) != nullptr; };
    script.Inspect = [this](QDialog* D) {
      for (const QTextEdit* edit : D->findChildren<QTextEdit*>()) Texts << edit->toPlainText();
      for (const QPlainTextEdit* edit : D->findChildren<QPlainTextEdit*>()) Texts << edit->toPlainText();
    };
    Dialog->SendClick();
    zyntest::WaitUntil([this] { return !Dialog || !Dialog->Executing(); });
    EXPECT_EQ(script.Unexpected, 0);
    return script.Shown;
  }

  MainWindowDouble Main;
  // The texts of the questions answered.
  QStringList Texts;
  QPointer<TdlgSendMessage> Dialog;
};

TEST_F(MessageDialogLive, ReceiversByThePrivilegedGroupAndTheMarket) {
  struct Case {
    const char* Role;
    table::TVyxMarketTypes Markets;
    bool Group;
    bool All;
  };
  // On a market of derivatives or commodities anybody may write to all;
  // the session's markets may only narrow, so that case is not shown here.
  const Case cases[] = {
      {"TechAdmin", {table::mktEquities}, true, true},
      {"Trader", {table::mktEquities}, false, false},
  };
  for (const Case& c : cases) {
    fManager->SetMarketType(c.Markets);
    Open(c.Role);
    EXPECT_FALSE(Dialog->Firm->isHidden()) << c.Role;
    EXPECT_FALSE(Dialog->User->isHidden()) << c.Role;
    EXPECT_EQ(!Dialog->GroupOfFirms->isHidden(), c.Group) << c.Role;
    EXPECT_EQ(!Dialog->All->isHidden(), c.All) << c.Role;
    // The market has no EXCHANGES: nobody gets the exchange's firms.
    EXPECT_TRUE(Dialog->Exchange->isHidden());
    // Only an administrator entering a message may go past one message.
    EXPECT_EQ(Dialog->MaxLength(), c.Group ? 99 * 249 : 256) << c.Role;
    delete Dialog.data();
  }
}

TEST_F(MessageDialogLive, AnAdministratorsLongMessageGoesAsThreeSlices) {
  Open("TechAdmin");
  Dialog->User->setChecked(true);
  Dialog->lcTo->SetKeyValue(S("SIMTRADER02"));
  QString text;
  for (int i = 0; text.size() < 600; ++i) text += QStringLiteral("Line %1 of the notice. ").arg(i);
  text.truncate(600);
  Dialog->edMessage->setPlainText(text);
  EXPECT_EQ(Dialog->TextLength->text(), QStringLiteral("600/%1").arg(99 * 249));
  EXPECT_EQ(Dialog->TextLength->palette().color(QPalette::WindowText).rgba(), 0xFF800000u);
  ASSERT_TRUE(Dialog->InputAccepted());

  // No to the long-message question sends nothing and keeps the text.
  auto shown = Send({forms::mrNo});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(Texts.join(u'|').contains(S("send a long message"))) << Texts.join(u'|').toStdString();
  EXPECT_EQ(Dialog->edMessage->toPlainText(), text);

  shown = Send({forms::mrYes, forms::mrClose});
  EXPECT_EQ(shown.size(), 2u);
  ASSERT_TRUE(Load("BCMESSAGES"));
  ASSERT_EQ(Rows("BCMESSAGES"), 3);
  table::TVyxView* view = fManager->FindVyxTable(S("BCMESSAGES"))->DefaultView();
  TMessageAggregator aggregator;
  aggregator.SetCurrent(view, view->Records()->GetItem(1));
  EXPECT_TRUE(aggregator.Correct());
  EXPECT_EQ(aggregator.Text().replace(QChar(u'\u00A0'), QLatin1Char(' ')), text);
  EXPECT_EQ(table::AsString(view->Records()->GetItem(0), S("TOUSER")), S("SIMTRADER02"));
}

TEST_F(MessageDialogLive, AGroupOfThreeFirmsSendsThreeTransactionsAfterThePluralQuestion) {
  Open("TechAdmin");
  Dialog->GroupOfFirms->setChecked(true);
  ASSERT_TRUE(Dialog->FirmList->View());
  table::TVyxViewRecords* firms = Dialog->FirmList->View()->Records();
  ASSERT_GE(firms->Count(), 3);
  // Three firms checked one by one, then all of them by the box.
  for (int i = 0; i < 3; ++i) Dialog->FirmList->CheckList()->Append(firms->GetItem(i));
  Dialog->ChecksChanged();
  EXPECT_EQ(Dialog->lbSelFirmCount->text(), S("3"));
  EXPECT_EQ(Dialog->GroupOfFirms->text(), S("Group of Firms (3)"));
  EXPECT_EQ(Dialog->SelFirmCount->checkState(), firms->Count() == 3 ? Qt::Checked : Qt::PartiallyChecked);
  Dialog->SelFirmCount->setCheckState(Qt::Unchecked);
  Dialog->SelFirmCountClick();
  EXPECT_TRUE(Dialog->CheckedFirms().isEmpty());
  EXPECT_FALSE(Dialog->InputAccepted());
  for (int i = 0; i < 3; ++i) Dialog->FirmList->CheckList()->Append(firms->GetItem(i));
  Dialog->ChecksChanged();
  const QStringList checked = Dialog->CheckedFirms();
  ASSERT_EQ(checked.size(), 3);
  Dialog->edMessage->setPlainText(S("Limits are reset at 18:45"));
  ASSERT_TRUE(Dialog->InputAccepted());
  // No gathered set names a receiver for several firms.
  table::TVyxParams gathered;
  Dialog->GatherParams(&gathered);
  EXPECT_FALSE(gathered.Find(S("FIRMIDTO")));

  auto shown = Send({forms::mrNo});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(Texts.join(u'|').contains(S("send message to 3 firms"))) << Texts.join(u'|').toStdString();
  shown = Send({forms::mrYes, forms::mrClose});
  EXPECT_EQ(shown.size(), 2u);
  ASSERT_TRUE(Load("BCMESSAGES"));
  ASSERT_EQ(Rows("BCMESSAGES"), 3);
  QStringList receivers;
  table::TVyxViewRecords* rows = fManager->FindVyxTable(S("BCMESSAGES"))->DefaultView()->Records();
  for (int i = 0; i < rows->Count(); ++i) receivers << table::AsString(rows->GetItem(i), S("TOFIRM"));
  QStringList expected = checked;
  expected.sort();
  receivers.sort();
  EXPECT_EQ(receivers, expected);

  // Another receiver keeps the group for the session; Reset forgets it.
  Dialog->Firm->setChecked(true);
  EXPECT_EQ(TdlgSendMessage::SelectedFirms(), checked);
  TdlgSendMessage::Reset();
  EXPECT_TRUE(TdlgSendMessage::SelectedFirms().isEmpty());
}

TEST_F(MessageDialogLive, ACheckedFirmStaysInSightWhileTheSearchExcludesIt) {
  TdlgSendMessage::SelectedFirms() = QStringList{S("MC0002000000"), S("NOSUCHFIRM")};
  Open("TechAdmin");
  Dialog->GroupOfFirms->setChecked(true);
  EXPECT_EQ(Dialog->CheckedFirms(), QStringList{S("MC0002000000")});
  Dialog->FirmFilter->setText(S("Dealer"));
  QStringList shown;
  table::TVyxViewRecords* rows = Dialog->FirmList->View()->Records();
  for (int i = 0; i < rows->Count(); ++i) shown << table::AsString(rows->GetItem(i), S("FIRMID"));
  shown.sort();
  EXPECT_EQ(shown, (QStringList{S("MC0002000000"), S("MC0003000000")}));
  // The group goes to a file and comes back; a firm of the file unknown
  // here is skipped.
  QTemporaryDir folder;
  const QString path = folder.filePath(S("group.txt"));
  Dialog->SaveFirms(path);
  EXPECT_EQ(ReadFirmListFile(path), QStringList{S("MC0002000000")});
  WriteFirmListFile(path, {S("MC0003000000"), S("NOSUCHFIRM")});
  Dialog->LoadFirms(path);
  EXPECT_EQ(Dialog->CheckedFirms(), QStringList{S("MC0003000000")});
  EXPECT_TRUE(Dialog->FirmFilter->text().isEmpty());
  WriteFirmListFile(path, {S("MC0002000000")});
  Dialog->LoadFirms(path);
  // One checked firm and a short text: the standard road with that firm.
  table::TVyxParams gathered;
  Dialog->GatherParams(&gathered);
  EXPECT_EQ(gathered.Get(S("FIRMIDTO")).ToString(), S("MC0002000000"));
}

TEST_F(MessageDialogLive, TextTheMessageFieldCannotHoldIsRefusedBeforeAnythingIsSent) {
  Open("TechAdmin");
  Dialog->User->setChecked(true);
  Dialog->lcTo->SetKeyValue(S("SIMTRADER02"));
  Dialog->edMessage->setPlainText(QStringLiteral("Price \u4E2D"));
  txtest::ModalScript script;
  EXPECT_THROW(Dialog->SendClick(), std::exception);
  EXPECT_TRUE(script.Shown.empty());
  EXPECT_FALSE(Dialog->Executing());
}

TEST_F(MessageDialogLive, AReplyPreselectsItsSenderButNeverOneselfOrTheSystem) {
  struct Case {
    const char* ToUser;
    const char* ToFirm;
    const char* Chosen;  // the radio chosen
    const char* Value;   // what the lookup shows
  };
  const Case cases[] = {
      {"SIMTRADER02", "", "User", "SIMTRADER02"},
      {"SIMTRADER01", "", "Firm", ""},  // the logged-on user
      {"System", "", "Firm", ""},
      {"", "MC0003000000", "Firm", "MC0003000000"},
      {"", "MC0001000000", "Firm", ""},  // the own firm
  };
  for (const Case& c : cases) {
    table::TVyxParams reply;
    if (*c.ToUser) reply.Put(S("TOUSER"), S(c.ToUser));
    if (*c.ToFirm) reply.Put(S("TOFIRM"), S(c.ToFirm));
    reply.Put(S("MESSAGE"), S("> earlier text"));
    Open("TechAdmin", &reply);
    QString chosen;
    for (QRadioButton* radio : {Dialog->Firm, Dialog->User, Dialog->Exchange, Dialog->GroupOfFirms, Dialog->All})
      if (radio->isChecked()) chosen = radio->objectName();
    EXPECT_EQ(chosen, S(c.Chosen)) << c.ToUser << c.ToFirm;
    EXPECT_EQ(Dialog->lcTo->KeyValue().ToString().trimmed(), S(c.Value)) << c.ToUser << c.ToFirm;
    EXPECT_EQ(Dialog->edMessage->toPlainText(), S("> earlier text"));
    delete Dialog.data();
  }
}

TEST_F(MessageDialogLive, Screenshots) {
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) GTEST_SKIP() << "VYX_SCREENSHOTS not set";
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  Open("TechAdmin");
  Dialog->User->setChecked(true);
  Dialog->lcTo->SetKeyValue(S("SIMTRADER02"));
  Dialog->edMessage->setPlainText(S("The auction of the new bond issue starts at 11:30; please check your limits."));
  Dialog->UpdateActions();
  QApplication::processEvents();
  EXPECT_TRUE(Dialog->grab().save(folder + S("/message_send.png")));
  TdlgSendMessage::SelectedFirms() = QStringList{S("MC0001000000"), S("MC0003000000")};
  Dialog->GroupOfFirms->setChecked(true);
  Dialog->UpdateActions();
  QApplication::processEvents();
  EXPECT_TRUE(Dialog->grab().save(folder + S("/message_send_firms.png")));
}

}  // namespace message_dialog_live_test
