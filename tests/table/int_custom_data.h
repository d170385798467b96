// A custom-data column handler for the snapshot and pager tests: its values
// are 32-bit integers written as four bytes, a null value as -1, and it counts
// the values it reads back. Live counts the values that exist.
#pragma once

#include "rtl/streams.h"
#include "table/column.h"

#include <QString>

#include <cstdint>

namespace tabletest {

class IntValue final : public rtl::RefCounted {
public:
  explicit IntValue(int32_t V) : Value(V) { ++Live; }
  ~IntValue() override { --Live; }
  int32_t Value;
  static inline int Live = 0;
};

class IntHandler final : public table::IVyxCustomData, public rtl::RefCounted {
public:
  rtl::Variant GetValue(table::TVyxColumn*, table::TVyxRecord*) override { return {}; }
  rtl::Ref<rtl::IInterface> CreateComparable(table::TVyxColumn*, const rtl::Variant&) override { return {}; }
  // The pager hands null values over too, as none.
  void WriteValue(table::TVyxColumn*, rtl::IInterface* Value, rtl::TStream* Stream) override {
    const int32_t v = Value ? dynamic_cast<IntValue*>(Value)->Value : -1;
    Stream->WriteBuffer(&v, 4);
  }
  rtl::Ref<rtl::IInterface> ReadValue(table::TVyxColumn*, rtl::TStream* Stream) override {
    int32_t v;
    Stream->ReadBuffer(&v, 4);
    ++Reads;
    if (v < 0 && !NoneReadsAsZero) return {};
    return rtl::Ref<rtl::IInterface>(new IntValue(v < 0 ? 0 : v));
  }
  QString FormatValue(table::TVyxColumn*, table::TVyxRecord*, rtl::IInterface*) override { return {}; }
  void Changed(table::TVyxColumn*) override {}
  int Reads = 0;
  // Some handlers answer a written none with an empty value rather than none.
  bool NoneReadsAsZero = false;
};

}  // namespace tabletest
