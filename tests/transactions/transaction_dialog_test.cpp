/*
 * Drives a dialog with four recording frames through creation, display, checks, confirmation,
 * submission and closing, and compares the order of the calls with expected strings. Frame steps,
 * dialog hooks and host calls append short entries to one shared log, reached through gLog; Take
 * returns the entries and empties it, so a test drops the creation entries before the part it
 * examines. Submission is only logged and nothing answers it, so a transaction stays open until
 * the test itself moves it on or ends it. The fixture registers the dialog class before each test
 * and deletes the dialogs before taking the class away.
 */
#include "transactions/transaction_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <stdexcept>

#include "forms/forms_test_helpers.h"
#include "foundation/settings/stored_params.h"
#include "foundation/text/translator.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"
#include "table/params.h"
#include "table/xml_filters.h"
#include "transactions/transaction_frame.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"
#include "vyx_test.h"

using namespace transactions;

namespace {

// Points at the running fixture's Log and is null between tests, when Note drops its entries.
QStringList* gLog = nullptr;
// Read in the RecordingDialog constructor, so a change affects only dialogs made afterwards.
bool gTabOrder = false;

// Null and Empty both become an empty string, so a missing key leaves nothing in a log entry.
QString Text(const rtl::Variant& Value) { return Value.IsNull() || Value.IsEmpty() ? QString() : Value.ToString(); }

void Note(const QString& Entry) {
  if (gLog) *gLog << Entry;
}

// A frame that notes every step it is asked, as its name and the code.
class RecordingFrame : public TfrmBaseTransaction {
public:
  // The name serves three ends: it is the object name, the prefix of the frame's log entries and
  // the parameter name its text is gathered under.
  RecordingFrame(QWidget* Parent, const QString& Name, QRect Bounds) : TfrmBaseTransaction(Parent) {
    setObjectName(Name);
    setGeometry(Bounds);
    Edit = new QLineEdit(this);
    Edit->setObjectName(Name + QStringLiteral("Edit"));
    Edit->setGeometry(2, 2, 60, 20);
  }

  void InitializeControls() override {
    Step(fcInitializeControls);
    TfrmBaseTransaction::InitializeControls();
  }
  void FinalizeControls() override { Step(fcFinalizeControls); }
  void GatherParams(table::TVyxParams* Params) override {
    Step(fcGatherParams);
    // Frame B with "10" in its edit thus yields the parameter B = 10, which the packet test reads
    // back.
    Params->Put(objectName(), Edit->text());
  }
  void DisplayParams(table::TVyxParams*) override {
    Step(fcDisplayParams);
    // Has to be caught here, during the display, because the flag is down again once RestoreParams
    // returns.
    SawInitializing = Dialog()->Initializing();
  }
  void FrameChanged(TfrmBaseTransaction* Frame, QObject* Control) override {
    Step(fcFrameChanged);
    ChangedFrame = Frame;
    ChangedControl = Control;
  }
  void AfterDisplayParams() override { Step(fcAfterDisplayParams); }
  bool InputAccepted() override { return Step(fcInputAccepted); }
  bool Validate(table::TVyxParams* Params) override {
    // Keeps the address of the checked set, so that a test with several sets can tell which one
    // the frames were given.
    Validated = Params;
    return Step(fcValidate);
  }
  bool CanShow() override { return Step(fcCanShow); }
  void SettingsChanged() override { Step(fcSettingsChanged); }
  void SetupFocus() override { Step(fcSetupFocus); }
  void BeforeDisplayParams() override { Step(fcBeforeDisplayParams); }

  QLineEdit* Edit;
  // The code this frame answers with false. Zero equals none of the codes the frame logs, so by
  // default it refuses nothing.
  int Refuse = 0;
  bool SawInitializing = false;
  table::TVyxParams* Validated = nullptr;
  TfrmBaseTransaction* ChangedFrame = nullptr;
  QObject* ChangedControl = nullptr;

private:
  // Logs the step first and answers afterwards, so a refusing frame still appears in the log: B
  // refusing fcValidate leaves "B8" and returns false. Overrides that return nothing drop the
  // answer, so Refuse has no effect on them.
  bool Step(int Code) {
    Note(objectName() + QString::number(Code));
    return Refuse != Code;
  }
};

// Frame A on the form, then a container holding B and C, with D inside C.
// The tab goes C, D, B, A: unlike the creation order A, B, C, D.
class RecordingDialog : public TdlgBaseTransaction {
public:
  explicit RecordingDialog(const TTransactionDialogArgs& Args) : TdlgBaseTransaction(Args) {
    SetCaption(QStringLiteral("Order"));
    A = new RecordingFrame(this, QStringLiteral("A"), {8, 8, 172, 26});
    Box = new QWidget(this);
    Box->setObjectName(QStringLiteral("Box"));
    Box->setGeometry(8, 38, 240, 90);
    B = new RecordingFrame(Box, QStringLiteral("B"), {0, 0, 172, 26});
    C = new RecordingFrame(Box, QStringLiteral("C"), {0, 30, 230, 56});
    D = new RecordingFrame(C, QStringLiteral("D"), {70, 2, 150, 50});
    // Each call places its second edit right after its first, so the three links chain into C, D,
    // B, A. They must be made in this order, as a later call can move an edit out of an earlier
    // link.
    QWidget::setTabOrder(C->Edit, D->Edit);
    QWidget::setTabOrder(D->Edit, B->Edit);
    QWidget::setTabOrder(B->Edit, A->Edit);
    // Otherwise the order of the base class stays, which the creation test expects to be A, B, C,
    // D.
    if (gTabOrder) IterationOrder = ioTabOrder;
  }

