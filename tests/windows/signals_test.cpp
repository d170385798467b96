// The signals menu on a fake clock: counting rows once, silent signals and
// reminders, the click with its queued reset, the order of kinds, the button
// that counts the lit kinds and blinks per tick, and the row-id list.
#include "windows/signals.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "controls/actions/display_actions.h"
#include "desktop_host_double.h"
#include "forms/forms_test_helpers.h"
#include "forms/toolbar_classes.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/user_profile.h"
#include "foundation/text/translator.h"
#include "marketdata/description/market_types.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/xml_document.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "vyx_test.h"
#include "windows_test_helpers.h"

namespace windows {
namespace signals_testing {

using controls::TVyxBrowseAction;
using foundation::csBothActiveTotal;
using foundation::csJustText;
using foundation::csTotalEventsOnly;
using foundation::spAfter;
using foundation::spBefore;
using foundation::spNone;

// Drives a TSignalManager over real Qt widgets and reads the outcome back from item texts, the
// button and a list of recorded runs. A test appends actions as kinds, signals table rows to them,
// then removes, resets or clears those rows. Time moves only when a test changes host.Now, and a
// tick is such a change followed by UpdateMenu. Counts in a caption read waiting/total, so 1/2
// means two rows recorded and one still waiting. Rights and supported markets are global state, so
// the fixture sets them in its constructor and replaces them again in its destructor.
constexpr double kSecond = 1.0 / 86400.0;
// Midnight of the test day. Date-times count in days, so kDay + 9.0 / 24 is 9:00 and kSecond is
// the step for one second.
const rtl::TDateTime kDay = rtl::EncodeDate(2026, 3, 2);

// The main window as the signal manager sees it: a fake trading-system clock,
// a market prefix for clearing actions and the window manager double.
class SignalHost : public QWidget, public ISignalManagerHost {
public:
  rtl::TDateTime SystemDateTime() override { return Now; }
  QString SignalPrefixByAction(TVyxBrowseAction* Action) override {
    // Only a clearing action gets a prefix; for other markets the empty string leaves the caption
    // as it is.
    return Action->Market() == table::mktClearing ? QStringLiteral("Clearing - ") : QString();
  }
  IDesktopHost* WindowManager() override { return &Desktop; }

  // Starts at 8:00, an hour before the 9:00 start-up time used in the silent signal test. Tests
  // write to it directly.
  rtl::TDateTime Now = kDay + 8.0 / 24;
  // Keeps the markets switched to in fSwitchedTo, which the recorded runs compare against.
  DesktopHostDouble Desktop;
};

// Roles: the user is a trader; "Audit" is offered to viewers only.
const char* const kSignalRoles = R"(<RolePerms><Roles><Role Id="Trader"/><Role Id="Viewer"/></Roles><Groups/>
  <Actions><Action Id="Audit"><Role Id="Viewer"/></Action></Actions></RolePerms>)";

// Loads the roles into the global access manager, so they outlast the test unless something else
// is loaded over them.
void LoadRoles(const char* Text) {
  rtl::XmlDocument doc;
  doc.LoadFromText(QString::fromLatin1(Text));
  foundation::AccessManager().LoadFromXML(&doc);
}

QPixmap Swatch(Qt::GlobalColor Color) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Color);
  return pixmap;
}

// Hands itself to a callback instead of opening anything. The callback runs inside Execute, so
// whatever it records shows the state at the very moment of the run.
class RecordingAction : public TVyxBrowseAction {
public:
  RecordingAction(QObject* Owner, std::function<void(TVyxBrowseAction*)> OnRun)
      : TVyxBrowseAction(Owner), fOnRun(std::move(OnRun)) {}
  bool Execute() override {
    fOnRun(this);
    return true;
  }

private:
  std::function<void(TVyxBrowseAction*)> fOnRun;
};

// Made first: the fixture's widgets need the application.
struct ApplicationReady {
  ApplicationReady() { testing::EnsureApplication(); }
};

