// The alert editor and the alert viewer over a session logged on to the
// simulated market, with the alerts module bound to it: the times, relations
// and number formats the editor shows, the two warnings in their order, the
// row it writes, the current value filling the focused edit; the viewer's
// columns and the seen mark; and a new user's road from "Setup Alert" to a
// crossing order that fires the alert and opens the viewer.
#include "elements/alert_dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeWidget>

#include "connection/session/simulated_session.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "elements/live_order_kit.h"
#include "elements/time_frames.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "foundation/application/signal_manager.h"
#include "foundation/module_host_double.h"
#include "marketdata/description/iface.h"
#include "marketdata/engine/engine_broadcasts.h"
#include "marketdata/reference/accessors.h"
#include "rtl/date_time.h"
#include "rtl/delegate.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "transactions/security_frame.h"
#include "transactions/transactions_test_kit.h"
#include "windows/alerts.h"

namespace alert_dialogs_test {

using namespace elements;
using zyntest::WaitUntil;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// The signals menu as the viewer and the module reach it.
class Signals : public foundation::ISignalManager {
public:
  bool AppendEvent(controls::TVyxBrowseAction*, foundation::TCaptionStyle, foundation::TSignalItemSettings*, int,
                   foundation::TSignalSeparator, bool) override {
    return true;
  }
  void DeleteEvent(controls::TVyxBrowseAction*) override {}
  void SignalEvent(controls::TVyxBrowseAction* Action, table::TVyxRecord* Row, bool Silent) override {
    Signalled.push_back({Action, Row, Silent});
  }
  void RemoveEvent(controls::TVyxBrowseAction* Action, table::TVyxRecord* Row, bool Forget) override {
    Removed.push_back({Action, Row, Forget});
  }
  void ClearEvents(controls::TVyxBrowseAction*) override {}
  void ClearEvents() override {}

