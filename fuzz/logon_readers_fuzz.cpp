// What the trading system sends at logon: the logon text searched for the firm
// identifier, the server-information block, a data buffer's result text and
// the gzipped update list. None may crash on any bytes; a firm identifier, when
// found, is made of digits, upper-case Latin letters and "_" only.
#include "connection/library/logon_readers.h"

#include "rtl/exceptions.h"
#include "rtl/xml_document.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

  QString firm;
  char16_t language = 0;
  if (connection::FirmIdFromLogonText(QString::fromUtf8(bytes), firm, language)) {
    if (firm.isEmpty()) std::abort();
    for (QChar c : firm)
      if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || c == u'_')) std::abort();
  }

  (void)connection::ReadServerInfo(bytes);

  std::vector<uint8_t> msg(4 + size);
  const uint32_t length = uint32_t(size);
  std::memcpy(msg.data(), &length, 4);
  if (size) std::memcpy(msg.data() + 4, data, size);
  (void)connection::DataBufferResultText(-13, reinterpret_cast<const TZynMsg*>(msg.data()));

  try {
    (void)connection::ReadUpdateList(bytes);
  } catch (const rtl::Exception&) {
  }
  return 0;
}