// C++ builds base classes before members, so the ApplicationReady base has the application running
// by the time the host member, a QWidget, is constructed.
class Signals : public ::testing::Test, private ApplicationReady {
protected:
  Signals() {
    LoadRoles(kSignalRoles);
    foundation::AccessManager().SetupUserRole(1, 0, QStringLiteral("Trader"));
    // Safe to overwrite here because savedMarkets is a member with an initializer and took its
    // copy before this body began.
    marketdata::SupportedMarketTypes = {table::mktEquities, table::mktClearing};
    // The counter is static, so each fixture object in the process gets a store name of its own:
    // Signals1, Signals2 and so on.
    static int stores = 0;
    store.reset(new table::TVyxStore(QStringLiteral("Signals%1").arg(++stores)));
    events = store->Tables()->Add(QStringLiteral("EVENTS"));
    events->Columns()->Add(QStringLiteral("ID"), table::dtInteger);
    // Makes rows[i] the record whose ID is i, for i from 0 to 3.
    for (int i = 0; i < 4; ++i) rows.push_back(events->Insert({rtl::Variant(i)}));

    // Toolbar and menu are children of the host, which deletes them. The menu's parent matters to
    // the manager too: it must implement ISignalManagerHost.
    toolbar = new forms::TTBXToolbar(&host);
    highlight = new TSignalHighlight(toolbar);
    button = new TSignalButton(toolbar);
    button->setText(QStringLiteral("Signals"));
    button->setIcon(QIcon(Swatch(Qt::gray)));
    button->SetTextColor(0xFF000000);
    // Set before the manager is made, because the manager takes over the button's click and later
    // gives this handler back. savedClicks shows whether it still runs.
    button->OnClick = [this] { ++savedClicks; };
    toolbar->addWidget(button);
    menu = new QMenu(&host);
    manager = std::make_unique<TSignalManager>(menu, button);
  }
  // The manager goes first, while the button, the menu and the host it works with still exist.
  // Only then are the global markets and roles replaced, so the next test doesn't inherit them.
  ~Signals() override {
    manager.reset();
    marketdata::SupportedMarketTypes = savedMarkets;
    LoadRoles("<RolePerms><Roles/><Groups/><Actions/></RolePerms>");
  }

  // A browse action of the module; every run is recorded instead of opening a window.
  TVyxBrowseAction* Action(const char* Code, const char* Text, Qt::GlobalColor Color = Qt::blue,
                           table::TVyxMarketType Market = table::mktAnything) {
    // The module owns the action. A test that wants to delete one earlier calls DeleteEvent first,
    // so that the menu has no item left for it.
    auto* action = new RecordingAction(&module, [this](TVyxBrowseAction* Sender) {
      // Stores how many desktop switches had happened when the action ran, which lets a test prove
      // the order of switch and run and not just that both took place.
      runs.push_back({Sender->Code(), host.Desktop.fSwitchedTo.size()});
    });
    action->setObjectName(QString::fromLatin1(Code));
    action->setText(QString::fromLatin1(Text));
    action->setIcon(QIcon(Swatch(Color)));
    action->SetMarket(Market);
    return action;
  }
  // The kind must be in the menu: FindItem returns null for one never appended or already deleted,
  // and the result is used unchecked.
  QString Text(TVyxBrowseAction* A) const { return manager->FindItem(A)->text(); }
  // One tick of the session timer, Seconds after the last one.
  void Tick(double Seconds = 0.5) {
    // The clock moves before the update, so the manager sees the new time. Tick(0) updates at the
    // present time without moving it.
    host.Now += Seconds * kSecond;
    manager->UpdateMenu(false);
  }

  struct Run {
    QString Code;
    size_t SwitchesBefore;
  };

  // Copied while members are initialized, before the constructor body replaces the global value;
  // the destructor writes it back.
  const table::TVyxMarketTypes savedMarkets = marketdata::SupportedMarketTypes;
  SignalHost host;
  // A plain QObject on purpose of the text test: its class name is the translator section in which
  // the item texts are looked up.
  QObject module;
  table::VyxPtr<table::TVyxStore> store;
  table::TVyxTable* events = nullptr;
  std::vector<table::TVyxRecord*> rows;
  forms::TTBXToolbar* toolbar = nullptr;
  TSignalHighlight* highlight = nullptr;
  TSignalButton* button = nullptr;
  QMenu* menu = nullptr;
  int savedClicks = 0;
  std::vector<Run> runs;
  // Declared last and therefore destroyed first among the members, ahead of the module with its
  // actions and of the host.
  std::unique_ptr<TSignalManager> manager;
};

