// The new time event dialog over the simulated market's store without a
// connection: the time it gathers for each kind of event, the confirmation a
// market-wide event always asks with its double check, the fallback to the
// enumeration table, the group filter and the search with hostile texts;
// and the reminder dialog: the proposed minute, the message rule and what
// it writes to the scheduler's table.
#include "elements/time_event_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <cstdlib>
#include <memory>

#include "controls/edit/lookup_combo.h"
#include "controls/tablegrid/table_grid.h"
#include "elements/instrument_frames.h"
#include "elements/order_entry_kit.h"
#include "rtl/date_time.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "transactions/confirmation_dialog.h"
#include "transactions/value_sets_test_kit.h"

namespace time_event_dialogs_test {

using namespace elements;
using transactions::dmEnter;
using transactions::TdlgBaseHB;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// A time of day as a fraction of a day. Added to a whole day number, as in 46000 + At(10, 15, 0),
// it gives a full date and time.
rtl::TDateTime At(int Hour, int Minute, int Second) { return rtl::EncodeTime(Hour, Minute, Second, 0); }

// One row of the event type table. Group is a key of the groups made in SetUp, and Confirmation is
// Y or N.
struct EventType {
  const char* Type;
  const char* Description;
  const char* Group;
  const char* Confirmation;
};

// Two groups of ordinary events and one event the exchange must confirm;
// descriptions with an apostrophe and a backslash for the search.
const EventType kEventTypes[] = {
    {"4", "Open trading session", "S", "N"},
    {"G", "Close trading session", "S", "N"},
    {"5", "Market maker's auction: start", "A", "N"},
    {"7", "Index \\ basket fixing", "A", "N"},
    {"y", "Dark-pool bond auction", "D", "Y"},
};

// What the dialog's frame needs of a store, and no event types.
vstest::StorePtr StoreWithoutEventTypes() {
  vstest::StorePtr store(new table::TVyxStore(S("HB")));
  vstest::AddTable(store.get(), "BOARDS", {"BOARDID", "BOARDNAME"}, "BOARDID");
  vstest::AddTable(store.get(), "SECUNIQ", {"SECCODE", "SHORTNAME"}, "SECCODE");
  return store;
}

}  // namespace

// Opens the dialog on a store with five event types in three groups and with a set clock. Tests
// change the dialog through Show and its controls, and read it back through GatheredTime and
// ListedTypes.
class TimeSetTest : public ::testing::Test, protected elementstest::OrderEntryTest {
protected:
  void SetUp() override {
    RegisterTimeSetDialog();
    // The simulated market's base description has no event types; the
    // tables are made as the store makes them, with the groups' and the
    // confirmation's texts beside their codes.
    table::TVyxTable* types = vstest::AddTable(Session.store.get(), "TRDTIMETYPES",
                                               {"TYPE", "DESCRIPTION", "GROUPTYPE", "GROUPTYPE.TEXT", "CONFIRMATION",
                                                "CONFIRMATION.TEXT"},
                                               "TYPE");
    const char* groups[][2] = {{"S", "Trading session"}, {"A", "Auctions"}, {"D", "Dark pool"}};
    // Finds the text that goes beside a group's code; an unknown code gives an empty text.
    auto groupName = [&groups](const char* Group) {
      for (const auto& g : groups)
        if (QByteArray(g[0]) == Group) return g[1];
      return "";
    };
    for (const EventType& e : kEventTypes)
      vstest::AddRow(types, {e.Type, e.Description, e.Group, groupName(e.Group), e.Confirmation,
                             QByteArray(e.Confirmation) == "Y" ? "Yes" : "No"});
    const char* captions[][2] = {{"DESCRIPTION", "Description"}, {"GROUPTYPE.TEXT", "Group"},
                                 {"CONFIRMATION.TEXT", "Confirmation"}, {"TYPE", "Event"}};
    for (const auto& c : captions) types->Columns()->GetName(S(c[0]))->SetDisplayLabel(S(c[1]));
    table::TVyxTable* groupTable = vstest::AddTable(Session.store.get(), "TRDTIMEGROUPS", {"TYPE", "NAME"}, "TYPE");
    for (const auto& g : groups) vstest::AddRow(groupTable, {g[0], g[1]});
    elementstest::AddStoreRow(Session.Table(S("MARKETS")), {{"MARKETID", S("FNDT")}, {"MARKETNAME", S("Stock market")}});
    elementstest::AddStoreRow(Session.Table(S("BOARDS")), {{"BOARDID", S("SMST")}, {"BOARDNAME", S("Stocks")}});
    elementstest::AddStoreRow(Session.Table(S("SECUNIQ")), {{"SECCODE", S("SIMA")}, {"SHORTNAME", S("Alpha")}});
    // The clock stands exactly on a minute, so the tests can tell the next whole minute, 10:16:00,
    // from the present one.
    Session.facade.Now = 46000 + At(10, 15, 0);
  }
  // The dialog uses the session's store, so it goes while the fixture is still whole.
  void TearDown() override { TimeSet.reset(); }

