#include "transactions/quiet_children.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "controls/edit/gray_check_box.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "forms/forms_test_helpers.h"
#include "rtl/scope_guard.h"
#include "rtl/variant.h"
#include "transactions/transaction_dialog.h"
#include "transactions/transaction_frame.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"

using namespace transactions;

namespace {

// Changes heard by a handler whose part of its object was already destroyed,
// and those heard while it stood.
int gLateCalls = 0;
int gTimelyCalls = 0;

// How the controls are changed while the dialog goes, and who listens.
enum class Road {
  DialogHearsLookupReleasedOnFinalize,    // the dialog's OnChange on a frame's lookup
  DialogSignalFromEditClearedOnFinalize,  // the dialog's Qt connection to a frame's edit
  DialogHearsEditClearedByFrameDtor,      // the dialog's OnChange on a frame's number edit
  FrameHearsLookupItsBaseReleases,        // a derived frame's OnChange on its base frame's lookup
  OuterFrameHearsNestedFrameGoAlone,      // a frame's OnChange on a nested frame's lookup, the frame deleted alone
};
Road gRoad = Road::DialogHearsLookupReleasedOnFinalize;

// A frame that, as the choosers do, lets go of what its controls show when it
// finalises or is destroyed.
class ReleasingFrame : public TfrmBaseTransaction {
public:
  explicit ReleasingFrame(QWidget* Parent) : TfrmBaseTransaction(Parent) {
    Lookup = new controls::TVyxLookupCombo(this);
    Lookup->setGeometry(2, 2, 80, 20);
    Edit = new controls::TZarelNumberEdit(this);
    Edit->setGeometry(2, 26, 80, 20);
    Lookup->SetKeyValue(rtl::Variant(QStringLiteral("SMST")));
    Edit->SetAsInteger(12);
  }
  ~ReleasingFrame() override {
    if (gRoad == Road::DialogHearsEditClearedByFrameDtor) Edit->Clear();
    if (gRoad == Road::FrameHearsLookupItsBaseReleases || gRoad == Road::OuterFrameHearsNestedFrameGoAlone)
      Lookup->SetKeyValue(rtl::Variant());
  }
  void FinalizeControls() override {
    TfrmBaseTransaction::FinalizeControls();
    if (gRoad == Road::DialogHearsLookupReleasedOnFinalize) Lookup->SetKeyValue(rtl::Variant());
    if (gRoad == Road::DialogSignalFromEditClearedOnFinalize) Edit->Clear();
  }

  controls::TVyxLookupCombo* Lookup;
  controls::TZarelNumberEdit* Edit;
};

// A frame of its own kind on top of the releasing one, listening to its lookup.
class ListeningFrame : public ReleasingFrame {
public:
  explicit ListeningFrame(QWidget* Parent) : ReleasingFrame(Parent) {
    Lookup->OnChange = [this](controls::TCustomVyxLookupCombo*) { Heard(); };
  }
  ~ListeningFrame() override { sGone = true; }

  static inline bool sGone = false;

private:
  // A late call is a member call on a part already destroyed: the sanitizers
  // stop at it, and the count says so in any build.
  void Heard() { ++(sGone ? gLateCalls : gTimelyCalls); }
};

// A frame holding a releasing one and listening to its lookup, as a frame
// follows the lookup frame inside it.
class OuterFrame : public TfrmBaseTransaction {
public:
  explicit OuterFrame(QWidget* Parent) : TfrmBaseTransaction(Parent) {
    Nested = new ReleasingFrame(this);
    Nested->Lookup->OnChange = [this](controls::TCustomVyxLookupCombo*) { Heard(); };
  }
  ~OuterFrame() override { sGone = true; }

  ReleasingFrame* Nested;
  static inline bool sGone = false;

private:
  void Heard() { ++(sGone ? gLateCalls : gTimelyCalls); }
};

class ListeningDialog : public TdlgBaseTransaction {
public:
  explicit ListeningDialog(const TTransactionDialogArgs& Args) : TdlgBaseTransaction(Args) {
    if (gRoad == Road::FrameHearsLookupItsBaseReleases) {
      Frame = new ListeningFrame(this);
      return;
    }
    if (gRoad == Road::OuterFrameHearsNestedFrameGoAlone) {
      Outer = new OuterFrame(this);
      Frame = Outer->Nested;
      return;
    }
    Frame = new ReleasingFrame(this);
    if (gRoad == Road::DialogHearsLookupReleasedOnFinalize)
      Frame->Lookup->OnChange = [this](controls::TCustomVyxLookupCombo*) { Heard(); };
    if (gRoad == Road::DialogSignalFromEditClearedOnFinalize)
      connect(Frame->Edit, &QLineEdit::textChanged, this, [this] { Heard(); });
    if (gRoad == Road::DialogHearsEditClearedByFrameDtor)
      Frame->Edit->OnChange = [this](controls::TCustomZarelNumberEdit*) { Heard(); };
  }
  ~ListeningDialog() override { sGone = true; }