  struct Event {
    controls::TVyxBrowseAction* Action;
    table::TVyxRecord* Row;
    bool Flag;  // Silent, or Forget
  };
  std::vector<Event> Signalled, Removed;
};

class Host : public ModuleHostDouble {
public:
  foundation::ISignalManager* SignalManager() override { return &fSignals; }
  Signals fSignals;
};

// Before the script's timer, which needs the application.
struct FormsApplication {
  FormsApplication() { EnsureFormsApplication(); }
};

class AlertDialogsLive : public ::testing::Test, protected FormsApplication, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    Start();
    ASSERT_TRUE(Logon()) << fReports.join(u'\n').toStdString();
    ASSERT_TRUE(Load("BOARDS"));
    // Opened as a Securities window opens it, so that its refreshes follow.
    const intptr_t opened = fManager->LoadTable(S("SECURITIES"), nullptr, false, {}, marketdata::tltLoad, 0);
    fSecView.reset(Table("SECURITIES")->Select(QString(), QString()));
    fSecView->SetInfo(opened);
    ASSERT_TRUE(WaitUntil([this] { return Sima() != nullptr; }));
    fManager->SelectBoards({S("SMST")});
    ASSERT_TRUE(WaitUntil([this] {
      table::TVyxRecord* board = Table("BOARDS")->Records()->Find({S("SMST")});
      const rtl::Variant chosen = board ? board->GetDataN(S("SYS_USERSTATUS")) : rtl::Variant();
      return !chosen.IsNull() && !chosen.IsEmpty() && chosen.ToBoolean();
    }));
    windows::SetAlertsSupported(true);
    fModule = std::make_unique<windows::TmdlAlerts>();
    foundation::TFormCreateBroadcast created(&fHost);
    fModule->HandleBroadcast(&created);
    marketdata::TInitializeDataHandlersBroadcast init(fManager.get(), fStore.get());
    fModule->HandleBroadcast(&init);
    ASSERT_TRUE(fModule->Configured());
    RegisterAlertDialogs(fModule.get());
  }
  void TearDown() override {
    delete fDialog.data();
    delete TdlgViewAlert::Existing();
    EXPECT_EQ(fScript.Unexpected, 0);
    windows::RegisterAlertEditDialog({});
    windows::RegisterAlertViewer({});
    if (fModule) fModule->BindTables(nullptr, nullptr);
    fSecView.reset();
    fModule.reset();
    windows::SetAlertsSupported(false);
    Stop();
  }

  table::TVyxTable* Table(const char* Name) const { return fStore->Tables()->FindTable(S(Name)); }
  table::TVyxTable* Alerts() const { return Table("SYS_ALERTS"); }
  table::TVyxTable* Log() const { return Table("SYS_ALERTLOG"); }
  table::TVyxRecord* Sima() const { return Table("SECURITIES")->Records()->Find({S("SMST"), S("SIMA")}); }

  // The editor as the module opens it: the watchable SECURITIES columns in the field list.
  TdlgAlertEdit* Open(table::TVyxParams* Shown, table::TVyxRecord* Row = nullptr) {
    delete fDialog.data();
    fDialog = TdlgAlertEdit::Create(nullptr, Alerts(), Row);
    table::TVyxTableColumnList* columns = Table("SECURITIES")->Columns();
    for (int i = 0; i < columns->Count(); ++i) {
      table::TVyxColumn* column = columns->GetItem(i);
      if (column->Visible() && table::IsNumericType(column->DataType())) fDialog->AddField(column->DisplayLabel(), column);
    }
    fDialog->RestoreParams(Shown);
    fDialog->show();
    fDialog->UpdateActions();
    return fDialog;
  }
  // A new alert on SMST SIMA watching Field, shown with Extra.
  TdlgAlertEdit* OpenOnSima(const char* Field = "LAST", const char* Relation = "GT") {
    table::TVyxParams shown;
    shown.Put(S("SECBOARD"), S("SMST"));
    shown.Put(S("SECCODE"), S("SIMA"));
    shown.Put(S("FIELD"), S(Field));
    shown.Put(S("RELATION"), S(Relation));
    return Open(&shown);
  }
  void ChooseRelation(TdlgAlertEdit* D, const char* Code) {
    for (int i = 0; i < D->Relation->count(); ++i)
      if (windows::AlertRelations()[size_t(i)].Code == S(Code)) D->Relation->setCurrentIndex(i);
    ASSERT_EQ(D->SelectedRelation(), S(Code));
  }
  static QString Time(const TfrmTransElemTime* Frame) { return Frame->dtTime->time().toString(S("HH:mm:ss")); }

  // ORDER as the user's own terminal sends it, and a crossing sell of the
  // counterparty firm at the same price, which trades and moves LAST.
  void TradeSima(double Price, const char* PriceDigits) {
    table::TVyxParams params;
    params.Add(S("SECBOARD"), S("SMST"));
    params.Add(S("SECCODE"), S("SIMA"));
    params.Add(S("BUYSELL"), S("B"));
    params.Add(S("MKTLIMIT"), S("L"));
    params.Add(S("PRICE"), Price);
    params.Add(S("QUANTITY"), 2);
    params.Add(S("ACCOUNT"), S("SIMTA0000001"));
    elementstest::Completion completion;
    fManager->Execute(S("ORDER"), &params, rtl::MakeDelegate(&completion, &elementstest::Completion::Done), 0,
                      connection::TZarelJobFlags{}, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return completion.Calls > 0; }));
    ASSERT_TRUE(completion.Success) << completion.Text.toStdString();
    auto pad = [](std::string Text, size_t Size) { return Text + std::string(Size - Text.size(), ' '); };
    auto zeros = [](std::string Digits, size_t Size) { return std::string(Size - Digits.size(), '0') + Digits; };
    const std::string sell = "SMST" + pad("SIMA", 12) + "SL  " + zeros(PriceDigits, 9) + zeros("2", 10) +
                             std::string(10, ' ') + pad("SIMTA0000002", 12) + std::string(68, ' ');
    std::string reply;
    ASSERT_EQ(fSim->ExecAs("SIMTRADER02", "ORDER", sell, &reply), 0) << reply;
  }

  Host fHost;
  std::unique_ptr<windows::TmdlAlerts> fModule;
  table::VyxPtr<table::TVyxView> fSecView;
  QPointer<TdlgAlertEdit> fDialog;
  txtest::ModalScript fScript;
};