  // Makes a new dialog and gives it the parameters. The old one is destroyed before the new one is
  // created, not when the pointer is replaced, so the two never exist at once.
  TdlgTimeSet* OpenTimeSet(std::initializer_list<std::pair<const char*, rtl::Variant>> Shown = {}) {
    TimeSet.reset();
    TimeSet.reset(static_cast<TdlgTimeSet*>(transactions::CreateHBDialog(
        QLatin1String(TdlgTimeSet::kClassName), nullptr, nullptr, Session.store.get(), nullptr, dmEnter)));
    Show(Shown);
    return TimeSet.get();
  }
  // Gives the open dialog another event without making a new one, so what an earlier call left
  // set, such as the "T + 3 sec." box, can still count.
  void Show(std::initializer_list<std::pair<const char*, rtl::Variant>> Shown) {
    table::TVyxParams params;
    for (const auto& [name, value] : Shown) params.Put(S(name), value);
    TimeSet->RestoreParams(&params);
  }
  // The result is either a time of day or a text such as "C", so a caller has to look at its kind
  // before using it.
  rtl::Variant GatheredTime() {
    table::TVyxParams params;
    TimeSet->GatherParams(&params);
    return params.Get(S("TIME"));
  }
  // The event codes in the order of the grid's rows, after the group filter and the search have
  // done their work.
  QStringList ListedTypes() const {
    QStringList types;
    for (int i = 0; i < TimeSet->mgEvent->RowCount(); ++i)
      types << TimeSet->mgEvent->RecordAt(i)->GetDataN(S("TYPE")).ToString();
    return types;
  }

  std::unique_ptr<TdlgTimeSet> TimeSet;
};

