// A transaction dialog submitting to the facade logged on to the simulator:
// what it remembers for "Repeat Last" reaches "params.xml" without the
// passwords it sent.
#include "transactions/transaction_dialog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPointer>

#include "connection/library/jobs.h"
#include "connection/session/simulated_session.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/stored_params.h"
#include "rtl/delegate.h"
#include "table/params.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"

namespace transaction_dialog_live_test {

using namespace transactions;

namespace {

// The facade PasswordDialog submits through. SetUp points it at the fixture's logged-on manager
// and TearDown clears it, so the dialog may submit only between the two.
connection::TIvraManager* gFacade = nullptr;

// The user's own password change: the current and the new password, with a
// note that is no secret and is not sent.
class PasswordDialog : public TdlgBaseTransaction {
public:
  explicit PasswordDialog(const TTransactionDialogArgs& Args) : TdlgBaseTransaction(Args) {
    SetCaption(QStringLiteral("Change password"));
    Current = new QLineEdit(this);
    New = new QLineEdit(this);
    Note = new QLineEdit(this);
  }

  QString DefaultTransName() override { return QStringLiteral("CHANGE_PASSWORD"); }
  void GatherParams(table::TVyxParams* Params) override {
    TdlgBaseTransaction::GatherParams(Params);
    Params->Put(QStringLiteral("CURRENTPW"), Current->text());
    Params->Put(QStringLiteral("NEWPW"), New->text());
    Params->Put(QStringLiteral("NOTE"), Note->text());
  }
  // Hands the set over and returns; the result comes later through Done. The flag for further
  // transactions is ignored because this dialog sends a single set.
  void SubmitTransaction(const QString& TransName, table::TVyxParams* Params, bool) override {
    gFacade->Execute(TransName, Params, rtl::MakeDelegate(this, &PasswordDialog::Done), 0, {}, nullptr);
  }
  void Done(QObject*, connection::TZarelJob* Job) {
    // The result and message are copied out of the job for the test to read later. TransactionDone
    // then closes the transaction OkClick opened; without it Executing() would stay true.
    Succeeded = Job->Success();
    Message = Job->ErrorMsg();
    Finished = true;
    TransactionDone(Job->Success());
  }

  QLineEdit *Current, *New, *Note;
  bool Finished = false;
  bool Succeeded = false;
  QString Message;
};

const QString kPasswordDialog = QStringLiteral("TdlgLivePassword");

class TransactionDialogOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    ASSERT_TRUE(Logon()) << fReports.join(u'\n').toStdString();
    gFacade = fManager.get();
    RegisterTransactionDialog<PasswordDialog>(kPasswordDialog);
  }
  void TearDown() override {
    // The dialog goes before its class registration and the facade it submits through. If it has
    // already freed itself, the QPointer is null and the delete does nothing.
    delete Dialog.data();
    UnregisterTransactionDialogClass(kPasswordDialog);
    gFacade = nullptr;
    Stop();
  }

  // The logged-on user's password, as the session's logon sent it.
  QString LogonPassword() const {
    // Takes everything after the first equals sign, so a password holding one comes back whole:
    // "Password=a=b" gives "a=b".
    for (const QString& p : fSim->ConnectParams())
      if (p.startsWith(QStringLiteral("Password="))) return p.section(u'=', 1);
    return QString();
  }

  TransactionsHostDouble Host;
  QPointer<PasswordDialog> Dialog;
};

TEST_F(TransactionDialogOnSimulator, APasswordChangeLeavesNoPasswordInTheStoredParams) {
  txtest::ModalScript script;
  Dialog = static_cast<PasswordDialog*>(CreateTransactionDialog(kPasswordDialog, nullptr, nullptr, dmEnter));
  // Storing has to be switched on for this dialog, or there would be no remembered set to look at.
  Dialog->SetSaveLastUsedParams(true);
  const QString current = LogonPassword();
  // An empty password would make the search below meaningless, as every byte array contains the
  // empty one.
  ASSERT_FALSE(current.isEmpty());
  const QString next = QStringLiteral("n3w-Secr8t");
  Dialog->Current->setText(current);
  Dialog->New->setText(next);
  Dialog->Note->setText(QStringLiteral("yearly-change"));

  Dialog->OkClick();
  ASSERT_TRUE(zyntest::WaitUntil([&] { return Dialog->Finished; })) << fReports.join(u'\n').toStdString();
  // The market took the change: the passwords really went out.
  EXPECT_TRUE(Dialog->Succeeded) << Dialog->Message.toStdString();
  EXPECT_FALSE(Dialog->Executing());
  EXPECT_EQ(script.Unexpected, 0);

  foundation::TZarelStorage* storage = foundation::SettingsManager()->Storage();
  // Written out now, so that the file read next holds what this dialog has just remembered.
  storage->Save();
  QFile file(fSettingsFolder.path() + QStringLiteral("/params.xml"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray written = file.readAll();
  // The note is the control value: finding it proves that the gathered set reached the file, so
  // the two absences below come from leaving the passwords out and not from an empty file.
  EXPECT_TRUE(written.contains("yearly-change")) << written.toStdString();
  EXPECT_FALSE(written.contains(current.toUtf8())) << written.toStdString();
  EXPECT_FALSE(written.contains(next.toUtf8())) << written.toStdString();
}

}  // namespace

}  // namespace transaction_dialog_live_test