  QString DefaultTransName() override { return QStringLiteral("ORDER"); }
  // The verdict goes back through the reference; with false the road ends here, before any frame
  // validates.
  void PreValidate(table::TVyxParams* Params, bool& Ok) override {
    Note(QStringLiteral("pre"));
    Ok = PreValid;
    (void)Params;
  }
  bool ShowConfirmation(const QString& Prompt, const QString& TransName, table::TVyxParams*, TConfirmFlags) override {
    Note(QStringLiteral("confirm %1 \"%2\"").arg(TransName, Prompt));
    // Raised after the entry is logged, and deliberately not an rtl::Exception, so the caller's
    // clean-up has to work for foreign exception types too.
    if (ConfirmRaises) throw std::runtime_error("confirmation failed");
    return Confirmed;
  }
  void BeforeExecuteEx(QString& Name, table::TVyxParams* Params, TDialogMode Mode) override {
    Note(QStringLiteral("before ") + Name);
    TdlgBaseTransaction::BeforeExecuteEx(Name, Params, Mode);
  }
  // Stands where a real dialog would send. It neither sends nor calls TransactionDone, so after a
  // normal return the dialog is still executing and the test can look at that state.
  void SubmitTransaction(const QString& TransName, table::TVyxParams* Params, bool MoreFollow) override {
    // The entry ends with the order or deal number found in the set, as in "submit AMEND_ORDER
    // last 77". A set with neither leaves the blank after "last" at the end, which the expected
    // strings must keep.
    Note(QStringLiteral("submit %1 %2 %3").arg(TransName, MoreFollow ? QStringLiteral("more") : QStringLiteral("last"),
                                                Text(Params->Get(QStringLiteral("ORDERNO"))) +
                                                    Text(Params->Get(QStringLiteral("DEALNO")))));
    // Recorded during the call, to show that the transaction is opened before the submission and
    // not after it.
    SubmittedWhileExecuting = Executing();
    if (SubmitRaises) throw rtl::Exception(QStringLiteral("no connection"));
  }
  // The order number wins; the deal number counts only when the order number is Null. A set with
  // neither gives a Null key.
  rtl::Variant TransactionKeyValue(table::TVyxParams* Params) override {
    const rtl::Variant order = Params->Get(QStringLiteral("ORDERNO"));
    return order.IsNull() ? Params->Get(QStringLiteral("DEALNO")) : order;
  }
  // The frames gather only their own texts, so the key of the shown order has to be added here: an
  // order shown with 77 is amended with ORDERNO 77.
  QString PrepareAmend(table::TVyxParams* Params) override {
    Params->Put(QStringLiteral("ORDERNO"), OrdinalNumber());
    return QStringLiteral("AMEND_ORDER");
  }
  // Takes the deal number from the set that was shown, not from what was entered. OriginalParams()
  // is used without a check, so in this mode RestoreParams must have run before OK.
  QString PrepareCpEdit(table::TVyxParams* Params) override {
    Params->Put(QStringLiteral("DEALNO"), OriginalParams()->Get(QStringLiteral("DEALNO")));
    return QStringLiteral("WD_NEGDEAL");
  }

  RecordingFrame *A, *B, *C, *D;
  QWidget* Box;
  bool PreValid = true;
  bool Confirmed = true;
  bool ConfirmRaises = false;
  bool SubmitRaises = false;
  bool SubmittedWhileExecuting = false;
};

// The owner of the dialogs: notes the host calls.
class RecordingOwner : public QObject, public ITransactionDialogHost {
public:
  void DialogConstructed(TdlgBaseTransaction*) override { Note(QStringLiteral("constructed")); }
  void DialogCreated(TdlgBaseTransaction* Dialog) override {
    Note(QStringLiteral("created"));
    // Before the frames are initialised only codes 1 and 2 reach them.
    EarlyWalk = Dialog->NotifyFrames(Dialog, fcFrameChanged);
    EarlyInput = Dialog->InputAccepted();
  }
  void DisplayingParams(TdlgBaseTransaction*, table::TVyxParams*) override { Note(QStringLiteral("displaying")); }
  void ParamsDisplayed(TdlgBaseTransaction*) override { Note(QStringLiteral("displayed")); }
  void ParamsGathered(TdlgBaseTransaction*, table::TVyxParams*) override { Note(QStringLiteral("gathered")); }
  // Both start as true, so the false the creation test expects can only come from DialogCreated
  // having run and been refused.
  bool EarlyWalk = true;
  bool EarlyInput = true;
};

const QString kRecording = QStringLiteral("TdlgRecording");

// Two steps are needed. The first runs queued calls, such as a close queued by the idle step; the
// second delivers the deferred deletes, which processEvents leaves waiting when no event loop is
// running.
void FreeClosedDialogs() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class TransactionDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    gLog = &Log;
    gTabOrder = false;
    // The returned class is kept so that tests can change its options and ask it about modes.
    Class = RegisterTransactionDialog<RecordingDialog>(kRecording);
  }
  void TearDown() override {
    // Dialogs a test has already freed are null here, and deleting null is harmless. The rest must
    // go while gLog is still set and the class still registered, since their frames log code 2 on
    // the way out.
    for (const QPointer<TdlgBaseTransaction>& d : Made) delete d.data();
    FreeClosedDialogs();
    UnregisterNonModalDialogs({kRecording});
    UnregisterTransactionDialogClass(kRecording);
    gLog = nullptr;
  }

  // The cast relies on kRecording being registered for RecordingDialog. The result is not always a
  // new dialog: for a non-modal class the creation can hand back a copy that is already open, so
  // Made may hold one dialog twice.
  RecordingDialog* Make(TDialogMode Mode = dmEnter, QObject* Owner = nullptr) {
    auto* dialog = static_cast<RecordingDialog*>(CreateTransactionDialog(kRecording, Owner, nullptr, Mode));
    Made << dialog;
    return dialog;
  }
  // The log since the last call, blank-separated.
  QString Take() {
    const QString text = Log.join(u' ');
    Log.clear();
    return text;
  }

  TransactionsHostDouble Host;
  txtest::TemporarySettings Settings;
  QStringList Log;
  const TTransactionDialogClass* Class = nullptr;
  QList<QPointer<TdlgBaseTransaction>> Made;
};