// Profile settings of a kind with reminders.
std::unique_ptr<foundation::TSignalItemSettings> Reminder(int Interval, rtl::TDateTime Startup = 0) {
  auto settings =
      std::make_unique<foundation::TSignalItemSettings>(QStringLiteral("Msgs"), QStringLiteral("Messages"), QString());
  settings->Remind = true;
  // In seconds: with 30, a kind that was reset stays dark after 29 seconds and lights again at 30.
  settings->Interval = Interval;
  // A time of day as a fraction of a day, so 9.0 / 24 holds reminders back until 9:00. The default
  // of zero is midnight and delays nothing at 8:00.
  settings->Startup = Startup;
  return settings;
}


// The cases run on one list, each building on the one before. Adding 5 a second time returns its
// present index, 1, and leaves the list unchanged. 0xFFFFFFFF has to land last, which holds only
// if ids compare as unsigned numbers.
TEST(SignalSortedList, KeepsIdsAscendingWithoutDuplicates) {
  struct Case {
    uint32_t add;
    int position;
    std::vector<uint32_t> after;
  };
  const Case cases[] = {
      {5, 0, {5}},           {2, 0, {2, 5}},          {9, 2, {2, 5, 9}},
      {5, 1, {2, 5, 9}},     {0, 0, {0, 2, 5, 9}},    {0xFFFFFFFFu, 4, {0, 2, 5, 9, 0xFFFFFFFFu}},
      {7, 3, {0, 2, 5, 7, 9, 0xFFFFFFFFu}},
  };
  TSortedList list;
  for (const Case& c : cases) {
    EXPECT_EQ(list.Add(c.add), c.position) << c.add;
    std::vector<uint32_t> items;
    for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
    EXPECT_EQ(items, c.after) << c.add;
  }
  // The list now holds 0, 2, 5, 7, 9 and 0xFFFFFFFF. A failed Find still sets the index, here to
  // the place of 7, while IndexOf answers -1.
  int index = -1;
  EXPECT_FALSE(list.Find(6, index));
  EXPECT_EQ(index, 3);  // where 6 would go
  EXPECT_TRUE(list.Find(9, index));
  EXPECT_EQ(index, 4);
  EXPECT_EQ(list.IndexOf(6), -1);
  EXPECT_EQ(list.IndexOf(0xFFFFFFFFu), 5);
  EXPECT_TRUE(list.Remove(5));
  EXPECT_FALSE(list.Remove(5));
  // With 5 gone, 7 moves down from index 3 to 2.
  EXPECT_EQ(list.IndexOf(7), 2);
}

TEST_F(Signals, KindsFollowTheirPositionWithSeparators) {
  TVyxBrowseAction* deals = Action("Deals", "Deals");
  TVyxBrowseAction* msgs = Action("Msgs", "Messages");
  TVyxBrowseAction* calls = Action("Calls", "Margin calls");
  // Appended in the order 20, 10, 15 so that a menu built in call order would fail. The expected
  // order is 10, 15, 20, with one separator above the first kind and one below the last.
  EXPECT_TRUE(manager->AppendEvent(deals, csJustText, nullptr, 20, spAfter, true));
  EXPECT_TRUE(manager->AppendEvent(msgs, csJustText, nullptr, 10, spBefore, true));
  EXPECT_TRUE(manager->AppendEvent(calls, csJustText, nullptr, 15, spNone, true));
  // A repeated append of the same action is refused as a whole: the new style, the position 30 and
  // the separator choice have no effect.
  EXPECT_FALSE(manager->AppendEvent(msgs, csBothActiveTotal, nullptr, 30, spNone, true));
  QStringList shown;
  for (QAction* a : menu->actions()) shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(shown, (QStringList{"-", "Messages", "Margin calls", "Deals", "-"}));
  EXPECT_EQ(manager->FindItem(msgs)->Style(), csJustText);  // the second append changed nothing
}

TEST_F(Signals, CaptionsCountWaitingAndSignalledRowsByStyle) {
  struct Case {
    foundation::TCaptionStyle style;
    const char* text;
  };
  const Case cases[] = {
      {csBothActiveTotal, "Messages: \t1/2"}, {csTotalEventsOnly, "Messages: \t2"}, {csJustText, "Messages"}};
  // Two rows are signalled and the first is removed but not forgotten, which leaves one waiting
  // out of two recorded. The styles show this as 1/2, as 2, or not at all.
  for (const Case& c : cases) {
    TVyxBrowseAction* msgs = Action("Msgs", "Messages");
    manager->AppendEvent(msgs, c.style, nullptr, 10, spNone, true);
    manager->SignalEvent(msgs, rows[0], false);
    manager->SignalEvent(msgs, rows[1], false);
    manager->RemoveEvent(msgs, rows[0], false);
    EXPECT_EQ(Text(msgs), QString::fromLatin1(c.text));
    // The kind leaves the manager before its action is deleted, and the next round can then append
    // a new action with the same code.
    manager->DeleteEvent(msgs);
    EXPECT_EQ(manager->FindItem(msgs), nullptr);
    delete msgs;
  }
  EXPECT_TRUE(menu->actions().isEmpty());
}

