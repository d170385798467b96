// Alerts against the simulated market, as a new user meets them: an alert on
// LAST of a security and an urgent one beside it, a crossing order entered,
// both firing into the log and counted as signals, the urgent one shown in
// the viewer; then the log cleared after the question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include "alerts_doubles.h"
#include "connection/library/jobs.h"
#include "forms/base_form.h"
#include "forms/task_dialog.h"
#include "live_window_session.h"
#include "marketdata/engine/engine_broadcasts.h"
#include "rtl/delegate.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/view.h"
#include "windows/alerts.h"

namespace windows::browse_testing {

namespace {

std::string Pad(const std::string& Text, size_t Size) { return Text + std::string(Size - Text.size(), ' '); }
std::string Zeros(const std::string& Digits, size_t Size) { return std::string(Size - Digits.size(), '0') + Digits; }

// ORDER's parameter string as another firm's terminal sends it: a limit sell
// on SMST, the price in the security's implied decimals.
std::string SellParams(const char* Code, const char* PriceDigits, int Lots, const char* Account) {
  return "SMST" + Pad(Code, 12) + 'S' + "L" + " " + " " + Zeros(PriceDigits, 9) + Zeros(std::to_string(Lots), 10) +
         std::string(10, ' ') + Pad(Account, 12) + std::string(12 + 20 + 1 + 1 + 6 + 12 + 16, ' ');
}

struct Completion {
  void Done(QObject*, connection::TZarelJob* Job) {
    ++Calls;
    Success = Job->Success();
    Text = Job->ErrorMsg();
  }
  int Calls = 0;
  bool Success = false;
  QString Text;
};

// Answers the questions the module asks with Answer, noting their texts.
class QuestionAnswerer {
public:
  explicit QuestionAnswerer(int Answer) {
    QObject::connect(&fPoll, &QTimer::timeout, [this, Answer] {
      auto* d = qobject_cast<forms::TTaskDialog*>(QApplication::activeModalWidget());
      if (!d || !d->isVisible()) return;
      Texts << d->MainInstruction()->toPlainText();
      Defaults << (d->DefaultButtonControl() ? forms::TZarelForm::ModalResultOf(d->DefaultButtonControl()) : 0);
      d->done(Answer);
    });
    fPoll.start(10);
  }
  QStringList Texts;
  QList<int> Defaults;

private:
  QTimer fPoll;
};

class AlertsLive : public LiveWindowSession {
protected:
  void SetUp() override {
    LiveWindowSession::SetUp();
    if (HasFatalFailure()) return;
    // Opened as the main window opens it, so that its refreshes follow.
    // a view holding the opened table, as a Securities window does.
    const intptr_t opened = fManager->LoadTable(S("SECURITIES"), nullptr, false, {}, marketdata::tltLoad, 0);
    fSecView.reset(Table("SECURITIES")->Select(QString(), QString()));
    fSecView->SetInfo(opened);
    ASSERT_TRUE(zyntest::WaitUntil([this] { return Table("SECURITIES")->Records()->Count() > 0; }));
    SetAlertsSupported(true);
    RegisterAlertViewer([this] { return static_cast<IAlertViewer*>(&fViewer); });
    fModule = std::make_unique<TmdlAlerts>();
    foundation::TFormCreateBroadcast created(&fHost);
    fModule->HandleBroadcast(&created);
    marketdata::TInitializeDataHandlersBroadcast init(fManager.get(), fStore.get());
    fModule->HandleBroadcast(&init);
    ASSERT_TRUE(fModule->Configured());
  }
  void TearDown() override {
    if (fModule) fModule->BindTables(nullptr, nullptr);
    fSecView.reset();
    fModule.reset();
    RegisterAlertViewer({});
    SetAlertsSupported(false);
    LiveWindowSession::TearDown();
  }

  table::TVyxTable* Table(const char* Name) const { return fStore->Tables()->FindTable(S(Name)); }