TEST_F(TransactionDialogTest, CreationInitialisesFramesInIterationOrderAfterTheHost) {
  struct Case {
    bool TabOrder;
    const char* Expect;
  };
  const Case cases[] = {
      {false, "constructed created A1 B1 C1 D1"},
      {true, "constructed created C1 D1 B1 A1"},
  };
  for (const Case& c : cases) {
    // Set before Make, because the constructor reads it.
    gTabOrder = c.TabOrder;
    RecordingOwner owner;
    RecordingDialog* dialog = Make(dmEnter, &owner);
    EXPECT_EQ(Take(), QString::fromLatin1(c.Expect)) << c.TabOrder;
    // The host's early walk was refused, and the log just taken shows no A5 or A7: no frame was
    // reached before its controls were initialised.
    EXPECT_FALSE(owner.EarlyWalk);
    EXPECT_FALSE(owner.EarlyInput);
    EXPECT_TRUE(dialog->ControlsInitialized());
    EXPECT_EQ(dialog->TransactionName(), QStringLiteral("ORDER"));
    EXPECT_TRUE(dialog->CloseOnSuccess());
    // Deleted before the owner leaves its scope. Finalising uses the same order as initialising,
    // so the tab order gives C2 D2 B2 A2.
    delete dialog;
    EXPECT_EQ(Take(), c.TabOrder ? QStringLiteral("C2 D2 B2 A2") : QStringLiteral("A2 B2 C2 D2"));
  }
}

TEST_F(TransactionDialogTest, RestoreParamsShowsWithCodes12And4And6ThenFocus) {
  RecordingOwner owner;
  RecordingDialog* dialog = Make(dmEnter, &owner);
  // Drops the creation entries, so the next comparison starts with the display.
  Take();
  table::TVyxParams params;
  params.Put(QStringLiteral("PRICE"), 10);
  EXPECT_FALSE(dialog->OrdinalNumberAssigned());
  dialog->RestoreParams(&params);
  EXPECT_EQ(Take(), QStringLiteral("A12 B12 C12 D12 displaying A4 B4 C4 D4 A6 B6 C6 D6 displayed A11 B11 C11 D11"));
  // The flag is up while the frames display and down afterwards, which lets a frame tell a shown
  // value from a user's change.
  EXPECT_TRUE(dialog->A->SawInitializing);
  EXPECT_FALSE(dialog->Initializing());
  // The key is looked up once: unassigned before, Null now that there is none.
  EXPECT_TRUE(dialog->OrdinalNumberAssigned());
  EXPECT_TRUE(dialog->OrdinalNumber().IsNull());

  // A null set does nothing, and neither does a display inside a transaction, even with the valid
  // set that worked above; the log stays empty.
  dialog->RestoreParams(nullptr);
  dialog->BeginTransaction();
  dialog->RestoreParams(&params);
  dialog->EndTransaction();
  EXPECT_EQ(Take(), QString());
}

TEST_F(TransactionDialogTest, CodesSevenEightAndNineStopAtTheFirstRefusingFrame) {
  struct Case {
    int Code;
    const char* Expect;
  };
  // B is the second frame asked, so each walk ends with its entry and C and D are not asked: "A8
  // B8" for fcValidate.
  const Case cases[] = {{fcInputAccepted, "A7 B7"}, {fcValidate, "A8 B8"}, {fcCanShow, "A9 B9"}};
  for (const Case& c : cases) {
    RecordingDialog* dialog = Make();
    dialog->B->Refuse = c.Code;
    Take();
    EXPECT_FALSE(dialog->NotifyFrames(dialog, c.Code)) << c.Code;
    EXPECT_EQ(Take(), QString::fromLatin1(c.Expect)) << c.Code;
    // Other codes never stop.
    EXPECT_TRUE(dialog->NotifyFrames(dialog, fcSettingsChanged));
    EXPECT_EQ(Take(), QStringLiteral("A10 B10 C10 D10"));
  }
}

TEST_F(TransactionDialogTest, FrameChangedTellsEveryFrameWhichFrameAndControlChanged) {
  RecordingDialog* dialog = Make();
  Take();
  // The frame that changed is told as well: C5 is in the log although C is the source.
  dialog->FrameChanged(dialog->C, dialog->C->Edit);
  EXPECT_EQ(Take(), QStringLiteral("A5 B5 C5 D5"));
  EXPECT_EQ(dialog->D->ChangedFrame, dialog->C);
  EXPECT_EQ(dialog->D->ChangedControl, dialog->C->Edit);
  // Only a frame may announce a change.
  dialog->FrameChanged(dialog->Box, nullptr);
  EXPECT_EQ(Take(), QString());
}

