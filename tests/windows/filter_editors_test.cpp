// The criterion editors: the kind chosen per column, the relation box, what
// each kind loads and writes into its parameter, the messages to its host,
// and the criterion handed from the column filter to the filter builder.
#include "windows/filter_editors.h"

#include "controls/edit/number_edit.h"
#include "foundation/application/posted_messages.h"
#include "foundation/text/translator.h"
#include "rtl/date_time.h"
#include "table/column.h"
#include "table/custom_data_source.h"
#include "table/table_column_list.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table_actions/context.h"
#include "windows_test_helpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <typeinfo>
#include <vector>

#include "rtl/scope_guard.h"
#include "value_list_doubles.h"

namespace windows {
namespace {

QString EdText(const char* Text) { return QString::fromLatin1(Text); }

// A custom-data handler that may name a value table and a filter type.
class StandInSourceHandler final : public table::IVyxCustomData, public table::IVyxCustomDataSource, public rtl::RefCounted {
public:
  // Type is what GetDataType reports and HasSource is the answer of GetValueSource. The pairs used
  // below are (dtInteger, true) for LISTED and (dtDouble, false) for TYPED.
  StandInSourceHandler(table::TVyxDataType Type, bool HasSource) : fType(Type), fHasSource(HasSource) {}
  rtl::Variant GetValue(table::TVyxColumn*, table::TVyxRecord*) override { return {}; }
  rtl::Ref<rtl::IInterface> CreateComparable(table::TVyxColumn*, const rtl::Variant&) override { return {}; }
  void WriteValue(table::TVyxColumn*, rtl::IInterface*, rtl::TStream*) override {}
  rtl::Ref<rtl::IInterface> ReadValue(table::TVyxColumn*, rtl::TStream*) override { return {}; }
  QString FormatValue(table::TVyxColumn*, table::TVyxRecord*, rtl::IInterface*) override { return {}; }
  void Changed(table::TVyxColumn*) override {}
  table::TVyxDataType GetDataType(table::TVyxColumn*) override { return fType; }
  // The three output arguments stay untouched even when the answer is true, so this handler suits
  // tests that need the yes or no and not code that goes on to read the table.
  bool GetValueSource(table::TVyxColumn*, table::TVyxTable*&, table::TVyxColumn*&, table::TVyxColumn*&) override {
    return fHasSource;
  }

private:
  table::TVyxDataType fType;
  bool fHasSource;
};

// Stand-ins for a registered class and for the value-list kind.
class StandInRegisteredEditor final : public TfrmStringEditor {
public:
  using TfrmStringEditor::TfrmStringEditor;
};
class StandInListEditor final : public TfrmStringEditor {
public:
  using TfrmStringEditor::TfrmStringEditor;
};

// The form that holds an editor: counts the messages it gets and notes
// whether the parameter had a value when 2023 arrived.
class EditorHost : public QWidget {
public:
  // May be null; changes are then counted without looking at a value.
  table::TVyxParam* Watched = nullptr;
  int Changed = 0;
  int ChangedWithValue = 0;
  int Removed = 0;
  // The sender's address as it came in the message, to be compared and not dereferenced.
  int64_t RemovedEditor = 0;

protected:
  // Takes in posted and sent messages alike. Message events are reported as handled whatever their
  // number, and other events go on to QWidget.
  bool event(QEvent* Event) override {
    if (Event->type() == foundation::TMessageEvent::EventType()) {
      const foundation::TMessage& m = static_cast<foundation::TMessageEvent*>(Event)->Message();
      if (m.Msg == kCriterionChangedMessage) {
        ++Changed;
        // The value is read at the moment of arrival, which shows whether the editor wrote the
        // parameter before telling its host.
        if (Watched && !Watched->Value().IsEmpty()) ++ChangedWithValue;
      } else if (m.Msg == kRemoveCriterionMessage) {
        ++Removed;
        RemovedEditor = m.LParam;
      }
      return true;
    }
    return QWidget::event(Event);
  }
};

// A base class, because bases are constructed before members: EditorsWorld holds a widget, and Qt
// needs the application object before any widget is created.
struct EditorsApplication {
  EditorsApplication() { testing::EnsureApplication(); }
};

// A store with one ORDERS column per data type under test, plus FIRMID, which refers to FIRMS, and
// two custom columns with handlers. CUSTOM and the other columns get no handler, which the error
// test relies on.
struct EditorsWorld : EditorsApplication {
  EditorsWorld() {
    store.reset(new table::TVyxStore(EdText("EditorsTest")));
    firms = store->Tables()->Add(EdText("FIRMS"));
    firms->Columns()->Add(EdText("FIRMID"), table::dtInteger);
    firms->Columns()->Add(EdText("NAME"), table::dtAnsiString)->SetLength(30);
    firms->SetPrimaryKey(EdText("FIRMID"));
    orders = store->Tables()->Add(EdText("ORDERS"));
    const struct {
      const char* Name;
      table::TVyxDataType Type;
    } columns[] = {
        {"BOOL", table::dtBoolean},    {"SHORT", table::dtShort},       {"SMALL", table::dtSmall},
        {"INT", table::dtInteger},     {"INT64", table::dtInt64},       {"BYTE", table::dtByte},
        {"WORD", table::dtWord},       {"CARD", table::dtCardinal},     {"UINT64", table::dtUInt64},
        {"DOUBLE", table::dtDouble},   {"CURR", table::dtCurrency},     {"FIXED", table::dtFixed},
        {"CHAR", table::dtChar},       {"ANSI", table::dtAnsiString},   {"WIDE", table::dtWideString},
        {"MEMO", table::dtMemoString}, {"DT", table::dtDateTime},       {"DATE", table::dtDate},
        {"TIME", table::dtTime},       {"EXT", table::dtExtended},      {"UNK", table::dtUnknown},
        {"CUSTOM", table::dtCustomData}, {"FIRMID", table::dtInteger}, {"LISTED", table::dtCustomData},
        {"TYPED", table::dtCustomData},
    };
    for (const auto& c : columns) orders->Columns()->Add(EdText(c.Name), c.Type);
    Column("ANSI")->SetLength(12);
    Column("DOUBLE")->SetPrecision(2);
    Column("LISTED")->SetCustomData(rtl::Ref<table::IVyxCustomData>(new StandInSourceHandler(table::dtInteger, true)));
    Column("TYPED")->SetCustomData(rtl::Ref<table::IVyxCustomData>(new StandInSourceHandler(table::dtDouble, false)));
    // FIRMS and its primary key are set up earlier, so the key's target exists when this reference
    // is made.
    Column("FIRMID")->ForeignKey(EdText("FIRMS"), EdText("FIRMID"));
    orders->SetPrimaryKey(EdText("INT"));
    browser = std::make_unique<windows::test_support::TViewBrowser>(orders);
    host.resize(600, 120);
  }
  // The value-list class is shared by all editors, so a test's choice would leak into the next
  // test if it weren't put back here.
  ~EditorsWorld() { TfrmFilterEditor::SetValueListEditorClass(savedListClass); }

