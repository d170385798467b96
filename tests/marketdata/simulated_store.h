// The principal store of the simulated market, made from the market's own
// interface description with the compiled-in configuration as a session makes
// it after logon, without any connection; and the loading of a description
// with a host that finds its own tables. Shared by the store's tests and by
// the layers above that need a real market description (the transaction
// dialogs' captions and lookups).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "market/market_file.h"
#include "marketdata/description/iface.h"
#include "marketdata/fake_facade.h"
#include "rtl/ref.h"
#include "support/description_builder.h"
#include "table/table.h"

namespace mdtest {

// A description's host that finds the tables of the description itself.
using OwnHost = SelfHost;

// The description Def, encoded as the library sends it, loaded with Host.
std::unique_ptr<marketdata::TZarelIface> LoadWithHost(const sim::InterfaceDef& Def, const rtl::Ref<OwnHost>& Host,
                                                      const QStringList& SystemIDs = {});

// The simulated market's description, read once from its market file.
const sim::InterfaceDef& SimulatedMarket();
// The same with every layer of sim/markets read after it, as the simulated
// library serves it.
const sim::InterfaceDef& LayeredSimulatedMarket();

// The simulated market's principal store. While it lives, its facade double
// (which knows the description as the market) is the installed facade.
struct PrincipalSession {
  // The settlement codes of the securities reach the trading system through
  // the facade.
  FakeFacade facade;
  rtl::Ref<OwnHost> host{new OwnHost};
  std::unique_ptr<marketdata::TZarelIface> iface;
  table::VyxPtr<table::TVyxStore> store{new table::TVyxStore(QStringLiteral("HB"))};

  // Prepare sees the description before its store is created.
  // Market: the description to use, the base market file's by default.
  explicit PrincipalSession(const std::function<void(marketdata::TZarelIface&)>& Prepare = {},
                            const sim::InterfaceDef* Market = nullptr);
  ~PrincipalSession();
  PrincipalSession(const PrincipalSession&) = delete;
  PrincipalSession& operator=(const PrincipalSession&) = delete;

  table::TVyxTable* Table(const QString& Name) const;
};

}  // namespace mdtest
