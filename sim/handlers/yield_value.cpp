// Yields and the ways of ordering without a typed price or quantity. The
// YIELD information request is answered with one row per request, worked out
// by the formula the layer file markets/57_yield_value.txt documents. An ORDER
// entered with PRICEYIELDENTERTYPE "Y" carries a yield in PRICE and is entered
// at the price of that yield; one with "W" is entered at the security's
// weighted-average price (on its step); one with ORDERVALUE and no QUANTITY
// buys or sells as many whole lots as the value pays for at its price. Each is
// then entered as the plain order it amounts to, with every check of one.
#include "handlers/registry.h"
#include "wire/bytes.h"
#include "wire/param_string.h"
#include "wire/value_text.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sim {
namespace {

constexpr int kYieldScale = 2;

double ToDouble(const Decimal& D) { return double(D.Mantissa) / std::pow(10.0, D.Scale); }

// Hundredths of a percent of face value for a yield in hundredths of a percent.
std::optional<int64_t> PriceOfYield(int64_t Yield) {
  const double growth = 1 + double(Yield) / 10000;
  if (growth <= 0) return std::nullopt;
  return std::llround(100 / growth * 100);
}

std::optional<int64_t> YieldOfPrice(int64_t Price) {
  if (Price <= 0) return std::nullopt;
  return std::llround((10000.0 / double(Price) - 1) * 10000);
}

void AnswerYield(Market& M, LiveTable& Table, const std::string& Params) {
  const MessageDef& def = *Table.Def;
  const ParamValues given = ParseParamString(def.Input, Params);
  auto cell = [&](const char* Name) -> Cell {
    const int i = def.InputIndex(Name);
    if (i < 0) return std::nullopt;
    try {
      return DecodeFieldValue(def.Input[size_t(i)], given.Text(i), 0);
    } catch (const WireError&) {
      return std::nullopt;
    }
  };
  const Cell board = cell("SECBOARD"), code = cell("SECCODE"), date = cell("TRADEDATE");
  Cell price = cell("PRICE"), yield = cell("YIELD");
  if (!board || !code || !M.Security(*board, *code)) return;
  std::string letter = cell("CALCTYPE").value_or("");
  if (letter != "P" && letter != "Y") letter = yield ? "Y" : "P";
  const Cell& from = letter == "Y" ? yield : price;
  const auto value = from ? ParseDecimal(*from) : std::nullopt;
  if (!value) return;
  const int64_t units = Rescale(*value, kYieldScale);
  const auto answer = letter == "Y" ? PriceOfYield(units) : YieldOfPrice(units);
  if (!answer) return;
  (letter == "Y" ? price : yield) = DecimalText(*answer, kYieldScale);
  Row row(def.Output.size());
  auto put = [&](const char* Name, const Cell& Value) {
    const int f = def.OutputIndex(Name);
    if (f >= 0) row[size_t(f)] = Value;
  };
  put("SECBOARD", board);
  put("SECCODE", code);
  put("TRADEDATE", date);
  put("CALCTYPE", letter);
  put("PRICE", price);
  put("YIELD", yield);
  if (!M.Find(Table, row)) M.Insert(Table, std::move(row));
}

// The order's fields as canonical values, to be changed and entered again.
class OrderValues {
public:
  OrderValues(const TransParams& P, int Decimals) : fDef(P.Def()), fDecimals(Decimals) {
    for (const FieldDef& f : fDef.Input)
      fValues.emplace_back(f.Name, DecodeFieldValue(f, P.Text(f.Name.c_str()), Decimals).value_or(""));
  }
  const std::string& Get(const char* Name) const {
    static const std::string none;
    for (const auto& [name, value] : fValues)
      if (name == Name) return value;
    return none;
  }
  void Set(const char* Name, std::string Value) {
    for (auto& [name, value] : fValues)
      if (name == Name) value = std::move(Value);
  }
  std::string Text() const { return BuildParamString(fDef.Input, fValues, fDecimals); }

private:
  const MessageDef& fDef;
  int fDecimals;
  std::vector<std::pair<std::string, std::string>> fValues;
};

std::optional<Outcome> EnterByYieldWaOrValue(TransContext& Ctx, const TransParams& P) {
  const std::string kind = P.Text("PRICEYIELDENTERTYPE");
  const bool byValue = !P.Text("ORDERVALUE").empty() && P.Text("QUANTITY").empty();
  if (kind != "Y" && kind != "W" && !byValue) return std::nullopt;
  const SecurityInfo* sec = Ctx.M.Security(P.Text("SECBOARD"), P.Text("SECCODE"));
  // An unknown security is the plain order's refusal.
  if (!sec) return std::nullopt;
  std::optional<OrderValues> values;
  try {
    values.emplace(P, sec->Decimals);
  } catch (const WireError&) {
    return std::nullopt;
  }
  const int64_t step = std::max<int64_t>(1, Rescale(sec->MinStep, sec->Decimals));
  if (kind == "Y") {
    const auto yield = ParseDecimal(values->Get("PRICE"));
    const auto price = yield ? PriceOfYield(Rescale(*yield, kYieldScale)) : std::nullopt;
    if (!price) return Refuse("(108) Invalid yield");
    values->Set("PRICE", DecimalText(Rescale({*price, kYieldScale}, sec->Decimals), sec->Decimals));
  } else if (kind == "W") {
    const std::string wa = RowText(*Ctx.M.FindTable("SECURITIES"), sec->RowIndex, "WAPRICE");
    const auto price = ParseDecimal(wa);
    if (!price || price->Mantissa <= 0) return Refuse("(108) No weighted average price for " + P.Text("SECCODE"));
    const int64_t units = Rescale(*price, sec->Decimals);
    values->Set("PRICE", DecimalText((units + step / 2) / step * step, sec->Decimals));
    values->Set("MKTLIMIT", "L");
  }
  values->Set("PRICEYIELDENTERTYPE", "");
  if (byValue) {
    const auto value = ParseDecimal(values->Get("ORDERVALUE"));
    const auto price = ParseDecimal(values->Get("PRICE"));
    if (!value || !price || price->Mantissa <= 0) return Refuse("(107) An order by value needs its value and a price");
    const double perLot = ToDouble(*price) * ToDouble(sec->Multiplier);
    const int64_t lots = perLot > 0 ? int64_t(std::floor(ToDouble(*value) / perLot + 1e-9)) : 0;
    if (lots <= 0) return Refuse("(107) The value buys no lot");
    values->Set("QUANTITY", std::to_string(lots));
  }
  const TransParams entered(P.Def(), values->Text());
  return RunTransaction(Ctx, P.Def().Name, entered);
}

const HandlerSource kYieldValue("yield_value.cpp", [] {
  RegisterTableRequest("YIELD", AnswerYield);
  ExtendTransaction("ORDER", 57, EnterByYieldWaOrValue);
});

}  // namespace
}  // namespace sim
