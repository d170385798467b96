// Doubles for the reports module's tests: the program as the module sees it
// (questions answered from a script, transactions and dialogs recorded), a
// table window of a given code with a current row and a selection, and a
// module whose edition windows are the test's own actions.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "admin/reports_module.h"
#include "browser_double.h"
#include "controls/actions/display_actions.h"
#include "foundation/module_host_double.h"
#include "foundation/tables/param_refs.h"
#include "reference_tables.h"
#include "table/params.h"
#include "table/record.h"

namespace admin {
namespace reportstest {

inline QString S(const char* Text) { return QString::fromLatin1(Text); }

// Takes a snapshot of a parameter set, because the caller may change or free its own after the
// call. A null set becomes an empty one, so the recorded pointers can be read without a null
// check.
inline std::shared_ptr<table::TVyxParams> Copy(const table::TVyxParams* Params) {
  auto copy = std::make_shared<table::TVyxParams>();
  if (Params) copy->Assign(Params);
  return copy;
}

// Stands in for the program around the reports module. Questions and dialogs take their results
// from queues a test fills beforehand, other queries read plain fields, and what the module asks
// for is appended to lists the test reads afterwards. Nothing here waits or shows a window: each
// call is recorded and answered before it returns.
class ReportsHost : public IReportsHost {
public:
  struct Question {
    QString Message, Details;
    QList<int> Buttons;
  };
  struct Sent {
    QString Transaction;
    std::shared_ptr<table::TVyxParams> Params;
  };
  struct Opened {
    QString ClassName;
    transactions::TDialogMode Mode;
    std::shared_ptr<table::TVyxParams> Params;
    QStringList Trades;
  };
  struct Packet {
    QString Transaction;
    std::vector<std::shared_ptr<table::TVyxParams>> Sets;
  };