// A TIME of "C" or "U00900" ticks the box, disables the time field and sends "C". An event with
// confirmation Y hides the time panel and, in a new dialog, sends "C00900" whether or not a TIME
// was shown. Otherwise a time of day goes out, 10:16:00 when none was given.
TEST_F(TimeSetTest, TimeGatheredForEachKindOfEvent) {
  struct Case {
    const char* What;
    const char* Type;
    rtl::Variant Time;  // empty: no TIME shown
    bool TPlus;
    bool PanelShown;
    QString Gathered;  // a time of day as hh:nn:ss, or the text sent
  };
  const Case cases[] = {
      {"no time: the next whole minute", "4", rtl::Variant(), false, true, S("10:16:00")},
      {"a time of day", "G", rtl::Variant::FromDate(At(18, 45, 0)), false, true, S("18:45:00")},
      {"C: in three seconds", "4", rtl::Variant(S("C")), true, true, S("C")},
      {"U: in three seconds", "4", rtl::Variant(S("U00900")), true, true, S("C")},
      {"an event to confirm", "y", rtl::Variant(), false, false, S("C00900")},
      {"an event to confirm ignores its TIME", "y", rtl::Variant(S("C")), false, false, S("C00900")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Leaves TIME out of the parameters altogether instead of putting an empty value.
    if (c.Time.IsEmpty())
      OpenTimeSet({{"TYPE", rtl::Variant(S(c.Type))}});
    else
      OpenTimeSet({{"TYPE", rtl::Variant(S(c.Type))}, {"TIME", c.Time}});
    EXPECT_EQ(TimeSet->CurrentEvent()->GetDataN(S("TYPE")).ToString(), S(c.Type));
    EXPECT_EQ(TimeSet->TPlus5->isChecked(), c.TPlus);
    EXPECT_EQ(TimeSet->dtTime->isEnabled(), !c.TPlus);
    EXPECT_EQ(!TimeSet->pnTime->isHidden(), c.PanelShown);
    EXPECT_EQ(!TimeSet->lbConfirmation->isHidden(), !c.PanelShown);
    const rtl::Variant time = GatheredTime();
    // A text is compared as it is sent, while a time of day is first written out to the second.
    EXPECT_EQ(time.IsStr() ? time.ToString() : rtl::FormatDateTime(S("hh:nn:ss"), time.ToDateTime()), c.Gathered);
  }
}

// The dialog stays open for the next event: "T + 3 sec." ticked for one
// event sends "C" for a following event that must be confirmed.
TEST_F(TimeSetTest, ConfirmationEventAfterTPlusSendsC) {
  OpenTimeSet({{"TYPE", rtl::Variant(S("4"))}, {"TIME", rtl::Variant(S("C"))}});
  Show({{"TYPE", rtl::Variant(S("y"))}});
  EXPECT_TRUE(TimeSet->pnTime->isHidden());
  // A new dialog sends "C00900" for this event, as the cases above show. Here the box ticked
  // earlier still decides, although the time panel is hidden.
  EXPECT_EQ(GatheredTime().ToString(), S("C"));
}

// Confirmations are switched off in the profile, yet the dialog must ask, because an event with no
// board chosen concerns all markets. Yes stays disabled until the double check is ticked. Choosing
// a board takes away the extra text and both flags.
TEST_F(TimeSetTest, MarketWideEventIsAlwaysConfirmedWithTheDoubleCheck) {
  Settings.Manager().GetHBProfile()->ConfirmTransactions = false;
  OpenTimeSet({{"TYPE", rtl::Variant(S("G"))}});
  // Brings the Ok button up to date first, since a click on a disabled button does nothing and no
  // confirmation would appear.
  TimeSet->UpdateActions();
  ASSERT_TRUE(TimeSet->Ok()->isEnabled());
  QString subject;
  // These start as the opposite of what is expected, so the checks fail if Inspect never runs.
  bool yesBefore = true, yesTicked = false;
  // Answers the modal confirmation with No and calls Inspect while it is up, when its controls can
  // still be read and ticked.
  txtest::ModalScript script{forms::mrNo};
  script.Inspect = [&](QDialog* Dialog) {
    auto* d = qobject_cast<transactions::TdlgTransConfirmation*>(Dialog);
    ASSERT_NE(d, nullptr);
    subject = d->reSubject()->toPlainText();
    yesBefore = d->Ok()->isEnabled();
    d->DoubleCheck()->setChecked(true);
    yesTicked = d->Ok()->isEnabled();
  };
  TimeSet->Ok()->click();
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_TRUE(subject.contains(S(" FOR ALL MARKETS with"))) << subject.toStdString();
  EXPECT_TRUE(TimeSet->ConfirmMessage().endsWith(S(" FOR ALL MARKETS")));
  EXPECT_FALSE(yesBefore);
  EXPECT_TRUE(yesTicked);
  EXPECT_EQ(TimeSet->ConfirmFlags(), transactions::TConfirmFlags({transactions::cfForce, transactions::cfConfirm}));
  // Declined: nothing is under way.
  EXPECT_FALSE(TimeSet->Executing());

  // A board narrows the event: the plain text and no flags again.
  TimeSet->frmMBISec->lcBoard->SetKeyValue(rtl::Variant(S("SMST")));
  // The chosen board must also reach the gathered parameters, not just change the confirmation.
  table::TVyxParams params;
  TimeSet->GatherParams(&params);
  EXPECT_EQ(params.Get(S("BOARDID")).ToString(), S("SMST"));
  EXPECT_TRUE(TimeSet->ConfirmMessage().isEmpty());
  EXPECT_EQ(TimeSet->ConfirmFlags(), transactions::TConfirmFlags());
}

// Checking the groups S and D leaves their events 4, G and y. With no group checked the list is
// whole again, so an empty selection means no filter rather than no events.
TEST_F(TimeSetTest, TwoCheckedGroupsListTheirEventsOnly) {
  OpenTimeSet();
  EXPECT_EQ(ListedTypes().size(), 5);
  table::TVyxGridBookmarks* checked = TimeSet->GroupTypes->CheckList();
  ASSERT_NE(checked, nullptr);
  for (const char* group : {"S", "D"})
    for (int i = 0; i < TimeSet->GroupTypes->ListSource()->Records()->Count(); ++i) {
      table::TVyxRecord* row = TimeSet->GroupTypes->ListSource()->Records()->GetItem(i);
      if (row->GetDataN(S("TYPE")).ToString() == S(group)) checked->Append(row);
    }
  // The check list is filled from code here, so the change handler is called by hand.
  TimeSet->GroupTypesChange();
  QStringList listed = ListedTypes();
  listed.sort();
  EXPECT_EQ(listed, QStringList({S("4"), S("G"), S("y")}));
  checked->Clear();
  TimeSet->GroupTypesChange();
  EXPECT_EQ(ListedTypes().size(), 5);
}

// The search text becomes a string literal of the filter expression: any
// text, hostile or not, is only ever looked for in the descriptions.
TEST_F(TimeSetTest, SearchListsOnlyDescriptionsHoldingTheText) {
  // The text x') > 0 or (1=1 would list all five events if it got out of its quotes, so it must
  // list none. The search ignores case, since text and description are both upper-cased, and an
  // empty text lists everything.
  struct Case {
    const char* Text;
    QStringList Types;
  };
  const Case cases[] = {
      {"session", {S("G"), S("4")}},
      {"it's", {}},
      {"maker's", {S("5")}},
      {"x') > 0 or (1=1", {}},
      {"' or ''='", {}},
      {"\\", {S("7")}},
      {"#39", {}},
      {"", {S("5"), S("7"), S("y"), S("G"), S("4")}},
  };
  OpenTimeSet();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TimeSet->EventFilter->setText(S(c.Text));
    QStringList listed = ListedTypes(), expected = c.Types;
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);
  }
  // The apostrophe is doubled, which keeps it inside the literal instead of ending it.
  EXPECT_EQ(EventSearchFilter(S("it's")), S("Pos('IT''S', Upper(DESCRIPTION)) > 0"));
}

