/*
 * Checks that a browse window's layout and filter survive being written to XML and read back, and
 * that missing or malformed XML ends in defined values. Tests build a TBrowseLayoutDouble over the
 * fixture's TLayoutStore, run it through the save and load functions, then inspect either the
 * double or the XML. The layout lives in the "Template" child, while the filter and the closed
 * mark sit on the window element itself, so SaveWindow and LoadWindow each call a layout function
 * and then a filter function. Written output is judged by xmllint, and reading is tested mostly
 * with literal XML, which can hold values the writer would not produce.
 */
#include "windows/browse_layout.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>

#include "browse_layout_double.h"
#include "foundation/style/color_schemes.h"
#include "table/params.h"
#include "table/view_filter.h"
#include "windows_test_helpers.h"

namespace windows::testing {
namespace {

using controls::dgoIndicator;
using controls::dgoRowHilight;
using controls::dgoRowLines;
using controls::dhoVisible;
using controls::dhoWordWrap;
using table::TVyxBrowseOptions;

QString Q(const char* Text) { return QString::fromUtf8(Text); }

// A window element as the desktop writer leaves it: the view layout in
// "Template", then the filter and the closed mark.
rtl::XmlDocument SaveWindow(TBrowseLayoutDouble& Window, TLayoutMode Mode = lmComplete) {
  rtl::XmlDocument doc(Q("Window"));
  SaveBrowseLayout(Window, doc.DocumentElement().EnsureElement(Q("Template")));
  SaveBrowseFilter(Window, doc.DocumentElement(), Mode);
  return doc;
}

void LoadWindow(TBrowseLayoutDouble& Window, const rtl::XmlNode& Node, TLayoutMode Mode = lmComplete) {
  LoadBrowseLayout(Window, Node.FirstChild(Q("Template")));
  LoadBrowseFilter(Window, Node, Mode);
}

rtl::XmlDocument Parse(const char* Text) {
  rtl::XmlDocument doc;
  doc.LoadFromText(Q(Text));
  return doc;
}

// One XPath 1.0 expression evaluated by xmllint on the written file.
QString XPath(const QString& File, const QString& Expression) {
  // No shell is involved: the expression travels as a single argument, so its brackets, quotes and
  // bars need no escaping.
  QProcess lint;
  lint.start(Q("xmllint"), {Q("--xpath"), Expression, File});
  lint.waitForFinished(30000);
  // xmllint ends its output with a newline, which would break the exact comparison. Its error
  // messages go to standard error, so a failed evaluation reads as empty text here.
  return QString::fromUtf8(lint.readAllStandardOutput()).trimmed();
}

// One row of the writing test: the browse options the window is built with, a change made to it
// afterwards, and what the file must then contain.
struct WriteCase {
  const char* name;
  TVyxBrowseOptions options;
  // May be null, which leaves the window exactly as its constructor made it.
  std::function<void(TBrowseLayoutDouble&)> setup;
  // Pairs of an XPath expression and the text xmllint prints for it.
  std::vector<std::pair<const char*, const char*>> expect;
};

// The application comes before the actions of the store.
struct WithApplication {
  WithApplication() { EnsureApplication(); }
};

// Base classes are constructed before members, so inheriting from WithApplication makes
// EnsureApplication run before data is built. As a member declared after data it would come too
// late.
class BrowseLayout : public ::testing::Test, private WithApplication {
protected:
  // Built anew for each test. Windows are local to the test bodies, so they are destroyed before
  // the store whose actions they point to.
  TLayoutStore data;
};

TEST_F(BrowseLayout, WritesOnlyDifferencesInItsOrderAndReadsThemBackToTheSameBytes) {
  // The skip covers the whole test, including the read-back comparison that does not need xmllint
  // itself.
  if (QStandardPaths::findExecutable(Q("xmllint")).isEmpty()) GTEST_SKIP() << "xmllint is not installed";
  // Expectations count attributes as well as reading them, because an option equal to its default
  // must be absent, not merely written with the default value.
  const WriteCase cases[] = {
      {"defaults",
       {},
       nullptr,
       {{"name(/Window/Template/*[1])", "Columns"},
        {"name(/Window/Template/*[2])", "Styles"},
        {"name(/Window/Template/*[3])", "Options"},
        {"name(/Window/Template/*[4])", "Order"},
        {"count(/Window/Template/*)", "4"},
        {"count(//Column)", "5"},
        {"string(//Column[4]/@Name)", "CLIENT.TEXT"},
        {"count(//Column/@Fixed | //Column/@Width)", "0"},
        {"count(//Styles/@HiliteStep)", "0"},
        // The word wrap added at binding is a difference from the header's defaults.
        {"string(//Options/Header/@WordWrap)", "1"},
        {"count(//Options/Header/@*)", "1"},
        {"count(//Options/Global)", "0"},
        {"string(//Order)", "ORDERNO"},
        {"count(/Window/Filter | /Window/@Closed)", "0"}}},
      {"the user's columns, mode, stripes and descendant options",
       {},
       [](TBrowseLayoutDouble& w) {
         // With the mode and the descendant option both set, "Mode" must come first in the
         // template and "Depth" last.
         w.SetBrowseMode(Q("Depth"));
         w.DescendantOption = Q("10");
         // Columns are written in grid order, so moving QUANTITY to index 0 makes it Column[1] in
         // the file.
         w.Column(Q("QUANTITY"))->SetIndex(0);
         // SetOptions replaces the whole set. Leaving out dcoVisible here would hide the column
         // and drop it from the file.
         w.Column(Q("QUANTITY"))->SetOptions({controls::dcoVisible, controls::dcoFixed});
         w.Column(Q("PRICE"))->SetWidth(121);
         // An empty set also removes dcoVisible. A hidden column is recorded by its absence, so
         // four of the five columns remain.
         w.Column(Q("SECCODE"))->SetOptions({});
         w.Grid()->SetHiliteStep(2);
       },
       {{"name(/Window/Template/*[1])", "Mode"},
        {"string(//Mode)", "Depth"},
        {"name(/Window/Template/*[last()])", "Depth"},
        {"count(//Column)", "4"},
        {"string(//Column[1]/@Name)", "QUANTITY"},
        {"string(//Column[1]/@Fixed)", "1"},
        {"count(//Column[@Fixed])", "1"},
        {"string(//Column[@Name='PRICE']/@Width)", "121"},
        {"count(//Column[@Width])", "1"},
        {"count(//Column[@Name='SECCODE'])", "0"},
        {"string(//Styles/@HiliteStep)", "2"}}},
      {"grid options against the defaults",
       {},
       [](TBrowseLayoutDouble& w) {
         // Starts from the current set so that only two flags differ: the indicator, off by
         // default, is written as 1, and the row lines, on by default, as 0. The untouched flags
         // must not appear.
         controls::TDrunGridOptions o = w.Grid()->Options();
         o.Include(dgoIndicator);
         o.Exclude(dgoRowLines);
         w.Grid()->SetOptions(o);
         w.Grid()->SetOptionsEx({controls::egoSkipRendering});
         // This set replaces the default one: without dhoVisible the header is written as Hidden,
         // dhoTinySize gives Tiny, and dropping the word wrap added at binding removes the
         // WordWrap attribute.
         w.Grid()->Header()->SetOptions({controls::dhoCombobox, controls::dhoAlwaysLeft, controls::dhoTinySize});
       },
       {{"string(//Global/@Indicator)", "1"},
        {"string(//Global/@RowLines)", "0"},
        {"string(//Global/@SkipRendering)", "1"},
        {"count(//Global/@ColLines | //Global/@FitWidth | //Global/@RowHilight)", "0"},
        {"string(//Header/@Hidden)", "1"},
        {"string(//Header/@Tiny)", "1"},
        {"count(//Header/@WordWrap)", "0"}}},
      {"only the skip-rendering switch differs",
       {},
       [](TBrowseLayoutDouble& w) { w.Grid()->SetOptionsEx({controls::egoSkipRendering}); },
       {{"count(//Global/@*)", "1"}, {"string(//Global/@SkipRendering)", "1"}}},
      {"row highlight by browse option, switched off by the user",
       {table::boRowHilight},
       [](TBrowseLayoutDouble& w) {
         // boRowHilight turns the highlight on by default, so switching it off is the difference
         // and must be stored as an explicit 0.
         controls::TDrunGridOptions o = w.Grid()->Options();
         o.Exclude(dgoRowHilight);
         w.Grid()->SetOptions(o);
       },
       {{"string(//Global/@RowHilight)", "0"}}},
      {"row highlight by browse option, kept",
       {table::boRowHilight},
       [](TBrowseLayoutDouble& w) { w.Grid()->Header()->SetOptions(w.DefaultHeaderOptions()); },
       {{"count(//Options/*)", "0"}}},
      {"no sorting, not stored",
       {table::boNoSorting, table::boNoStore},
       nullptr,
       {{"count(//Order)", "0"}, {"string(/Window/@Closed)", "1"}}},
      {"no default action chosen",
       {},
       [](TBrowseLayoutDouble& w) { w.SetDefaultAction(nullptr); },
       {{"count(//ContextMenu/@DefaultAction)", "1"}, {"string(//ContextMenu/@DefaultAction)", ""}}},
      {"another default action chosen",
       {},
       [this](TBrowseLayoutDouble& w) { w.SetDefaultAction(&data.buy); },
       {{"string(/Window/Template/ContextMenu/@DefaultAction)", "BuyOrder"}}},
      {"the design default kept",
       {},
       [](TBrowseLayoutDouble& w) { w.SetDefaultAction(w.DesignDefaultAction()); },
       {{"count(//ContextMenu)", "0"}}},
      {"a filter with parameters",
       {},
       [](TBrowseLayoutDouble& w) {
         // Switching the filter off does not keep it from being written: it has one parameter, so
         // the element appears with Active="0".
         table::TVyxFilter* filter = w.GetBrowseContext()->GetFilter();
         filter->Params()->Put(Q("SECCODE"), rtl::Variant(Q("SBER")));
         filter->SetActive(false);
       },
       {{"string(/Window/Filter/@Active)", "0"},
        {"count(/Window/Filter/Param)", "1"},
        {"string(/Window/Filter/Param/@Name)", "SECCODE"}}},
      {"customised styles",
       {},
       [](TBrowseLayoutDouble& w) {
         // Styles() is reached through the concrete class, so the double's styler has to be a
         // TZarelCustomStyler; the pointer is used without a null check.
         auto* styler = dynamic_cast<foundation::TZarelCustomStyler*>(w.GetBrowseContext()->GetStyler());
         styler->Styles()->Items()->Find(Q("Buy"))->SetValue(foundation::zcvBackColor, 0xFF00FF00);
         styler->Styles()->SetColor(0xFF0000FF);
       },
       {{"count(//Styles/Color)", "1"}, {"string(//Styles/Items/Item/@Name)", "Buy"}}},
  };
  // The cases overwrite the same file name in turn, and the directory is removed when the test
  // ends.
  QTemporaryDir dir;
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBrowseLayoutDouble window(data, c.options);
    if (c.setup) c.setup(window);
    const rtl::XmlDocument written = SaveWindow(window);
    const QString file = dir.filePath(Q("window.xml"));
    written.SaveToFile(file);
    for (const auto& [expression, expect] : c.expect)
      EXPECT_EQ(XPath(file, Q(expression)), Q(expect)) << expression << "\n" << written.Text().toStdString();

    // A fresh window of the same kind reads it back and writes the same bytes.
    TBrowseLayoutDouble reread(data, c.options);
    // Set by hand, so that the byte comparison does not depend on the reader restoring this field.
    reread.DescendantOption = window.DescendantOption;
    LoadWindow(reread, written.DocumentElement());
    // Comparing bytes also catches differences in order, or in attributes that the XPath
    // expressions do not ask about.
    EXPECT_EQ(SaveWindow(reread).SaveToBytes(), written.SaveToBytes());
  }
}

// Listed columns become visible in the order of the XML and the unlisted ones are hidden. Names
// match regardless of case and of a ".TEXT" suffix on either side.
TEST_F(BrowseLayout, ColumnsMatchByNameWithOrWithoutTheTextSuffix) {
  struct Case {
    const char* columns;
    QStringList visible;
  };
  // "SECCODE.TEXT" finds SECCODE and "client" finds CLIENT.TEXT. In the second row PRICE is listed
  // twice but counts once, at its first position, giving PRICE, ORDERNO.
  const Case cases[] = {
      {R"(<Column Name="SECCODE.TEXT"/><Column Name="client"/>)", {Q("SECCODE"), Q("CLIENT.TEXT")}},
      {R"(<Column Name="PRICE"/><Column Name="ORDERNO"/><Column Name="PRICE"/>)", {Q("PRICE"), Q("ORDERNO")}},
      // None of the table's columns: every column hidden.
      {R"(<Column Name="NOSUCH"/><Column Name=""/><Column Name=".TEXT"/><Column/>)", {}},
      // No "Column" at all, or no "Columns": nothing changes.
      {"", {Q("ORDERNO"), Q("SECCODE"), Q("PRICE"), Q("CLIENT.TEXT"), Q("QUANTITY")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    TBrowseLayoutDouble window(data, {});
    // The joined string is a temporary that lives until the end of this statement, so the pointer
    // stays valid while Parse reads it.
    const rtl::XmlDocument doc = Parse(("<Template><Columns>" + std::string(c.columns) + "</Columns></Template>").c_str());
    LoadBrowseLayout(window, doc.DocumentElement());
    EXPECT_EQ(window.VisibleColumns(), c.visible);
  }
  TBrowseLayoutDouble window(data, {});
  LoadBrowseLayout(window, Parse("<Template/>").DocumentElement());
  EXPECT_EQ(window.VisibleColumns().size(), 5);
}

TEST_F(BrowseLayout, ColumnWidthsAndFixingTakeOnlySoundValues) {
  TBrowseLayoutDouble window(data, {});
  // Gives the column a width of its own first, so the test shows that the unusable "-20" clears it
  // instead of leaving 300 in place.
  window.Column(Q("QUANTITY"))->SetWidth(300);
  // PRICE carries good values. The others cover text, a negative number, a number beyond the range
  // of a 32-bit int, and one that is readable but too wide.
  const rtl::XmlDocument doc = Parse(R"(<Template><Columns>
      <Column Name="PRICE" Width="150" Fixed="1"/><Column Name="SECCODE" Width="abc" Fixed="yes"/>
      <Column Name="QUANTITY" Width="-20"/><Column Name="ORDERNO" Width="99999999999"/><Column Name="CLIENT.TEXT" Width="20000"/></Columns></Template>)");
  LoadBrowseLayout(window, doc.DocumentElement());
  EXPECT_EQ(window.VisibleColumns(),
            QStringList({Q("PRICE"), Q("SECCODE"), Q("QUANTITY"), Q("ORDERNO"), Q("CLIENT.TEXT")}));
  EXPECT_EQ(window.Column(Q("PRICE"))->Width(), 150);
  EXPECT_TRUE(window.Column(Q("PRICE"))->Options().Contains(controls::dcoFixed));
  // "yes" does not count as set, and the bad attributes do not cost the column its place among the
  // visible ones.
  EXPECT_FALSE(window.Column(Q("SECCODE"))->Options().Contains(controls::dcoFixed));
  for (const char* name : {"SECCODE", "QUANTITY", "ORDERNO"})
    EXPECT_FALSE(window.Column(Q(name))->CustomWidth()) << name;
  // 20000 is a usable number, so it is cut down to the column's maximum rather than discarded like
  // the three above.
  EXPECT_EQ(window.Column(Q("CLIENT.TEXT"))->Width(), window.Column(Q("CLIENT.TEXT"))->MaxWidth());
}

// Loading sets the options outright instead of merging them into the window's current state:
// whatever is missing or unreadable goes back to its default.
TEST_F(BrowseLayout, MissingOrUnreadableOptionsGiveTheDefaults) {
  struct Case {
    const char* layout;
    TVyxBrowseOptions options;
    controls::TDrunHeaderOptions header;
    bool indicator, rowLines, rowHilight;
    int step;
  };
  // The default has no dhoWordWrap, although a new window gets it at binding. A bare template must
  // therefore remove it, which is why the writer stores WordWrap="1" for an untouched window.
  const controls::TDrunHeaderOptions header{dhoVisible, controls::dhoCombobox, controls::dhoAlwaysLeft};
  const controls::TDrunHeaderOptions wrapped{dhoVisible, controls::dhoCombobox, controls::dhoAlwaysLeft, dhoWordWrap};
  // The highlight's default follows boRowHilight, and a stored 0 overrides that. With
  // boMultiSelect a stored 1 has no effect. Steps of "-4" and "two" both end as 0.
  const Case cases[] = {
      {"<Template/>", {}, header, false, true, false, 0},
      {R"(<Template><Options><Header WordWrap="1"/><Global Indicator="1" RowLines="0" RowHilight="1"/></Options>
          <Styles HiliteStep="3"/></Template>)",
       {}, wrapped, true, false, true, 3},
      {R"(<Template><Options><Header WordWrap="x"/><Global Indicator="?" RowLines=""/></Options>
          <Styles HiliteStep="-4"/></Template>)",
       {}, header, false, true, false, 0},
      {R"(<Template><Options><Global RowHilight="1"/></Options><Styles HiliteStep="two"/></Template>)",
       {table::boMultiSelect}, header, false, true, false, 0},
      {R"(<Template><Options><Global RowHilight="0"/></Options></Template>)", {table::boRowHilight}, header, false, true,
       false, 0},
      {"<Template/>", {table::boRowHilight}, header, false, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    TBrowseLayoutDouble window(data, c.options);
    // A starting step that no case expects, so a result of 0 proves that loading reset it.
    window.Grid()->SetHiliteStep(5);
    LoadBrowseLayout(window, Parse(c.layout).DocumentElement());
    EXPECT_EQ(window.Grid()->Header()->Options(), c.header);
    EXPECT_EQ(window.Grid()->Options().Contains(dgoIndicator), c.indicator);
    EXPECT_EQ(window.Grid()->Options().Contains(dgoRowLines), c.rowLines);
    EXPECT_EQ(window.Grid()->Options().Contains(dgoRowHilight), c.rowHilight);
    EXPECT_EQ(window.Grid()->HiliteStep(), c.step);
    // Loading reports its options once, even when the template is empty.
    EXPECT_EQ(window.OptionsLoaded, 1);
  }
}

TEST_F(BrowseLayout, ModeAndOrderAreReadAsTheWindowKindAllows) {
  TBrowseLayoutDouble window(data, {});
  LoadBrowseLayout(window, Parse("<Template><Mode>Depth</Mode><Order>PRICE desc</Order></Template>").DocumentElement());
  EXPECT_EQ(window.BrowseMode(), Q("Depth"));
  // A template without "Mode" resets the mode to empty rather than keeping "Depth", and this
  // counts as the second mode change.
  LoadBrowseLayout(window, Parse("<Template/>").DocumentElement());
  EXPECT_EQ(window.BrowseMode(), QString());
  EXPECT_EQ(window.ModeChanges, 2);
  // A missing order applies the context's current one.
  EXPECT_EQ(window.AppliedOrders, std::vector<QString>({Q("PRICE desc"), Q("PRICE desc")}));

  TBrowseLayoutDouble unsorted(data, {table::boNoSorting});
  LoadBrowseLayout(unsorted, Parse("<Template><Order>PRICE</Order></Template>").DocumentElement());
  // With boNoSorting the stored order is not applied at all, not even as a fallback to the
  // context's current one.
  EXPECT_TRUE(unsorted.AppliedOrders.empty());
}

TEST_F(BrowseLayout, DefaultActionIsMatchedByNameEmptyMeansNoneMissingMeansTheContexts) {
  struct Case {
    const char* layout;
    QAction* expect;
  };
  // "buyorder" finds BuyOrder despite its case. A name that matches no action gives none, the same
  // as an empty one, while a missing attribute or element brings back the context's default,
  // data.withdraw.
  const Case cases[] = {
      {R"(<Template><ContextMenu DefaultAction="buyorder"/></Template>)", &data.buy},
      {R"(<Template><ContextMenu DefaultAction=""/></Template>)", nullptr},
      {R"(<Template><ContextMenu DefaultAction="SellOrder"/></Template>)", nullptr},
      {R"(<Template><ContextMenu/></Template>)", &data.withdraw},
      {"<Template/>", &data.withdraw},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    TBrowseLayoutDouble window(data, {});
    // The window starts with an action other than the expected one, so that a load which did
    // nothing would fail. The next line does the same for the case that expects data.buy.
    window.SetDefaultAction(&data.buy);
    if (c.expect == &data.buy) window.SetDefaultAction(nullptr);
    LoadBrowseLayout(window, Parse(c.layout).DocumentElement());
    EXPECT_EQ(window.DefaultAction(), c.expect);
  }
  // A window whose default action is fixed keeps it.
  TBrowseLayoutDouble fixed(data, {});
  // With customising off, the default action is neither read nor written: it stays data.buy
  // through the load, and the saved template has no "ContextMenu".
  fixed.Customizable = false;
  fixed.SetDefaultAction(&data.buy);
  LoadBrowseLayout(fixed, Parse("<Template/>").DocumentElement());
  EXPECT_EQ(fixed.DefaultAction(), &data.buy);
  EXPECT_EQ(SaveWindow(fixed).DocumentElement().FirstChild(Q("Template")).FirstChild(Q("ContextMenu")), rtl::XmlNode());
}

TEST_F(BrowseLayout, ColumnsReadWithoutATableAreWrittenBackUnchanged) {
  // With no table there are no columns to apply the layout to, so the window has to hold on to
  // what it read and write that out on the next save.
  TBrowseLayoutDouble late(data, {}, /*WithTable=*/false);
  const char* columns = R"(<Columns><Column Name="PRICE" Width="80"/><Column Name="LATER" Fixed="1"/></Columns>)";
  // What the reader does not take (here an element and an attribute of
  // other names) is not carried along.
  const char* stored = R"(<Columns Sort="1"><Column Name="PRICE" Width="80" Colour="red"/><Note/>
      <Column Name="LATER" Fixed="1"><Note/></Column></Columns>)";
  LoadBrowseLayout(late, Parse((std::string("<Template>") + stored + "</Template>").c_str()).DocumentElement());
  const rtl::XmlDocument saved = SaveWindow(late);
  const rtl::XmlNode written = saved.DocumentElement().FirstChild(Q("Template")).FirstChild(Q("Columns"));
  // Both sides pass through Text(), so differences in the literals' spacing do not matter. LATER
  // survives because there is no table yet to check the name against.
  EXPECT_EQ(written.Clone().Text(), Parse(columns).Text());

  // Once the table is there the kept node is applied like any other.
  TBrowseLayoutDouble bound(data, {});
  // Now the names meet real columns: LATER matches none and is dropped, so PRICE alone stays
  // visible, with its stored width of 80.
  LoadBrowseLayout(bound, SaveWindow(late).DocumentElement().FirstChild(Q("Template")));
  EXPECT_EQ(bound.VisibleColumns(), QStringList({Q("PRICE")}));
  EXPECT_EQ(bound.Column(Q("PRICE"))->Width(), 80);
}

TEST_F(BrowseLayout, FilterReplacesTheContextsThenDropsWhatTheTableCannotTest) {
  // Of the four parameters NOSUCH goes because the table has no such column, and PRICE because the
  // test declares it unfilterable. The third survivor candidate names two columns joined by a
  // semicolon, both testable, and is kept whole.
  const char* stored = R"(<Window><Filter Active="0">
      <Param Name="SECCODE"><Value>SBER</Value></Param><Param Name="NOSUCH"><Value>1</Value></Param>
      <Param Name="PRICE"><Value>10</Value></Param><Param Name="CLIENT.TEXT;SECCODE"><Value>A</Value></Param>
      </Filter></Window>)";
  struct Case {
    const char* window;
    TLayoutMode mode;
    QStringList params;
    bool active;
  };
  const Case cases[] = {
      {stored, lmComplete, {Q("SECCODE"), Q("CLIENT.TEXT;SECCODE")}, false},
      {stored, lmLastUsed, {Q("SECCODE"), Q("CLIENT.TEXT;SECCODE")}, false},
      // A template leaves the filter alone, as does a window without "Filter"
      // or one whose filter cannot be read.
      {stored, lmTemplate, {Q("QUANTITY")}, true},
      {"<Window/>", lmComplete, {Q("QUANTITY")}, true},
      {R"(<Window><Filter><Param Name="SECCODE"><Relate>x</Relate></Param></Filter></Window>)", lmComplete,
       {Q("QUANTITY")}, true},
      {R"(<Window><Filter><Param Name="SECCODE"/></Filter></Window>)", lmComplete, {Q("SECCODE")}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    TBrowseLayoutDouble window(data, {});
    window.Unfilterable = {Q("PRICE")};
    table::TVyxFilter* filter = window.GetBrowseContext()->GetFilter();
    // An existing parameter and an active filter show which cases replace the context's filter and
    // which leave it alone.
    filter->Params()->Put(Q("QUANTITY"), rtl::Variant(5));
    filter->SetActive(true);
    int changes = 0;
    // Attached after the preparation above, so the count covers the load alone.
    filter->SetOnChange([&changes](auto*) { ++changes; });
    LoadBrowseFilter(window, Parse(c.window).DocumentElement(), c.mode);
    QStringList names;
    for (int i = 0; i < filter->Params()->Count(); ++i) names << filter->Params()->GetItem(i)->Name();
    EXPECT_EQ(names, c.params);
    EXPECT_EQ(filter->Active(), c.active);
    // Replacing, pruning and switching the filter must reach listeners as a single change at most.
    // Cases that leave the filter untouched may report none.
    EXPECT_LE(changes, 1);
  }
}

TEST_F(BrowseLayout, AFilterWithoutParametersAndATemplateWriteNoFilter) {
  // boNoStore would normally add the "Closed" mark, so its absence below shows that template mode
  // leaves it out along with the filter.
  TBrowseLayoutDouble window(data, {table::boNoStore});
  EXPECT_FALSE(SaveWindow(window).DocumentElement().FirstChild(Q("Filter")));
  window.GetBrowseContext()->GetFilter()->Params()->Put(Q("SECCODE"), rtl::Variant(Q("SBER")));
  const rtl::XmlDocument templ = SaveWindow(window, lmTemplate);
  EXPECT_FALSE(templ.DocumentElement().FirstChild(Q("Filter")));
  EXPECT_FALSE(templ.DocumentElement().HasAttribute(Q("Closed")));
  // The same window in last-used mode does write its filter, so the missing element above comes
  // from the mode and not from the window's state.
  EXPECT_TRUE(SaveWindow(window, lmLastUsed).DocumentElement().FirstChild(Q("Filter")));
}

TEST_F(BrowseLayout, WritingAgainIntoTheSameNodeReplacesTheEarlierLayout) {
  TBrowseLayoutDouble window(data, {});
  // The mode and the cleared default action both differ from the defaults, so the first save
  // writes a "Mode" and a "ContextMenu" element.
  window.SetBrowseMode(Q("Depth"));
  window.SetDefaultAction(nullptr);
  rtl::XmlDocument doc(Q("Template"));
  SaveBrowseLayout(window, doc.DocumentElement());
  // Back at the defaults, neither element is due any more. The second save into the same node has
  // to remove them, not just skip writing them.
  window.SetBrowseMode(QString());
  window.SetDefaultAction(window.DesignDefaultAction());
  SaveBrowseLayout(window, doc.DocumentElement());
  // A window that never had those settings supplies the expected bytes, so leftovers or a changed
  // element order would show up.
  TBrowseLayoutDouble fresh(data, {});
  rtl::XmlDocument expect(Q("Template"));
  SaveBrowseLayout(fresh, expect.DocumentElement());
  EXPECT_EQ(doc.SaveToBytes(), expect.SaveToBytes());
}

}  // namespace
}  // namespace windows::testing
