// The simulated market with its layers (the exchange's warning band, the lot
// history, the negotiated-deal quotes) as a principal store without any
// connection, for the tests of client-side validation: boards, securities
// and rules are put in by each test, and the facade double answers for the
// market while the store lives.
#pragma once

#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

#include "marketdata/description/iface.h"
#include "marketdata/fake_facade.h"
#include "marketdata/reference/security_attributes.h"
#include "marketdata/simulated_store.h"
#include "rtl/variant.h"
#include "table/table.h"

namespace sim {
struct InterfaceDef;
}  // namespace sim

namespace valtest {

using TValues = std::initializer_list<std::pair<const char*, rtl::Variant>>;

struct ValidationMarket {
  ValidationMarket();
  // The market with what Extend adds to its description (tables of other
  // markets, further fields).
  explicit ValidationMarket(const std::function<void(sim::InterfaceDef&)>& Extend);
  ~ValidationMarket();
  ValidationMarket(const ValidationMarket&) = delete;
  ValidationMarket& operator=(const ValidationMarket&) = delete;

  table::TVyxTable* Table(const char* Name) const;
  // A row of the named table with the named values.
  table::TVyxRecord* AddRow(const char* Table, TValues Values);
  // A board the user chose, with its order methods.
  table::TVyxRecord* AddBoard(const QString& Board, uint32_t Methods);
  // A security known to the market, with the named values.
  table::TVyxRecord* AddSecurity(const QString& Board, const QString& Code, int Decimals, TValues Values = {});
  // A rule of SYS_VALIDATION with the named values.
  table::TVyxRecord* AddRule(const QString& Board, const QString& Code, const QString& Parameter,
                             const QString& Validation, TValues Values = {});

  mdtest::FakeFacade facade;
  marketdata::TSecurityAttributeList attributes;
  rtl::Ref<mdtest::OwnHost> host{new mdtest::OwnHost};
  std::unique_ptr<marketdata::TZarelIface> iface;
  table::VyxPtr<table::TVyxStore> store{new table::TVyxStore(QStringLiteral("HB"))};
};

}  // namespace valtest