// Without TRDTIMETYPES the first enumeration named like the event types
// serves, with its own key and captions, ordered by description, and without
// groups the dialog is narrower by the group filter's room.
TEST(TimeSetEnumeration, FallbackTableAndItsError) {
  // There is no fixture here, so the test makes its own application, registration, host and
  // settings before the first dialog.
  EnsureFormsApplication();
  RegisterTimeSetDialog();
  TransactionsHostDouble host;
  txtest::TemporarySettings settings;
  vstest::StorePtr store = StoreWithoutEventTypes();
  // An enumeration with the same columns but another kind of name; it must not be taken for the
  // event types.
  vstest::AddTable(store.get(), "ENUM_BUYSELL", {"ID", "TEXT", "DESCRIPTION"}, "ID");
  auto open = [&] {
    return std::unique_ptr<TdlgBaseHB>(transactions::CreateHBDialog(QLatin1String(TdlgTimeSet::kClassName), nullptr,
                                                                    nullptr, store.get(), nullptr, dmEnter));
  };
  // Creation must fail with exactly this message, and a dialog that opens is reported as a
  // failure.
  try {
    open();
    ADD_FAILURE() << "created without event types";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), S("TimeEventType enumeration is not defined"));
  }

  // The name is in mixed case and has "Sim" before the expected part, and must still be found.
  table::TVyxTable* types = vstest::AddTable(store.get(), "Enum_SimTimeEventType", {"ID", "TEXT", "DESCRIPTION"}, "ID");
  vstest::AddRow(types, {"G", "G", "Close trading session"});
  vstest::AddRow(types, {"4", "4", "Open trading session"});
  std::unique_ptr<TdlgBaseHB> dialog = open();
  auto* timeSet = static_cast<TdlgTimeSet*>(dialog.get());
  EXPECT_EQ(timeSet->EventTypes(), types);
  EXPECT_TRUE(timeSet->GroupTypes->isHidden());
  // Without groups the dialog gives up the 221 of the group filter: 616 - 221 = 395.
  EXPECT_EQ(timeSet->width(), 616 - 221);
  controls::TVyxGridColumns* columns = timeSet->mgEvent->Columns();
  ASSERT_EQ(columns->Count(), 2);
  EXPECT_EQ(columns->Items(0)->Mapping(), S("DESCRIPTION"));
  EXPECT_EQ(columns->Items(0)->Caption(), S("Event description"));
  EXPECT_EQ(columns->Items(1)->Mapping(), S("ID"));
  EXPECT_EQ(columns->Items(1)->Caption(), S("Event type"));
  // "Close" sorts before "Open", so G is in the first row.
  EXPECT_EQ(timeSet->mgEvent->RecordAt(0)->GetDataN(S("ID")).ToString(), S("G"));
  // The event is chosen and gathered by the ID column here, though the parameter is still called
  // TYPE.
  table::TVyxParams shown;
  shown.Put(S("TYPE"), rtl::Variant(S("4")));
  timeSet->RestoreParams(&shown);
  table::TVyxParams gathered;
  timeSet->GatherParams(&gathered);
  EXPECT_EQ(gathered.Get(S("TYPE")).ToString(), S("4"));
}

