/*
 * Checks that a dialog class registered for recording can be created like a real one, yet on
 * ShowModal only notes its class name, mode and parameters for the test to read.
 */
#include "edition/recording_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "transactions/transaction_dialog.h"

namespace edition {
namespace {

TEST(RecordingDialog, RecordsClassModeAndParametersAndNeverShows) {
  int argc = 1;
  char name[] = "edition_tests";
  char* argv[] = {name};
  std::unique_ptr<QApplication> app;
  // A process may hold only one QApplication, which also keeps references to argc and argv, so
  // they are declared before it.
  if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);

  RegisterRecordingDialog("TdlgTransCcpRepoOrder");
  ClearRecordedDialogs();
  table::TVyxParams params;
  params.Add("SECBOARD", rtl::Variant(QString("EQRP")));
  params.Add("QUANTITY", rtl::Variant(10));
  transactions::TdlgBaseHB* dialog = transactions::CreateHBDialog("TdlgTransCcpRepoOrder", nullptr, nullptr, nullptr,
                                                                  nullptr, transactions::dmEdit);
  ASSERT_NE(dialog, nullptr);
  dialog->RestoreParams(&params);
  // Returns at once with Cancel, so no event loop waits for a user.
  EXPECT_EQ(dialog->ShowModal(), forms::mrCancel);
  ASSERT_EQ(RecordedDialogs().size(), 1u);
  const TRecordedDialog& shown = RecordedDialogs().front();
  EXPECT_EQ(shown.ClassName, QString("TdlgTransCcpRepoOrder"));
  EXPECT_EQ(shown.Mode, transactions::dmEdit);
  ASSERT_TRUE(shown.Params);
  EXPECT_EQ(shown.Params->Get("SECBOARD").ToString(), QString("EQRP"));
  EXPECT_EQ(shown.Params->Get("QUANTITY").ToInteger(), 10);
  // Registry and record list outlive this test.
  transactions::UnregisterTransactionDialogClass("TdlgTransCcpRepoOrder");
  ClearRecordedDialogs();
}

}  // namespace
}  // namespace edition