TEST_F(AlertDialogsLive, ANewAlertShowsTheWholeDayAndEveryRelation) {
  table::TVyxParams shown;
  TdlgAlertEdit* d = Open(&shown);
  EXPECT_EQ(d->windowTitle(), S("Setup Alert"));
  EXPECT_EQ(d->size(), QSize(388, 396));
  EXPECT_EQ(Time(d->frmStartTime), S("00:00:00"));
  EXPECT_EQ(Time(d->frmStopTime), S("23:59:59"));
  // A time is always given: a plain label, no box.
  EXPECT_TRUE(d->frmStartTime->Check->isHidden());
  EXPECT_EQ(d->frmStartTime->TimeLabel()->text(), S("from:"));
  EXPECT_TRUE(d->Enabler->isChecked());
  EXPECT_EQ(d->cbFireMode->currentText(), S("every time"));
  EXPECT_EQ(d->SelectedRelation(), S("EQ"));
  QStringList items;
  for (int i = 0; i < d->Relation->count(); ++i) items << d->Relation->itemText(i);
  // The module's caption (translated as the language in use says), then the
  // filter editor's own caption untranslated.
  const char* const codes[] = {"EQ", "NE", "GT", "GE", "LT", "LE", "EN", "NN", "BW"};
  const char* const defaults[] = {"=", "<>", ">", ">=", "<", "<=", "is null", "not null", "between"};
  QStringList expected;
  for (size_t i = 0; i < std::size(codes); ++i)
    expected << windows::AlertRelationCaption(S(codes[i])) + S(" (") + S(defaults[i]) + S(")");
  EXPECT_EQ(items, expected);
  EXPECT_EQ(items.last(), S("between (between)"));
  // Neither a field nor a security: OK waits.
  EXPECT_FALSE(d->Ok()->isEnabled());

  // A stored alert's own times and flags come back as they are.
  table::TVyxParams stored;
  stored.Put(S("STARTTIME"), rtl::Variant::FromDate(rtl::EncodeTime(10, 30, 0, 0)));
  stored.Put(S("STOPTIME"), rtl::Variant::FromDate(rtl::EncodeTime(18, 45, 0, 0)));
  stored.Put(S("ENABLED"), S("N"));
  stored.Put(S("FIREMODE"), S("1"));
  stored.Put(S("URGENCY"), S("U"));
  stored.Put(S("FIELD"), S("last"));
  stored.Put(S("RELATION"), S("LE"));
  stored.Put(S("NAME"), S("Mine"));
  d = Open(&stored);
  EXPECT_EQ(Time(d->frmStartTime), S("10:30:00"));
  EXPECT_EQ(Time(d->frmStopTime), S("18:45:00"));
  EXPECT_FALSE(d->Enabler->isChecked());
  EXPECT_EQ(d->cbFireMode->currentText(), S("only once"));
  EXPECT_TRUE(d->Urgency->isChecked());
  ASSERT_NE(d->SelectedField(), nullptr);
  EXPECT_EQ(d->SelectedField()->Name(), S("LAST"));
  EXPECT_EQ(d->SelectedRelation(), S("LE"));
  EXPECT_EQ(d->edName->text(), S("Mine"));
}