  ReleasingFrame* Frame;
  OuterFrame* Outer = nullptr;
  static inline bool sGone = false;

private:
  void Heard() { ++(sGone ? gLateCalls : gTimelyCalls); }
};

}  // namespace

// However a control changes while its dialog or frame goes (a frame
// finalising, releasing a list in its destructor, clearing an edit), no
// handler of a part already destroyed hears it, whether an event of ours or a
// Qt signal.
TEST(QuietChildren, NoHandlerOfADestroyedPartHearsTheControlsChangeAsTheDialogOrFrameGoes) {
  EnsureFormsApplication();
  TransactionsHostDouble host;
  txtest::TemporarySettings settings;
  const QString className = QStringLiteral("TdlgListening");
  const TTransactionDialogClass* dialogClass = RegisterTransactionDialog<ListeningDialog>(className);
  const rtl::ScopeGuard unregister([&] { UnregisterTransactionDialogClass(className); });
  const Road roads[] = {Road::DialogHearsLookupReleasedOnFinalize, Road::DialogSignalFromEditClearedOnFinalize,
                        Road::DialogHearsEditClearedByFrameDtor, Road::FrameHearsLookupItsBaseReleases,
                        Road::OuterFrameHearsNestedFrameGoAlone};
  for (Road road : roads) {
    gRoad = road;
    gLateCalls = gTimelyCalls = 0;
    ListeningDialog::sGone = false;
    ListeningFrame::sGone = false;
    OuterFrame::sGone = false;
    TdlgBaseTransaction* dialog = dialogClass->Create(nullptr, nullptr, dmEnter);
    // The handlers do hear the controls while everything still stands.
    auto* frame = static_cast<ListeningDialog*>(dialog)->Frame;
    frame->Lookup->SetKeyValue(rtl::Variant(QStringLiteral("TQBR")));
    frame->Edit->SetAsInteger(13);
    EXPECT_GT(gTimelyCalls, 0) << int(road);
    // A frame may go while its dialog stays.
    if (OuterFrame* outer = static_cast<ListeningDialog*>(dialog)->Outer) delete outer;
    EXPECT_EQ(gLateCalls, 0) << int(road);
    delete dialog;
    EXPECT_EQ(gLateCalls, 0) << int(road);
  }
}

// Every kind of our edit controls at any depth goes quiet, and so do the
// signals to the owner; a signal to anyone else stays.
TEST(QuietChildren, DropsTheHandlersOfEveryControlInsideAndTheSignalsToTheOwner) {
  EnsureFormsApplication();
  QWidget owner;
  auto* box = new QWidget(&owner);
  auto* lookup = new controls::TVyxLookupCombo(box);
  auto* edit = new controls::TZarelNumberEdit(box);
  auto* check = new controls::TZarelCheckBox(&owner);
  auto* other = new QLineEdit(&owner);
  int heard = 0;
  lookup->OnChange = [&](controls::TCustomVyxLookupCombo*) { ++heard; };
  lookup->OnCloseUp = [&](controls::TCustomVyxLookupCombo*, bool) { ++heard; };
  edit->OnChange = [&](controls::TCustomZarelNumberEdit*) { ++heard; };
  edit->OnChangeTracking = [&](controls::TCustomZarelNumberEdit*) { ++heard; };
  check->OnChange = [&](controls::TCustomCheckBoxGray*) { ++heard; };
  QObject::connect(other, &QLineEdit::textChanged, &owner, [&] { ++heard; });
  // A connection to anyone but the owner is not the owner's to drop.
  int elsewhere = 0;
  QObject bystander;
  QObject::connect(other, &QLineEdit::textChanged, &bystander, [&] { ++elsewhere; });

  QuietenChildren(&owner);
  lookup->SetKeyValue(rtl::Variant(QStringLiteral("SMST")));
  edit->SetAsInteger(5);
  check->SetState(controls::cbChecked);
  other->setText(QStringLiteral("x"));
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(elsewhere, 1);
  EXPECT_EQ(edit->AsInteger(), 5);
  EXPECT_EQ(lookup->text(), QStringLiteral("SMST"));
}