// ---- The reminder dialog ----

class EventEditTest : public TimeSetTest {
protected:
  table::TVyxTable* Schedule() const { return Session.Table(S("SYS_SCHEDULE")); }
  int Rows() const { return Schedule()->Records()->Count(); }
};

// A clock exactly on a minute still moves on, from 10:15:00 to 10:16:00. At 23:59:30 the proposal
// passes midnight and reads 00:00:00, since the field shows a time of day without its date.
TEST_F(EventEditTest, ProposesTheNextWholeMinuteOfTheSystemClock) {
  struct Case {
    rtl::TDateTime Now;
    const char* Proposed;
  };
  const Case cases[] = {{46000 + At(10, 15, 0), "10:16:00"}, {46000 + At(23, 59, 30), "00:00:00"}};
  for (const Case& c : cases) {
    Session.facade.Now = c.Now;
    QString proposed;
    txtest::ModalScript script{forms::mrCancel};
    script.Inspect = [&](QDialog* Dialog) {
      proposed = static_cast<TdlgEventEdit*>(Dialog)->edTime->time().toString(S("HH:mm:ss"));
    };
    // The null record asks for a new reminder, and Cancel makes Execute return false.
    EXPECT_FALSE(TdlgEventEdit::Execute(Schedule(), nullptr));
    EXPECT_EQ(proposed, S(c.Proposed));
  }
}

