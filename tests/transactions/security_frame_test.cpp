// The security frame over the facade logged on to the simulator: boards
// filtered by the order methods the dialog needs, each security listed once
// however many boards trade it, the three selection modes as the dialog hears
// them, a passed board the order cannot use, and the value-set auto-add.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "connection/session/facade.h"
#include "connection/session/simulated_session.h"
#include "controls/edit/lookup_combo.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/description/security_math.h"
#include "table/params.h"
#include "table/table.h"
#include "table/record.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/frame_session.h"
#include "transactions/security_frame.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/value_sets_test_kit.h"

namespace security_frame_test {

using namespace transactions;

namespace {

// Opens real dialogs over a simulated session and checks the security frame through what its two
// lookups list and what the dialog hears from it. A dialog is opened by its registered class name,
// so the test's configuration and the log reach the SecDialog constructor and its overrides
// through these two file-level variables. Open sets the configuration, creates the dialog and
// empties the log, so Take reports notifications from after the opening. A test that opens several
// dialogs deletes the current one and nulls Dialog before the next, because TearDown hands
// whatever Dialog holds to FinishSession.
QStringList* gLog = nullptr;
// Runs inside the SecDialog constructor, so the frame has its order methods before the dialog can
// pass it any parameters.
std::function<void(TfrmTransElemSec*)> gConfigure;

QString RowText(table::TVyxRecord* Row, const char* Field) {
  // The dash keeps "no row" apart from a row whose field is blank.
  return Row ? Row->GetDataN(QString::fromLatin1(Field)).ToString() : QStringLiteral("-");
}

// Notes what the frames placed after the security frame were passed.
class PassedFrame : public TfrmBaseTransElem {
public:
  explicit PassedFrame(QWidget* Parent) : TfrmBaseTransElem(Parent), Edit(new QLineEdit(this)) {}
  void DisplayParams(table::TVyxParams* Params) override {
    // Null parameters, a Null value and an Empty value all end as an empty string, so a test can
    // compare Saw with one text whichever way the price was cleared.
    const rtl::Variant price = Params ? Params->Get(QStringLiteral("PRICE")) : rtl::Variant::Null();
    Saw = price.IsNull() || price.IsEmpty() ? QString() : price.ToString();
  }
  QLineEdit* Edit;
  QString Saw;
};

class SecDialog : public TdlgBaseHB {
public:
  explicit SecDialog(const TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
    Frame = new TfrmTransElemSec(this);
    // After follows the security frame in creation, in position and in tab order.
    After = new PassedFrame(this);
    After->move(0, 60);
    QWidget::setTabOrder(Frame->lcSec, After->Edit);
    // Last in the constructor, so a configuration finds both frames in place.
    if (gConfigure) gConfigure(Frame);
  }
  QString DefaultTransName() override { return QStringLiteral("ORDER"); }
  void BoardChanged(table::TVyxRecord* Row) override {
    // Logged before the base class handles the change, so a notification set off by that handling
    // would stand after its cause.
    if (gLog) *gLog << QStringLiteral("B:") + RowText(Row, "BOARDID");
    TdlgBaseHB::BoardChanged(Row);
  }
  void SecurityChanged(table::TVyxRecord* Row) override {
    // The board is part of the entry because one code can trade on several boards: SMNG/SIMA and
    // SMST/SIMA are different rows.
    if (gLog) *gLog << QStringLiteral("S:") + (Row ? RowText(Row, "SECBOARD") + u'/' + RowText(Row, "SECCODE")
                                                   : QStringLiteral("-"));
    TdlgBaseHB::SecurityChanged(Row);
  }
  TfrmTransElemSec* Frame;
  PassedFrame* After;
};

const QString kClass = QStringLiteral("TdlgSecFrameTest");

// Order-method bits of the simulated boards: SMST and SMBD carry bit 0,
// only SMNG carries bit 2.
constexpr int64_t kBoardsSmstSmbd = 0x1;
constexpr int64_t kBoardSmng = 0x4;

class SecurityFrameOnSimulator : public txtest::FrameSession {
protected:
  void SetUp() override {
    StartSession();
    RegisterHBDialog<SecDialog>(kClass);
    gLog = &Log;
  }
  // Both globals are dropped before the dialog is finished: notifications during the closing go
  // unrecorded, and gLog does not outlive the Log member it points to.
  void TearDown() override {
    gLog = nullptr;
    gConfigure = {};
    FinishSession(kClass, Dialog);
  }