// The OK road of each mode, with the submission answering or raising.
TEST_F(TransactionDialogTest, OkRoadPerMode) {
  struct Case {
    TDialogMode Mode;
    const char* Expect;
  };
  // The frames put only A, B, C and D into the set, so the first three modes submit without a
  // number. Amending gets ORDERNO 77 from PrepareAmend. In dmCpEdit PrepareCpEdit supplies DEALNO
  // 77 for the withdrawal, "more" says that the entered deal follows, and PreValidate is not
  // called.
  const Case cases[] = {
      {dmEnter,
       "A3 B3 C3 D3 gathered before ORDER pre A8 B8 C8 D8 confirm ORDER \"enter \" submit ORDER last "},
      {dmEdit, "A3 B3 C3 D3 gathered before ORDER pre A8 B8 C8 D8 confirm ORDER \"change \" submit ORDER last "},
      {dmAccept, "A3 B3 C3 D3 gathered before ORDER pre A8 B8 C8 D8 confirm ORDER \"accept \" submit ORDER last "},
      {dmAmend,
       "A3 B3 C3 D3 gathered before AMEND_ORDER pre A8 B8 C8 D8 confirm AMEND_ORDER \"amend \" "
       "submit AMEND_ORDER last 77"},
      // The entered deal is checked and confirmed, the withdrawal goes first.
      {dmCpEdit, "A3 B3 C3 D3 gathered before ORDER A8 B8 C8 D8 confirm ORDER \"change \" submit WD_NEGDEAL more 77"},
  };
  // The log must be the same whether the submission returns or raises, because the entry is
  // written before the raise; only the state afterwards differs.
  for (bool raises : {false, true}) {
    for (const Case& c : cases) {
      RecordingOwner owner;
      RecordingDialog* dialog = Make(c.Mode, &owner);
      dialog->SetSaveLastUsedParams(true);
      // Without this flag no confirmation would be asked for, and the "confirm" entries would be
      // missing.
      dialog->SetConfirmFlags({cfForce});
      table::TVyxParams shown;
      // The key goes under the name the mode looks for later: PrepareCpEdit reads DEALNO, while
      // the amendment takes its key from ORDERNO.
      shown.Put(QString::fromLatin1(c.Mode == dmCpEdit ? "DEALNO" : "ORDERNO"), 77);
      dialog->RestoreParams(&shown);
      dialog->SubmitRaises = raises;
      Take();
      if (raises) {
        // The exception reaches the caller of OkClick, but only after the transaction has been
        // closed. In dmCpEdit the deal waiting behind the withdrawal is dropped too.
        EXPECT_THROW(dialog->OkClick(), rtl::Exception) << c.Mode;
        // The transaction ended: input back, no result, nothing pending.
        EXPECT_FALSE(dialog->Executing());
        EXPECT_TRUE(dialog->A->Edit->isEnabled());
        EXPECT_EQ(dialog->ModalResult(), 0);
        EXPECT_EQ(dialog->PendingCount(), 0);
      } else {
        dialog->OkClick();
        EXPECT_TRUE(dialog->Executing()) << c.Mode;
        EXPECT_TRUE(dialog->SubmittedWhileExecuting);
        EXPECT_FALSE(dialog->A->Edit->isEnabled());
        // In dmCpEdit the withdrawal is out and the entered deal waits its turn; the other modes
        // send a single set.
        EXPECT_EQ(dialog->PendingCount(), c.Mode == dmCpEdit ? 1 : 0);
      }
      EXPECT_EQ(Take(), QString::fromLatin1(c.Expect)) << c.Mode << raises;
      // Remembered for "Repeat Last", except what was accepted.
      foundation::TZarelStorage* storage = foundation::SettingsManager()->Storage();
      const foundation::TZarelStorageItem* item = storage->Find(kRecording);
      EXPECT_EQ(item->Params() != nullptr, c.Mode != dmAccept) << c.Mode;
      // Emptied so that a set remembered in one case cannot pass for the result of the next.
      storage->Clear();
    }
  }
}

TEST_F(TransactionDialogTest, FailingChecksOrARefusedConfirmationSendNothing) {
  struct Case {
    bool PreValid;
    int RefuseCode;
    bool Confirmed;
    const char* Expect;
  };
  // Each row gets one step further than the row before: stopped by PreValidate, by frame B, and by
  // the user's refusal. "gathered" is absent because these dialogs are made without an owner to
  // note it.
  const Case cases[] = {
      {false, 0, true, "A3 B3 C3 D3 before ORDER pre"},
      {true, fcValidate, true, "A3 B3 C3 D3 before ORDER pre A8 B8"},
      {true, 0, false, "A3 B3 C3 D3 before ORDER pre A8 B8 C8 D8 confirm ORDER \"enter \""},
  };
  for (const Case& c : cases) {
    RecordingDialog* dialog = Make();
    dialog->SetConfirmFlags({cfForce});
    dialog->PreValid = c.PreValid;
    dialog->B->Refuse = c.RefuseCode;
    dialog->Confirmed = c.Confirmed;
    Take();
    dialog->OkClick();
    EXPECT_EQ(Take(), QString::fromLatin1(c.Expect));
    EXPECT_FALSE(dialog->Executing());
    EXPECT_EQ(dialog->ModalResult(), 0);
  }
}

TEST_F(TransactionDialogTest, WithoutConfirmationFlagsOrOptionNothingIsConfirmed) {
  RecordingDialog* dialog = Make();
  Take();
  dialog->OkClick();
  // The road of dmEnter with the confirm step missing; the checks run all the same.
  EXPECT_EQ(Take(), QStringLiteral("A3 B3 C3 D3 before ORDER pre A8 B8 C8 D8 submit ORDER last "));
}

TEST_F(TransactionDialogTest, PacketModeCollectsTheParametersAndSendsNothing) {
  RecordingDialog* dialog = Make(dmPacket);
  dialog->SetSaveLastUsedParams(true);
  dialog->SetConfirmFlags({cfForce});
  dialog->B->Edit->setText(QStringLiteral("10"));
  EXPECT_EQ(dialog->Ok()->text(), QStringLiteral("To packet"));
  EXPECT_TRUE(dialog->CanWorkOffline());
  Take();
  dialog->OkClick();
  // The road ends after the checks: no confirmation in spite of cfForce, and no submission.
  EXPECT_EQ(Take(), QStringLiteral("A3 B3 C3 D3 before ORDER pre A8 B8 C8 D8"));
  EXPECT_EQ(dialog->ModalResult(), forms::mrOk);
  EXPECT_FALSE(dialog->Executing());
  // The collected set is left in OriginalParams(), where it can be fetched after OK; B comes back
  // with the text typed into its edit.
  ASSERT_NE(dialog->OriginalParams(), nullptr);
  EXPECT_EQ(dialog->OriginalParams()->Get(QStringLiteral("B")).ToString(), QStringLiteral("10"));
  EXPECT_NE(foundation::SettingsManager()->Storage()->Find(kRecording)->Params(), nullptr);
}

