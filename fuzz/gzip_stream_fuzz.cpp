// gzip, raw deflate and zlib-framed bytes from outside (the update list, package
// members): reading must never crash or hang, whatever the bytes; every
// failure is an EZlibError or a stream error, and seeking back to the start
// reads the same bytes again.
#include "rtl/exceptions.h"
#include "rtl/streams.h"
#include "rtl/zlib_stream.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QByteArray ReadAll(rtl::TStream& Strm) {
  QByteArray out;
  char piece[3000];
  for (;;) {
    const int64_t got = Strm.Read(piece, sizeof piece);
    if (got <= 0) break;
    out.append(piece, qsizetype(got));
    if (out.size() > (16 << 20)) break;  // a bomb is not a finding
  }
  return out;
}

template <class Make>
void Try(const uint8_t* Data, size_t Size, Make MakeStream) {
  rtl::TMemoryStream source;
  source.WriteBuffer(Data, int64_t(Size));
  source.SetPosition(0);
  try {
    auto strm = MakeStream(source);
    const QByteArray first = ReadAll(*strm);
    strm->Seek(0, rtl::soBeginning);
    if (ReadAll(*strm) != first) std::abort();
  } catch (const rtl::EZlibError&) {
  } catch (const rtl::EStreamError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t* body = data + 1;
  const size_t bodySize = size - 1;
  switch (data[0] % 3) {
    case 0:
      Try(body, bodySize, [](rtl::TStream& S) { return std::make_unique<rtl::TungzStream>(S); });
      break;
    case 1:
      Try(body, bodySize, [](rtl::TStream& S) { return std::make_unique<rtl::TDecompressionStream>(S, false, true); });
      break;
    default:
      Try(body, bodySize, [](rtl::TStream& S) { return std::make_unique<rtl::TDecompressionStream>(S, true); });
      break;
  }
  return 0;
}