  QString ActiveDisplayCode() override { return DisplayCode; }
  char16_t InstrumentType(table::TVyxRecord*) override { return Instrument; }
  bool MemberOf(const QString& Group) override { return Groups.contains(Group); }
  // The parameter hides the member of the same name, hence the explicit this; without it the
  // comparison would be true for every role.
  bool AmI(const QString& Role) override { return Role == this->Role; }
  // Records the question and then takes the next scripted answer. With the script used up it
  // answers with the first button offered, or 0 if there are none, so a test needs to script just
  // the answers that matter to it.
  int Ask(const QString& Message, const QString& Details, int, const QList<int>& Buttons, const QStringList&) override {
    Questions.push_back({Message, Details, Buttons});
    if (Answers.empty()) return Buttons.isEmpty() ? 0 : Buttons.first();
    const int answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  // Records one string per call, the text and the transaction joined by a bar: text A for
  // transaction B gives A|B, or A|B|forced when Force is set. The parameters are not recorded.
  bool Confirm(const QString& Text, const QString& Transaction, const table::TVyxParams*, bool Force) override {
    Confirmations << Text + u'|' + Transaction + (Force ? S("|forced") : QString());
    return ConfirmAnswer;
  }
  // Runs the job at once, so Done is called before this returns. The call is recorded first, which
  // keeps the order right if Done starts another transaction. On success Done gets the caller's
  // own parameters back; on failure it gets null and an error text.
  void ExecuteNoUI(const QString& Transaction, const table::TVyxParams* Params, TJobDone Done) override {
    Calls.push_back({Transaction, Copy(Params)});
    if (Done) Done(JobSucceeds, JobSucceeds ? Params : nullptr, JobSucceeds ? QString() : S("(1) refused"));
  }
  void ShowJobError(const QString& Text, const QString& Error) override { JobErrors << Text + u'|' + Error; }
  // Gives Prepare a short-lived dialog that accepts a trade list, and records what it was given.
  // The parameters are copied after Prepare has run, so changes it makes to them are seen. The
  // dialog ends with this call, so Prepare must not keep the pointer. Without a scripted result
  // the answer is 2.
  int OpenDialog(const QString& ClassName, table::TVyxParams* Params, transactions::TDialogMode Mode,
                 const std::function<void(QObject* Dialog)>& Prepare) override {
    TradeListDialog dialog;
    if (Prepare) Prepare(&dialog);
    Dialogs.push_back({ClassName, Mode, Copy(Params), dialog.Trades});
    if (DialogResults.empty()) return 2;
    const int result = DialogResults.front();
    DialogResults.pop_front();
    return result;
  }
  // Takes over the parameter sets without copying them: each unique pointer is moved into a shared
  // one, so the recorded packet can be copied and read after the call.
  void ExecutePacket(const QString& Transaction, std::vector<std::unique_ptr<table::TVyxParams>> Sets) override {
    Packet packet{Transaction, {}};
    for (auto& set : Sets) packet.Sets.push_back(std::shared_ptr<table::TVyxParams>(std::move(set)));
    Packets.push_back(std::move(packet));
  }
  // Records the call as one string, with the flags as 1 or 0: true, false and type N give 1 0 N.
  int ShowReportViewer(bool FromSent, bool Active, char16_t Type, table::TVyxParams*) override {
    Viewers << QString::fromLatin1("%1 %2 %3").arg(FromSent).arg(Active).arg(QChar(Type));
    return ViewerResult;
  }
  // Records the decision under the action's object name, so a later call for the same name
  // replaces the earlier one. The market setting is changed as well, so the action itself carries
  // the result. A null action is skipped without a record.
  void CheckActionPresence(controls::TVyxContextAction* Action, bool Present) override {
    if (!Action) return;
    Presence[Action->objectName()] = Present;
    Action->SetMarket(Present ? table::mktAnything : table::mktNone);
  }
  QString UserID() override { return User; }
  QString FirmID() override { return Firm; }
  bool TradingMarkets() override { return Trading; }
  bool HasTransaction(const QString& Name) override { return Transactions.contains(Name); }
  uint32_t FirmType() override { return FirmTypeMask; }
  void LoadTable(const QString& Table) override { Loaded << Table; }
  void AddPendingTable(const QString& Table) override { Pending << Table; }
  bool TableInUse(table::TVyxTable*) override { return InUse; }
  void PrepareTraderWithdrawParams(table::TVyxParams*, const QString& Name) override { TraderParams << Name; }
  bool SignalReplay() override { return Replay; }
  // Fills the parameters from the row; without a row they stay as they are.
  void ResolveParams(table::TVyxParams* Params, table::TVyxRecord* Row) override {
    if (Row) foundation::LoadParamsFromRecord(Params, Row, false);
  }

  // A dialog that takes the report's trades.
  class TradeListDialog : public QObject, public IReportTradeList {
  public:
    void SetOriginalTradeList(const QStringList& List) override { Trades = List; }
    QStringList Trades;
  };

  QString DisplayCode;
  char16_t Instrument = 0;
  QStringList Groups;
  QString Role;
  // Answers are used from the front, one per question, and are gone once used.
  std::deque<int> Answers;
  bool ConfirmAnswer = true;
  bool JobSucceeds = true;
  std::deque<int> DialogResults;
  int ViewerResult = 2;
  QString User = S("USER1"), Firm = S("FIRM_B");
  bool Trading = true;
  QStringList Transactions;
  uint32_t FirmTypeMask = 0;
  bool InUse = false;
  bool Replay = false;

  std::vector<Question> Questions;
  QStringList Confirmations;
  std::vector<Sent> Calls;
  QStringList JobErrors;
  std::vector<Opened> Dialogs;
  std::vector<Packet> Packets;
  QStringList Viewers;
  std::map<QString, bool> Presence;
  QStringList Loaded, Pending, TraderParams;
};

// Check-marked rows; the focused row counts as marked when it is among them
// (a real grid answers that by the focused row's index in its view).
class MarkedRows : public table::TVyxGridBookmarks {
public:
  MarkedRows() : table::TVyxGridBookmarks(nullptr) {}
  // Ignores the index and asks about the focused row itself, since the list is made without a view
  // link that could turn an index into a row. With no focused row the answer is false. This
  // override would hide the base's other overloads, so they are brought back by the using
  // declaration.
  bool Contains(int) override { return Focused && table::TVyxGridBookmarks::Contains(Focused); }
  using table::TVyxGridBookmarks::Contains;
  table::TVyxRecord* Focused = nullptr;
};

// A table window of a code with a current row and check-marked rows.
class ReportsWindow : public svctest::BrowserDouble {
public:
  explicit ReportsWindow(const char* Code) : svctest::BrowserDouble(Code) {}
  // Passes the current row on to the marks at each call, so a test that changes Current has to let
  // the selection be fetched again before the marks know of it. The window keeps ownership of the
  // returned list.
  table::TVyxGridBookmarks* GetSelection() override {
    Marked.Focused = Current;
    return &Marked;
  }
  MarkedRows Marked;
};

// The feature-module host with a table window the test points at.
class WindowHost : public ModuleHostDouble {
public:
  // Null until a test sets Window, which stands for no table window being active.
  table::IVyxBrowser* ActiveBrowser() override { return Window; }
  foundation::ISignalManager* SignalManager() override { return Signals; }
  table::IVyxBrowser* Window = nullptr;
  foundation::ISignalManager* Signals = nullptr;
};

// The module with the edition's windows as actions of the test.
class TestReports : public TmdlReports {
public:
  // Creates the four window actions in one loop over pointers to the members. Two of them open
  // USTRADES, so the table name alone does not tell them apart and the object names have to
  // differ.
  TestReports() {
    for (auto [action, name, table] : {std::tuple{&fUsTrades, "USTrades", "USTRADES"},
                                       {&fMarginCalls, "MarginCalls", "USTRADES"},
                                       {&fPositions, "Positions", "POSITIONS"},
                                       {&fSecAccountPos, "SecAccountPos", "ACCOUNT_BALANCE"}}) {
      *action = new controls::TVyxBrowseAction(this);  // owned by the module
      (*action)->setObjectName(S(name));
      (*action)->SetTable(S(table));
    }
  }
  controls::TVyxBrowseAction* UsTrades() override { return fUsTrades; }
  controls::TVyxBrowseAction* MarginCalls() override { return fMarginCalls; }
  controls::TVyxBrowseAction* Positions() override { return fPositions; }
  controls::TVyxBrowseAction* SecAccountPos() override { return fSecAccountPos; }
  // Gives the same action for every row, looked up by name.
  controls::TVyxContextAction* SignalReportsAction(table::TVyxRecord*) override {
    return ContextAction("ReceivedReports");
  }
  bool CheckUsTradeDates() override { return CheckDates; }
  bool UrgentUsTrades() override { return true; }
  bool SignalReportsEnabled() override { return SignalOn; }
  bool SeparateAdminReports() override { return Separate; }
  // Puts in a value that can be recognised and computed from the firm: FIRM_B gives ADMIN@FIRM_B.
  // A test can thus see that this step ran and for which firm.
  void GatherAdminParams(table::TVyxParams* Params, const rtl::Variant& FirmID) override {
    Params->Put(S("USERFIRMID"), rtl::Variant(S("ADMIN@") + rtl::VarToStr(FirmID)));
  }

  bool CheckDates = true;
  bool SignalOn = true;
  bool Separate = false;
  // Set in the constructor's body and owned by the module as their parent, so a test must not
  // delete them.
  controls::TVyxBrowseAction *fUsTrades, *fMarginCalls, *fPositions, *fSecAccountPos;
};

}  // namespace reportstest
}  // namespace admin
