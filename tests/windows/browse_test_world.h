// A small world for the data-window tests: the main window's double with a
// desktop of one board and sheet on a shown screen, a store with an ORDERS
// and a TRADES table, browse actions owned by the main form (where late
// binding finds them), and table windows opened on the sheet as the main
// window opens them.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "controls/actions/contexts.h"
#include "controls/actions/display_actions.h"
#include "controls/desktop/mdi_board.h"
#include "controls/desktop/mdi_layer.h"
#include "desktop_host_double.h"
#include "table/column.h"
#include "table/item.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "windows/base_browse.h"
#include "windows/relations.h"
#include "windows_test_helpers.h"

namespace windows::browse_testing {

inline QString S(const char* Text) { return QString::fromLatin1(Text); }
inline rtl::Variant V(const char* Text) { return rtl::Variant(QString::fromLatin1(Text)); }

struct Application {
  Application() { windows::testing::EnsureApplication(); }
};

struct BrowseWorld : Application {
  BrowseWorld() {
    screen->resize(900, 600);
    screen->show();
    controls::TMDIBoard* board = host.Desktop().Append(screen.get());
    sheet = board->Append(S("Orders"), -1, QString());
    board->SetActive(1);
    relations.Attach(DesktopHost()->Desktop());
    SetRelations(&relations);

    store.reset(new table::TVyxStore(S("BrowseTest")));
    orders = store->Tables()->Add(S("ORDERS"));
    orders->Columns()->Add(S("ORDERNO"), table::dtInteger);
    orders->Columns()->Add(S("SECCODE"), table::dtAnsiString)->SetLength(12);
    orders->Columns()->Add(S("PRICE"), table::dtDouble);
    orders->Columns()->Add(S("QTY"), table::dtInteger);
    orders->SetPrimaryKey(S("ORDERNO"));
    const struct {
      int No;
      const char* Sec;
      double Price;
      int Qty;
    } rows[] = {{1, "SBER", 101.5, 10}, {2, "GAZP", 160.2, 5}, {3, "LKOH", 7010.0, 1}, {4, "SBER", 101.9, 30},
                {5, "GAZP", 159.8, 12}};
    for (const auto& r : rows) orders->Insert({rtl::Variant(r.No), V(r.Sec), rtl::Variant(r.Price), rtl::Variant(r.Qty)});

    trades = store->Tables()->Add(S("TRADES"));
    trades->Columns()->Add(S("TRADENO"), table::dtInteger);
    trades->Columns()->Add(S("SECCODE"), table::dtAnsiString)->SetLength(12);
    trades->SetPrimaryKey(S("TRADENO"));
    for (int i = 1; i <= 4; ++i) trades->Insert({rtl::Variant(i), V(i % 2 ? "SBER" : "GAZP")});
  }
  ~BrowseWorld() {
    // Windows first: their frames tell the relations they close.
    while (!frames.empty()) {
      delete frames.back().data();
      frames.pop_back();
    }
    SetRelations(nullptr);
  }

  controls::TVyxBrowseAction* Browse(const char* Code, const char* Table, const char* Caption = nullptr) {
    auto* action = new controls::TVyxBrowseAction(host.MainForm());  // owned by the main form
    action->setObjectName(S(Code));
    action->setText(S(Caption ? Caption : Code));
    action->SetStore(S("BrowseTest"));
    action->SetTable(S(Table));
    return action;
  }

  // Bound, put on the sheet and displayed.
  template <class T = TfrBaseBrowse>
  T* Open(controls::TVyxBrowseAction* Action) {
    auto* window = new T();  // owned by its frame
    window->SetContext(Action->CreateContext());
    controls::TMDIFrame* frame = sheet->Append(window);
    frames.emplace_back(frame);
    frame->Display();
    window->Display();
    return window;
  }

  // The field names of the grid's visible columns, in grid order.
  static QStringList VisibleColumns(TfrBaseBrowse* Window) {
    QStringList result;
    controls::TVyxGridColumns* columns = Window->Grid()->Columns();
    for (int i = 0; i < columns->Count(); ++i)
      if (columns->Items(i)->Visible()) result << columns->Items(i)->Mapping();
    return result;
  }
  // The column's text in every row of the window's grid.
  static QStringList Cells(TfrBaseBrowse* Window, const char* Field) {
    QStringList result;
    table::TVyxTable* table = Window->Context()->GetTable();
    table::TVyxColumn* column = table->Columns()->Find(S(Field));
    for (int i = 0; i < Window->Grid()->RowCount(); ++i)
      result << Window->Grid()->RecordAt(i)->GetDataC(column).ToString();
    return result;
  }

  DesktopHostDouble host;
  std::unique_ptr<QWidget> screen = std::make_unique<QWidget>();
  controls::TMDILayer* sheet = nullptr;
  TRelationsManager relations;
  table::VyxPtr<table::TVyxStore> store;
  table::TVyxTable* orders = nullptr;
  table::TVyxTable* trades = nullptr;
  std::vector<QPointer<controls::TMDIFrame>> frames;
};

}  // namespace windows::browse_testing
