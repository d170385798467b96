// The data window base, through real table windows: the register in creation
// order, the window filter operations, the templates submenu and a template
// leaving the parameters alone, the "Params" step, the parameters handed to
// other windows, and rows dropped onto a related detail window.
#include "windows/base_display.h"

#include "browse_test_world.h"
#include "foundation/settings/display_templates.h"
#include "rtl/xml_document.h"
#include "table/params.h"
#include "table/view_filter.h"
#include "table/xml_filters.h"
#include "vyx_test.h"

#include <QAction>
#include <QImage>
#include <QPainter>
#include <QMenu>
#include <gtest/gtest.h>

namespace windows::browse_testing {
namespace {

TEST(DataWindow, RegisterEnumeratesByCodeInCreationOrder) {
  BrowseWorld w;
  controls::TVyxBrowseAction* orders = w.Browse("Orders", "ORDERS");
  controls::TVyxBrowseAction* trades = w.Browse("Trades", "TRADES");
  TfrBaseBrowse* a = w.Open(orders);
  TfrBaseBrowse* b = w.Open(trades);
  TfrBaseBrowse* c = w.Open(orders);
  std::vector<TfrBaseDisplay*> list{b};
  TfrBaseDisplay::EnumerateFrames(S("Orders"), list);
  EXPECT_EQ(list, (std::vector<TfrBaseDisplay*>{a, c}));
  TfrBaseDisplay::EnumerateFrames(S("orders"), list);  // exact comparison
  EXPECT_TRUE(list.empty());
  delete a->Frame();
  TfrBaseDisplay::EnumerateFrames(S("Orders"), list);
  EXPECT_EQ(list, (std::vector<TfrBaseDisplay*>{c}));
}

TEST(DataWindow, UpdateFilterNeverKeepsAnEmptyFilter) {
  BrowseWorld w;
  TfrBaseBrowse* window = w.Open(w.Browse("Orders", "ORDERS"));
  table::TVyxParams params;
  std::unique_ptr<table::TParamsFilter> filter;

  // Nothing to create from: no filter, nothing refreshed.
  window->UpdateFilter(filter, w.orders, &params, true);
  EXPECT_EQ(filter, nullptr);
  window->UpdateFilter(filter, w.orders, nullptr, true);
  EXPECT_EQ(filter, nullptr);

  params.Add(S("SECCODE"), V("LKOH"));
  window->UpdateFilter(filter, w.orders, &params, false);  // not enabled: not created
  EXPECT_EQ(filter, nullptr);
  window->UpdateFilter(filter, w.orders, &params, true);
  ASSERT_NE(filter, nullptr);
  EXPECT_TRUE(window->Filters().Contains(filter.get()));
  EXPECT_EQ(window->Grid()->RowCount(), 1);

  // Disabled: cleared, then taken out of the list and dropped.
  window->UpdateFilter(filter, w.orders, &params, false);
  EXPECT_EQ(filter, nullptr);
  EXPECT_EQ(window->Filters().Count(), 0);
  EXPECT_EQ(window->Grid()->RowCount(), 5);

  // A filter whose set no longer yields a test goes as well.
  window->UpdateFilter(filter, w.orders, &params, true);
  ASSERT_NE(filter, nullptr);
  params.Clear();
  window->UpdateFilter(filter, w.orders, &params, true);
  EXPECT_EQ(filter, nullptr);
  EXPECT_EQ(window->Filters().Count(), 0);
  EXPECT_EQ(window->CreateFilter(w.orders, &params), nullptr);
  EXPECT_EQ(window->Filters().Count(), 0);
}

// A table window whose templates come from a storage the test fills.
class TemplatedWindow : public TfrBaseBrowse {
public:
  using TfrBaseBrowse::TfrBaseBrowse;
  foundation::TZarelTemplates* TemplatesStorage() override { return Storage; }
  foundation::TZarelTemplates* Storage = nullptr;
};

TEST(DataWindow, TemplatesSubmenuShortensLongNamesAndATemplateKeepsTheParameters) {
  BrowseWorld w;
  const QString name35 = QString(35, u'a');
  const QString name36 = QString(35, u'b') + u'c';
  foundation::TZarelTemplates storage(S("template.xml"), false);
  storage.Document().LoadFromText(
      S("<templates><Table Code=\"Orders\">"
        "<Template Name=\"%1\"/><Template Name=\"%2\">"
        "<Params><Param Name=\"SECCODE\" Value=\"LKOH\"/></Params>"
        "<Filter Active=\"1\"><Param Name=\"QTY\" Value=\"1\"/></Filter>"
        "<Order>PRICE</Order></Template></Table></templates>")
          .arg(name35, name36));

  auto* window = w.Open<TemplatedWindow>(w.Browse("Orders", "ORDERS"));
  window->Storage = &storage;
  window->Context()->GetParams()->Add(S("SECCODE"), V("SBER"));
  window->UpdatePopup(TPopupParts{ppTemplates});

  QList<QAction*> items;
  for (QAction* item : window->TemplatesMenu()->actions()) {
    if (item == window->SiTemplates()) break;
    items << item;
  }
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0]->text(), name35);
  EXPECT_EQ(items[1]->text(), QString(32, u'b') + S("..."));
  EXPECT_EQ(items[1]->data().toString(), name36);
  EXPECT_TRUE(window->TemplatesSave()->isEnabled());
  EXPECT_TRUE(window->TemplatesSetup()->isEnabled());