// EN and NN need no number: the values go, OK takes the alert without them
// and the stored row holds neither a value nor a limit.
TEST_F(AlertDialogsLive, IsNullNeedsNoValueAndStoresNone) {
  for (const char* code : {"EN", "NN"}) {
    SCOPED_TRACE(code);
    TdlgAlertEdit* d = OpenOnSima("LAST", "BW");
    d->frmValue->Numeric->SetAsFloat(10);
    d->frmLimit->Numeric->SetAsFloat(12);
    EXPECT_FALSE(d->paValues->isHidden());
    EXPECT_FALSE(d->frmLimit->isHidden());
    ChooseRelation(d, code);
    EXPECT_TRUE(d->paValues->isHidden());
    EXPECT_FALSE(d->frmValue->Numeric->Valid());
    EXPECT_FALSE(d->frmLimit->Numeric->Valid());
    d->UpdateActions();
    EXPECT_TRUE(d->Ok()->isEnabled());
    const int before = Alerts()->Records()->Count();
    d->AlertOkClick();
    EXPECT_EQ(d->ModalResult(), forms::mrOk);
    ASSERT_EQ(Alerts()->Records()->Count(), before + 1);
    table::TVyxRecord* row = d->Row();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(table::AsString(row, S("RELATION")), S(code));
    EXPECT_TRUE(row->GetIsNullN(S("VALUE")));
    EXPECT_TRUE(row->GetIsNullN(S("LIMIT")));
    EXPECT_EQ(table::AsString(row, S("SECCODE")), S("SIMA"));
    EXPECT_EQ(table::AsString(row, S("ISACTIVE")), S("N"));
  }
}

// The between check comes first, then the times; either keeps the dialog
// open, writes nothing and puts the focus where the mistake is.
TEST_F(AlertDialogsLive, TheWarningsInTheirOrderKeepTheDialogOpen) {
  struct Case {
    const char* name;
    const char* relation;
    double value, limit;
    QTime start, stop;
    bool warned;
    const char* focus;  // the frame the focus moves into
  };
  const QTime ten(10, 0), eleven(11, 0);
  const Case cases[] = {
      {"BW 10 and 10", "BW", 10, 10, ten, eleven, true, "frmLimit"},
      {"BW 10 and 9, equal times: the between warning first", "BW", 10, 9, ten, ten, true, "frmLimit"},
      {"equal times", "GT", 10, 0, ten, ten, true, "frmStopTime"},
      {"a stop before the start", "GT", 10, 0, eleven, ten, true, "frmStopTime"},
      {"BW 10 and 11 over a proper window", "BW", 10, 11, ten, eleven, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TdlgAlertEdit* d = OpenOnSima("LAST", c.relation);
    d->frmValue->Numeric->SetAsFloat(c.value);
    if (QString(S(c.relation)) == S("BW")) d->frmLimit->Numeric->SetAsFloat(c.limit);
    d->frmStartTime->dtTime->setTime(c.start);
    d->frmStopTime->dtTime->setTime(c.stop);
    const int before = Alerts()->Records()->Count();
    const size_t shownBefore = fScript.Shown.size();
    if (c.warned) fScript.Add(forms::mrClose);
    d->AlertOkClick();
    if (!c.warned) {
      EXPECT_EQ(d->ModalResult(), forms::mrOk);
      EXPECT_EQ(Alerts()->Records()->Count(), before + 1);
      EXPECT_DOUBLE_EQ(d->Row()->GetDataN(S("LIMIT")).ToDouble(), 11);
      continue;
    }
    ASSERT_EQ(fScript.Shown.size(), shownBefore + 1);
    const txtest::ShownDialog& shown = fScript.Shown.back();
    EXPECT_EQ(shown.Text, S("Specify valid parameters"));
    EXPECT_EQ(shown.Kind, int(forms::mtWarning));
    EXPECT_EQ(shown.Buttons, QList<int>{forms::mrClose});
    EXPECT_EQ(d->ModalResult(), forms::mrNone);
    EXPECT_EQ(Alerts()->Records()->Count(), before);
    QWidget* focused = d->focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->parentWidget()->objectName(), S(c.focus));
  }
}

// Clicking the security's current value fills the edit that has the focus:
// the limit when it has it, else the value.
TEST_F(AlertDialogsLive, TheCurrentValueFillsTheFocusedEdit) {
  TdlgAlertEdit* d = OpenOnSima("LAST", "BW");
  const double last = Sima()->GetDataN(S("LAST")).ToDouble();
  ASSERT_GT(last, 0);
  EXPECT_FALSE(d->valValue->text().isEmpty());
  EXPECT_EQ(d->valValue->cursor().shape(), Qt::PointingHandCursor);
  d->frmLimit->Numeric->setFocus();
  d->valValueClick();
  EXPECT_DOUBLE_EQ(d->frmLimit->Numeric->AsFloat(), last);
  EXPECT_FALSE(d->frmValue->Numeric->Valid());
  d->frmLimit->Numeric->Clear();
  d->frmValue->Numeric->setFocus();
  d->valValueClick();
  EXPECT_DOUBLE_EQ(d->frmValue->Numeric->AsFloat(), last);
  EXPECT_FALSE(d->frmLimit->Numeric->Valid());
  // Shown, the value takes its colour.
  EXPECT_EQ(d->valValue->palette().color(QPalette::WindowText).rgba(), kAlertValueColor);
}

