/*
 * Works out what the active window shows and remembers it, so that many readers within one turn of
 * the event loop share a single calculation. Each request first builds a small key from the
 * window, its browser and the change stamps of the tables involved. If the key equals the
 * remembered one the stored facts are returned, otherwise they are filled in anew. A queued call
 * drops them once the event loop runs again. The one cache is shared by all callers and has no
 * locking, so it belongs to a single thread.
 */
#include "edition/handler_facts.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include "connection/session/facade.h"
#include "edition/edition_main.h"
#include "edition/mm_stats.h"
#include "edition/row_dialogs.h"
#include "foundation/application/data_modules.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "table/grid_bookmarks.h"
#include "table/record.h"
#include "table/table.h"

namespace edition {

namespace {

// The windows of the market-maker statistics module, whichever loaded it.
bool IsMarketMakerWindowCode(const QString& Code) {
  // An empty code must not match a statistics window whose own code is empty.
  if (Code.isEmpty()) return false;
  for (foundation::TDataModule* module : foundation::DataModules())
    if (auto* stats = dynamic_cast<TmdlMMStats*>(module))
      for (controls::TVyxContextAction* window : stats->Browsers())
        if (window && window->Code() == Code) return true;
  return false;
}

// Zero stands for no table, so a missing table can be compared like any other.
uint64_t FactsStampOf(const table::TVyxTable* Table) { return Table ? Table->ChangeStamp() : 0; }

uint64_t FactsStampOf(const marketdata::TZarelMessage* Message) {
  return Message ? FactsStampOf(Message->VyxTable()) : 0;
}

// What the facts were worked out from. The tables' stamps never repeat, so a
// row or table freed and made again at the same address does not pass for the
// one remembered.
struct TWindowFactsKey {
  const TfmMain* Window = nullptr;
  table::IVyxBrowser* Browser = nullptr;
  const table::IVyxContext* Context = nullptr;
  table::TVyxRecord* Current = nullptr;
  int Selected = 0;
  bool HoldsCurrent = false;
  uint64_t CurrentRows = 0;
  uint64_t Securities = 0;
  uint64_t Boards = 0;

  // Compares every member, so a field added to the key takes part without further work. Pointers
  // are compared by address only and never followed.
  bool operator==(const TWindowFactsKey&) const = default;
};

TWindowFactsKey FactsKeyOf(TfmMain& Window, table::IVyxBrowser* Browser) {
  TWindowFactsKey key;
  key.Window = &Window;
  key.Browser = Browser;
  if (Browser) {
    key.Context = Browser->GetContext().get();
    key.Current = Browser->GetCurrent();
    table::TVyxGridBookmarks* selection = Browser->GetSelection();
    key.Selected = selection ? selection->Count() : 0;
    key.HoldsCurrent = selection && selection->Contains(key.Current);
    key.CurrentRows = key.Current ? FactsStampOf(key.Current->Table()) : 0;
  }
  // Without a session or its market both stamps stay zero, and the key is still usable.
  connection::TIvraManager* session = Window.IvraManagerObject();
  if (marketdata::TZarelIface* iface = session ? session->Market() : nullptr) {
    key.Securities = FactsStampOf(iface->SecTable());
    key.Boards = FactsStampOf(iface->BoardTable());
  }
  return key;
}

void FillWindowFacts(TfmMain& Window, table::IVyxBrowser* Browser, const TWindowFactsKey& Key,
                     TActiveWindowFacts& Facts) {
  // Clears what the previous window left behind; on the early return below, the book facts and the
  // security then keep their defaults.
  Facts = TActiveWindowFacts();
  Facts.Browser = Browser;
  Facts.Current = Key.Current;
  Facts.Selected = Key.Selected;
  Facts.HoldsCurrent = Key.HoldsCurrent;
  const rtl::Ref<table::IVyxContext> context = Browser ? Browser->GetContext() : nullptr;
  Facts.Code = context ? context->GetCode() : QString();
  Facts.CurrentWithdrawable = IsRowWithdrawable(Facts.Current);
  table::IVyxDisplay* display = Window.ActiveDisplay();
  if (!display) return;
  TBookWindowFacts& book = Facts.Book;
  book.Code = Facts.Code;
  book.MarketMaker = IsMarketMakerWindowCode(book.Code);
  const shell::TSecuritiesSources sources = Window.SecuritiesSource(display);
  // Both flags are required: the source was found and it is a single record.
  book.OneSecurityRow = sources.Contains(shell::ssFoundInVYX) && sources.Contains(shell::ssSingleRec);
  marketdata::TZarelIface* iface = Window.IvraManagerObject() ? Window.IvraManagerObject()->Market() : nullptr;
  marketdata::TSecurityArithmetic* math = iface ? iface->SecurityArithmetic() : nullptr;
  // Zero methods, as when there is no market, makes OffersAny answer false for every mask.
  book.Methods = math ? math->GetBoardOrderMethods(display, 0) : 0;
  book.Browser = Browser != nullptr;
  if (Browser) {
    Facts.Security = Window.FindSecurity(Browser);
    book.QuoteBasisPrice = Window.IsQuoteBasisPrice(Facts.Security);
  }
}

struct TWindowFactsCache {
  TWindowFactsKey Key;
  TActiveWindowFacts Facts;
  // Becomes null when the window is destroyed, so a new window at the same address is not taken
  // for the remembered one.
  QPointer<TfmMain> Window;
  bool Valid = false;
  bool ForgetQueued = false;
};

TWindowFactsCache& WindowFactsCache() {
  static TWindowFactsCache cache;
  return cache;
}

// The facts last as long as the event loop's turn that read them: whatever
// changes the window between two idle passes is handled in a turn of its own.
void ForgetFactsWhenLoopRuns(TWindowFactsCache& Cache) {
  // One queued call is enough however often the facts are refilled in the same turn.
  if (Cache.ForgetQueued) return;
  QCoreApplication* application = QCoreApplication::instance();
  // With no application object nothing could run the queued call, so the facts are marked stale at
  // once and the next request works them out again.
  if (!application) {
    Cache.Valid = false;
    return;
  }
  Cache.ForgetQueued = true;
  // Queued, so it runs only after control is back in the event loop. The lambda captures nothing
  // and reaches the cache through its accessor.
  QMetaObject::invokeMethod(
      application,
      [] {
        WindowFactsCache().Valid = false;
        WindowFactsCache().ForgetQueued = false;
      },
      Qt::QueuedConnection);
}

}  // namespace

// The reference points into the shared cache and a later call may overwrite it, so callers should
// read it at once and not keep it.
const TActiveWindowFacts& ActiveWindowFacts(TfmMain& Window) {
  TWindowFactsCache& cache = WindowFactsCache();
  table::IVyxBrowser* browser = Window.ActiveBrowser();
  const TWindowFactsKey key = FactsKeyOf(Window, browser);
  if (cache.Valid && cache.Window == &Window && cache.Key == key) return cache.Facts;
  FillWindowFacts(Window, browser, key, cache.Facts);
  cache.Key = key;
  cache.Window = &Window;
  // Set before the forgetting is arranged, because that call may clear it again when there is no
  // application object.
  cache.Valid = true;
  ForgetFactsWhenLoopRuns(cache);
  return cache.Facts;
}

}  // namespace edition