TEST_F(Signals, SameRowCountsOnceUntilCleared) {
  TVyxBrowseAction* msgs = Action("Msgs", "Messages");
  TVyxBrowseAction* deals = Action("Deals", "Deals");
  manager->AppendEvent(msgs, csBothActiveTotal, nullptr, 10, spNone, true);
  manager->AppendEvent(deals, csBothActiveTotal, nullptr, 20, spNone, true);
  manager->SignalEvent(msgs, rows[2], false);
  manager->SignalEvent(msgs, rows[2], false);
  // A null record counts as a row of its own, so together with rows[2] the total is 2, although
  // three calls were made.
  manager->SignalEvent(msgs, nullptr, false);  // row 0
  manager->SignalEvent(deals, rows[2], false);
  EXPECT_EQ(Text(msgs), "Messages: \t2/2");
  // Without forgetting, the row stops waiting but stays recorded, so the same row signalled again
  // doesn't bring the count back to 2/2.
  manager->RemoveEvent(msgs, rows[2], false);
  manager->SignalEvent(msgs, rows[2], false);  // seen already: it stays seen
  EXPECT_EQ(Text(msgs), "Messages: \t1/2");
  // Clearing drops the recorded rows as well as the waiting ones. That is why rows[2] counts as
  // new afterwards and gives 1/1. The other kind, holding the same row, keeps its own count.
  manager->ClearEvents(msgs);
  EXPECT_EQ(Text(msgs), "Messages: \t0/0");
  EXPECT_EQ(Text(deals), "Deals: \t1/1");
  manager->SignalEvent(msgs, rows[2], false);
  EXPECT_EQ(Text(msgs), "Messages: \t1/1");
  // Without an argument, the call clears every kind.
  manager->ClearEvents();
  EXPECT_EQ(Text(msgs), "Messages: \t0/0");
  EXPECT_EQ(Text(deals), "Deals: \t0/0");
  EXPECT_EQ(manager->TotalActivated(), 0);
  // Kinds never appended are ignored.
  TVyxBrowseAction* stranger = Action("Stranger", "Stranger");
  manager->SignalEvent(stranger, rows[0], false);
  manager->RemoveEvent(stranger, rows[0], true);
  manager->ClearEvents(stranger);
  EXPECT_EQ(manager->FindItem(stranger), nullptr);
}

TEST_F(Signals, RemoveEventForgetsOnlyWhenAsked) {
  struct Case {
    const char* what;
    bool active;  // the row waits (else it was seen by a reset)
    bool forget;
    const char* text;
    int lit;
  };
  const Case cases[] = {
      {"waiting, kept", true, false, "Messages: \t0/1", 0},
      {"waiting, forgotten", true, true, "Messages: \t0/0", 0},
      {"seen, kept: nothing changes", false, false, "Messages: \t0/1", 0},
      {"seen, forgotten", false, true, "Messages: \t0/0", 0},
  };
  for (const Case& c : cases) {
    TVyxBrowseAction* msgs = Action("Msgs", "Messages");
    manager->AppendEvent(msgs, csBothActiveTotal, nullptr, 10, spNone, true);
    manager->SignalEvent(msgs, rows[1], false);
    // A reset marks the waiting row as seen and keeps it in the total, so the caption goes from
    // 1/1 to 0/1 before RemoveEvent is called.
    if (!c.active) manager->ResetEvents(msgs);
    manager->RemoveEvent(msgs, rows[1], c.forget);
    EXPECT_EQ(Text(msgs), QString::fromLatin1(c.text)) << c.what;
    EXPECT_EQ(manager->TotalActivated(), c.lit) << c.what;
    manager->DeleteEvent(msgs);
    delete msgs;
  }
}

