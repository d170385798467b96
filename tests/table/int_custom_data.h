// A custom-data column handler for the snapshot and pager tests: its values
// are 32-bit integers written as four bytes, a null value as -1, and it counts
// the values it reads back.
#pragma once

#include "rtl/streams.h"
#include "table/column.h"

#include <QString>

#include <cstdint>

namespace tabletest {

class IntValue final : public rtl::RefCounted {
public:
  explicit IntValue(int32_t V) : Value(V) {}
  int32_t Value;
};

class IntHandler final : public IVyxCustomData, public rtl::RefCounted {
public:
  rtl::Variant GetValue(TVyxColumn*, TVyxRecord*) override { return {}; }
  rtl::Ref<rtl::IInterface> CreateComparable(TVyxColumn*, const rtl::Variant&) override { return {}; }
  // The pager hands null values over too, as none.
  void WriteValue(TVyxColumn*, rtl::IInterface* Value, rtl::TStream* Stream) override {
    const int32_t v = Value ? dynamic_cast<IntValue*>(Value)->Value : -1;
    Stream->WriteBuffer(&v, 4);
  }
  rtl::Ref<rtl::IInterface> ReadValue(TVyxColumn*, rtl::TStream* Stream) override {
    int32_t v;
    Stream->ReadBuffer(&v, 4);
    ++Reads;
    return v < 0 ? rtl::Ref<rtl::IInterface>() : rtl::Ref<rtl::IInterface>(new IntValue(v));
  }
  QString FormatValue(TVyxColumn*, TVyxRecord*, rtl::IInterface*) override { return {}; }
  void Changed(TVyxColumn*) override {}
  int Reads = 0;
};

}  // namespace tabletest
