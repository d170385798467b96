/*
 * Builds the interface and in-memory store that tests run against from a simulated market
 * description. The description is encoded to bytes, read back by a TZarelIface whose host points
 * at it, and then turned into tables with filled enumerations by the store builder. Market
 * descriptions are loaded once per process and shared by reference, while a session holds its own
 * interface and store. Configurations, renderers and the global facade are registered before the
 * interface is loaded, and the facade is unregistered when the session ends.
 */
#include "marketdata/simulated_store.h"

#include "marketdata/config/config_documents.h"
#include "marketdata/description/cell_renderers.h"
#include "marketdata/description/interface_buffer.h"
#include "marketdata/description/message.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/store/store_builder.h"
#include "support/description_builder.h"
#include "table/table.h"

namespace mdtest {

std::unique_ptr<marketdata::TZarelIface> LoadWithHost(const sim::InterfaceDef& Def, const rtl::Ref<OwnHost>& Host,
                                                      const QStringList& SystemIDs) {
  const std::string bytes = Encode(Def, 3);
  auto iface = std::make_unique<marketdata::TZarelIface>(rtl::Ref<marketdata::IZarelIfaceHost>(Host.get()), nullptr,
                                                         nullptr, SystemIDs);
  // Set before LoadFromBuf, so the host already knows its interface while the buffer is read.
  Host->Own = iface.get();
  marketdata::TZynBuf buf(bytes.data(), int64_t(bytes.size()));
  iface->LoadFromBuf(buf, 3);
  return iface;
}

const sim::InterfaceDef& SimulatedMarket() {
  static const sim::MarketFile market = sim::LoadMarketFile(ZYNSRL_MARKET_FILE);
  return market.Iface;
}

const sim::InterfaceDef& LayeredSimulatedMarket() {
  static const sim::MarketFile market = sim::LoadLayeredMarket(ZYNSRL_MARKET_FILE);
  return market.Iface;
}

PrincipalSession::PrincipalSession(const std::function<void(marketdata::TZarelIface&)>& Prepare,
                                   const sim::InterfaceDef* Market) {
  marketdata::RegisterBaseConfiguration();
  marketdata::RegisterEditionConfiguration();
  marketdata::RegisterAuxConfiguration();
  marketdata::RegisterStoreRenderers();
  marketdata::SetIvraFacade(&facade);
  iface = LoadWithHost(Market ? *Market : SimulatedMarket(), host, {QStringLiteral("HB")});
  facade.Iface = iface.get();
  // Runs after loading and before the tables are created, so whatever Prepare changes in the
  // description still shapes the store.
  if (Prepare) Prepare(*iface);
  marketdata::TStoreBuilder::CreateVyxStore(*iface, store.get(), store.get(), true);
  marketdata::TStoreBuilder::PopulateEnums(*iface, store.get());
}

PrincipalSession::~PrincipalSession() {
  // Released in the body, ahead of the members, so the store still exists while the interface is
  // destroyed.
  iface.reset();
  marketdata::SetIvraFacade(nullptr);
}

table::TVyxTable* PrincipalSession::Table(const QString& Name) const { return store->Tables()->FindTable(Name); }

}  // namespace mdtest