  // Rebuilding replaces the generated items instead of adding to them.
  window->UpdatePopup(TPopupParts{ppTemplates});
  EXPECT_EQ(window->TemplatesMenu()->actions().indexOf(window->SiTemplates()), 2);

  // Applied, the template sorts but leaves parameters and user filter alone.
  items[1]->trigger();
  EXPECT_EQ(window->Context()->GetOrder(), S("PRICE"));
  EXPECT_EQ(window->Context()->GetParams()->Get(S("SECCODE")).ToString(), S("SBER"));
  EXPECT_EQ(window->Context()->GetFilter()->Params()->Count(), 0);
  EXPECT_EQ(BrowseWorld::Cells(window, "ORDERNO"), QStringList({"1", "4"}));
}

TEST(DataWindow, CompleteLayoutReadsParamsAndOffersUnknownOnesToTheWindow) {
  BrowseWorld w;
  TfrBaseBrowse* window = w.Open(w.Browse("Orders", "ORDERS"));
  window->Context()->GetParams()->Add(S("SECCODE"), V("SBER"));
  rtl::XmlDocument doc(S("Window"));
  {
    table::TVyxParams stored;
    stored.Add(S("SECCODE"), V("GAZP"));
    stored.Add(S("STRANGER"), V("1"));
    table::XmlWriteParams(doc.DocumentElement(), S("Params"), &stored);
    doc.DocumentElement().AppendElement(S("Template"));
  }
  window->LoadLayout(doc.DocumentElement(), lmComplete);
  table::TVyxParams* params = window->Context()->GetParams();
  EXPECT_EQ(params->Get(S("SECCODE")).ToString(), S("GAZP"));
  EXPECT_EQ(params->Find(S("STRANGER")), nullptr);  // not kept by the window
  EXPECT_EQ(BrowseWorld::Cells(window, "ORDERNO"), QStringList({"2", "5"}));

  // Written back: "Params" and "Template" in the window's node.
  rtl::XmlDocument out(S("Window"));
  window->SaveLayout(out.DocumentElement(), lmComplete);
  EXPECT_EQ(out.DocumentElement().FirstChild(S("Params")).Elements(S("Param")).size(), 1);
  EXPECT_TRUE(out.DocumentElement().FirstChild(S("Template")));
  // A template is the view layout alone.
  rtl::XmlDocument templ(S("Template"));
  window->SaveLayout(templ.DocumentElement(), lmTemplate);
  EXPECT_FALSE(templ.DocumentElement().FirstChild(S("Params")));
  EXPECT_FALSE(templ.DocumentElement().FirstChild(S("Template")));
  EXPECT_TRUE(templ.DocumentElement().FirstChild(S("Columns")));
}

