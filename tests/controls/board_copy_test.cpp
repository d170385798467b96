// Board copies: placeholders for the real windows' contents, FindFrame both
// ways, and applying an edited copy back to the real board.
#include "controls/desktop/mdi_system.h"

#include "desktop_test_helpers.h"
#include "vyx_test.h"

#include <gmock/gmock.h>

using namespace controls;
using ::testing::ElementsAre;

namespace {

// A board with sheets "S1" (windows a, b; b active), "S2" (window c) and
// sheet 2 active.
class BoardCopy : public ::testing::Test {
protected:
  void SetUp() override {
    fScreen = MakeScreen();
    fManager = std::make_unique<TMDISystem>();
    fBoard = fManager->Append(fScreen.get());
    // The two sheets appended here get indexes 1 and 2, because a new board already has a sheet 0,
    // which gets no window here.
    TMDILayer* s1 = fBoard->Append(QStringLiteral("S1"), 1, QString());
    TMDILayer* s2 = fBoard->Append(QStringLiteral("S2"), 2, QString());
    s2->SetFileName(QStringLiteral("s2.xml"));
    fA = Window(s1, "a");
    fB = Window(s1, "b");
    fC = Window(s2, "c");
    s1->SetActiveFrame(fB->Frame());
    // Visiting 1 before 2 gives the board a history, whose count a later test compares before and
    // after an Assign.
    fBoard->SetActive(1);
    fBoard->SetActive(2);
    // The log is attached last so that the events of building the board stay out of it.
    fManager->Attach(&fLog);
  }
  void TearDown() override {
    fManager.reset();
    fScreen.reset();
  }
  // Hands the content to a new frame on the sheet. The raw pointer returned is for looking only;
  // the content is freed with its frame.
  TTestContent* Window(TMDILayer* Layer, const char* Name) {
    auto* content = new TTestContent(QString::fromLatin1(Name));
    Layer->Append(content)->Display();
    return content;
  }
  // The content names of a sheet's windows in order.
  static QStringList Names(const TMDILayer* Layer) {
    QStringList names;
    for (int i = 0; i < Layer->Count(); ++i) {
      IMDIChild* child = Layer->GetItem(i)->Child();
      EXPECT_EQ(dynamic_cast<IMDIDummy*>(child), nullptr) << "no placeholder on the real board";
      names << dynamic_cast<QWidget*>(child)->objectName();
    }
    return names;
  }

