/*
 * Moves a table window's view settings between the live window and XML nodes, in one save path and
 * one load path, plus a separate pair for the filter. SaveBrowseLayout removes earlier elements
 * and then calls the Write helpers; LoadBrowseLayout brackets the grid and calls the matching Read
 * helpers, mode and columns first because the sort order is resolved against them. The two sides
 * share only the element and attribute names and the window's defaults: what a save leaves out, a
 * load takes from those defaults. Column settings read before a table exists are parked in
 * ColumnsLayout and written back from there.
 */
#include "windows/browse_layout.h"

#include <QAction>
#include <QList>
#include <QStringList>
#include <algorithm>

#include "controls/grid/grid_columns.h"
#include "foundation/style/color_schemes.h"
#include "foundation/style/color_schemes_xml.h"
#include "rtl/ascii.h"
#include "rtl/scope_guard.h"
#include "rtl/xml_document.h"
#include "table/column.h"
#include "table/params.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view_filter.h"
#include "table/xml_filters.h"
#include "table_actions/action_group.h"
#include "table_actions/contained_action.h"

namespace windows {

namespace {

using controls::TDrunColumnOptions;
using controls::TDrunGridOptions;
using controls::TDrunHeaderOptions;
using controls::TVyxGridOptions;

QString S(const char* Text) { return QString::fromLatin1(Text); }

// SaveBrowseLayout clears a node by this list before writing. An element name that it starts to
// write must be added here too, or a second save into the same node would leave the old element
// beside the new one.
const char* const kLayoutElements[] = {"Mode", "Columns", "Styles", "Options", "Order", "ContextMenu"};
const QString kTextSuffix = QStringLiteral(".TEXT");

// Null has three causes: no context, no styler, or a styler of another class (dynamic_cast also
// turns a null styler into null). Callers treat all three alike and leave custom styles out.
foundation::TZarelCustomStyles* StylesOf(table::IVyxBrowseContext* Context) {
  if (!Context) return nullptr;
  auto* styler = dynamic_cast<foundation::TZarelCustomStyler*>(Context->GetStyler());
  return styler ? styler->Styles() : nullptr;
}

// A switch stored as an attribute: present, it says the state ("1"/"0" and
// what the document model reads as true or false); absent or unreadable, the
// default holds.
template <class Set, class Flag>
void ReadSwitch(const rtl::XmlNode& Node, const char* Name, Set& Options, Flag Value) {
  // Options must arrive filled with the defaults, because the flag's present state is the
  // fallback. With the flag on by default, "0" takes it out and a missing attribute keeps it in.
  if (Node.BoolAttribute(S(Name), Options.Contains(Value)))
    Options.Include(Value);
  else
    Options.Exclude(Value);
}

// ---- writing ---------------------------------------------------------------------

void WriteColumns(IBrowseLayoutTarget& Window, table::TVyxTable* Table, const rtl::XmlNode& Node) {
  // While there is no table the grid's columns say nothing about the user's choice, so the parked
  // element is copied back unchanged. Without this, saving a window that was never bound would
  // lose its stored columns.
  const rtl::XmlDocument& kept = Window.ColumnsLayout();
  if (!Table && kept.DocumentElement()) {
    Node.AppendCopy(kept.DocumentElement());
    return;
  }
  const rtl::XmlNode columns = Node.AppendElement(S("Columns"));
  controls::TVyxGridColumns* grid = Window.Grid()->Columns();
  for (int i = 0; i < grid->Count(); ++i) {
    controls::TVyxGridColumn* column = grid->Items(i);
    // Hidden columns are left out altogether; ReadColumns hides whatever is not named. The element
    // order is the grid's column order, and reading relies on it for the positions.
    if (!column->Visible()) continue;
    const rtl::XmlNode item = columns.AppendElement(S("Column"));
    item.SetAttribute(S("Name"), column->Mapping());
    if (column->Options().Contains(controls::dcoFixed)) item.SetBoolAttribute(S("Fixed"), true);
    // A width is stored only when the column has a custom one, so the others go on following their
    // default width.
    if (column->CustomWidth()) item.SetIntAttribute(S("Width"), column->Width());
  }
}

void WriteStyles(IBrowseLayoutTarget& Window, table::IVyxBrowseContext* Context, const rtl::XmlNode& Node) {
  const rtl::XmlNode styles = Node.AppendElement(S("Styles"));
  if (foundation::TZarelCustomStyles* own = StylesOf(Context)) foundation::XmlWriteStyles(styles, own);
  // The step belongs to the grid, not to the custom styles, so it is written even when the context
  // has no styles of its own. Zero is not written, since a missing attribute reads as 0.
  const int step = Window.Grid()->HiliteStep();
  if (step > 0) styles.SetIntAttribute(S("HiliteStep"), step);
}

void WriteOptions(IBrowseLayoutTarget& Window, const rtl::XmlNode& Node) {
  controls::TVyxGrid* grid = Window.Grid();
  const rtl::XmlNode options = Node.AppendElement(S("Options"));

  const TDrunHeaderOptions header = grid->Header()->Options();
  // The whole element is skipped while the header matches its defaults. Inside it, an attribute
  // appears only for a state that departs from a plain visible header.
  if (header != Window.DefaultHeaderOptions()) {
    const rtl::XmlNode item = options.AppendElement(S("Header"));
    if (!header.Contains(controls::dhoVisible)) item.SetBoolAttribute(S("Hidden"), true);
    if (header.Contains(controls::dhoWordWrap)) item.SetBoolAttribute(S("WordWrap"), true);
    if (header.Contains(controls::dhoTinySize)) item.SetBoolAttribute(S("Tiny"), true);
  }

  const TDrunGridOptions defaults = Window.DefaultGridOptions();
  const TDrunGridOptions current = grid->Options();
  const TVyxGridOptions extra = grid->OptionsEx();
  // One differing flag is enough to write the element, and then the attributes below describe the
  // current state flag by flag, not the difference itself.
  if (current != defaults || extra != Window.DefaultGridOptionsEx()) {
    const rtl::XmlNode item = options.AppendElement(S("Global"));
    if (!current.Contains(controls::dgoColLines)) item.SetBoolAttribute(S("ColLines"), false);
    if (!current.Contains(controls::dgoRowLines)) item.SetBoolAttribute(S("RowLines"), false);
    if (current.Contains(controls::dgoIndicator)) item.SetBoolAttribute(S("Indicator"), true);
    if (current.Contains(controls::dgoFitWidth)) item.SetBoolAttribute(S("FitWidth"), true);
    if (!current.Contains(controls::dgoMultiSelect)) {
      // A window whose browse options switch the row highlight on by default
      // must remember that the user switched it off, or it comes back on.
      if (current.Contains(controls::dgoRowHilight))
        item.SetBoolAttribute(S("RowHilight"), true);
      else if (defaults.Contains(controls::dgoRowHilight))
        item.SetBoolAttribute(S("RowHilight"), false);
    }
    if (extra.Contains(controls::egoSkipRendering)) item.SetBoolAttribute(S("SkipRendering"), true);
  }
}

// ---- reading ---------------------------------------------------------------------

// The grid column a stored name means: the name itself, else the name without
// ".TEXT" or with it added (a field shown by its looked-up text or by its code).
controls::TVyxGridColumn* FindStoredColumn(controls::TVyxGridColumns* Columns, const QString& Name) {
  // An empty name must stop here: with the suffix added it would turn into a search for ".TEXT".
  if (Name.isEmpty()) return nullptr;
  if (controls::TVyxGridColumn* column = Columns->Find(Name)) return column;
  // The size test comes first because QStringView::last requires at least that many characters.
  // "City.TEXT" is retried as "City" and "City" as "City.TEXT"; the bare name ".TEXT" leaves an
  // empty string, which gives null instead of a search.
  const bool hasSuffix = Name.size() >= kTextSuffix.size() &&
                         rtl::SameAsciiText(QStringView(Name).last(kTextSuffix.size()), kTextSuffix);
  const QString other = hasSuffix ? Name.chopped(kTextSuffix.size()) : Name + kTextSuffix;
  return other.isEmpty() ? nullptr : Columns->Find(other);
}

void ReadColumns(IBrowseLayoutTarget& Window, table::TVyxTable* Table, const rtl::XmlNode& Node) {
  const rtl::XmlNode stored = Node.FirstChild(S("Columns"));
  if (!stored) return;
  rtl::XmlDocument& kept = Window.ColumnsLayout();
  if (!Table) {
    // Kept as the reader will take it once a table is there: each "Column"
    // with its three attributes, values untouched. Elements and attributes
    // of other names would only ride along, and a name the settings file's
    // code page cannot spell would make the whole desktop unsavable.
    kept = rtl::XmlDocument(S("Columns"));
    const rtl::XmlNode copy = kept.DocumentElement();
    for (const rtl::XmlNode& item : stored.Elements(S("Column"))) {
      const rtl::XmlNode column = copy.AppendElement(S("Column"));
      for (const char* name : {"Name", "Fixed", "Width"})
        if (item.HasAttribute(S(name))) column.SetAttribute(S(name), item.Attribute(S(name)));
    }
    return;
  }
  // An element without any "Column" changes nothing: hiding all columns and then placing none
  // would leave an empty grid.
  const QList<rtl::XmlNode> items = stored.Elements(S("Column"));
  if (items.isEmpty()) return;
  // From here on the live columns carry the layout, so the parked copy is dropped and cannot be
  // written back later in place of newer settings.
  kept.Clear();
  // Must come before the columns are fetched and walked, since it builds them from the table when
  // that has not happened yet.
  Window.CheckColumns();
  controls::TVyxGridColumns* columns = Window.Grid()->Columns();
  const TDrunColumnOptions hidden = Window.DefaultColumnOptions();
  // Everything is hidden first and the loop below switches on only the columns it finds, so a
  // table column that the layout does not name ends up hidden.
  for (int i = 0; i < columns->Count(); ++i) columns->Items(i)->SetOptions(hidden);
  // Counts the columns placed so far, which occupy positions 0 to next - 1. For the stored names
  // A, B, A the first two go to 0 and 1; the second A then has index 0, below next = 2, and is
  // skipped. Unknown names use up no position.
  int next = 0;
  for (const rtl::XmlNode& item : items) {
    controls::TVyxGridColumn* column = FindStoredColumn(columns, item.Attribute(S("Name")));
    // A column placed already (named twice) stays where it was put first.
    if (!column || column->Index() < next) continue;
    column->SetIndex(next++);
    TDrunColumnOptions options = hidden;
    options.Include(controls::dcoVisible);
    if (item.BoolAttribute(S("Fixed"), false)) options.Include(controls::dcoFixed);
    column->SetOptions(options);
    const int width = item.IntAttribute(S("Width"), 0);
    if (width > 0) {
      column->SetWidth(width);
    } else {
      // No width, or none that makes sense: the default, recomputed by the
      // grid's next layout.
      column->SetWidth(column->DefaultWidth());
      column->ResetWidth();
    }
  }
}

void ReadStyles(IBrowseLayoutTarget& Window, table::IVyxBrowseContext* Context, const rtl::XmlNode& Node) {
  const rtl::XmlNode stored = Node.FirstChild(S("Styles"));
  // The styles are touched only when the layout has a "Styles" element and the context has custom
  // styles. A layout without the element leaves them as they are, whereas an empty element resets
  // them.
  if (foundation::TZarelCustomStyles* own = stored ? StylesOf(Context) : nullptr) {
    // Replaced, not merged: items the layout does not mention go back to their origin.
    own->BeginChanges();
    // The guard closes the change bracket even if reading the styles throws, and keeps the reset
    // and the reading within one bracket.
    const rtl::ScopeGuard leave([own] { own->LeaveChanges(); });
    own->Reset();
    foundation::XmlReadStyles(stored, own);
  }
  // Runs without a styler too. A missing attribute gives 0 and a negative number typed by hand is
  // raised to 0.
  Window.Grid()->SetHiliteStep(std::max(0, stored.IntAttribute(S("HiliteStep"), 0)));
}

void ReadOptions(IBrowseLayoutTarget& Window, const rtl::XmlNode& Node) {
  controls::TVyxGrid* grid = Window.Grid();
  const rtl::XmlNode options = Node.FirstChild(S("Options"));

  const rtl::XmlNode header = options.FirstChild(S("Header"));
  // Starts from the defaults, not from the grid's current state, so loading a layout without
  // "Header" puts the header back to its defaults. The same holds for both option sets below.
  TDrunHeaderOptions headerOptions = Window.DefaultHeaderOptions();
  if (header.BoolAttribute(S("Hidden"), false)) headerOptions.Exclude(controls::dhoVisible);
  if (header.BoolAttribute(S("WordWrap"), false)) headerOptions.Include(controls::dhoWordWrap);
  if (header.BoolAttribute(S("Tiny"), false)) headerOptions.Include(controls::dhoTinySize);
  grid->Header()->SetOptions(headerOptions);

  const rtl::XmlNode global = options.FirstChild(S("Global"));
  TDrunGridOptions gridOptions = Window.DefaultGridOptions();
  ReadSwitch(global, "Indicator", gridOptions, controls::dgoIndicator);
  ReadSwitch(global, "FitWidth", gridOptions, controls::dgoFitWidth);
  // Mirrors the writing side, which stores the row highlight only for grids without multiple
  // selection; otherwise the default stays.
  if (!gridOptions.Contains(controls::dgoMultiSelect)) ReadSwitch(global, "RowHilight", gridOptions, controls::dgoRowHilight);
  ReadSwitch(global, "ColLines", gridOptions, controls::dgoColLines);
  ReadSwitch(global, "RowLines", gridOptions, controls::dgoRowLines);
  grid->SetOptions(gridOptions);

  TVyxGridOptions extra = Window.DefaultGridOptionsEx();
  ReadSwitch(global, "SkipRendering", extra, controls::egoSkipRendering);
  grid->SetOptionsEx(extra);
}

void ReadDefaultAction(IBrowseLayoutTarget& Window, table::IVyxBrowseContext* Context, const rtl::XmlNode& Node) {
  if (!Window.DefaultActionCustomizable()) return;
  const rtl::XmlNode menu = Node.FirstChild(S("ContextMenu"));
  // Three cases are kept apart. Without the attribute the context's own default applies; an empty
  // one means that the user chose to have none; a name is looked up among the context's actions,
  // and one that is not found gives none, not the context's default.
  if (!menu.HasAttribute(S("DefaultAction"))) {
    Window.SetDefaultAction(Window.DesignDefaultAction());
    return;
  }
  const QString name = menu.Attribute(S("DefaultAction"));
  QAction* found = nullptr;
  if (table::TVyxActionItems* items = Context && !name.isEmpty() ? Context->GetItems() : nullptr) {
    for (int i = 0; i < items->Count() && !found; ++i) {
      QAction* action = items->GetItem(i)->Action();
      if (action && rtl::SameAsciiText(action->objectName(), name)) found = action;
    }
  }
  Window.SetDefaultAction(found);
}

// The column a filter parameter tests: the first of the names it joins with ";".
table::TVyxColumn* ParamColumn(table::TVyxTable* Table, const table::TVyxParam* Param) {
  // For a parameter named "CODE;NAME" this tests the column CODE. An empty first part gives null,
  // which makes ReadBrowseFilter delete the parameter.
  const QString name = Param->Name().section(QLatin1Char(';'), 0, 0);
  return name.isEmpty() ? nullptr : Table->Columns()->Find(name);
}

}  // namespace

void SaveBrowseLayout(IBrowseLayoutTarget& Window, const rtl::XmlNode& Node) {
  if (!Node) return;
  // Elements of an earlier layout in the same node go: the order of writing
  // is the order of the file, and a part not written now must not survive.
  for (const char* name : kLayoutElements)
    while (Node.RemoveChild(S(name))) {
    }
  // The reference is held to the end of the function, because the table pointer below is borrowed
  // from the context.
  const rtl::Ref<table::IVyxBrowseContext> context = Window.GetBrowseContext();
  table::TVyxTable* table = context ? context->GetTable() : nullptr;

  const QString mode = Window.BrowseMode();
  if (!mode.isEmpty()) Node.AppendElement(S("Mode")).SetText(mode);
  WriteColumns(Window, table, Node);
  WriteStyles(Window, context.get(), Node);
  WriteOptions(Window, Node);
  // Where sorting is not allowed no order is stored, and LoadBrowseLayout makes the same test
  // before applying one.
  if (context && !context->GetOptions().Contains(table::boNoSorting))
    Node.AppendElement(S("Order")).SetText(context->GetOrder());
  if (Window.DefaultActionCustomizable()) {
    QAction* chosen = Window.DefaultAction();
    // Written only when the choice differs from the context's default. A null choice is stored as
    // an empty name, which ReadDefaultAction tells apart from a missing attribute.
    if (chosen != Window.DesignDefaultAction())
      Node.AppendElement(S("ContextMenu")).SetAttribute(S("DefaultAction"), chosen ? chosen->objectName() : QString());
  }
  Window.SaveOptions(Node);
}

void LoadBrowseLayout(IBrowseLayoutTarget& Window, const rtl::XmlNode& Node) {
  if (!Node) return;
  controls::TVyxGrid* grid = Window.Grid();
  grid->LaunchLayout();
  // Guards run in reverse order of declaration, so EndUpdate comes before FinishLayout, also when
  // a step below throws.
  const rtl::ScopeGuard finish([grid] { grid->FinishLayout(); });
  grid->BeginUpdate();
  const rtl::ScopeGuard end([grid] { grid->EndUpdate(); });

  const rtl::Ref<table::IVyxBrowseContext> context = Window.GetBrowseContext();
  table::TVyxTable* table = context ? context->GetTable() : nullptr;

  // Comes first because a changed mode makes the window check its columns and bind the grid again,
  // which would otherwise disturb the columns read next.
  Window.SetBrowseMode(Node.FirstChild(S("Mode")).Text());
  ReadColumns(Window, table, Node);
  ReadStyles(Window, context.get(), Node);
  ReadOptions(Window, Node);
  if (context && !context->GetOptions().Contains(table::boNoSorting)) {
    const rtl::XmlNode order = Node.FirstChild(S("Order"));
    // Without a stored order the context's current one is applied again, so that it is resolved
    // against the columns that have just been shown or hidden.
    Window.ApplyOrder(order ? order.Text() : context->GetOrder());
  }
  ReadDefaultAction(Window, context.get(), Node);
  Window.LoadOptions(Node);
}

void SaveBrowseFilter(IBrowseLayoutTarget& Window, const rtl::XmlNode& WindowNode, TLayoutMode Mode) {
  if (!WindowNode || Mode == lmTemplate) return;
  // Old filters go before the context is asked for, so a window without a context ends up with no
  // "Filter" at all. "Closed" is left alone in that case.
  while (WindowNode.RemoveChild(S("Filter"))) {
  }
  const rtl::Ref<table::IVyxBrowseContext> context = Window.GetBrowseContext();
  if (!context) return;
  table::XmlWriteFilter(WindowNode, S("Filter"), context->GetFilter(), true);
  if (context->GetOptions().Contains(table::boNoStore))
    WindowNode.SetBoolAttribute(S("Closed"), true);
  else
    WindowNode.RemoveAttribute(S("Closed"));
}

void LoadBrowseFilter(IBrowseLayoutTarget& Window, const rtl::XmlNode& WindowNode, TLayoutMode Mode) {
  // ReadBrowseFilter treats an empty name as the node itself, but here a named child is meant, so
  // its presence is checked first.
  if (!WindowNode || Mode == lmTemplate || !WindowNode.FirstChild(S("Filter"))) return;
  ReadBrowseFilter(Window, WindowNode, S("Filter"), false);
}

void ReadBrowseFilter(IBrowseLayoutTarget& Window, const rtl::XmlNode& Node, const QString& Name, bool ForceActive) {
  const rtl::Ref<table::IVyxBrowseContext> context = Window.GetBrowseContext();
  table::TVyxFilter* filter = context ? context->GetFilter() : nullptr;
  if (!filter || !Node) return;
  // Read aside first: a stored parameter that cannot be read leaves the
  // window's filter as the action built it rather than half replaced.
  table::TVyxFilter stored;
  try {
    table::XmlReadFilter(Node, Name, &stored, ForceActive);
  } catch (const rtl::Exception&) {
    return;
  }
  // The bracket covers both the replacement and the deletions below, so the filter does not leave
  // its change state with unusable parameters still inside. The guard also closes it on the early
  // return without a table.
  filter->EnterChanges();
  const rtl::ScopeGuard leave([filter] { filter->LeaveChanges(); });
  filter->Assign(&stored);
  table::TVyxTable* table = context->GetTable();
  if (!table) return;
  table::TVyxParams* params = filter->Params();
  // Walks from the end because a deletion shifts the later items down; going backwards, the
  // indexes still to be visited stay valid.
  for (int i = params->Count() - 1; i >= 0; --i) {
    table::TVyxColumn* column = ParamColumn(table, params->GetItem(i));
    if (!column || !Window.CanFilter(column)) static_cast<rtl::TCollection*>(params)->Delete(i);
  }
}

}  // namespace windows