TEST_F(TransactionDialogTest, MultiExecuteChecksTheChosenSetAndSendsThemInTurn) {
  RecordingDialog* dialog = Make();
  dialog->SetConfirmFlags({cfForce});
  table::TVyxParams first, second;
  first.Put(QStringLiteral("ORDERNO"), 1);
  second.Put(QStringLiteral("ORDERNO"), 2);
  Take();
  // Index 1 chooses what is checked and confirmed, here ORDER with the second set. Sending still
  // starts with the first entry, so WD_ORDER 1 goes out while ORDER 2 waits.
  dialog->MultiExecute({QStringLiteral("WD_ORDER"), QStringLiteral("ORDER")}, {&first, &second}, 1, true);
  EXPECT_EQ(Take(), QStringLiteral("A8 B8 C8 D8 confirm ORDER \"enter \" submit WD_ORDER more 1"));
  EXPECT_EQ(dialog->A->Validated, &second);
  EXPECT_EQ(dialog->TransactionName(), QStringLiteral("ORDER"));
  EXPECT_EQ(dialog->PendingCount(), 1);
  // Called by hand, as there is no answer to the first transaction that would trigger it. The
  // second set goes out without another check or confirmation, and "last" says that nothing
  // follows.
  dialog->ExecuteNextPending();
  EXPECT_EQ(Take(), QStringLiteral("submit ORDER last 2"));
  // With nothing left waiting, success closes the transaction and sets the modal result to OK.
  dialog->TransactionDone(true);
  EXPECT_FALSE(dialog->Executing());
  EXPECT_EQ(dialog->PendingCount(), 0);
  EXPECT_EQ(dialog->ModalResult(), forms::mrOk);
  EXPECT_FALSE(dialog->Ok()->isEnabled());
}

TEST_F(TransactionDialogTest, MultiExecuteRefusesInconsistentArguments) {
  RecordingDialog* dialog = Make();
  table::TVyxParams one;
  struct Case {
    QStringList Names;
    std::vector<table::TVyxParams*> Sets;
    int Index;
  };
  // No names at all, two names for one set, an index one past the end, and a negative index. The
  // name and set counts must match and the index must lie within them.
  const Case cases[] = {
      {{}, {}, 0},
      {{QStringLiteral("A"), QStringLiteral("B")}, {&one}, 0},
      {{QStringLiteral("A")}, {&one}, 1},
      {{QStringLiteral("A")}, {&one}, -1},
  };
  for (const Case& c : cases) {
    try {
      dialog->MultiExecute(c.Names, c.Sets, c.Index, true);
      ADD_FAILURE() << c.Index;
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Wrong parameters specified for MultiExecute()"));
    }
  }
  // None of the refused calls left a transaction open.
  EXPECT_FALSE(dialog->Executing());
}

TEST_F(TransactionDialogTest, ConfirmAsRestoresTheNameAlsoWhenConfirmationRaises) {
  RecordingDialog* dialog = Make();
  dialog->ConfirmRaises = true;
  table::TVyxParams params;
  // ConfirmAs works under the other name only for the length of the confirmation; the own name
  // must come back on the exception path too, or a later OK would submit under OTHER.
  EXPECT_THROW(dialog->ConfirmAs(QStringLiteral("OTHER"), &params), std::runtime_error);
  EXPECT_EQ(dialog->TransactionName(), QStringLiteral("ORDER"));
  dialog->ConfirmRaises = false;
  // A message set on the dialog replaces the prompt made from the mode, so the log shows "Sure?"
  // and not "enter ". ConfirmAs asks although no confirmation flag is set.
  dialog->SetConfirmMessage(QStringLiteral("Sure?"));
  Take();
  EXPECT_TRUE(dialog->ConfirmAs(QStringLiteral("OTHER"), &params));
  EXPECT_EQ(Take(), QStringLiteral("confirm OTHER \"Sure?\""));
  EXPECT_EQ(dialog->TransactionName(), QStringLiteral("ORDER"));
}

TEST_F(TransactionDialogTest, EndTransactionWithoutBeginRaises) {
  RecordingDialog* dialog = Make();
  try {
    dialog->EndTransaction();
    ADD_FAILURE();
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("EndTransaction without BeginTransaction"));
  }
  // Nested brackets: only the outermost restores.
  dialog->B->Edit->setEnabled(false);
  dialog->BeginTransaction();
  dialog->BeginTransaction();
  // Two begins and one end leave one bracket open, so the input stays disabled.
  dialog->EndTransaction();
  EXPECT_TRUE(dialog->Executing());
  EXPECT_FALSE(dialog->A->Edit->isEnabled());
  dialog->EndTransaction();
  EXPECT_FALSE(dialog->Executing());
  EXPECT_TRUE(dialog->A->Edit->isEnabled());
  EXPECT_FALSE(dialog->B->Edit->isEnabled());
  EXPECT_TRUE(dialog->Box->isEnabled());
}

TEST_F(TransactionDialogTest, SetControlsEnabledRestoresEachControlsOwnStateByItsIndex) {
  RecordingDialog* dialog = Make();
  dialog->C->Edit->setEnabled(false);
  // The filter leaves the edits of D alone.
  auto notD = [dialog](QWidget* W) { return W != dialog->D->Edit; };
  dialog->SetControlsEnabled(false, notD);
  EXPECT_FALSE(dialog->A->Edit->isEnabled());
  EXPECT_FALSE(dialog->Box->isEnabled());
  // The edit of D is disabled at this point through its parents, so isEnabled() would be false
  // either way. The attribute is set only on a widget disabled in its own right, which shows that
  // the filter was respected.
  EXPECT_FALSE(dialog->D->Edit->testAttribute(Qt::WA_ForceDisabled));
  dialog->SetControlsEnabled(true, notD);
  EXPECT_TRUE(dialog->A->Edit->isEnabled());
  EXPECT_TRUE(dialog->B->Edit->isEnabled());
  // It was off before the first call, so restoring leaves it off while its neighbours come back.
  EXPECT_FALSE(dialog->C->Edit->isEnabled());
  EXPECT_TRUE(dialog->D->Edit->isEnabled());
}

TEST_F(TransactionDialogTest, CancelAndClosingAreRefusedWhileExecuting) {
  RecordingDialog* dialog = Make();
  // Makes ShowModal show the window and return at once, so the test can go on while the dialog is
  // open.
  RegisterNonModalDialogs({kRecording});
  EXPECT_EQ(dialog->ShowModal(), TdlgBaseTransaction::kShownNonModal);
  dialog->BeginTransaction();
  dialog->CancelClick();
  EXPECT_EQ(dialog->ModalResult(), 0);
  // The close request is turned down, so the window stays visible until the transaction ends.
  dialog->close();
  EXPECT_TRUE(dialog->isVisible());
  dialog->EndTransaction();
  // The dialog deletes itself further down; the guard turns null then and is the only way to ask
  // about it afterwards.
  QPointer<TdlgBaseTransaction> guard = dialog;
  dialog->CancelClick();
  EXPECT_EQ(dialog->ModalResult(), forms::mrCancel);
  // The idle step queues the close; the dialog then frees itself.
  dialog->UpdateActions();
  // The close is only queued at this point; the dialog is freed when the events are processed.
  EXPECT_TRUE(guard);
  FreeClosedDialogs();
  EXPECT_FALSE(guard);
}