// A price column without decimals of its own takes the security's decimals
// and step; other columns their own format; the limit follows the value.
TEST_F(AlertDialogsLive, TheNumberEditsFollowTheColumnAndTheSecurity) {
  table::TVyxTable* secs = Table("SECURITIES");
  table::TVyxColumn* lastColumn = secs->Columns()->Find(S("LAST"));
  ASSERT_NE(lastColumn, nullptr);
  ASSERT_LT(lastColumn->Decimals(), 0) << "LAST is expected to take the security's decimals";
  marketdata::TSecuritiesTable* securities = fManager->Market()->Securities();
  const int decimals = securities->Decimals(Sima());
  const double step = securities->MinStep(Sima(), true);
  TdlgAlertEdit* d = OpenOnSima("LAST", "BW");
  for (controls::TZarelNumberEdit* edit : {d->frmValue->Numeric, d->frmLimit->Numeric}) {
    EXPECT_EQ(edit->Format(), controls::nefFixed);
    EXPECT_EQ(edit->Precision(), decimals);
    EXPECT_DOUBLE_EQ(edit->Increment(), step);
  }
  // An integer column counts in whole numbers.
  table::TVyxColumn* integer = nullptr;
  for (int i = 0; i < secs->Columns()->Count() && !integer; ++i) {
    table::TVyxColumn* c = secs->Columns()->GetItem(i);
    if (c->Visible() && c->DataType() >= table::dtShort && c->DataType() <= table::dtUInt64) integer = c;
  }
  ASSERT_NE(integer, nullptr);
  d = OpenOnSima(integer->Name().toLatin1().constData(), "BW");
  for (controls::TZarelNumberEdit* edit : {d->frmValue->Numeric, d->frmLimit->Numeric}) {
    EXPECT_EQ(edit->Format(), controls::nefInteger);
    EXPECT_DOUBLE_EQ(edit->Increment(), 1);
  }
}

// Changing a fired alert through the module: the caption of an edit, the
// row's new values, its highlight gone and ISACTIVE back to "N".
TEST_F(AlertDialogsLive, EditingAFiredAlertLetsItFireAgain) {
  table::VyxPtr<table::TVyxRecord> made(Alerts()->NewRow(true));
  for (const auto& [name, value] : std::initializer_list<std::pair<const char*, rtl::Variant>>{
           {"NAME", S("Old")},      {"SECBOARD", S("SMST")}, {"SECCODE", S("SIMA")},  {"ENABLED", S("Y")},
           {"FIREMODE", S(" ")},    {"URGENCY", S(" ")},     {"ISACTIVE", S("Y")},    {"FIELD", S("LAST")},
           {"RELATION", S("GT")},   {"VALUE", 1.0},
           {"STARTTIME", rtl::Variant::FromDate(0)}, {"STOPTIME", rtl::Variant::FromDate(rtl::EncodeTime(23, 59, 59, 0))}})
    made->SetDataN(S(name), value);
  table::TVyxRecordFlags flags = made->RowFlags();
  flags.Include(table::rfHighlight);
  made->SetRowFlags(flags);
  table::TVyxRecord* row = Alerts()->Records()->Add(std::move(made));
  table::TVyxParams params;
  for (const char* name : {"NAME", "SECBOARD", "SECCODE", "ENABLED", "STARTTIME", "STOPTIME", "FIREMODE", "URGENCY",
                           "FIELD", "RELATION", "VALUE", "LIMIT"})
    params.Put(S(name), row->GetDataN(S(name)));
  QString caption;
  fScript.Add(forms::mrOk);
  fScript.Inspect = [&](QDialog* Shown) {
    auto* d = qobject_cast<TdlgAlertEdit*>(Shown);
    ASSERT_NE(d, nullptr);
    caption = d->windowTitle();
    d->edName->setText(S("  Renamed  "));
    d->frmValue->Numeric->SetAsFloat(250);
    d->AlertOkClick();
  };
  EXPECT_TRUE(fModule->EditAlert(1, &params, row));
  fScript.Inspect = nullptr;
  EXPECT_EQ(caption, S("Edit Alert"));
  EXPECT_EQ(Alerts()->Records()->Count(), 1);
  EXPECT_EQ(table::AsString(row, S("NAME")), S("Renamed"));
  EXPECT_DOUBLE_EQ(row->GetDataN(S("VALUE")).ToDouble(), 250);
  EXPECT_EQ(table::AsString(row, S("ISACTIVE")), S("N"));
  EXPECT_FALSE(row->RowFlags().Contains(table::rfHighlight));
  // Cancelled, nothing changes and the module is told so.
  fScript.Add(forms::mrCancel);
  EXPECT_FALSE(fModule->EditAlert(1, &params, row));
  EXPECT_EQ(table::AsString(row, S("NAME")), S("Renamed"));
}