TEST_F(Signals, SilentSignalLightsAtTheFirstTickAfterStartup) {
  auto settings = Reminder(60, 9.0 / 24);
  TVyxBrowseAction* msgs = Action("Msgs", "Messages");
  manager->AppendEvent(msgs, csBothActiveTotal, settings.get(), 10, spNone, true);
  // A silent signal enters the total but doesn't wait, hence 0/1, and doesn't light the kind by
  // itself.
  manager->SignalEvent(msgs, rows[1], true);
  TSignalItem* item = manager->FindItem(msgs);
  EXPECT_EQ(Text(msgs), "Messages: \t0/1");
  EXPECT_EQ(manager->TotalActivated(), 0);
  Tick();  // 8:00: before the start-up time
  EXPECT_EQ(manager->TotalActivated(), 0);
  EXPECT_TRUE(item->StyleLookup().isEmpty());
  // Sets the clock to exactly 9:00 instead of adding up ticks. Tick(0) then checks that the
  // start-up time itself already counts.
  host.Now = kDay + 9.0 / 24;
  Tick(0);
  EXPECT_EQ(manager->TotalActivated(), 1);
  // Lit and waiting are separate states: the reminder lights the kind and makes it bold, yet the
  // waiting count stays 0.
  EXPECT_EQ(Text(msgs), "Messages: \t0/1");
  EXPECT_EQ(item->StyleLookup(), QString::fromLatin1(kBoldItemStyle));
  EXPECT_TRUE(item->font().bold());
  EXPECT_EQ(button->text(), "Signals: 1");
  // Without reminders a silent signal never lights.
  TVyxBrowseAction* deals = Action("Deals", "Deals");
  manager->AppendEvent(deals, csBothActiveTotal, nullptr, 20, spNone, true);
  manager->SignalEvent(deals, rows[1], true);
  // A whole hour passes, far more than the 60 second interval of the other kind, and a kind with
  // null settings still stays dark.
  Tick(3600);
  EXPECT_EQ(Text(deals), "Deals: \t0/1");
  EXPECT_FALSE(manager->FindItem(deals)->Active());
}

TEST_F(Signals, ClickResetsAfterwardsSwitchesMarketFirstAndRemindsAfterTheInterval) {
  auto settings = Reminder(30);
  TVyxBrowseAction* calls = Action("Calls", "Margin calls", Qt::red, table::mktClearing);
  manager->AppendEvent(calls, csBothActiveTotal, settings.get(), 10, spNone, true);
  EXPECT_EQ(Text(calls), "Clearing - Margin calls: \t0/0");
  manager->SignalEvent(calls, rows[0], false);
  EXPECT_EQ(manager->TotalActivated(), 1);

  // The switch to the clearing desktop and the run both happen inside this call; only the reset is
  // posted for later.
  manager->FindItem(calls)->trigger();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Code, "Calls");
  EXPECT_EQ(runs[0].SwitchesBefore, 1u);  // the desktop switched before the window opened
  EXPECT_EQ(host.Desktop.fSwitchedTo, std::vector<table::TVyxMarketType>{table::mktClearing});
  EXPECT_EQ(Text(calls), "Clearing - Margin calls: \t1/1");  // the reset waits for the event loop
  // Delivers the posted reset. Until then the caption still shows the row as waiting.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(Text(calls), "Clearing - Margin calls: \t0/1");
  EXPECT_EQ(manager->TotalActivated(), 0);
  EXPECT_EQ(manager->State(), ssOff);

  // The clock has stood still since the click, so the interval counts from the same moment: 29
  // seconds fall short of 30, and one more reaches it.
  Tick(29);
  EXPECT_EQ(manager->TotalActivated(), 0);
  Tick(1);
  EXPECT_EQ(manager->TotalActivated(), 1);
  EXPECT_EQ(Text(calls), "Clearing - Margin calls: \t0/1");
  EXPECT_EQ(button->text(), "Signals: 1");
}

TEST_F(Signals, ClickWithoutAutoResetKeepsTheEventsWaiting) {
  TVyxBrowseAction* msgs = Action("Msgs", "Messages");
  // The last argument turns the reset on click off. Even after posted events are delivered, the
  // row still waits and the caption stays 1/1.
  manager->AppendEvent(msgs, csBothActiveTotal, nullptr, 10, spNone, false);
  manager->SignalEvent(msgs, rows[0], false);
  manager->FindItem(msgs)->trigger();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(runs.size(), 1u);
  EXPECT_TRUE(host.Desktop.fSwitchedTo.empty());  // no market, no switch
  EXPECT_EQ(Text(msgs), "Messages: \t1/1");
}