TEST_F(TransactionDialogTest, NonModalCopiesAreNumberedAndRenumbered) {
  RegisterNonModalDialogs({kRecording});
  // Registration hands out a const class, so the cast is needed to change its options. Without
  // tdoMultipleDialogs the second Make would bring back the first dialog.
  const_cast<TTransactionDialogClass*>(Class)->SetOptions({tdoMultipleDialogs});
  RecordingDialog* first = Make();
  // The value of TdlgBaseTransaction::kShownNonModal: the window is open and the call has already
  // returned.
  EXPECT_EQ(first->ShowModal(), 15);
  EXPECT_EQ(first->Caption(), QStringLiteral("Order"));
  RecordingDialog* second = Make();
  ASSERT_NE(first, second);
  EXPECT_EQ(second->ShowModal(), 15);
  // The first dialog gets its number only when a second one opens; a single copy carries none.
  EXPECT_EQ(first->Caption(), QStringLiteral("Order: 1"));
  EXPECT_EQ(second->Caption(), QStringLiteral("Order: 2"));
  EXPECT_EQ(second->WindowMenuCaption(), QStringLiteral("Order: 2"));
  QPointer<TdlgBaseTransaction> gone = first;
  first->close();
  FreeClosedDialogs();
  EXPECT_FALSE(gone);
  // The remaining copy moves up to index 0, and being alone it loses its number again.
  EXPECT_EQ(second->InstanceIndex(), 0);
  EXPECT_EQ(second->Caption(), QStringLiteral("Order"));
}

TEST_F(TransactionDialogTest, AtMostFiveCopiesOfOneKind) {
  RegisterNonModalDialogs({kRecording});
  struct Case {
    TTransactionDialogOptions Options;
    bool AllowCopies;
    int Distinct;
  };
  // Copies need both the class option and the permission for multiple copies. With both, six
  // requests give five dialogs; with either one missing, all six give the same dialog.
  const Case cases[] = {{{tdoMultipleDialogs}, true, 5}, {{}, true, 1}, {{tdoMultipleDialogs}, false, 1}};
  for (const Case& c : cases) {
    auto* cls = const_cast<TTransactionDialogClass*>(Class);
    cls->SetOptions(c.Options);
    cls->SetAllowMultipleCopies(c.AllowCopies);
    QList<TdlgBaseTransaction*> asked;
    for (int i = 0; i < 6; ++i) {
      RecordingDialog* d = Make();
      // Shown at once, so that the next request finds this dialog among the open ones.
      d->ShowModal();
      asked << d;
    }
    QList<TdlgBaseTransaction*> distinct;
    for (TdlgBaseTransaction* d : asked)
      if (!distinct.contains(d)) distinct << d;
    EXPECT_EQ(distinct.size(), c.Distinct) << c.AllowCopies;
    // A sixth request brings the earliest copy.
    EXPECT_EQ(asked.last(), asked.first());
    if (c.Distinct == 5) {
      QStringList captions;
      for (TdlgBaseTransaction* d : distinct) captions << d->Caption();
      EXPECT_EQ(captions.join(u','), QStringLiteral("Order: 1,Order: 2,Order: 3,Order: 4,Order: 5"));
    }
    // Deleted so that the next case starts with no open copies. The list of distinct dialogs is
    // used because the plain list of requests repeats at least one, which would be deleted twice.
    for (TdlgBaseTransaction* d : distinct) delete d;
    Made.clear();
  }
}

TEST_F(TransactionDialogTest, ModalDialogsOptionMakesEveryDialogModal) {
  RegisterNonModalDialogs({kRecording});
  const_cast<TTransactionDialogClass*>(Class)->SetOptions({tdoMultipleDialogs});
  // Being registered as non-modal helps only some modes: entering is non-modal, while editing is
  // modal even before the profile option is set.
  EXPECT_FALSE(Class->IsModal(dmEnter));
  EXPECT_TRUE(Class->IsModal(dmEdit));
  // The option is looked up at each question, so it also affects a class registered earlier.
  foundation::SettingsManager()->Profile()->ModalDialogs = true;
  EXPECT_TRUE(Class->IsModal(dmEnter));
  RecordingDialog* dialog = Make();
  QPointer<TdlgBaseTransaction> guard = dialog;
  // Answers the modal window with OK, so ShowModal returns without a user; it also records what
  // was shown.
  txtest::ModalScript script{forms::mrOk};
  EXPECT_EQ(dialog->ShowModal(), forms::mrOk);
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(script.Shown[0].Caption, QStringLiteral("Order"));
  EXPECT_EQ(script.Unexpected, 0);
  // The dialog can still be read here, since it is freed only when the deferred deletes are
  // delivered.
  EXPECT_EQ(dialog->InstanceIndex(), 0);
  FreeClosedDialogs();
  EXPECT_FALSE(guard);
}

TEST_F(TransactionDialogTest, ShowModalAsksTheFramesOnceAndCancelsWhenOneRefuses) {
  RegisterNonModalDialogs({kRecording});
  RecordingDialog* dialog = Make();
  dialog->C->Refuse = fcCanShow;
  QPointer<TdlgBaseTransaction> guard = dialog;
  Take();
  EXPECT_EQ(dialog->ShowModal(), forms::mrCancel);
  // C refuses, so D is not asked. The dialog is never shown, yet it still frees itself like one
  // that was closed.
  EXPECT_EQ(Take(), QStringLiteral("A9 B9 C9"));
  EXPECT_FALSE(dialog->isVisible());
  FreeClosedDialogs();
  EXPECT_FALSE(guard);

  RecordingDialog* shown = Make();
  EXPECT_EQ(shown->ShowModal(), 15);
  Take();
  EXPECT_EQ(shown->ShowModal(), 15);
  // A dialog that is already open is not put to the question again. A 9 can only come from
  // fcCanShow here, as no other logged code contains that digit.
  EXPECT_EQ(Take().contains(QStringLiteral("9")), false);
  EXPECT_EQ(shown->ShowCount(), 2);
}

