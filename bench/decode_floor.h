// The table library's floor the decoding benches measure against: a row's
// values parsed once, outside the timed loop, then stored straight into the
// record by each column's type, with none of the decoder's bookkeeping.
#pragma once

#include <cstdint>

#include "marketdata/decoding/field_readers.h"
#include "table/column.h"
#include "table/fixed/fixed.h"
#include "table/record.h"
#include "table/row_image.h"
#include "wire/interface_model.h"

namespace decode_floor {

// One row's values, pre-parsed for every column type they may be stored as.
struct Parsed {
  int64_t Int[20];
  double Dbl[20];
  table::TFixed Fix[20];
  const char* Text[20];
  int TextLen[20];
};

// Parses field number F of Size bytes at V into P.
inline void ParseValue(Parsed& P, int F, sim::FieldType Type, const char* V, int Size) {
  using namespace marketdata;
  P.Int[F] = ParseIntText(V, Size);
  P.Dbl[F] = double(P.Int[F]) / 100.0;
  P.Fix[F] = table::TFixed(P.Int[F], 2);
  int len = Size;
  while (len > 0 && uint8_t(V[len - 1]) < '!') --len;
  P.Text[F] = V;
  P.TextLen[F] = len;
  if (Type == sim::FieldType::Date) {
    int day = 0;
    ParseDateText(V, Size, day);
    P.Int[F] = day;
  } else if (Type == sim::FieldType::Time) {
    P.Int[F] = ParseTimeText(V, Size);
  }
}

// Stores one pre-parsed value by its column's type; field 0 takes Key.
inline void StoreParsed(table::TVyxRecord* Row, table::TVyxColumn* Column, const Parsed& P, int F, int64_t Key) {
  using namespace table;
  switch (Column->DataType()) {
    case dtSmall: { const int16_t v = int16_t(P.Int[F]); Row->SetDataP(Column, &v, 2); break; }
    case dtInteger: case dtDate: case dtTime: { const int32_t v = int32_t(P.Int[F]); Row->SetDataP(Column, &v, 4); break; }
    case dtInt64: { const int64_t v = F == 0 ? Key : P.Int[F]; Row->SetDataP(Column, &v, 8); break; }
    case dtCurrency: { const int64_t v = P.Int[F] * 100; Row->SetDataP(Column, &v, 8); break; }
    case dtDouble: Row->SetDataP(Column, &P.Dbl[F], 8); break;
    case dtFixed: {
      uint8_t b[kFixedStoredSize];
      row_image::StoreFixed(b, P.Fix[F]);
      Row->SetDataP(Column, b, int(kFixedStoredSize));
      break;
    }
    default: Row->SetDataP(Column, P.Text[F], P.TextLen[F]);
  }
}

}  // namespace decode_floor