TEST_F(Signals, ButtonShowsTheLatestKindAndCountsLitKinds) {
  TVyxBrowseAction* msgs = Action("Msgs", "Messages", Qt::blue);
  TVyxBrowseAction* deals = Action("Deals", "Deals", Qt::green);
  manager->AppendEvent(msgs, csBothActiveTotal, nullptr, 10, spNone, true);
  manager->AppendEvent(deals, csBothActiveTotal, nullptr, 20, spNone, true);
  manager->SignalEvent(deals, rows[0], false);
  // The clock must move between the signals, since the latest kind is chosen and both would
  // otherwise carry the same time.
  host.Now += kSecond;
  manager->SignalEvent(msgs, rows[0], false);
  EXPECT_EQ(button->text(), "Signals: 2");
  EXPECT_EQ(manager->LastActiveItem(), manager->FindItem(msgs));
  // Copies of a QIcon share their cache key, so equal keys show that the button carries the item's
  // very icon and not one that merely looks the same.
  EXPECT_EQ(button->icon().cacheKey(), manager->FindItem(msgs)->icon().cacheKey());
  host.Now += kSecond;
  // A new row for a kind already lit makes it the latest again, without raising the number of lit
  // kinds.
  manager->SignalEvent(deals, rows[1], false);
  EXPECT_EQ(button->icon().cacheKey(), manager->FindItem(deals)->icon().cacheKey());

  // The button opens the latest kind, then runs its own handler.
  button->click();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Code, "Deals");
  EXPECT_EQ(savedClicks, 1);
  // The posted reset puts out the opened kind, so the count falls to 1 and the remaining lit kind
  // becomes the latest.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(button->text(), "Signals: 1");
  EXPECT_EQ(manager->LastActiveItem(), manager->FindItem(msgs));

  // Given back when the manager goes.
  manager.reset();
  button->click();
  EXPECT_EQ(runs.size(), 1u);
  EXPECT_EQ(savedClicks, 2);
}

TEST_F(Signals, ButtonBlinksOncePerTick) {
  TVyxBrowseAction* msgs = Action("Msgs", "Messages", Qt::blue);
  manager->AppendEvent(msgs, csBothActiveTotal, nullptr, 10, spNone, true);
  // Taken before any signal, so it identifies the button's own icon, which has to return once
  // nothing is lit.
  const qint64 idle = button->icon().cacheKey();
  const qint64 lit = manager->FindItem(msgs)->icon().cacheKey();
  struct Step {
    const char* what;
    std::function<void()> act;
    TSignalState state;
    const char* text;
    foundation::TAlphaColor textColor;
    bool shown;
    foundation::TAlphaColor highlightColor;
    bool litIcon;
  };
  // Each step starts from the state the previous one left, so their order matters. Only ticks flip
  // between down and up; signals and resets don't advance the phase. The highlight colour is 0
  // until the first up phase and keeps its value afterwards, because switching off only hides the
  // highlight.
  const Step steps[] = {
      {"idle tick", [&] { Tick(); }, ssOff, "Signals", 0xFF000000, false, 0, false},
      {"first event: armed, not painted", [&] { manager->SignalEvent(msgs, rows[0], false); }, ssOnDown,
       "Signals: 1", 0xFF000000, false, 0, true},
      {"tick: up", [&] { Tick(); }, ssOnUp, "Signals: 1", 0xFFFFFFFF, true, 0xFFFF2B05, true},
      {"a change between ticks keeps the phase", [&] { manager->SignalEvent(msgs, rows[1], false); }, ssOnUp,
       "Signals: 1", 0xFFFFFFFF, true, 0xFFFF2B05, true},
      {"tick: down", [&] { Tick(); }, ssOnDown, "Signals: 1", 0xFF000000, false, 0, true},
      {"tick: up again", [&] { Tick(); }, ssOnUp, "Signals: 1", 0xFFFFFFFF, true, 0xFFFF2B05, true},
      {"seen: off and restored", [&] { manager->ResetEvents(msgs); }, ssOff, "Signals", 0xFF000000, false,
       0xFFFF2B05, false},
      {"tick while off", [&] { Tick(); }, ssOff, "Signals", 0xFF000000, false, 0xFFFF2B05, false},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(manager->State(), s.state) << s.what;
    EXPECT_EQ(button->text(), QString::fromLatin1(s.text)) << s.what;
    EXPECT_EQ(button->TextColor(), s.textColor) << s.what;
    // The host is never shown in this test, so isVisible would be false for any widget on it.
    // isHidden tells the highlight's own state.
    EXPECT_EQ(!highlight->isHidden(), s.shown) << s.what;
    EXPECT_EQ(highlight->Color(), s.highlightColor) << s.what;
    EXPECT_EQ(button->icon().cacheKey(), s.litIcon ? lit : idle) << s.what;
  }
}