  // An alert as the edit dialog writes it: on SMST SIMA, LAST above the price.
  void SetAlert(const char* Name, double Above, const char* Urgency) {
    table::TVyxTable* alerts = Table("SYS_ALERTS");
    table::VyxPtr<table::TVyxRecord> row(alerts->NewRow(true));
    const std::pair<const char*, rtl::Variant> values[] = {
        {"NAME", S(Name)},        {"SECBOARD", S("SMST")},    {"SECCODE", S("SIMA")},
        {"ENABLED", S("Y")},      {"STARTTIME", rtl::VarFromDateTime(0)},
        {"STOPTIME", rtl::VarFromDateTime(rtl::EncodeTime(23, 59, 59, 999))},
        {"FIREMODE", S(" ")},     {"URGENCY", S(Urgency)},    {"ISACTIVE", S("N")},
        {"FIELD", S("LAST")},     {"RELATION", S("GT")},      {"VALUE", Above}};
    for (const auto& [name, value] : values) row->SetDataN(S(name), value);
    alerts->Records()->Add(std::move(row));
  }

  void BuySima(double Price, int Lots) {
    table::TVyxParams params;
    params.Add(S("SECBOARD"), S("SMST"));
    params.Add(S("SECCODE"), S("SIMA"));
    params.Add(S("BUYSELL"), S("B"));
    params.Add(S("MKTLIMIT"), S("L"));
    params.Add(S("PRICE"), Price);
    params.Add(S("QUANTITY"), Lots);
    params.Add(S("ACCOUNT"), S("SIMTA0000001"));
    Completion completion;
    fManager->Execute(S("ORDER"), &params, rtl::MakeDelegate(&completion, &Completion::Done), 0,
                      connection::TZarelJobFlags{}, nullptr);
    ASSERT_TRUE(zyntest::WaitUntil([&] { return completion.Calls > 0; }));
    ASSERT_TRUE(completion.Success) << completion.Text.toStdString();
  }

  AlertsHost fHost;
  ViewerDouble fViewer;
  std::unique_ptr<TmdlAlerts> fModule;
  table::VyxPtr<table::TVyxView> fSecView;
};

TEST_F(AlertsLive, ACrossingOrderFiresTheAlertsAndTheLogIsCleared) {
  table::TVyxTable* secs = Table("SECURITIES");
  table::TVyxRecord* sima = secs->Records()->Find({S("SMST"), S("SIMA")});
  ASSERT_NE(sima, nullptr);
  const double last = sima->GetDataN(S("LAST")).ToDouble();
  ASSERT_GT(last, 0);
  SetAlert("Above the last", last, " ");
  SetAlert("Urgent: above the last", last, "U");
  QCoreApplication::sendPostedEvents();
  table::TVyxTable* log = Table("SYS_ALERTLOG");
  EXPECT_EQ(log->Records()->Count(), 0);

  // Our bid above the last price rests as the best one (the market's own bids
  // lie below it); another firm sells into it, and the trade moves LAST.
  ASSERT_DOUBLE_EQ(last, 100.0);
  BuySima(100.5, 2);
  std::string reply;
  ASSERT_EQ(fSim->ExecAs("SIMTRADER02", "ORDER", SellParams("SIMA", "10050", 2, "SIMTA0000002"), &reply), 0) << reply;
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    QCoreApplication::sendPostedEvents();
    return log->Records()->Count() == 2;
  })) << "LAST " << sima->GetDataN(S("LAST")).ToDouble() << ", log rows " << log->Records()->Count();
  EXPECT_GT(sima->GetDataN(S("LAST")).ToDouble(), last);
  const SignalsDouble& sigs = fHost.fSignals;
  ASSERT_EQ(sigs.Signals.size(), 2u);
  for (const SignalsDouble::Signal& s : sigs.Signals) EXPECT_FALSE(s.Silent);
  // Only the urgent alert opened the viewer, on its own log row.
  ASSERT_EQ(fViewer.Shown.size(), 1u);
  EXPECT_EQ(table::AsString(fViewer.Shown[0], S("NAME")), S("Urgent: above the last"));
  EXPECT_EQ(table::AsString(fViewer.Shown[0], S("URGENCY")), S("U"));

  // Clearing asks first (No is the default); No keeps the log, Yes empties it.
  {
    QuestionAnswerer no(forms::mrNo);
    fModule->AlertLogClearExecute();
    EXPECT_EQ(no.Texts, QStringList{S("Clear alert log?")});
    EXPECT_EQ(no.Defaults, QList<int>{forms::mrNo});
    EXPECT_EQ(log->Records()->Count(), 2);
  }
  QuestionAnswerer yes(forms::mrYes);
  fModule->AlertLogClearExecute();
  EXPECT_EQ(log->Records()->Count(), 0);
  EXPECT_EQ(sigs.Removed.size(), 2u);
}

}  // namespace

}  // namespace windows::browse_testing