TEST_F(TransactionDialogTest, OkFollowsInputAcceptedInTheIdleStep) {
  RecordingDialog* dialog = Make();
  dialog->UpdateActions();
  EXPECT_TRUE(dialog->Ok()->isEnabled());
  dialog->D->Refuse = fcInputAccepted;
  // Nothing tells the dialog that D changed its mind; the button follows only when the idle step
  // asks the frames again.
  dialog->UpdateActions();
  EXPECT_FALSE(dialog->Ok()->isEnabled());
}

TEST_F(TransactionDialogTest, CaptionsPerModeAndKey) {
  struct Case {
    const char* Caption;
    TDialogMode Mode;
    rtl::Variant Key;
    const char* Expect;
  };
  // Except in dmEnter, a leading "New" is dropped, the verb of the mode goes in front and the key
  // follows: "New Order" with 12 becomes "Change Order # 12". A Null key leaves out the sign and
  // the number, and surplus blanks disappear. In dmEnter the caption stays as it is, even with a
  // key.
  const Case cases[] = {
      {"Order", dmEnter, 12, "Order"},
      {"New Order", dmEdit, 12, "Change Order # 12"},
      {"New Order", dmEdit, rtl::Variant::Null(), "Change Order"},
      {"New Order", dmCpEdit, 5, "Change Order # 5"},
      {"New  Negotiated Deal ", dmAccept, 7, "Accept Negotiated Deal # 7"},
      {"New Order", dmAmend, rtl::Variant::Null(), "Amend Order"},
      {"Order", dmAmend, 3, "Amend Order # 3"},
  };
  for (const Case& c : cases) {
    RecordingDialog* dialog = Make(c.Mode);
    dialog->SetCaption(QString::fromUtf8(c.Caption));
    table::TVyxParams params;
    params.Put(QStringLiteral("ORDERNO"), c.Key);
    dialog->RestoreParams(&params);
    EXPECT_EQ(dialog->Caption(), QString::fromUtf8(c.Expect)) << c.Caption << c.Mode;
    // The shown set is kept only in the three modes that change something existing; dmEnter and
    // dmAccept leave it null.
    EXPECT_EQ(dialog->OriginalParams() != nullptr, c.Mode == dmEdit || c.Mode == dmCpEdit || c.Mode == dmAmend);
    // The caption is made at the first display only.
    dialog->SetCaption(QStringLiteral("Kept"));
    dialog->RestoreParams(&params);
    EXPECT_EQ(dialog->Caption(), QStringLiteral("Kept"));
  }
}

TEST_F(TransactionDialogTest, ANullKeyCutsATranslatedCaptionAtTheNumeroSign) {
  const QString section = QStringLiteral("Consts");
  const QString key = QStringLiteral("EditCaption");
  // The translator outlives this test, so whether the entry existed decides between putting the
  // old text back and deleting the new one.
  const bool had = foundation::Translator().Contains(section, key);
  const QString previous = foundation::Translator().Replace(section, key, QString::fromUtf8("Изменить %s \u2116 %s"));
  // Runs on every way out of the test, so a failure cannot leave the translated caption behind for
  // other tests.
  rtl::ScopeGuard restore([&] {
    if (had)
      foundation::Translator().Replace(section, key, previous);
    else
      foundation::Translator().Delete(section, key);
  });
  struct Case {
    rtl::Variant Key;
    const char* Expect;
  };
  // The text after filling in would be "Изменить Order № " for a Null key; cutting at the sign
  // leaves "Изменить Order". The sign thus has to be recognised in this form as well as the "#" of
  // the untranslated caption.
  const Case cases[] = {{rtl::Variant::Null(), "Изменить Order"}, {9, "Изменить Order \u2116 9"}};
  for (const Case& c : cases) {
    RecordingDialog* dialog = Make(dmEdit);
    dialog->SetCaption(QStringLiteral("New Order"));
    table::TVyxParams params;
    params.Put(QStringLiteral("ORDERNO"), c.Key);
    dialog->RestoreParams(&params);
    EXPECT_EQ(dialog->Caption(), QString::fromUtf8(c.Expect));
  }
}

TEST_F(TransactionDialogTest, BaseCaptionAndSubjectTable) {
  struct Case {
    const char* Caption;
    const char* Base;
    const char* Subject;
  };
  // The base loses one closing number with its separator, so "Limit 1: 2" keeps "Limit 1". The
  // subject is what follows the first blank of the trimmed caption, "1: 2" in that row, or the
  // whole caption if there is no blank, as with "Order:".
  const Case cases[] = {
      {"Order: 12", "Order", "12"},
      {"Order 3", "Order", "3"},
      {"Order:", "Order", "Order:"},
      {"New Order", "New Order", "Order"},
      {"  Deal  ", "  Deal ", "Deal"},
      {"Limit 1: 2", "Limit 1", "1: 2"},
  };
  RecordingDialog* dialog = Make();
  for (const Case& c : cases) {
    dialog->SetCaption(QString::fromLatin1(c.Caption));
    EXPECT_EQ(dialog->BaseCaption(), QString::fromLatin1(c.Base)) << c.Caption;
    EXPECT_EQ(dialog->CaptionSubject(), QString::fromLatin1(c.Subject)) << c.Caption;
  }
}