  // The configuration must be stored before OpenDialog, whose constructor call reads it. The log
  // is cleared afterwards, so entries caused by construction or by passed parameters do not reach
  // the expectations.
  SecDialog* Open(std::function<void(TfrmTransElemSec*)> Configure, table::TVyxParams* Params = nullptr,
                  marketdata::TValueSets* Sets = nullptr, TDialogMode Mode = dmEnter) {
    gConfigure = std::move(Configure);
    Dialog = OpenDialog<SecDialog>(kClass, Params, Mode, Sets);
    Log.clear();
    return Dialog;
  }
  // Sorted, so the expectations do not depend on the view's own order. Duplicates are kept: a
  // security listed twice would show up as "SIMA,SIMA".
  static QString Listed(controls::TCustomVyxLookupCombo* Combo, const char* Field) {
    QStringList values = vstest::Column(Combo->ListSource(), Field).split(u',', Qt::SkipEmptyParts);
    values.sort();
    return values.join(u',');
  }
  // Reading empties the log, so an expectation covers just the steps since the previous Take.
  QString Take() {
    const QString text = Log.join(u' ');
    Log.clear();
    return text;
  }

  // Security sets whose changes the store's membership flags follow, as the
  // market keeps them.
  std::unique_ptr<marketdata::TValueSets> FlaggedSecuritySets() {
    auto sets = std::make_unique<marketdata::TValueSets>();
    sets->Add(vstest::Secs());
    table::TVyxTable* secs = fManager->FindVyxTable(QStringLiteral("SECURITIES"));
    // The callback keeps the bare table pointer, so the table has to outlive the returned sets. It
    // rewrites the flag of all rows on a change, which also resets flags left over from an earlier
    // list.
    sets->SetOnChange([secs](marketdata::TValueSets* Sets) {
      for (int i = 0; i < secs->Records()->Count(); ++i) {
        table::TVyxRecord* row = secs->Records()->GetRecord(i);
        const marketdata::TValueList* list =
            Sets->GetSet(marketdata::vstSecs)->GetList(row->GetDataN(QStringLiteral("SECBOARD")).ToString());
        row->Edit();
        // A board without a list limits nothing, so its rows count as members. With a list for
        // SMST holding SIMB alone, SMST/SIMB gets true and SMST/SIMA false, while rows of a board
        // with no list get true.
        row->SetDataN(QStringLiteral("SYS_INVALUESET"),
                      list == nullptr || list->Contains(row->GetDataN(QStringLiteral("SECCODE")).ToString()));
        row->Post();
      }
    });
    return sets;
  }