// A new user sets an alert on LAST from the Securities window (the module's
// "Setup Alert" with the current security), a crossing order fires it, the
// urgent alert opens the viewer on its log row; the viewer lists the row's
// columns and, once the row is seen, it is no longer highlighted or active.
TEST_F(AlertDialogsLive, ACrossingOrderFiresTheAlertSetUpInTheEditorAndTheViewerShowsIt) {
  const double last = Sima()->GetDataN(S("LAST")).ToDouble();
  ASSERT_DOUBLE_EQ(last, 100.0);
  table::TVyxParams current;
  current.Put(S("SECBOARD"), S("SMST"));
  current.Put(S("SECCODE"), S("SIMA"));
  fScript.Add(forms::mrOk);
  fScript.Inspect = [&](QDialog* Shown) {
    auto* d = qobject_cast<TdlgAlertEdit*>(Shown);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->edName->text(), S("<Alert 1>"));
    EXPECT_EQ(d->frmSec->lcSec->KeyValue().ToString(), S("SIMA"));
    d->cbField->setCurrentIndex(d->cbField->findText(Table("SECURITIES")->Columns()->Find(S("LAST"))->DisplayLabel()));
    ChooseRelation(d, "GT");
    d->valValueClick();  // the current last price into the value
    d->Urgency->setChecked(true);
    d->UpdateActions();
    EXPECT_TRUE(d->Ok()->isEnabled());
    d->AlertOkClick();
  };
  fModule->AlertAppendExecute(&current);
  fScript.Inspect = nullptr;
  ASSERT_EQ(Alerts()->Records()->Count(), 1);
  table::TVyxRecord* alert = Alerts()->Records()->GetRecord(0);
  EXPECT_DOUBLE_EQ(alert->GetDataN(S("VALUE")).ToDouble(), last);
  EXPECT_EQ(table::AsString(alert, S("URGENCY")), S("U"));
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(Log()->Records()->Count(), 0);

  TradeSima(100.5, "10050");
  ASSERT_TRUE(WaitUntil([&] {
    QCoreApplication::sendPostedEvents();
    return Log()->Records()->Count() == 1 && TdlgViewAlert::Existing() && TdlgViewAlert::Existing()->isVisible();
  })) << "LAST " << Sima()->GetDataN(S("LAST")).ToDouble();
  table::TVyxRecord* logged = Log()->Records()->GetRecord(0);
  ASSERT_EQ(fHost.fSignals.Signalled.size(), 1u);
  EXPECT_FALSE(fHost.fSignals.Signalled[0].Flag);
  EXPECT_EQ(fHost.fSignals.Signalled[0].Action, fModule->AlertLogAction());

  TdlgViewAlert* viewer = TdlgViewAlert::Existing();
  EXPECT_EQ(viewer->CurrentRow(), logged);
  EXPECT_EQ(viewer->windowTitle(), S("Alert - 1/1"));
  EXPECT_EQ(viewer->laAlert()->text(), S("<Alert 1>"));
  EXPECT_TRUE(viewer->laAlert()->font().bold());
  EXPECT_FALSE(viewer->laTime()->text().isEmpty());
  EXPECT_FALSE(viewer->UrgencyImage()->isHidden());
  // Every visible column but the name, the time and the urgency's text, in column order.
  QStringList expected;
  table::TVyxTableColumnList* columns = Log()->Columns();
  for (int i = 0; i < columns->Count(); ++i) {
    table::TVyxColumn* c = columns->GetItem(i);
    if (c->Visible() && c->Name() != S("NAME") && c->Name() != S("TIME") && c->Name() != S("URGENCY.TEXT"))
      expected << c->DisplayLabel() + S("=") + c->FormatValue(logged->GetDataC(c), logged);
  }
  QStringList listed;
  for (int i = 0; i < viewer->lvAlert()->topLevelItemCount(); ++i)
    listed << viewer->lvAlert()->topLevelItem(i)->text(0) + S("=") + viewer->lvAlert()->topLevelItem(i)->text(1);
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(listed.filter(S("Alpha")).size(), 1) << listed.join(u'|').toStdString();

  // Seen: bold gone in the log window, the signal's active count lowered (not forgotten).
  EXPECT_TRUE(logged->RowFlags().Contains(table::rfHighlight));
  ASSERT_TRUE(WaitUntil([&] { return !fHost.fSignals.Removed.empty(); }));
  EXPECT_FALSE(logged->RowFlags().Contains(table::rfHighlight));
  EXPECT_EQ(fHost.fSignals.Removed[0].Row, logged);
  EXPECT_EQ(fHost.fSignals.Removed[0].Action, fModule->AlertLogAction());
  EXPECT_FALSE(fHost.fSignals.Removed[0].Flag);

  if (std::getenv("VYX_SCREENSHOTS")) {
    const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
    QDir().mkpath(folder);
    QApplication::processEvents();
    EXPECT_TRUE(viewer->grab().save(folder + S("/alert_viewer.png")));
    TdlgAlertEdit* d = OpenOnSima("LAST", "BW");
    d->edName->setText(S("SIMA breaks out"));
    d->frmValue->Numeric->SetAsFloat(100);
    d->frmLimit->Numeric->SetAsFloat(105);
    d->UpdateActions();
    QApplication::processEvents();
    EXPECT_TRUE(d->grab().save(folder + S("/alert_editor.png")));
  }
}