// Spaces, a line break and a tab count as no message and keep Ok disabled. The second text has 14
// + 200 = 214 characters, of which the first kMaxMessageLength are stored. The new row gets the
// status A.
TEST_F(EventEditTest, OkWritesANewArmedReminder) {
  bool okBlank = true, okText = false;
  txtest::ModalScript script{forms::mrOk};
  script.Inspect = [&](QDialog* Dialog) {
    auto* d = static_cast<TdlgEventEdit*>(Dialog);
    EXPECT_EQ(d->windowTitle(), S("Rorede Event"));
    d->meMessage->setPlainText(S("   \n\t "));
    okBlank = d->OkButton()->isEnabled();
    d->meMessage->setPlainText(S("Call the desk ") + QString(200, u'x'));
    okText = d->OkButton()->isEnabled();
    d->edTime->setTime(QTime(14, 30, 0));
    d->Urgent->setChecked(true);
  };
  ASSERT_TRUE(TdlgEventEdit::Execute(Schedule(), nullptr));
  EXPECT_FALSE(okBlank);
  EXPECT_TRUE(okText);
  ASSERT_EQ(Rows(), 1);
  table::TVyxRecord* row = Schedule()->Records()->GetRecord(0);
  EXPECT_EQ(rtl::FormatDateTime(S("hh:nn:ss"), row->GetDataN(S("FireTime")).ToDateTime()), S("14:30:00"));
  const QString message = row->GetDataN(S("Message")).ToString();
  EXPECT_EQ(message.size(), TdlgEventEdit::kMaxMessageLength);
  EXPECT_TRUE(message.startsWith(S("Call the desk x")));
  EXPECT_EQ(row->GetDataN(S("Urgent")).ToString(), S("Y"));
  EXPECT_EQ(row->GetDataN(S("Status")).ToString(), S("A"));
}

TEST_F(EventEditTest, CancelEscAndAnExistingReminderLeaveTheTableAlone) {
  // Cancel, and Esc typed into the memo.
  {
    txtest::ModalScript script{forms::mrCancel};
    script.Inspect = [](QDialog* Dialog) { static_cast<TdlgEventEdit*>(Dialog)->meMessage->setPlainText(S("x")); };
    EXPECT_FALSE(TdlgEventEdit::Execute(Schedule(), nullptr));
  }
  {
    // Shown without Execute, so the test can send the key itself with no modal loop running. Esc
    // goes to the memo, not to the dialog, and must still close the dialog as Cancel does.
    TdlgEventEdit dialog;
    dialog.SetReminder(Schedule(), nullptr);
    dialog.show();
    dialog.meMessage->setPlainText(S("typed"));
    QTest::keyClick(dialog.meMessage, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), forms::mrCancel);
  }
  // Neither way of leaving the dialog has written a row.
  EXPECT_EQ(Rows(), 0);

  // An existing reminder is shown for reading: Ok is hidden, the memo is read-only, and the row
  // keeps its status L afterwards.
  table::TVyxRecord* row = elementstest::AddStoreRow(Schedule(), {{"FireTime", rtl::Variant::FromDate(At(9, 5, 0))},
                                                                  {"Message", S("Open the book")},
                                                                  {"Urgent", S("Y")},
                                                                  {"Status", S("L")}});
  bool okShown = true, memoReadOnly = false;
  QString time, text;
  txtest::ModalScript script{forms::mrCancel};
  script.Inspect = [&](QDialog* Dialog) {
    auto* d = static_cast<TdlgEventEdit*>(Dialog);
    okShown = d->OkButton()->isVisible();
    memoReadOnly = d->meMessage->isReadOnly();
    time = d->edTime->time().toString(S("HH:mm:ss"));
    text = d->meMessage->toPlainText();
    EXPECT_TRUE(d->Urgent->isChecked());
  };
  EXPECT_FALSE(TdlgEventEdit::Execute(Schedule(), row));
  EXPECT_FALSE(okShown);
  EXPECT_TRUE(memoReadOnly);
  EXPECT_EQ(time, S("09:05:00"));
  EXPECT_EQ(text, S("Open the book"));
  EXPECT_EQ(Rows(), 1);
  EXPECT_EQ(row->GetDataN(S("Status")).ToString(), S("L"));
}