  // TearDown passes this to FinishSession, so a test that deletes the dialog itself must null it.
  SecDialog* Dialog = nullptr;
  QStringList Log;
};

// The arguments are captured by value because the returned function is stored in gConfigure and
// called after this one has returned. One shared bit is enough for a board to match: 0x1 | 0x4
// accepts SMST and SMBD through bit 0 and SMNG through bit 2.
auto Methods(int64_t Flags, bool EmptyLookups = true) {
  return [=](TfrmTransElemSec* F) {
    F->OrderMethods().Add(Flags, foundation::mmAnyBitSet);
    F->SetEnableEmptyLookups(EmptyLookups);
  };
}

TEST_F(SecurityFrameOnSimulator, BoardsFollowTheOrderMethodsAndASecurityOnSeveralBoardsIsListedOnce) {
  SecDialog* d = Open(Methods(kBoardsSmstSmbd | kBoardSmng));
  EXPECT_EQ(Listed(d->Frame->lcBoard, "BOARDID"), QStringLiteral("SMBD,SMNG,SMST"));
  // SIMA trades on SMST and SMNG.
  EXPECT_EQ(Listed(d->Frame->lcSec, "SECCODE"), QStringLiteral("SIMA,SIMB,SIMBOND1,SIMBOND2,SIMBOND3,SIMC,SIMD"));
  EXPECT_EQ(d->Frame->lcSec->DropDownCount(), 8);
  delete d;
  Dialog = nullptr;

  // Without bit 2 SMNG drops out of the board list.
  d = Open(Methods(kBoardsSmstSmbd));
  EXPECT_EQ(Listed(d->Frame->lcBoard, "BOARDID"), QStringLiteral("SMBD,SMST"));
  // The securities criterion holds the acceptable boards while none is chosen.
  table::TVyxParam* board = d->Frame->SecurityFilter()->Find(QStringLiteral("SECBOARD"));
  ASSERT_NE(board, nullptr);
  // The two items are SMBD and SMST, the boards that passed the order-method check above.
  EXPECT_EQ(board->Items()->Count(), 2);
  EXPECT_EQ(d->Frame->SecurityFilter()->Find(QStringLiteral("SYS_EXTERNALSECURITY"))->Relation(), table::prEN);
}

TEST_F(SecurityFrameOnSimulator, ASingleBoardIsChosenByItselfUnlessEmptyLookupsAreEnabled) {
  struct Case {
    bool EmptyLookups;
    const char* Board;
  };
  // Bit 2 leaves SMNG as the one suitable board. It is preselected when empty lookups are off, and
  // with them on the user still has to choose it.
  const Case cases[] = {{false, "SMNG"}, {true, ""}};
  for (const Case& c : cases) {
    SecDialog* d = Open(Methods(kBoardSmng, c.EmptyLookups));
    EXPECT_EQ(d->Frame->lcBoard->KeyValue().ToString(), QString::fromLatin1(c.Board)) << c.EmptyLookups;
    delete d;
    Dialog = nullptr;
  }
}

// SIMA trades on SMNG as well, so the first case loses its security because of the board's order
// methods, not because the security is unknown there. The second case passes the same code and
// price with a usable board and shows that they do arrive, down to the frame after this one.
TEST_F(SecurityFrameOnSimulator, APassedBoardTheOrderCannotUseClearsEveryPassedValue) {
  struct Case {
    const char* Board;
    const char* Sec;
    const char* Price;
  };
  // SMNG lacks the order method the dialog needs; SMST has it.
  const Case cases[] = {{"SMNG", "", ""}, {"SMST", "SIMA", "12.5"}};
  for (const Case& c : cases) {
    table::TVyxParams params;
    params.Put(QStringLiteral("SECBOARD"), QString::fromLatin1(c.Board));
    params.Put(QStringLiteral("SECCODE"), QStringLiteral("SIMA"));
    params.Put(QStringLiteral("PRICE"), QStringLiteral("12.5"));
    SecDialog* d = Open(Methods(kBoardsSmstSmbd), &params);
    EXPECT_EQ(d->Frame->lcSec->KeyValue().ToString(), QString::fromLatin1(c.Sec)) << c.Board;
    EXPECT_EQ(d->After->Saw, QString::fromLatin1(c.Price)) << c.Board;
    delete d;
    Dialog = nullptr;
  }
}

// The steps build on each other: each starts from the selection the previous one left, and Take
// separates their notifications.
TEST_F(SecurityFrameOnSimulator, SelectionModesSecurityFirstThenBoardThenBothEmptied) {
  SecDialog* d = Open(Methods(kBoardsSmstSmbd | kBoardSmng));
  TfrmTransElemSec* f = d->Frame;
  ASSERT_EQ(f->SelectionMode(), smAny);

  // A security alone: the dialog hears no security, the boards shrink to
  // those trading it.
  f->lcSec->SetKeyValue(QStringLiteral("SIMA"));
  EXPECT_EQ(f->SelectionMode(), smSecThenBoard);
  EXPECT_EQ(Listed(f->lcBoard, "BOARDID"), QStringLiteral("SMNG,SMST"));
  // No "B:" entry appears, since narrowing the board list is not a change of board.
  EXPECT_EQ(Take(), QStringLiteral("S:-"));

  // Then the board: the whole board list again, the security of that board.
  f->lcBoard->SetKeyValue(QStringLiteral("SMNG"));
  EXPECT_EQ(f->SelectionMode(), smBoardThenSec);
  EXPECT_EQ(Listed(f->lcBoard, "BOARDID"), QStringLiteral("SMBD,SMNG,SMST"));
  // Choosing the board narrows the securities in turn, and SIMA is the one security of SMNG.
  EXPECT_EQ(Listed(f->lcSec, "SECCODE"), QStringLiteral("SIMA"));
  EXPECT_EQ(Take(), QStringLiteral("B:SMNG S:SMNG/SIMA"));

  // Both emptied.
  f->lcBoard->SetKeyValue(rtl::Variant());
  f->lcSec->SetKeyValue(rtl::Variant());
  EXPECT_EQ(f->SelectionMode(), smAny);
  EXPECT_EQ(Listed(f->lcSec, "SECCODE"), QStringLiteral("SIMA,SIMB,SIMBOND1,SIMBOND2,SIMBOND3,SIMC,SIMD"));
  // The board change tells the dialog, then the emptied security does again.
  EXPECT_EQ(Take(), QStringLiteral("B:- S:- S:-"));

  // A board first offers its single security by itself.
  f->lcBoard->SetKeyValue(QStringLiteral("SMNG"));
  // The single security is chosen although Methods has enabled empty lookups, unlike a single
  // board, which then stays unchosen.
  EXPECT_EQ(f->lcSec->KeyValue().ToString(), QStringLiteral("SIMA"));
  EXPECT_EQ(Take(), QStringLiteral("B:SMNG S:SMNG/SIMA"));
}

TEST_F(SecurityFrameOnSimulator, TheStoredSortOrderFallsBackToShortNameAndIsWrittenBack) {
  struct Case {
    const char* Stored;
    const char* Used;
  };
  const Case cases[] = {{"", "SHORTNAME"}, {"NOSUCHCOLUMN", "SHORTNAME"}, {"SECCODE", "SECCODE"}};
  for (const Case& c : cases) {
    // Stored before Open, so the dialog finds it when it sets up its list.
    foundation::HBSettings()->Profile()->SecsSortOrder = QString::fromLatin1(c.Stored);
    SecDialog* d = Open(Methods(kBoardsSmstSmbd));
    EXPECT_EQ(d->Frame->lcSec->ListSource()->OrderBy(), QString::fromLatin1(c.Used)) << c.Stored;
    delete d;
    Dialog = nullptr;
    // Read after the dialog is gone, so this is what the next dialog would start from. The unknown
    // column is replaced in the profile too, not just in the list's order.
    EXPECT_EQ(foundation::HBSettings()->Profile()->SecsSortOrder, QString::fromLatin1(c.Used)) << c.Stored;
  }
}

TEST_F(SecurityFrameOnSimulator, APassedSecurityOutsideTheValueSetIsAddedOnlyWithWritableStorage) {
  foundation::HBSettings()->Profile()->UseValueSets = true;
  // The dialogs get a bare pointer, so this owner has to live until the last of them is deleted.
  auto owned = FlaggedSecuritySets();
  marketdata::TValueSets* sets = owned.get();
  struct Case {
    bool ReadOnly;
    const char* Shown;
    const char* List;
  };
  const Case cases[] = {{false, "SIMA", "SIMA,SIMB"}, {true, "", "SIMB"}};
  for (const Case& c : cases) {
    // Rebuilt for each case, because the first one adds SIMA to the list and would otherwise leave
    // nothing to add in the second.
    marketdata::TValueList only(QStringLiteral("SMST"), sets->GetSet(marketdata::vstSecs));
    only.Include(QStringLiteral("SIMB"));
    sets->GetSet(marketdata::vstSecs)->SetList(QStringLiteral("SMST"), &only);
    sets->SetStorageReadOnly(c.ReadOnly);
    // Brings the membership flags in line with the new list before the dialog opens, so SIMA
    // starts outside the set.
    sets->Changed();
    table::TVyxParams params;
    params.Put(QStringLiteral("SECBOARD"), QStringLiteral("SMST"));
    params.Put(QStringLiteral("SECCODE"), QStringLiteral("SIMA"));
    SecDialog* d = Open(Methods(kBoardsSmstSmbd), &params, sets);
    // A lookup without a choice may hold Null or Empty; both are compared as a blank text.
    EXPECT_EQ(d->Frame->lcSec->KeyValue().IsNull() || d->Frame->lcSec->KeyValue().IsEmpty()
                  ? QString()
                  : d->Frame->lcSec->KeyValue().ToString(),
              QString::fromLatin1(c.Shown))
        << c.ReadOnly;
    // With writable storage the list grows from SIMB to SIMA,SIMB. With read-only storage it stays
    // as it was, and the passed security is not shown.
    EXPECT_EQ(vstest::Keys(sets->GetSet(marketdata::vstSecs)->GetList(QStringLiteral("SMST"))),
              QString::fromLatin1(c.List))
        << c.ReadOnly;
    delete d;
    Dialog = nullptr;
  }
}

TEST_F(SecurityFrameOnSimulator, TheValueSetLimitsTheSecuritiesOnlyWhileTheUserMayChoose) {
  foundation::HBSettings()->Profile()->UseValueSets = true;
  auto sets = FlaggedSecuritySets();
  marketdata::TValueList only(QStringLiteral("SMST"), sets->GetSet(marketdata::vstSecs));
  only.Include(QStringLiteral("SIMB"));
  sets->GetSet(marketdata::vstSecs)->SetList(QStringLiteral("SMST"), &only);
  sets->Changed();
  struct Case {
    TDialogMode Mode;
    const char* Listed;
  };
  // The list for SMST holds SIMB alone. Entering a new order offers just that one, while editing
  // shows all four securities of the board, so a security outside the set can still be displayed.
  const Case cases[] = {{dmEnter, "SIMB"}, {dmEdit, "SIMA,SIMB,SIMC,SIMD"}};
  for (const Case& c : cases) {
    table::TVyxParams params;
    params.Put(QStringLiteral("SECBOARD"), QStringLiteral("SMST"));
    SecDialog* d = Open(Methods(kBoardsSmstSmbd), &params, sets.get(), c.Mode);
    EXPECT_EQ(d->Frame->lcBoard->KeyValue().ToString(), QStringLiteral("SMST")) << int(c.Mode);
    EXPECT_EQ(Listed(d->Frame->lcSec, "SECCODE"), QString::fromLatin1(c.Listed)) << int(c.Mode);
    delete d;
    Dialog = nullptr;
  }
}

TEST_F(SecurityFrameOnSimulator, NoSuitableBoardRefusesTheDialogWithItsMessage) {
  // No simulated board carries this order method.
  SecDialog* d = Open(Methods(int64_t(1) << 40));
  // The answer is queued first, because CanShow itself puts up the message and waits for it to be
  // closed.
  Modal.Add(forms::mrClose);
  EXPECT_FALSE(d->Frame->CanShow());
  ASSERT_EQ(Modal.Shown.size(), 1u);
  EXPECT_EQ(Modal.Shown[0].Text, QStringLiteral("There are no boards suitable for this operation"));
}

TEST_F(SecurityFrameOnSimulator, ADialogFreedWhileTheSecurityLookupHasFocusGoesQuietly) {
  SecDialog* d = Open(Methods(kBoardsSmstSmbd | kBoardSmng));
  d->show();
  // A widget gets keyboard focus only in an active window, so the window is shown and activated
  // before setFocus.
  QApplication::setActiveWindow(d);
  d->Frame->lcSec->setFocus();
  QApplication::processEvents();
  // Without the focus the deletion below would pass without exercising anything.
  ASSERT_TRUE(d->Frame->lcSec->hasFocus());
  // The lookup loses its focus after the board lookup has gone; reading the
  // freed board lookup then is what the sanitizer build catches.
  delete Dialog;
  // Nulled so that TearDown does not hand on the freed dialog.
  Dialog = nullptr;
}

// A picture for the documentation (taken when VYX_SCREENSHOTS is set): a
// security chosen first, the board list narrowed to the boards trading it.
TEST_F(SecurityFrameOnSimulator, Screenshot) {
  SecDialog* d = Open(Methods(kBoardsSmstSmbd | kBoardSmng));
  d->resize(290, 60);
  d->After->hide();
  d->show();
  d->Frame->lcSec->SetKeyValue(QStringLiteral("SIMA"));
  // Stops before the picture is saved if the frame is not in the state it is meant to show.
  ASSERT_EQ(d->Frame->SelectionMode(), smSecThenBoard);
  // Lets pending layout and paint events run before the picture is taken.
  QApplication::processEvents();
  SaveScreenshot(d, QStringLiteral("security_frame_sec_then_board.png"));
}

}  // namespace

}  // namespace security_frame_test