TEST_F(Signals, NothingMovesWhileTheToolbarIsHidden) {
  TVyxBrowseAction* msgs = Action("Msgs", "Messages");
  manager->AppendEvent(msgs, csBothActiveTotal, nullptr, 10, spNone, true);
  toolbar->hide();
  // With the toolbar hidden, the row is recorded and the caption follows, but the kind isn't
  // counted as lit and the button keeps its idle text.
  manager->SignalEvent(msgs, rows[0], false);
  Tick();
  EXPECT_EQ(Text(msgs), "Messages: \t1/1");
  EXPECT_EQ(manager->TotalActivated(), 0);
  EXPECT_EQ(button->text(), "Signals");
  toolbar->show();
  // Showing the toolbar is followed by an explicit update, after which the row signalled in the
  // meantime counts as lit.
  manager->UpdateMenu(true);
  EXPECT_EQ(manager->TotalActivated(), 1);
}

TEST_F(Signals, KindsTheUserMayNotOpenAreHiddenAndDoNothing) {
  TVyxBrowseAction* audit = Action("Audit", "Audit");
  manager->AppendEvent(audit, csBothActiveTotal, nullptr, 10, spNone, true);
  TSignalItem* item = manager->FindItem(audit);
  EXPECT_FALSE(item->isVisible());
  EXPECT_FALSE(item->isEnabled());
  // Missing rights don't stop the bookkeeping: the hidden kind records the row and even becomes
  // the latest active item.
  manager->SignalEvent(audit, rows[0], false);
  EXPECT_EQ(manager->LastActiveItem(), item);
  // The click finds a kind the user may not open, so nothing runs and nothing is reset, but the
  // button's own handler is still called.
  button->click();
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(runs.empty());
  EXPECT_EQ(Text(audit), "Audit: \t1/1");
  EXPECT_EQ(savedClicks, 1);
  // A viewer may.
  foundation::AccessManager().OverrideUserRole(QStringLiteral("Viewer"));
  manager->SetOrderMethods(0x2);  // a change refreshes every kind
  EXPECT_TRUE(item->isVisible());
  EXPECT_TRUE(item->isEnabled());
}

TEST_F(Signals, ItemTextComesFromTheOwnersSectionWithTheMarketPrefix) {
  foundation::TZarelTranslator& translator = foundation::Translator();
  const QString section = QStringLiteral("QObject");  // the class of the actions' owner
  // The key is the action's code followed by ".Signal". The other action has no such entry and
  // falls back to its own text.
  translator.Replace(section, QStringLiteral("Calls.Signal"), QStringLiteral("Margin calls pending"));
  TVyxBrowseAction* calls = Action("Calls", "Margin calls", Qt::red, table::mktClearing);
  TVyxBrowseAction* msgs = Action("Msgs", "Messages");
  manager->AppendEvent(calls, csJustText, nullptr, 10, spNone, true);
  manager->AppendEvent(msgs, csJustText, nullptr, 20, spNone, true);
  // The translator is shared by the whole process, so the entry is removed again. The item read
  // its text when it was appended and keeps it.
  translator.Delete(section, QStringLiteral("Calls.Signal"));
  EXPECT_EQ(Text(calls), "Clearing - Margin calls pending");
  // Holds the action's own text, with neither the translation nor the market prefix.
  EXPECT_EQ(manager->FindItem(calls)->SaveCaption, "Margin calls");
  EXPECT_EQ(Text(msgs), "Messages");
  // A change of the action leaves the item's text alone.
  msgs->setText(QStringLiteral("Renamed"));
  EXPECT_EQ(Text(msgs), "Messages");
}

TEST_F(Signals, UpdatesWaitForTheOutermostEndUpdate) {
  TVyxBrowseAction* msgs = Action("Msgs", "Messages");
  manager->AppendEvent(msgs, csBothActiveTotal, nullptr, 10, spNone, true);
  // The calls nest. After the first EndUpdate the caption still reads 0/0; the second, which
  // closes the outer level, brings caption and button up to date together.
  manager->BeginUpdate();
  manager->BeginUpdate();
  manager->SignalEvent(msgs, rows[0], false);
  manager->EndUpdate();
  EXPECT_EQ(Text(msgs), "Messages: \t0/0");
  manager->EndUpdate();
  EXPECT_EQ(Text(msgs), "Messages: \t1/1");
  EXPECT_EQ(button->text(), "Signals: 1");
}