TEST_F(TransactionDialogTest, StoredParamsLeavePasswordsAndSteeringOut) {
  RecordingDialog* dialog = Make();
  dialog->SetSaveLastUsedParams(true);
  table::TVyxParams params;
  // The names probe the limits of the filter: PASSWORD counts in any case and in the middle of a
  // name, PW counts at the end as in OLDPW but not at the start as in PWHINT, and the name
  // starting with a dollar sign is left out as well.
  params.Put(QStringLiteral("PRICE"), 10);
  params.Put(QStringLiteral("PASSWORD"), QStringLiteral("secret"));
  params.Put(QStringLiteral("NewPassword2"), QStringLiteral("secret"));
  params.Put(QStringLiteral("OLDPW"), QStringLiteral("secret"));
  params.Put(QStringLiteral("$GoOnIfError"), true);
  params.Put(QStringLiteral("PWHINT"), QStringLiteral("kept"));
  dialog->StoreLastUsedParams(&params);
  foundation::TZarelStorage* storage = foundation::SettingsManager()->Storage();
  const foundation::TSettingsParams* stored = storage->Find(kRecording)->Params();
  ASSERT_NE(stored, nullptr);
  table::TVyxParams back;
  // The stored form is XML, so it is read back into a set to compare the names that survived, in
  // their order.
  table::XmlReadParams(stored->Params(), QString(), &back, true);
  QStringList names;
  for (int i = 0; i < back.Count(); ++i) names << back.GetItem(i)->Name();
  EXPECT_EQ(names.join(u','), QStringLiteral("PRICE,PWHINT"));
  // Written to "params.xml" as such.
  storage->Save();
  QFile file(Settings.Folder() + QStringLiteral("/params.xml"));
  if (file.open(QIODevice::ReadOnly)) EXPECT_FALSE(file.readAll().contains("secret"));
}

TEST_F(TransactionDialogTest, RestoringSubmitsWithoutChecksAndRemembersNothing) {
  RecordingDialog* dialog = Make();
  dialog->SetSaveLastUsedParams(true);
  dialog->SetConfirmFlags({cfForce});
  table::TVyxParams params;
  Take();
  // Goes straight to the submission: nothing is gathered, checked or confirmed in spite of
  // cfForce. BeforeExecuteEx still runs, so a change it makes applies here too.
  dialog->ExecuteRestoring(QStringLiteral("ORDER"), &params, false);
  EXPECT_EQ(Take(), QStringLiteral("before ORDER submit ORDER last "));
  // Saving is switched on above, so the missing set is due to the restoring and not to the
  // setting.
  EXPECT_EQ(foundation::SettingsManager()->Storage()->Find(kRecording)->Params(), nullptr);
  EXPECT_TRUE(dialog->Executing());
}

TEST_F(TransactionDialogTest, FramesAreFoundDepthFirstAndNearestFirst) {
  RecordingDialog* dialog = Make();
  RecordingFrame* found = nullptr;
  ASSERT_TRUE(dialog->FindFrame(found));
  EXPECT_EQ(found, dialog->A);
  // A frame inside the start comes before the start itself, so C gives D, while D has none inside
  // and gives itself. Box gives B, the first of its two frames, and a null start searches the
  // whole dialog and gives A.
  const std::pair<QWidget*, RecordingFrame*> nearest[] = {
      {dialog->C, dialog->D}, {dialog->D, dialog->D}, {dialog->Box, dialog->B}, {nullptr, dialog->A}};
  for (const auto& [start, expect] : nearest) {
    ASSERT_TRUE(dialog->FindNearestFrame(start, found));
    EXPECT_EQ(found, expect) << (start ? start->objectName().toStdString() : "none");
  }
  // The type of the variable decides what is searched for, so the same call also finds controls
  // that are not frames.
  QPushButton* none = nullptr;
  EXPECT_TRUE(dialog->FindFrame(none));
}

TEST_F(TransactionDialogTest, AFrameOutsideATransactionDialogSaysSo) {
  forms::TdlgBase plain;
  // Declared after its parent and so destroyed before it; the other way round the parent would
  // delete a frame that lives on the stack.
  RecordingFrame frame(&plain, QStringLiteral("Price"), {0, 0, 10, 10});
  try {
    frame.Dialog();
    ADD_FAILURE();
  } catch (const rtl::Exception& e) {
    // RecordingFrame has no Q_OBJECT of its own, so its meta-object carries the name of the base
    // class, and that is what the message shows.
    EXPECT_EQ(e.Message(), QString::fromLatin1("Transaction Element frame (Price: transactions::TfrmBaseTransaction) is only "
                                               "allowed on TdlgBaseTransaction class descendants"));
  }
}

TEST_F(TransactionDialogTest, DialogsAreMadeByClassName) {
  // The lookup ignores case and gives the very object the registration returned.
  EXPECT_EQ(FindTransactionDialogClass(QStringLiteral("tdlgrecording")), Class);
  try {
    CreateTransactionDialog(QStringLiteral("TdlgMissing"), nullptr, nullptr, dmEnter);
    ADD_FAILURE();
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Transaction dialog class TdlgMissing is not registered"));
  }
  RecordingDialog* dialog = Make(dmEdit);
  EXPECT_EQ(dialog->DialogKey(), kRecording);
  // The mode is part of the kind: a dialog made for editing does not count as an open copy when
  // one for entering is wanted.
  EXPECT_TRUE(Class->IsSameKind(dialog, dmEdit, table::mktAnything));
  EXPECT_FALSE(Class->IsSameKind(dialog, dmEnter, table::mktAnything));
  EXPECT_EQ(dialog->BlendingValue(), 255);
}

TEST_F(TransactionDialogTest, EntryColourComesFromTheScheme) {
  Host.fSell.SetBackColor(0xFFFF0000u);
  // Only the selling side has a background marked as specified; a colour counts only with that
  // mark.
  Host.fSell.SetSpecified({foundation::zcvBackColor});
  ITransactionMainWindow* main = TransactionMainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->GetEntryColor(u'S', 0xFF123456u), 0xFFFF0000u);
  // The buying side and the blank have no colour in the scheme, so the caller's default comes back
  // unchanged.
  EXPECT_EQ(main->GetEntryColor(u'B', 0xFF123456u), 0xFF123456u);
  EXPECT_EQ(main->GetEntryColor(u' ', 0xFF123456u), 0xFF123456u);
  // Changed after the main window was fetched, and still seen through it: the interface answers
  // from the host's present state.
  Host.fAdministrator = true;
  EXPECT_TRUE(main->IsAdministrator());
}

}  // namespace