// Without an urgent flag the viewer stays away; a log row of an ordinary
// alert shows no urgency image when it is displayed.
TEST_F(AlertDialogsLive, TheUrgencyImageOnlyForUrgentAlerts) {
  for (const char* urgency : {" ", "U"}) {
    SCOPED_TRACE(urgency);
    table::VyxPtr<table::TVyxRecord> made(Log()->NewRow(true));
    made->SetDataN(S("NAME"), S("Plain"));
    made->SetDataN(S("SECBOARD"), S("SMST"));
    made->SetDataN(S("SECCODE"), S("SIMA"));
    made->SetDataN(S("URGENCY"), S(urgency));
    made->SetDataN(S("TIME"), rtl::Variant::FromDate(rtl::EncodeTime(11, 0, 0, 0)));
    made->SetDataN(S("TEXT"), S("\"Last\" > 100"));
    table::TVyxRecord* row = Log()->Records()->Add(std::move(made));
    TdlgViewAlert* viewer = TdlgViewAlert::Instance();
    viewer->Display(row, true);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(viewer->UrgencyImage()->isHidden(), QString(S(urgency)) != S("U"));
    EXPECT_EQ(viewer->laAlert()->text(), S("Plain"));
    viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closed, it is gone; the next request makes a new one.
    EXPECT_EQ(TdlgViewAlert::Existing(), nullptr);
  }
}

}  // namespace

}  // namespace alert_dialogs_test
