// Parameter strings reach the simulated library from any client: any bytes,
// cut by any field layout, must read into values no wider than their fields,
// and every value must either read as its field's type or be refused cleanly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "wire/bytes.h"
#include "wire/param_string.h"
#include "wire/value_text.h"

namespace {

sim::FieldDef Field(const char* Name, sim::FieldType Type, int32_t Size, int32_t Decimals = 0, int32_t Flags = 0) {
  sim::FieldDef f;
  f.Name = Name;
  f.Type = Type;
  f.Size = Size;
  f.Decimals = Decimals;
  f.Flags = Flags;
  return f;
}

const std::vector<std::vector<sim::FieldDef>>& Layouts() {
  using sim::FieldType;
  static const std::vector<std::vector<sim::FieldDef>> layouts = {
      {Field("SECBOARD", FieldType::Char, 4), Field("SECCODE", FieldType::Char, 12, 0, sim::kFieldSecCode),
       Field("PRICE", FieldType::Float, 9), Field("QUANTITY", FieldType::Integer, 10),
       Field("VALUE", FieldType::Fixed, 16, 2), Field("RATE", FieldType::FloatPoint, 10),
       Field("DATE", FieldType::Date, 8), Field("TIME", FieldType::Time, 6)},
      {Field("ORDERNO", FieldType::Integer, 12, 0, sim::kFieldVarBlock)},
      {Field("BOARD", FieldType::Char, 4), Field("NO", FieldType::Integer, 12, 0, sim::kFieldVarBlock),
       Field("SIDE", FieldType::Char, 1, 0, sim::kFieldVarBlock), Field("TAIL", FieldType::FloatPoint, 3)},
  };
  return layouts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto& layout = Layouts()[data[0] % Layouts().size()];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const sim::ParamValues p = sim::ParseParamString(layout, text);
  if (p.Repetitions() < 0 || size_t(p.Repetitions()) > text.size()) abort();
  for (size_t i = 0; i < layout.size(); ++i) {
    const bool repeated = layout[i].Flags & sim::kFieldVarBlock;
    for (int r = 0; r < (repeated ? p.Repetitions() : 1); ++r) {
      const std::string v = p.Text(int(i), r);
      if (v.size() > size_t(layout[i].Size)) abort();  // a value never spills into the next field
      try {
        const sim::Cell c = sim::DecodeFieldValue(layout[i], v, 2);
        // What reads as a value must write back into its field.
        if (c && layout[i].Type != sim::FieldType::Date && layout[i].Type != sim::FieldType::Time)
          (void)sim::EncodeFieldValue(layout[i], c, 2);
      } catch (const sim::WireError&) {
      }
    }
  }
  return 0;
}