TEST_F(Signals, DeletedKindLeavesTheCount) {
  TVyxBrowseAction* msgs = Action("Msgs", "Messages");
  TVyxBrowseAction* deals = Action("Deals", "Deals");
  manager->AppendEvent(msgs, csBothActiveTotal, nullptr, 10, spNone, true);
  manager->AppendEvent(deals, csBothActiveTotal, nullptr, 20, spNone, true);
  manager->SignalEvent(msgs, rows[0], false);
  // Makes the second kind the latest, so deleting it has to hand that place back to the first.
  host.Now += kSecond;
  manager->SignalEvent(deals, rows[0], false);
  manager->DeleteEvent(deals);
  EXPECT_EQ(manager->Items().size(), 1);
  EXPECT_EQ(manager->TotalActivated(), 1);
  EXPECT_EQ(manager->LastActiveItem(), manager->FindItem(msgs));
  // DeleteEvent removes the kind but leaves the action alive, so it can be appended again. It
  // starts from 0/0, with its earlier row gone.
  EXPECT_TRUE(manager->AppendEvent(deals, csBothActiveTotal, nullptr, 20, spNone, true));
  EXPECT_EQ(Text(deals), "Deals: \t0/0");
}

TEST(SignalManager, RefusesAMenuWhoseOwnerIsNoHost) {
  testing::EnsureApplication();
  // Declared before the menu, so the menu is destroyed first; otherwise the form would delete a
  // child that lives on the stack.
  QWidget form;
  QMenu menu(&form);
  TSignalButton button;
  try {
    TSignalManager manager(&menu, &button);
    FAIL() << "made without a host";
  } catch (const rtl::Exception& error) {
    EXPECT_EQ(error.Message(), "Form MUST implement ISignalManagerOwner");
  }
}

TEST_F(Signals, Screenshot) {
  TVyxBrowseAction* msgs = Action("Msgs", "Messages", Qt::blue);
  TVyxBrowseAction* calls = Action("Calls", "Margin calls", Qt::red, table::mktClearing);
  manager->AppendEvent(msgs, csBothActiveTotal, nullptr, 10, spNone, true);
  manager->AppendEvent(calls, csTotalEventsOnly, nullptr, 20, spBefore, true);
  manager->SignalEvent(msgs, rows[0], false);
  manager->SignalEvent(msgs, rows[1], false);
  // The silent third row raises only the total, so this kind reads 2/3 in the picture.
  manager->SignalEvent(msgs, rows[2], true);
  host.Now += kSecond;
  manager->SignalEvent(calls, rows[0], false);
  // The signals leave the button armed in the down phase; one tick brings the up phase, in which
  // the highlight is painted.
  Tick();
  ASSERT_EQ(manager->State(), ssOnUp);

  // The toolbar with its lit button, and the open menu below the button.
  host.resize(260, 120);
  toolbar->setGeometry(0, 0, 260, 32);
  host.show();
  highlight->setGeometry(button->geometry());
  // Puts the highlight behind its siblings, so the button's text and icon are drawn over it.
  highlight->lower();
  // popup returns at once, whereas exec would block the test until the menu was closed.
  menu->popup(button->mapToGlobal(QPoint(0, button->height())));
  QCoreApplication::processEvents();
  // The menu is a top-level window and wouldn't appear in a picture of the host. Its grabbed image
  // is therefore placed in a label where the open menu would be.
  auto* shot = new QLabel(&host);
  const QPixmap picture = menu->grab();
  shot->setPixmap(picture);
  shot->setGeometry(button->x(), toolbar->height(), picture.width(), picture.height());
  // A child added to a parent that is already visible stays hidden until it is shown.
  shot->show();
  menu->close();
  // Grows the host to fit the menu's picture with a margin of 8 pixels, and never makes it
  // narrower than 260.
  host.resize(std::max(260, button->x() + picture.width() + 8), toolbar->height() + picture.height() + 8);
  SaveScreenshot(&host, QStringLiteral("signals_menu.png"));
  EXPECT_EQ(button->text(), "Signals: 2");
}

}  // namespace signals_testing
}  // namespace windows
