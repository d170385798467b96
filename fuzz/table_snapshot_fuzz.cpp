// Table snapshots come from disk: loading any bytes must either fill the table
// or raise, never crash or leak, and a loaded table must read back, save, and
// round-trip to the same bytes through a second table, paged out or not.
#include "rtl/exceptions.h"
#include "rtl/streams.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_pager.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/table_snapshot.h"

#include <cstddef>
#include <cstdint>

using namespace table;

namespace {

// Reads a value as one byte count and that many bytes, as a handler of its own format would.
class BytesHandler final : public IVyxCustomData, public rtl::RefCounted {
public:
  rtl::Variant GetValue(TVyxColumn*, TVyxRecord*) override { return {}; }
  rtl::Ref<rtl::IInterface> CreateComparable(TVyxColumn*, const rtl::Variant&) override { return {}; }
  void WriteValue(TVyxColumn*, rtl::IInterface*, rtl::TStream* Stream) override {
    const uint8_t zero = 0;
    Stream->WriteBuffer(&zero, 1);
  }
  rtl::Ref<rtl::IInterface> ReadValue(TVyxColumn*, rtl::TStream* Stream) override {
    uint8_t n = 0;
    Stream->ReadBuffer(&n, 1);
    uint8_t skip[255];
    Stream->ReadBuffer(skip, n);
    return rtl::Ref<rtl::IInterface>(new BytesHandler);
  }
  QString FormatValue(TVyxColumn*, TVyxRecord*, rtl::IInterface*) override { return {}; }
  void Changed(TVyxColumn*) override {}
};

// A table of every stored type; the first input byte picks stripped nulls, a
// custom-data handler, and paging for the second table of a round trip.
VyxPtr<TVyxTable> MakeTable(uint8_t Choice) {
  VyxPtr<TVyxTable> t(new TVyxTable(QStringLiteral("F")));
  if (Choice & 1) t->SetOptions(TVyxTableOptions{mtoStripNulls});
  for (int type = dtBoolean; type <= dtCustomData; ++type) {
    if (type == dtExtended) continue;
    TVyxColumn* c = t->Columns()->Add(QStringLiteral("C%1").arg(type), TVyxDataType(type));
    if (type == dtChar || type == dtAnsiString || type == dtWideString || type == dtMemoString) c->SetLength(6);
    if (type == dtCustomData && (Choice & 2)) c->SetCustomData(rtl::Ref<IVyxCustomData>(new BytesHandler));
  }
  return t;
}

QByteArray Contents(rtl::TMemoryStream& S) {
  return QByteArray(static_cast<const char*>(S.Memory()), qsizetype(S.Size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  VyxPtr<TVyxTable> t = MakeTable(data[0]);
  rtl::TMemoryStream s;
  s.WriteBuffer(data + 1, int64_t(size - 1));
  s.SetPosition(0);
  try {
    t->LoadFromStream(&s);
  } catch (const rtl::Exception&) {
    return 0;
  }
  // A stored value may be one no text stands for (a date far out of range):
  // formatting it raises, which is fine; the next one must still format.
  for (int r = 0; r < t->Records()->Count(); ++r)
    for (int i = 0; i < t->Columns()->Count(); ++i) {
      try {
        t->Records()->GetRecord(r)->Format(i);
      } catch (const rtl::Exception&) {
      }
    }
  rtl::TMemoryStream again;
  table::SaveTableToStream(t.get(), &again, false, nullptr);

  // What a load accepted saves a snapshot that loads into a table of the same
  // structure, paged out or not, and saves the very same bytes again.
  VyxPtr<TVyxTable> u = MakeTable(data[0]);
  if (data[0] & 4) u->Swapper()->SetMaxRecordsInMemory(1);
  again.SetPosition(0);
  u->LoadFromStream(&again);
  rtl::TMemoryStream third;
  table::SaveTableToStream(u.get(), &third, false, nullptr);
  if (Contents(third) != Contents(again)) __builtin_trap();
  return 0;
}
