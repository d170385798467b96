/*
 * Builds an in-process market for validation tests: a description loaded from a market file is
 * optionally extended, encoded, read back through the interface object and turned into the tables
 * of a store. The constructor registers its facade globally, so one instance at a time can answer
 * for the market. The Add helpers then fill the tables and return pointers to rows that the tables
 * own.
 */
#include "transactions/validation_market.h"

#include "market/market_file.h"
#include "marketdata/config/config_documents.h"
#include "marketdata/description/cell_renderers.h"
#include "marketdata/description/interface_buffer.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/store/store_builder.h"
#include "rtl/code_page.h"
#include "support/description_builder.h"
#include "table/item.h"
#include "table/record.h"

namespace valtest {

namespace {

// The function-local static parses the file on the first call and keeps the result for the whole
// run. Callers share it through a const reference.
const sim::InterfaceDef& LayeredMarket() {
  static const sim::MarketFile market = sim::LoadLayeredMarket(ZYNSRL_MARKET_FILE);
  return market.Iface;
}

// The raw pointer is taken before the move, because row must not be used once Add has received it.
table::TVyxRecord* InsertRow(table::TVyxTable* Table, TValues Values) {
  table::VyxPtr<table::TVyxRecord> row(Table->NewRow(true));
  for (const auto& [name, value] : Values) row->SetDataN(QString::fromLatin1(name), value);
  table::TVyxRecord* stored = row.get();
  Table->Records()->Add(std::move(row));
  return stored;
}

}  // namespace

ValidationMarket::ValidationMarket() : ValidationMarket(std::function<void(sim::InterfaceDef&)>()) {}

ValidationMarket::ValidationMarket(const std::function<void(sim::InterfaceDef&)>& Extend) {
  marketdata::RegisterBaseConfiguration();
  marketdata::RegisterEditionConfiguration();
  marketdata::RegisterAuxConfiguration();
  marketdata::RegisterStoreRenderers();
  marketdata::SetIvraFacade(&facade);
  // A copy, so what Extend adds stays out of the shared description that later instances start
  // from.
  sim::InterfaceDef def = LayeredMarket();
  if (Extend) Extend(def);
  const std::string bytes = mdtest::Encode(def, 3);
  iface = std::make_unique<marketdata::TZarelIface>(rtl::Ref<marketdata::IZarelIfaceHost>(host.get()), nullptr,
                                                    &attributes, QStringList{QStringLiteral("HB")});
  // The host is an argument of the interface's constructor, so it can learn of the interface only
  // afterwards, and does so before the load.
  host->Own = iface.get();
  marketdata::TZynBuf buf(bytes.data(), int64_t(bytes.size()));
  iface->LoadFromBuf(buf, 3);
  facade.Iface = iface.get();
  marketdata::TStoreBuilder::CreateVyxStore(*iface, store.get(), store.get(), true);
  marketdata::TStoreBuilder::PopulateEnums(*iface, store.get());
}

ValidationMarket::~ValidationMarket() {
  // Members die in reverse order of declaration, the store first. The explicit reset makes the
  // interface go earlier, while the facade is still registered.
  iface.reset();
  // The registered pointer leads to a member of this object, so it is cleared before that member
  // goes.
  marketdata::SetIvraFacade(nullptr);
}

table::TVyxTable* ValidationMarket::Table(const char* Name) const {
  return store->Tables()->FindTable(QString::fromLatin1(Name));
}

table::TVyxRecord* ValidationMarket::AddRow(const char* Name, TValues Values) {
  return InsertRow(Table(Name), Values);
}

table::TVyxRecord* ValidationMarket::AddBoard(const QString& Board, uint32_t Methods) {
  return InsertRow(Table("BOARDS"), {{"BOARDID", Board}, {"ORDERMETHODS", int64_t(Methods)}, {"SYS_USERSTATUS", true}});
}

table::TVyxRecord* ValidationMarket::AddSecurity(const QString& Board, const QString& Code, int Decimals,
                                                 TValues Values) {
  marketdata::TZarelSecurity key = marketdata::MakeSecurityKey(Board, Code);
  marketdata::TZarelSecurityProps props;
  props.Initialize();
  props.Decimals = Decimals;
  attributes.Add(&key, props);
  // The rules' lookups find the code among the unique securities.
  if (table::TVyxTable* unique = Table("SECUNIQ"); unique && !unique->Records()->Find({Code}))
    InsertRow(unique, {{"SECCODE", Code}});
  table::TVyxRecord* row =
      InsertRow(Table("SECURITIES"), {{"SECBOARD", Board}, {"SECCODE", Code}, {"DECIMALS", Decimals}});
  // The extra values are set inside Edit and Post on the stored row, so they arrive as a change to
  // it and not as part of the insert.
  row->Edit();
  for (const auto& [name, value] : Values) row->SetDataN(QString::fromLatin1(name), value);
  row->Post();
  return row;
}

table::TVyxRecord* ValidationMarket::AddRule(const QString& Board, const QString& Code, const QString& Parameter,
                                             const QString& Validation, TValues Values) {
  table::TVyxRecord* row =
      InsertRow(Table("SYS_VALIDATION"),
             {{"SECBOARD", Board}, {"SECCODE", Code}, {"PARAMETER", Parameter}, {"VALIDATION", Validation}});
  row->Edit();
  for (const auto& [name, value] : Values) row->SetDataN(QString::fromLatin1(name), value);
  row->Post();
  return row;
}

}  // namespace valtest