  table::TVyxColumn* Column(const char* Name) { return orders->Columns()->GetName(EdText(Name)); }

  // An editor for the column, bound to a new criterion and loaded into the host.
  TfrmFilterEditor* Editor(const char* ColumnName, table::TVyxRelation Relation = table::prEQ,
                           const rtl::Variant& Value = {}) {
    // The host is passed as owner first and becomes the Qt parent only at the end, after the
    // criterion is loaded.
    TfrmFilterEditor* editor = TfrmFilterEditor::CreateFor(&host, browser.get(), Column(ColumnName), QString());
    // Each call adds another parameter, and deleting an editor doesn't remove its own. GetItem(0)
    // therefore means the criterion of the first editor made in a test; later ones are reached
    // through Param().
    table::TVyxParam* param = params.Add();
    param->SetName(EdText(ColumnName));
    param->SetRelation(Relation);
    // An empty Value isn't written, so the editor meets a criterion that has never had a value.
    if (!Value.IsEmpty()) param->SetValue(Value);
    // Set before SetParam, because loading can already report a change, as it does for a date
    // without a value.
    host.Watched = param;
    editor->SetParam(param);
    editor->setParent(&host);
    return editor;
  }

  // Initialised while the world is being built, before a test can install another class.
  TfrmFilterEditorClass savedListClass = TfrmFilterEditor::ValueListEditorClass();
  table::VyxPtr<table::TVyxStore> store;
  table::TVyxTable* firms = nullptr;
  table::TVyxTable* orders = nullptr;
  std::unique_ptr<windows::test_support::TViewBrowser> browser;
  table::TVyxParams params;
  // Declared last, so it is destroyed first and takes its child editors along while the
  // parameters, the browser and the store they refer to still exist.
  EditorHost host;
};

// Picks by the relation stored with the entry, not by position, since the list differs per column
// type. A relation that isn't listed gives index -1, which clears the selection.
void ChooseRelation(TfrmFilterEditor* Editor, table::TVyxRelation R) {
  Editor->cOperator->setCurrentIndex(Editor->cOperator->findData(int(R)));
}

// Checks the order of precedence: a class registered for the column wins over the value list, and
// the value list wins over the editor for the data type.
TEST(FilterEditors, CreateForChoosesTheKindByRegistryValueListAndType) {
  EditorsWorld w;
  // A table of the same column names in another store: its key differs in case only.
  table::VyxPtr<table::TVyxStore> other(new table::TVyxStore(EdText("EditorsOther")));
  // "orders" against "ORDERS": the registration made for this table must not affect the ANSI
  // column of the first one, which the table below still expects to get the text editor.
  table::TVyxTable* lower = other->Tables()->Add(EdText("orders"));
  table::TVyxColumn* lowerAnsi = lower->Columns()->Add(EdText("ANSI"), table::dtAnsiString);

  ASSERT_TRUE(w.Column("FIRMID")->IsForeignKey());
  // A missing column or a missing class is refused with false and not stored.
  EXPECT_FALSE(TfrmFilterEditor::RegColumnFilterEditorClass(nullptr, &MakeFilterEditor<StandInRegisteredEditor>));
  EXPECT_FALSE(TfrmFilterEditor::RegColumnFilterEditorClass(w.Column("INT"), nullptr));
  ASSERT_TRUE(TfrmFilterEditor::RegColumnFilterEditorClass(w.Column("FIRMID"), &MakeFilterEditor<StandInRegisteredEditor>));
  ASSERT_TRUE(TfrmFilterEditor::RegColumnFilterEditorClass(lowerAnsi, &MakeFilterEditor<StandInRegisteredEditor>));
  // The registry outlives the test. The guard clears it even when an ASSERT leaves early, and it
  // unregisters FIRMID a second time on the normal path, which must do no harm.
  const rtl::ScopeGuard unregister([&] {
    TfrmFilterEditor::UnregColumnFilterEditorClass(w.Column("FIRMID"));
    TfrmFilterEditor::UnregColumnFilterEditorClass(lowerAnsi);
  });

  const std::type_info& boolean = typeid(TfrmBooleanEditor);
  const std::type_info& number = typeid(TfrmNumberEditor);
  const std::type_info& text = typeid(TfrmStringEditor);
  const std::type_info& date = typeid(TfrmDateTimeEditor);
  const std::type_info& list = typeid(StandInListEditor);
  const std::type_info& registered = typeid(StandInRegisteredEditor);
  // Two expected types per column. LISTED is the row where they differ: its handler reports a
  // value source, so it gets the list when that kind is installed, and otherwise falls back to the
  // number editor for its reported integer type.
  struct Case {
    const char* Column;
    const std::type_info* WithList;     // the value-list kind installed
    const std::type_info* WithoutList;  // not installed
  };
  const Case cases[] = {
      {"BOOL", &boolean, &boolean},   {"SHORT", &number, &number},  {"SMALL", &number, &number},
      {"INT", &number, &number},      {"INT64", &number, &number},  {"BYTE", &number, &number},
      {"WORD", &number, &number},     {"CARD", &number, &number},   {"UINT64", &number, &number},
      {"DOUBLE", &number, &number},   {"CURR", &number, &number},   {"FIXED", &number, &number},
      {"CHAR", &text, &text},         {"ANSI", &text, &text},       {"WIDE", &text, &text},
      {"MEMO", &text, &text},         {"DT", &date, &date},         {"DATE", &date, &date},
      {"TIME", &date, &date},         {"LISTED", &list, &number},   {"TYPED", &number, &number},
      {"FIRMID", &registered, &registered},
  };
  for (bool withList : {true, false}) {
    TfrmFilterEditor::SetValueListEditorClass(withList ? &MakeFilterEditor<StandInListEditor> : nullptr);
    for (const Case& c : cases) {
      // There is no owner here, so the unique_ptr alone frees the editor.
      std::unique_ptr<TfrmFilterEditor> editor(
          TfrmFilterEditor::CreateFor(nullptr, w.browser.get(), w.Column(c.Column), QString()));
      EXPECT_EQ(typeid(*editor), withList ? *c.WithList : *c.WithoutList) << c.Column << " list " << withList;
      EXPECT_EQ(editor->Field(), w.Column(c.Column));
    }
  }
  // Without the registration the foreign key gets the value list.
  TfrmFilterEditor::UnregColumnFilterEditorClass(w.Column("FIRMID"));
  // Installed again because the last pass of the loop ran without a value-list class.
  TfrmFilterEditor::SetValueListEditorClass(&MakeFilterEditor<StandInListEditor>);
  std::unique_ptr<TfrmFilterEditor> firm(
      TfrmFilterEditor::CreateFor(nullptr, w.browser.get(), w.Column("FIRMID"), EdText("Firm")));
  EXPECT_EQ(typeid(*firm), list);
}

TEST(FilterEditors, ColumnsWithoutAKindRaiseWithTheTypeText) {
  EditorsWorld w;
  const struct {
    const char* Column;
    const char* Message;
  } cases[] = {
      {"EXT", "Cannot filter field \"EXT\" of type Extended"},
      {"UNK", "Cannot filter field \"UNK\" of type Unknown"},
      {"CUSTOM", "Cannot filter field \"CUSTOM\" of type CustomData"},
  };
  // EXT and UNK have types without an editor; CUSTOM has no handler that could name a value source
  // or a simpler type.
  for (const auto& c : cases) {
    try {
      // Should CreateFor return after all, the editor is freed before the failure is recorded.
      delete TfrmFilterEditor::CreateFor(nullptr, w.browser.get(), w.Column(c.Column), QString());
      ADD_FAILURE() << c.Column << " got an editor";
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message(), EdText(c.Message));
    }
  }
}

// Text has 11 relations, with the two "contains" ones but without between; numbers and dates have
// 10, with between instead; yes/no has 4. Order matters, because the first entry is the fallback
// for a relation that isn't allowed.
TEST(FilterEditors, RelationBoxListsTheAllowedRelationsInOrder) {
  EditorsWorld w;
  const struct {
    const char* Column;
    std::vector<table::TVyxRelation> Relations;
  } cases[] = {
      {"ANSI",
       {table::prEQ, table::prNE, table::prGT, table::prGE, table::prLT, table::prLE, table::prCS, table::prNS,
        table::prEN, table::prNN, table::prEE}},
      {"DOUBLE",
       {table::prEQ, table::prNE, table::prGT, table::prGE, table::prLT, table::prLE, table::prEN, table::prNN,
        table::prEE, table::prBW}},
      {"DATE",
       {table::prEQ, table::prNE, table::prGT, table::prGE, table::prLT, table::prLE, table::prEN, table::prNN,
        table::prEE, table::prBW}},
      {"BOOL", {table::prEQ, table::prEN, table::prNN, table::prEE}},
  };
  for (const auto& c : cases) {
    // prCS is not allowed for numbers, dates and yes/no: the first allowed one is shown.
    TfrmFilterEditor* editor = w.Editor(c.Column, table::prCS);
    QComboBox* box = editor->cOperator;
    // Must stop the test on a mismatch, since the loop below uses the box's count to index the
    // expected list.
    ASSERT_EQ(box->count(), int(c.Relations.size())) << c.Column;
    for (int i = 0; i < box->count(); ++i) {
      EXPECT_EQ(box->itemData(i).toInt(), int(c.Relations[i])) << c.Column << ' ' << i;
      EXPECT_EQ(box->itemText(i), FilterRelationName(c.Relations[i])) << c.Column << ' ' << i;
    }
    // Every list here starts with prEQ, so the column name decides: ANSI allows prCS and keeps it,
    // while the others fall back to prEQ.
    const table::TVyxRelation expected = c.Relations[0] == table::prEQ && std::string(c.Column) == "ANSI"
                                             ? table::prCS
                                             : table::prEQ;
    EXPECT_EQ(editor->Relation(), expected) << c.Column;
    EXPECT_EQ(box->currentData().toInt(), int(expected)) << c.Column;
    delete editor;
  }
}

TEST(FilterEditors, EnglishTextsNameTheFirstSixRelations) {
  testing::EnsureApplication();
  // A translator of its own, so switching it to English leaves the language of the shared one
  // alone.
  auto english = foundation::MakeTranslator<foundation::TZarelResourceTranslator>();
  english->SetLanguage(EdText("English"));
  const char* const expected[table::kRelationCount] = {
      "equal", "not equal", "greater", "greater or equal", "less", "less or equal",
      "contains", "not contain", "is null", "not null", "equal or null", "between"};
  // Both arrays follow the numeric order of the relations, since r also indexes RelationNames. For
  // r = 0 the key is "OperatorEQ" and the expected text "equal".
  const char* const codes[table::kRelationCount] = {"EQ", "NE", "GT", "GE", "LT", "LE",
                                                     "CS", "NS", "EN", "NN", "EE", "BW"};
  for (int r = 0; r < table::kRelationCount; ++r) {
    const QString key = EdText("Operator") + EdText(codes[r]);
    // The relations without an English text keep their built-in names.
    EXPECT_EQ(english->Translate(EdText("FilterEditor"), key, EdText(table::RelationNames[r])), EdText(expected[r])) << codes[r];
  }
}

TEST(FilterEditors, BetweenNeedsASecondValueStrictlyGreater) {
  EditorsWorld w;
  // The cast relies on a DOUBLE column getting the number editor, which the test of the kinds
  // establishes.
  auto* editor = static_cast<TfrmNumberEditor*>(w.Editor("DOUBLE"));
  EXPECT_FALSE(editor->Addon->isVisibleTo(editor));
  ChooseRelation(editor, table::prBW);
  EXPECT_TRUE(editor->Addon->isVisibleTo(editor));
  // Choosing a relation writes it to the criterion at once, before there are any values.
  EXPECT_EQ(w.params.GetItem(0)->Relation(), table::prBW);

  // Equal bounds (5 and 5), reversed bounds (6 and 5) and a missing second value are invalid. The
  // last row stays in the fields for the checks after the loop, so moving it changes what they
  // must expect.
  const struct {
    const char* Input;
    const char* Addon;
    bool Valid;
  } cases[] = {{"5", "5", false}, {"5", "6", true}, {"6", "5", false}, {"5", "", false}, {"-1.5", "0", true}};
  for (const auto& c : cases) {
    // Both fields are emptied first because keyClicks adds to the text already there.
    editor->Input->clear();
    editor->Addon->clear();
    QTest::keyClicks(editor->Input, EdText(c.Input));
    QTest::keyClicks(editor->Addon, EdText(c.Addon));
    EXPECT_EQ(editor->Valid(), c.Valid) << c.Input << ".." << c.Addon;
  }
  // The values typed last reached the criterion as they were typed.
  table::TVyxParam* param = w.params.GetItem(0);
  EXPECT_DOUBLE_EQ(param->Value().ToDouble(), -1.5);
  EXPECT_DOUBLE_EQ(param->Addon().ToDouble(), 0.0);
  // The readable condition is rebuilt on request: relation name, a space, then the two values
  // joined by three dots.
  editor->UpdateCondition();
  EXPECT_EQ(editor->ConditionText(), FilterRelationName(table::prBW) + EdText(" -1.5...0"));
}

TEST(FilterEditors, IsNullHidesTheInputsAndIsAlwaysValid) {
  EditorsWorld w;
  for (const char* column : {"ANSI", "DOUBLE", "DATE", "BOOL"}) {
    // Starts from equality so that the switch to "is null" has something to undo.
    TfrmFilterEditor* editor = w.Editor(column, table::prEQ);
    ChooseRelation(editor, table::prEN);
    EXPECT_FALSE(editor->InputBox->isVisibleTo(editor)) << column;
    EXPECT_TRUE(editor->Valid()) << column;
    table::TVyxParam* param = editor->Param();
    EXPECT_EQ(param->Relation(), table::prEN) << column;
    // This matters most for DATE, where loading has already written today's date: the switch has
    // to take that value out again.
    EXPECT_TRUE(param->Value().IsEmpty()) << column;
    editor->UpdateCondition();
    // The space after the relation name remains although no value follows it.
    EXPECT_EQ(editor->ConditionText(), FilterRelationName(table::prEN) + EdText(" ")) << column;
    delete editor;
  }
}

TEST(FilterEditors, DateCriterionWithoutValueIsWrittenDuringTheLoad) {
  EditorsWorld w;
  // No value is passed, so the date box has to start from a default.
  TfrmFilterEditor* editor = w.Editor("DATE");
  table::TVyxParam* param = w.params.GetItem(0);
  // At least one message must have arrived when the parameter already held a value; a message sent
  // before the write would count in Changed alone.
  EXPECT_GE(w.host.ChangedWithValue, 1);
  // The default shown is today's date, and it goes into the criterion without any action by the
  // user, so that what is displayed and what is filtered agree.
  EXPECT_DOUBLE_EQ(param->Value().ToDateTime(), rtl::Date());
  EXPECT_FALSE(param->Options().Contains(table::poPartial));
  EXPECT_TRUE(editor->Valid());
}

// One moment is loaded into three column types, and each keeps another part of it: DT the day,
// marked as partial, DATE the day without that mark, TIME the time of day.
TEST(FilterEditors, DateTimeFiltersByTheDayAndTimeByTheTimeOfDay) {
  EditorsWorld w;
  // 18 December 2026, 15:30.
  const double moment = rtl::FromQDateTime(QDateTime(QDate(2026, 12, 18), QTime(15, 30)));
  const double day = rtl::FromQDateTime(QDateTime(QDate(2026, 12, 18), QTime(0, 0)));
  // 30 December 1899 is day 0 of this date format, so what remains is the fraction of a day: 15.5
  // / 24, about 0.6458.
  const double time = rtl::FromQDateTime(QDateTime(QDate(1899, 12, 30), QTime(15, 30)));
  const struct {
    const char* Column;
    double Stored;
    bool Partial;
  } cases[] = {{"DT", day, true}, {"DATE", day, false}, {"TIME", time, false}};
  for (const auto& c : cases) {
    auto* editor = static_cast<TfrmDateTimeEditor*>(w.Editor(c.Column, table::prEQ, rtl::Variant::FromDate(moment)));
    table::TVyxParam* param = editor->Param();
    EXPECT_EQ(editor->TimeBoxes(), std::string(c.Column) == "TIME");
    // Called directly, because loading an existing value doesn't write it back and the parameter
    // would still hold the full moment.
    editor->StoreCriterion();
    EXPECT_DOUBLE_EQ(param->Value().ToDateTime(), c.Stored) << c.Column;
    EXPECT_EQ(param->Options().Contains(table::poPartial), c.Partial) << c.Column;
    delete editor;
  }
  // Between: the second day must come later.
  auto* editor = static_cast<TfrmDateTimeEditor*>(w.Editor("DT", table::prBW, rtl::Variant::FromDate(moment)));
  // The first value was loaded as 15:30 on the same date. Only days are compared, so the two
  // bounds are equal and between refuses them.
  editor->AddonDate->setDate(QDate(2026, 12, 18));
  EXPECT_FALSE(editor->Valid());
  editor->AddonDate->setDate(QDate(2026, 12, 19));
  EXPECT_TRUE(editor->Valid());
  // One day later is exactly 1 more, as the values count in days.
  EXPECT_DOUBLE_EQ(editor->Param()->Addon().ToDateTime(), day + 1);
}

TEST(FilterEditors, EmptyTextStoresNoValueAndIsNotValid) {
  EditorsWorld w;
  auto* editor = static_cast<TfrmStringEditor*>(w.Editor("ANSI", table::prCS));
  table::TVyxParam* param = w.params.GetItem(0);
  // The typing limit follows the column's display width, so text longer than the column shows
  // can't be entered.
  EXPECT_EQ(editor->Input->maxLength(), w.Column("ANSI")->DisplayWidth());
  QTest::keyClicks(editor->Input, EdText("SB"));
  EXPECT_EQ(param->Value().ToString(), EdText("SB"));
  EXPECT_TRUE(editor->Valid());
  // Selecting and pressing Delete goes through the keyboard as a user would, so the editor takes
  // it as an edit and clears the value.
  editor->Input->selectAll();
  QTest::keyClick(editor->Input, Qt::Key_Delete);
  // Deleting the text must leave the parameter without a value, not with an empty string as its
  // value.
  EXPECT_TRUE(param->Empty());
  EXPECT_TRUE(param->Value().IsEmpty());
  EXPECT_FALSE(editor->Valid());
  editor->UpdateCondition();
  // "<?>" stands in the condition where a value is needed and none is given.
  EXPECT_EQ(editor->ConditionText(), FilterRelationName(table::prCS) + EdText(" <?>"));
  // These two relations compare with nothing, so the empty field no longer matters.
  for (table::TVyxRelation r : {table::prEN, table::prNN}) {
    ChooseRelation(editor, r);
    EXPECT_TRUE(editor->Valid());
  }
  // A text set by the program is not a user's edit.
  const int changes = w.host.Changed;
  editor->Input->setText(EdText("GAZP"));
  EXPECT_EQ(w.host.Changed, changes);
}

TEST(FilterEditors, LoadingDoesNotWriteTheCriterion) {
  EditorsWorld w;
  int changes = 0;
  table::TVyxParam* param = w.params.Add();
  param->SetName(EdText("INT"));
  param->SetRelation(table::prGT);
  param->SetValue(rtl::Variant(7));
  // Attached after the relation and value are set, so the count covers what loading does and
  // nothing else.
  param->SetOnChange([&](rtl::TPersistent*) { ++changes; });
  // Built by hand because the world's Editor helper makes the parameter and loads it in one go,
  // leaving no moment to attach the handler in between.
  TfrmFilterEditor* editor = TfrmFilterEditor::CreateFor(&w.host, w.browser.get(), w.Column("INT"), QString());
  editor->SetParam(param);
  editor->setParent(&w.host);
  // A criterion that already has a value must come through loading without a notification; opening
  // an editor would otherwise count as changing the filter.
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(param->Relation(), table::prGT);
  EXPECT_EQ(param->Value().ToInt64(), 7);
  EXPECT_EQ(editor->cOperator->currentData().toInt(), int(table::prGT));
  EXPECT_EQ(static_cast<TfrmNumberEditor*>(editor)->Input->text(), EdText("7"));
}

TEST(FilterEditors, YesNoLoadsAndStoresABoolean) {
  EditorsWorld w;
  // A value that was never set and a null both show as No, so that one of the two buttons is
  // checked in each case.
  const struct {
    rtl::Variant Value;
    bool Yes;
  } cases[] = {{rtl::Variant(), false}, {rtl::Variant::Null(), false}, {rtl::Variant(true), true},
               {rtl::Variant(false), false}};
  for (const auto& c : cases) {
    auto* editor = static_cast<TfrmBooleanEditor*>(w.Editor("BOOL", table::prEQ, c.Value));
    EXPECT_EQ(editor->InputY->isChecked(), c.Yes);
    EXPECT_EQ(editor->InputN->isChecked(), !c.Yes);
    EXPECT_EQ(editor->FormatValue(), c.Yes ? EdText("Yes") : EdText("No"));
    delete editor;
  }
  auto* editor = static_cast<TfrmBooleanEditor*>(w.Editor("BOOL"));
  // From the No that an empty value gives, one click must reach the parameter as true without a
  // separate store call.
  editor->InputY->click();
  EXPECT_TRUE(editor->Param()->Value().ToBoolean());
}

TEST(FilterEditors, AloneHidesLabelAndButtonsAndBetweenEnlargesIt) {
  EditorsWorld w;
  TfrmFilterEditor* editor = TfrmFilterEditor::CreateFor(&w.host, w.browser.get(), w.Column("DOUBLE"), QString());
  table::TVyxParam* param = w.params.Add();
  param->SetName(EdText("DOUBLE"));
  // Set before the criterion is loaded, so the editor already stands alone when its layout is
  // first worked out.
  editor->SetAlone(true);
  editor->SetParam(param);
  editor->setParent(&w.host);
  EXPECT_FALSE(editor->FieldBox->isVisibleTo(editor));
  EXPECT_FALSE(editor->ButtonBox->isVisibleTo(editor));
  const int height = editor->height();
  // A band of zero height would let the height comparison below pass without any growth.
  ASSERT_GT(editor->BandSize(), 0);
  const int before = w.host.Changed;
  ChooseRelation(editor, table::prBW);
  EXPECT_TRUE(editor->Enlarged());
  EXPECT_EQ(editor->height(), height + editor->BandSize());
  // No event loop runs between the choice and this check, so the message is sent and handled at
  // once; the host can adjust its size to the new height.
  EXPECT_GT(w.host.Changed, before);
  ChooseRelation(editor, table::prEQ);
  // Going back must take away exactly the band that was added, or the editor would grow with each
  // switch to between.
  EXPECT_EQ(editor->height(), height);
}

TEST(FilterEditors, RemovePostsToTheOwnerAndPopupFinishesAtOnce) {
  EditorsWorld w;
  TfrmFilterEditor* editor = w.Editor("INT");
  editor->Remove->click();
  EXPECT_EQ(w.host.Removed, 0);  // posted, not sent
  // Only here does the message arrive. A host may free the editor in answer to it, and posting
  // lets the button's click finish first.
  QApplication::processEvents();
  EXPECT_EQ(w.host.Removed, 1);
  EXPECT_EQ(w.host.RemovedEditor, reinterpret_cast<int64_t>(editor));

  int finished = 0;
  // Any value other than 0 would do; it makes the reset by Popup visible.
  editor->SetEditResult(7);
  editor->OnFinished = [&](QObject* Sender) {
    ++finished;
    EXPECT_EQ(Sender, editor);
  };
  // This number editor has nothing to pop up, so OnFinished must be called before Popup returns,
  // with the editor as sender.
  editor->Popup(QPoint(), QPoint());
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(editor->EditResult(), 0);
}

TEST(FilterEditors, OwnerFreesAnEditorItDidNotParent) {
  EditorsWorld w;
  auto owner = std::make_unique<QWidget>();
  // A QPointer turns null when its object is destroyed, which lets the test watch both editors
  // without owning them. This one has no Qt parent, so Qt's own cleanup would not free it.
  QPointer<TfrmFilterEditor> loose = TfrmFilterEditor::CreateFor(owner.get(), w.browser.get(), w.Column("INT"), {});
  QPointer<TfrmFilterEditor> held = TfrmFilterEditor::CreateFor(owner.get(), w.browser.get(), w.Column("INT"), {});
  held->setParent(owner.get());
  // The owner must forget this editor here. If it still kept the pointer, the reset further down
  // would free it a second time.
  delete held.data();  // a host frees an editor it removes; the owner no longer does
  EXPECT_TRUE(held.isNull());
  ASSERT_FALSE(loose.isNull());
  // Destroying the owner has to free the editor that was never given a parent.
  owner.reset();
  EXPECT_TRUE(loose.isNull());
}

TEST(FilterEditors, StashedCriterionReachesTheFilterOnce) {
  EditorsWorld w;
  table::TVyxFilter filter;
  // An older criterion for the same column shows whether taking the stash replaces it or adds a
  // second one.
  filter.Params()->Add(EdText("ANSI"), rtl::Variant::FromWideString(EdText("OLD")));
  table::TVyxParam* param = w.params.Add();
  param->SetName(EdText("ANSI"));
  param->SetRelation(table::prCS);
  param->SetValue(rtl::Variant::FromWideString(EdText("SB")));

  TakeStashedCriterion(&filter);  // nothing kept yet
  EXPECT_EQ(filter.Params()->Find(EdText("ANSI"))->Value().ToString(), EdText("OLD"));

  StashColumnCriterion(param);
  // The stash must be a copy: this change comes after stashing and must not reach the filter.
  param->SetValue(rtl::Variant::FromWideString(EdText("changed later")));
  TakeStashedCriterion(&filter);
  // The count stays 1 because the stashed criterion takes the place of the one with the same name,
  // relation included.
  ASSERT_EQ(filter.Params()->Count(), 1);
  EXPECT_EQ(filter.Params()->Find(EdText("ANSI"))->Relation(), table::prCS);
  EXPECT_EQ(filter.Params()->Find(EdText("ANSI"))->Value().ToString(), EdText("SB"));

  // Taken once; a new name is added; a null argument drops the copy.
  filter.Params()->Find(EdText("ANSI"))->SetValue(rtl::Variant::FromWideString(EdText("X")));
  // A second take finds nothing, so the X just written stays; a stash that wasn't emptied would
  // bring back "SB".
  TakeStashedCriterion(&filter);
  EXPECT_EQ(filter.Params()->Find(EdText("ANSI"))->Value().ToString(), EdText("X"));
  // The same parameter under another name matches nothing in the filter, so taking it adds an
  // entry.
  param->SetName(EdText("WIDE"));
  StashColumnCriterion(param);
  TakeStashedCriterion(&filter);
  EXPECT_NE(filter.Params()->Find(EdText("WIDE")), nullptr);
  StashColumnCriterion(param);
  StashColumnCriterion(nullptr);
  TakeStashedCriterion(&filter);
  EXPECT_EQ(filter.Params()->Count(), 2);
}

}  // namespace
}  // namespace windows
