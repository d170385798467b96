// The session cache's files lie on disk where anything may have replaced
// them: any bytes read as a snapshot file, a handles document or a binary
// table file must be refused with an error or read, never crash or leak.
#include "connection/session/table_cache_files.h"

#include "rtl/exceptions.h"
#include "rtl/streams.h"
#include "table/column.h"
#include "table/table.h"
#include "table/table_column_list.h"

#include <cstddef>
#include <cstdint>

using namespace connection;

namespace {

table::VyxPtr<table::TVyxTable> MakeTable() {
  table::VyxPtr<table::TVyxTable> t(new table::TVyxTable(QStringLiteral("SECURITIES")));
  t->Columns()->Add(QStringLiteral("SECBOARD"), table::dtAnsiString)->SetLength(4);
  t->Columns()->Add(QStringLiteral("SECCODE"), table::dtAnsiString)->SetLength(12);
  t->Columns()->Add(QStringLiteral("LOTSIZE"), table::dtInteger);
  return t;
}

void Load(rtl::TMemoryStream& Stream, const uint8_t* Data, size_t Size) {
  Stream.Clear();
  if (Size) Stream.WriteBuffer(Data, int64_t(Size));
  Stream.SetPosition(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const table::VyxPtr<table::TVyxTable> target = MakeTable();
  rtl::TMemoryStream stream;
  const QByteArray bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));

  // As a snapshot file: the header, then the snapshot's table count.
  Load(stream, Data, Size);
  try {
    CheckCacheHeader(stream, 0, QStringLiteral("TRADER"), false);
    SnapshotTableCount(bytes.mid(kCacheHeaderSize), 0);
  } catch (const rtl::Exception&) {
  }

  // As a handles document.
  try {
    bool valid = false;
    const TZynHandles handles = ReadHandles(bytes, &valid);
    if (!valid && !handles.Tables.empty()) __builtin_trap();
  } catch (const rtl::Exception&) {
  }

  // As a binary table file, with and without the session check; a table
  // refused must be left empty.
  for (bool checkSession : {false, true}) {
    Load(stream, Data, Size);
    try {
      ReadTableFile(stream, target.get(), 0, QStringLiteral("TRADER"), checkSession);
    } catch (const rtl::Exception&) {
      if (target->Records()->Count() != 0) __builtin_trap();
    }
    target->Clear();
  }
  return 0;
}
