// The firm-limit dialog on the simulated trading system: shown a money
// position of the user's firm, it sends SET_LIMIT1 with the firm, the
// position's identity, the limit and both flags, and the market's position
// takes the new limit.
#include "elements/packet_frames.h"
#include "elements/live_order_kit.h"
#include "elements/time_frames.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPointer>

#include <cstdlib>

#include "connection/session/session_prompts.h"
#include "connection/session/simulated_session.h"
#include "controls/edit/number_edit.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/transactions_test_host.h"

namespace packet_frames_live_test {

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// Each test runs on its own started and logged-on session. The manager, store, report list and
// call log it uses come from the SimulatedSession base.
class FirmLimitOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    // A failed logon returns from SetUp here, before the prompts are installed. TearDown still
    // runs then, and finds Dialog and fShownPrompts null.
    ASSERT_TRUE(Logon()) << fReports.join(u'\n').toStdString();
    elements::RegisterSetFirmLimitDialog();
    foundation::THBProfile* profile = foundation::HBSettings()->Profile();
    // The test below expects one prompt in all and the firm shown as the identifier MC0001000000,
    // so these settings are fixed rather than inherited.
    profile->ConfirmTransactions = false;
    profile->AsyncTransactions = false;
    profile->NamesInsteadOfIds = false;
    fShownPrompts = std::make_unique<connection::TScopedConnectionPrompts>(&Prompts);
  }
  // Dialog and prompts go before the session stops, as the dialog was created on its manager and
  // store. After a successful send the QPointer is already null and the delete does nothing.
  void TearDown() override {
    delete Dialog.data();
    fShownPrompts.reset();
    Stop();
  }

  // The firm's rouble position of the market, as its row hands it to the dialog.
  static void FillPosition(table::TVyxParams& Position) {
    Position.Put(S("FIRMID"), S("MC0001000000"));
    Position.Put(S("CURRCODE"), S("RUB"));
    Position.Put(S("TAG"), S("EQTV"));
    Position.Put(S("BANKACCID"), S("SIMBANK101"));
    Position.Put(S("LIMIT1SET"), S("Y"));
  }

  // The fields of the last SET_LIMIT1 the call log shows, blanks trimmed,
  // cut by the widths the market's layer gives them.
  QStringList LastLimitCall() {
    // A later match replaces an earlier one, so the newest call wins. The tab before the name and
    // the blank after it keep longer transaction names out.
    QString last;
    for (const QString& line : fSim->CallLog().split(u'\n'))
      if (line.contains(S("\tSET_LIMIT1 "))) last = line;
    // The call is the fourth tab-separated part; 11 is the length of "SET_LIMIT1 " with its blank,
    // so args starts at the first field.
    const QString args = last.section(u'\t', 3, 3).mid(11);
    // The fields have no separators, so order and widths alone locate them: FIRMID starts at 0,
    // TAG at 12, CURRCODE at 16, BANKACCID at 20, LIMIT1 at 32, the flags at 48 and 49.
    const std::pair<const char*, int> layout[] = {{"FIRMID", 12}, {"TAG", 4},    {"CURRCODE", 4},   {"BANKACCID", 12},
                                                  {"LIMIT1", 16}, {"LIMIT1SET", 1}, {"ALLOWBREACH", 1}};
    QStringList fields;
    int at = 0;
    for (const auto& [name, size] : layout) {
      fields << S(name) + u'=' + args.mid(at, size).trimmed();
      at += size;
    }
    // The widths add up to 50. A call of another length, or no call at all, fails here instead of
    // yielding shifted fields unnoticed.
    EXPECT_EQ(at, args.size()) << last.toStdString();
    return fields;
  }

  TransactionsHostDouble Host;
  QPointer<elements::TdlgTransSetFirmLimitExternal> Dialog;
  elementstest::AnswerPrompts Prompts;
  std::unique_ptr<connection::TScopedConnectionPrompts> fShownPrompts;
};

TEST_F(FirmLimitOnSimulator, TheDialogSendsTheSevenFieldsOfTheShownPosition) {
  Dialog = static_cast<elements::TdlgTransSetFirmLimitExternal*>(transactions::CreateHBDialog(
      S(elements::TdlgTransSetFirmLimitExternal::kClassName), nullptr, fManager.get(), fStore.get(), nullptr,
      transactions::dmEnter));
  ASSERT_FALSE(Dialog.isNull());
  table::TVyxParams position;
  FillPosition(position);
  position.Put(S("ALLOWBREACH"), S("N"));
  Dialog->RestoreParams(&position);
  Dialog->show();
  EXPECT_EQ(Dialog->edFirm->text(), S("MC0001000000"));
  Dialog->Limit->edExtLimit->setText(S("2500.50"));
  Dialog->OkClick();
  // The dialog finishes through its action updates, so each poll drives one; the wait ends when
  // the dialog has destroyed itself and the QPointer turns null.
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    if (Dialog) Dialog->UpdateActions();
    return Dialog.isNull();
  })) << Prompts.Shown.join(u'\n').toStdString() << fReports.join(u'\n').toStdString();
  ASSERT_EQ(Prompts.Shown.size(), 1);
  EXPECT_TRUE(Prompts.Shown[0].startsWith(S("ok: "))) << Prompts.Shown[0].toStdString();

  const QStringList sent = LastLimitCall();
  EXPECT_EQ(sent, QStringList({S("FIRMID=MC0001000000"), S("TAG=EQTV"), S("CURRCODE=RUB"), S("BANKACCID=SIMBANK101"),
                               sent.value(4), S("LIMIT1SET=Y"), S("ALLOWBREACH=N")}))
      << sent.join(u' ').toStdString();
  // The list above compares the limit with itself, so it is checked here: 2500.50 travels without
  // its decimal point, as digits containing 250050.
  EXPECT_TRUE(sent.value(4).startsWith(S("LIMIT1=")) && sent.value(4).contains(S("250050")))
      << sent.value(4).toStdString();
}

TEST_F(FirmLimitOnSimulator, Screenshots) {
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) GTEST_SKIP() << "VYX_SCREENSHOTS not set";
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  for (transactions::TDialogMode mode : {transactions::dmEnter, transactions::dmPacket}) {
    std::unique_ptr<elements::TdlgTransSetFirmLimitExternal> dialog(
        static_cast<elements::TdlgTransSetFirmLimitExternal*>(transactions::CreateHBDialog(
            S(elements::TdlgTransSetFirmLimitExternal::kClassName), nullptr, fManager.get(), fStore.get(), nullptr,
            mode)));
    table::TVyxParams position;
    FillPosition(position);
    position.Put(S("LIMIT1"), S("100"));
    dialog->RestoreParams(&position);
    dialog->show();
    // The actions and pending events are handled before the grab, so the picture shows the settled
    // state of the mode.
    dialog->UpdateActions();
    QApplication::processEvents();
    const char* name = mode == transactions::dmPacket ? "/set_firm_limit_packet.png" : "/set_firm_limit.png";
    EXPECT_TRUE(dialog->grab().save(folder + S(name)));
  }
}

}  // namespace
}  // namespace packet_frames_live_test
