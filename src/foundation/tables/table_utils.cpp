/*
 * Tells which table a window shows and whether its chosen rows amount to one or several, and maps
 * market names to types. Marked rows count only if the focused row is among them; with none
 * marked, the current row is the choice. The last two functions join a row test with a match of
 * the window's context code against action object names. The public window tests answer false for
 * a null window.
 */
#include "foundation/tables/table_utils.h"

#include "rtl/ascii.h"
#include "table/grid_bookmarks.h"
#include "table/table.h"
#include "table_actions/context.h"

#include <QAction>

namespace foundation {

using table::IVyxBrowser;

namespace {

int CheckMarked(IVyxBrowser* Window) {
  table::TVyxGridBookmarks* selection = Window->GetSelection();
  return selection ? selection->Count() : 0;
}

// Uses the selection without a null check. Callers must first see a count above 0 from
// CheckMarked, which gives 0 when there is no selection.
bool FocusedIsMarked(IVyxBrowser* Window) {
  return Window->GetSelection()->Contains(Window->GetFocused().y());
}

QString WindowCode(IVyxBrowser* Window) {
  rtl::Ref<table::IVyxContext> context = Window->GetContext();
  return context ? context->GetCode() : QString();
}

}  // namespace

table::TVyxMarketType MarketByName(const QString& Name) {
  for (int i = 0; i < table::kMarketTypeCount; ++i)
    if (Name == QLatin1String(NameOfMarket[i])) return table::TVyxMarketType(i);
  return table::mktAnything;
}

bool TableInList(const QString& Name, std::span<QAction* const> Actions) {
  for (QAction* action : Actions)
    if (action && action->objectName() == Name) return true;
  return false;
}

bool TableInLists(const QString& Name, std::span<QAction* const> First, std::span<QAction* const> Second) {
  return TableInList(Name, First) || TableInList(Name, Second);
}

bool TextInArray(const QString& Text, std::span<const QString> Texts) {
  for (const QString& t : Texts)
    if (t == Text) return true;
  return false;
}

bool SourceInList(IVyxBrowser* Window, std::span<const QString> TableNames) {
  if (!Window) return false;
  rtl::Ref<table::IVyxBrowseContext> context = Window->GetBrowseContext();
  table::TVyxTable* t = context ? context->GetTable() : nullptr;
  if (!t) return false;
  for (const QString& name : TableNames)
    if (rtl::SameAsciiText(t->Name(), name)) return true;
  return false;
}

// No marks pass, one mark passes only on the focused row, and two or more fail.
bool IsSingleRowContext(IVyxBrowser* Window, bool RequireCurrent) {
  if (!Window || (RequireCurrent && !Window->GetCurrent())) return false;
  const int marked = CheckMarked(Window);
  if (marked == 0) return true;
  return marked == 1 && FocusedIsMarked(Window);
}

bool IsSingleRowSource(QObject* Source, bool RequireCurrent) {
  auto* window = dynamic_cast<IVyxBrowser*>(Source);
  return window && IsSingleRowContext(window, RequireCurrent);
}

// With three rows marked, the focused one must be among them. With none marked, or just the
// focused one, the result is AllowSingle.
bool IsMultiRowContext(IVyxBrowser* Window, bool AllowSingle) {
  if (!Window || !Window->GetCurrent()) return false;
  if (CheckMarked(Window) > 0 && !FocusedIsMarked(Window)) return false;
  return AllowSingle || !IsSingleRowContext(Window, true);
}

// The row test must come first, as it stops a null window from reaching WindowCode.
bool SingleRowTableIn(IVyxBrowser* Window, std::span<QAction* const> Actions) {
  return IsSingleRowContext(Window, true) && TableInList(WindowCode(Window), Actions);
}

bool MultiRowTableIn(IVyxBrowser* Window, std::span<QAction* const> Actions, bool AllowSingle) {
  return IsMultiRowContext(Window, AllowSingle) && TableInList(WindowCode(Window), Actions);
}

}  // namespace foundation