  std::unique_ptr<QWidget> fScreen;
  std::unique_ptr<TMDISystem> fManager;
  TMDIBoard* fBoard = nullptr;
  TTestContent *fA = nullptr, *fB = nullptr, *fC = nullptr;
  TEventLog fLog;
};

TEST_F(BoardCopy, CopyHoldsPlaceholdersForTheSameContents) {
  fBoard->GetItem(1)->GetItem(0)->SetCaption(QStringLiteral("Orders"));
  std::unique_ptr<TMDIBoard> copy = TMDIBoard::CreateCopy(*fBoard);
  EXPECT_EQ(copy->Panel(), nullptr);
  EXPECT_EQ(copy->Owner(), nullptr);
  EXPECT_FALSE(copy->CanGoBack());
  ASSERT_EQ(copy->Count(), 3);
  EXPECT_EQ(copy->Active(), 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(copy->GetItem(i)->LayerID(), fBoard->GetItem(i)->LayerID());
    EXPECT_EQ(copy->GetItem(i)->Caption(), fBoard->GetItem(i)->Caption());
    EXPECT_EQ(copy->GetItem(i)->Icon(), fBoard->GetItem(i)->Icon());
    EXPECT_EQ(copy->GetItem(i)->Count(), fBoard->GetItem(i)->Count());
  }
  EXPECT_EQ(copy->GetItem(2)->FileName(), "s2.xml");
  EXPECT_EQ(copy->GetItem(1)->GetItem(0)->Caption(), "Orders");
  EXPECT_EQ(copy->GetItem(1)->Active(), 1);

  TMDIFrame* placeholder = copy->GetItem(1)->GetItem(0);
  auto* dummy = dynamic_cast<IMDIDummy*>(placeholder->Child());
  ASSERT_NE(dummy, nullptr);
  EXPECT_EQ(dummy->GetChild(), static_cast<IMDIChild*>(fA));
  EXPECT_EQ(placeholder->Child()->Interior(), nullptr);
  // Both ways: the copy's placeholder finds the real window, the real content its placeholder.
  EXPECT_EQ(fBoard->FindFrame(placeholder->Child()), fA->Frame());
  EXPECT_EQ(copy->FindFrame(fA), placeholder);
  EXPECT_EQ(copy->FindFrame(fC), copy->GetItem(2)->GetItem(0));

  copy.reset();
  EXPECT_EQ(fA->Frame()->Child(), static_cast<IMDIChild*>(fA)) << "freeing a copy frees no content";
  // The log stays empty through the caption change, the copying and the freeing, so none of these
  // reaches a listener.
  EXPECT_TRUE(fLog.Items.isEmpty());
}

TEST_F(BoardCopy, AnUnchangedCopyLeavesEverythingWhereItWas) {
  std::unique_ptr<TMDIBoard> copy = TMDIBoard::CreateCopy(*fBoard);
  const int visits = fBoard->Visits().Count();
  fBoard->Assign(*copy);
  // Even with nothing to change, Assign switches through sheet 0 and back, and listeners see the
  // events in exactly this order. The numbers are board, sheet and window: 0 1 1 is b on S1, and
  // -1 stands for no window, as on the empty sheet 0.
  EXPECT_THAT(fLog.Take(), ElementsAre("FrameSwitch 0 2 0", "FrameSwitch 0 1 1", "FrameSwitch 0 0 -1",
                                       "FrameSwitch 0 2 0", "LayerSwitch 0 2 -1"));
  EXPECT_EQ(Names(fBoard->GetItem(1)), (QStringList{"a", "b"}));
  EXPECT_EQ(Names(fBoard->GetItem(2)), (QStringList{"c"}));
  EXPECT_EQ(fBoard->GetItem(1)->ActiveFrame(), fB->Frame());
  EXPECT_EQ(fBoard->Active(), 2);
  EXPECT_TRUE(fBoard->GetItem(2)->Panel()->isVisible());
  EXPECT_FALSE(fBoard->GetItem(1)->Panel()->isVisible());
  EXPECT_EQ(fBoard->Visits().Count(), visits) << "the pass through sheet 0 records nothing";
}

TEST_F(BoardCopy, RenamedDeletedAddedSheetsAndAMovedWindow) {
  std::unique_ptr<TMDIBoard> copy = TMDIBoard::CreateCopy(*fBoard);
  copy->GetItem(1)->SetCaption(QStringLiteral("Trades"));
  TMDILayer* added = copy->Append(QStringLiteral("Added"), 5, QString());
  copy->GetItem(1)->GetItem(1)->SetLayer(added);  // b goes to the new sheet
  // Delete(2) takes out S2 and shifts the added sheet from index 3 to 2, where the real board must
  // show it afterwards.
  copy->Delete(2);                                // c goes with its sheet
  const QUuid addedID = added->LayerID();
  // The QPointer turns null when the content is deleted. No deferred deletes are flushed before
  // the check, so the content must be gone by the time SetItem returns.
  QPointer<TTestContent> c = fC;
  const QUuid s2 = fBoard->GetItem(2)->LayerID();

  fManager->SetItem(0, *copy);
  ASSERT_EQ(fBoard->Count(), 3);
  EXPECT_EQ(fBoard->GetItem(1)->Caption(), "Trades");
  EXPECT_EQ(fBoard->GetItem(2)->Caption(), "Added");
  EXPECT_EQ(fBoard->GetItem(2)->LayerID(), addedID);
  EXPECT_EQ(fBoard->GetItem(2)->Icon(), 5);
  EXPECT_NE(fBoard->GetItem(2)->Panel(), nullptr);
  EXPECT_EQ(fBoard->IndexOfLayerId(s2), -1);
  EXPECT_EQ(Names(fBoard->GetItem(1)), (QStringList{"a"}));
  EXPECT_EQ(Names(fBoard->GetItem(2)), (QStringList{"b"}));
  // b keeps its content object, and its frame now sits on the added sheet's panel: the window is
  // moved, not built again.
  EXPECT_EQ(fB->Frame()->parentWidget(), fBoard->GetItem(2)->Panel());
  EXPECT_TRUE(c.isNull()) << "a window gone from the copy is freed with its content";
  // The active sheet went in the copy: the copy's active index holds.
  EXPECT_EQ(fBoard->Active(), copy->Active());
}

TEST_F(BoardCopy, AWindowDeletedInTheCopyIsFreedWithItsContent) {
  std::unique_ptr<TMDIBoard> copy = TMDIBoard::CreateCopy(*fBoard);
  // Deleting the placeholder's frame must also take it off the copied sheet, because Assign tells
  // from what remains there which real windows to free.
  delete copy->GetItem(1)->GetItem(0);
  QPointer<TTestContent> a = fA;
  fBoard->Assign(*copy);
  EXPECT_TRUE(a.isNull());
  EXPECT_EQ(Names(fBoard->GetItem(1)), (QStringList{"b"}));
  EXPECT_NE(fB, nullptr);
}

TEST_F(BoardCopy, ReorderedSheetsMoveWithTheirEvents) {
  std::unique_ptr<TMDIBoard> copy = TMDIBoard::CreateCopy(*fBoard);
  copy->MoveTo(2, 1);
  fLog.Take();
  fBoard->Assign(*copy);
  const QStringList events = fLog.Take();
  // Further events may occur and the order is not checked. S2 leaves index 2 and comes in at index
  // 1, pushing S1 to 2.
  EXPECT_THAT(events, ::testing::IsSupersetOf({"LayerRemove 0 2 -1", "LayerInsert 0 1 -1"}));
  EXPECT_EQ(fBoard->GetItem(1)->Caption(), "S2");
  EXPECT_EQ(fBoard->Active(), 1) << "the active sheet is found again by its GUID";
}

TEST_F(BoardCopy, ActiveWindowIsChosenByIdentityNotByTheCopysIndex) {
  std::unique_ptr<TMDIBoard> copy = TMDIBoard::CreateCopy(*fBoard);
  TMDILayer* s1 = copy->GetItem(1);
  TMDILayer* s2 = copy->GetItem(2);
  TMDILayer* spare = copy->Append(QStringLiteral("Spare"), -1, QString());
  TMDIFrame* a = s1->GetItem(0);
  TMDIFrame* c = s2->GetItem(0);
  // SetLayer puts a window at the end of the new sheet, so taking c away and back is what places
  // it behind a.
  a->SetLayer(s2);     // copy S2: c, a
  c->SetLayer(spare);  // copy S2: a
  c->SetLayer(s2);     // copy S2: a, c
  s2->SetActiveFrame(a);
  // In the copy a has index 0, but on the real S2 index 0 will be c. Carrying the index over would
  // activate the wrong window.
  ASSERT_EQ(s2->Active(), 0);
  fBoard->Assign(*copy);
  // On the real board a was appended to S2 after c: c, a.
  EXPECT_EQ(Names(fBoard->GetItem(2)), (QStringList{"c", "a"}));
  EXPECT_EQ(fBoard->GetItem(2)->ActiveFrame(), fA->Frame());
}

TEST_F(BoardCopy, DeletingTheActiveSheetInTheCopy) {
  std::unique_ptr<TMDIBoard> copy = TMDIBoard::CreateCopy(*fBoard);
  copy->Append(QStringLiteral("S3"), -1, QString());
  copy->SetActive(2);
  // S3 was appended at index 3 and slides to 2 when S2 goes, so the active index stays 2 but now
  // means S3. The real board's active sheet has no counterpart in the copy any more, and the index
  // decides.
  copy->Delete(2);
  ASSERT_EQ(copy->Active(), 2);
  fBoard->Assign(*copy);
  EXPECT_EQ(fBoard->Active(), 2);
  EXPECT_EQ(fBoard->ActiveLayer()->Caption(), "S3");
  EXPECT_TRUE(fBoard->ActiveLayer()->Panel()->isVisible());
}

}  // namespace

namespace {

// A content that goes while the copy is being edited (its table was closed).
TEST_F(BoardCopy, AContentFreedWhileACopyRefersToItIsDroppedSafely) {
  std::unique_ptr<TMDIBoard> copy = TMDIBoard::CreateCopy(*fBoard);
  TMDIFrame* placeholder = copy->FindFrame(fC);
  ASSERT_NE(placeholder, nullptr);
  delete fC;
  // Lets deferred deletions run before the sheet is counted, so that a frame removed that way is
  // gone.
  FlushDeferredDeletes();
  EXPECT_EQ(fBoard->GetItem(2)->Count(), 0);
  // The placeholder stays in the copy and its link to the content turns null; Assign then has to
  // handle a placeholder without a window behind it.
  EXPECT_EQ(dynamic_cast<IMDIDummy*>(placeholder->Child())->GetChild(), nullptr);
  fBoard->Assign(*copy);
  EXPECT_EQ(fBoard->Count(), 3);
  EXPECT_EQ(Names(fBoard->GetItem(1)), (QStringList{"a", "b"}));
  copy.reset();
}

}  // namespace