// Runs only with VYX_SCREENSHOTS set and saves pictures of states that the tests above check.
TEST_F(TimeSetTest, Screenshots) {
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) GTEST_SKIP() << "VYX_SCREENSHOTS not set";
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  // The market-wide confirmation, its box not yet ticked.
  Settings.Manager().GetHBProfile()->ConfirmTransactions = false;
  OpenTimeSet({{"TYPE", rtl::Variant(S("G"))}});
  TimeSet->UpdateActions();
  {
    // This script lives only inside the block, so it is gone before the reminder's own script is
    // made below.
    txtest::ModalScript script{forms::mrNo};
    script.Inspect = [&](QDialog* Dialog) {
      // The dialog has to be laid out and painted before it is grabbed, and processEvents lets
      // that happen.
      Dialog->show();
      QApplication::processEvents();
      EXPECT_TRUE(Dialog->grab().save(folder + S("/time_event_for_all_markets.png")));
    };
    TimeSet->Ok()->click();
    EXPECT_EQ(script.Shown.size(), 1u);
  }
  TimeSet->show();
  QApplication::processEvents();
  EXPECT_TRUE(TimeSet->grab().save(folder + S("/time_event.png")));
  Show({{"TYPE", rtl::Variant(S("y"))}});
  QApplication::processEvents();
  EXPECT_TRUE(TimeSet->grab().save(folder + S("/time_event_confirmation_required.png")));
  TimeSet->hide();

  txtest::ModalScript reminder{forms::mrCancel};
  reminder.Inspect = [&](QDialog* Dialog) {
    auto* d = static_cast<TdlgEventEdit*>(Dialog);
    d->meMessage->setPlainText(S("Call the settlement desk"));
    d->Urgent->setChecked(true);
    QApplication::processEvents();
    EXPECT_TRUE(d->grab().save(folder + S("/reminder_event.png")));
  };
  // The result is not needed: the picture is saved while the dialog is up, and Cancel writes
  // nothing.
  TdlgEventEdit::Execute(Session.Table(S("SYS_SCHEDULE")), nullptr);
}

// Pictures the narrower dialog that a store without groups gives. The enumeration's name is in
// capitals here, and the dialog is opened with empty parameters, so no event is asked for.
TEST(TimeSetEnumeration, Screenshot) {
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) GTEST_SKIP() << "VYX_SCREENSHOTS not set";
  EnsureFormsApplication();
  RegisterTimeSetDialog();
  TransactionsHostDouble host;
  txtest::TemporarySettings settings;
  vstest::StorePtr store = StoreWithoutEventTypes();
  table::TVyxTable* types = vstest::AddTable(store.get(), "ENUM_TIMEEVENTTYPE", {"ID", "TEXT", "DESCRIPTION"}, "ID");
  vstest::AddRow(types, {"4", "4", "Open trading session"});
  vstest::AddRow(types, {"G", "G", "Close trading session"});
  std::unique_ptr<TdlgBaseHB> dialog(transactions::CreateHBDialog(QLatin1String(TdlgTimeSet::kClassName), nullptr,
                                                                   nullptr, store.get(), nullptr, dmEnter));
  table::TVyxParams none;
  dialog->RestoreParams(&none);
  dialog->show();
  QApplication::processEvents();
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  EXPECT_TRUE(dialog->grab().save(folder + S("/time_event_without_groups.png")));
  dialog->hide();
}

}  // namespace time_event_dialogs_test