TEST(DataWindow, ParametersHandedToOtherWindows) {
  BrowseWorld w;
  controls::TVyxBrowseAction* action = w.Browse("Orders", "ORDERS");
  action->SetOrder(S("ORDERNO"));
  TfrBaseBrowse* window = w.Open(action);
  table::TVyxParams* own = window->Context()->GetParams();
  own->Add(S("SECCODE"), V("SBER"));
  own->Add(S("OFF"), V("x"))->SetEnabled(false);
  window->GetLinkParams()->Add(S("QTY"), rtl::Variant(30));

  table::TVyxParams copy;
  copy.Add(S("OLD"), V("y"));
  window->CopyParams(&copy);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.GetItem(0)->Name(), S("SECCODE"));
  EXPECT_EQ(copy.GetItem(1)->Name(), S("QTY"));

  // References to the current row's columns (the only row the link
  // parameter leaves), then to the window's parameters.
  window->SetFocused(QPoint(0, 0));
  ASSERT_NE(window->GetCurrent(), nullptr);
  table::TVyxParams target;
  target.Add(S("ORDERNO"), V("%ORDERNO"));
  target.Add(S("SEC"), V("%SECCODE"));
  window->FillParams(&target);
  EXPECT_EQ(target.Get(S("ORDERNO")).ToString(), S("4"));
  EXPECT_EQ(target.Get(S("SEC")).ToString(), S("SBER"));
}

TEST(DataWindow, PreviewPaintsTheWindowIntoTheTargetOnly) {
  BrowseWorld w;
  TfrBaseBrowse* window = w.Open(w.Browse("Orders", "ORDERS"));
  const int height = window->height();
  QImage image(200, height + 40, QImage::Format_RGB32);
  image.fill(Qt::red);
  {
    QPainter canvas(&image);
    window->DrawPreview(canvas, QRectF(QPointF(), QSizeF(window->size())), QRectF(10, 10, 150, height + 500));
  }
  EXPECT_NE(image.pixel(20, 20), QColor(Qt::red).rgb());
  EXPECT_EQ(image.pixel(5, 5), QColor(Qt::red).rgb());                // outside the target
  EXPECT_EQ(image.pixel(100, height + 20), QColor(Qt::red).rgb());   // below the window's height
  EXPECT_EQ(image.pixel(180, 20), QColor(Qt::red).rgb());            // right of the target
}

TEST(DataWindow, RowsDropOnARelatedDetailButNotOnTheirOwnWindow) {
  BrowseWorld w;
  controls::TVyxBrowseAction* ordersAction = w.Browse("Orders", "ORDERS");
  ordersAction->SetOrder(S("ORDERNO"));
  controls::TVyxBrowseAction* tradesAction = w.Browse("Trades", "TRADES");
  w.relations.RegisterRelation(ordersAction, S("SECCODE"), tradesAction, S("SECCODE"), rkImplicit, {});
  TfrBaseBrowse* orders = w.Open(ordersAction);
  TfrBaseBrowse* trades = w.Open(tradesAction);
  orders->SetFocused(QPoint(0, 1));  // ORDERNO 2, GAZP

  // On itself: allowed to hover, nothing happens on the drop.
  bool accept = false;
  orders->FrameDragOver(orders->Grid(), orders->Grid(), accept);
  EXPECT_TRUE(accept);
  orders->FrameDragDrop(orders->Grid(), orders->Grid());
  EXPECT_EQ(orders->GetLinkParams()->Count(), 0);
  EXPECT_EQ(orders->Grid()->RowCount(), 5);

  // Not the other way round: trades are no master.
  trades->FrameDragOver(orders->Grid(), trades->Grid(), accept);
  EXPECT_FALSE(accept);

  // Onto the detail (or its frame): the row's key becomes its link parameter.
  trades->FrameDragOver(trades->Frame(), orders->Grid(), accept);
  EXPECT_TRUE(accept);
  trades->FrameDragDrop(trades->Grid(), orders->Grid());
  EXPECT_EQ(trades->GetLinkParams()->Get(S("SECCODE")).ToString(), S("GAZP"));
  EXPECT_EQ(BrowseWorld::Cells(trades, "SECCODE"), QStringList({"GAZP", "GAZP"}));
}

}  // namespace
}  // namespace windows::browse_testing
