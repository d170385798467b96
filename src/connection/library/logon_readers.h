// Readers of what the trading system sends at logon and with its data
// buffers: the explanatory text of a result, the firm identifier in a logon
// text, the server-information block and the gzipped update list. Plain
// functions over outside bytes, used by the connect job on the worker thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

#include "zynsrl/zynsrl_api.h"

namespace rtl {
class XmlDocument;
}

namespace connection {

// The explanatory text a data buffer carries for the codes -34, -19, -18, -13
// and -8 (1 to 4095 bytes, trailing controls, blanks and full stops cut);
// empty for other codes or without a buffer.
QString DataBufferResultText(TZynResult Code, const TZynMsg* Msg);

// The firm identifier in a logon text holding "(206)": after the first of
// "firm:", "фирма:", "фірма:" found (any letter case), the first run of digits,
// upper-case Latin letters and "_". Language becomes 'E', 'R' or 'U' by the
// marker found, even when no identifier follows it; FirmId is set only with true.
bool FirmIdFromLogonText(const QString& Text, QString& FirmId, char16_t& Language);

// The fields of a server-information block the connect job uses. Valid only
// when the block is longer than its 66-byte fixed part; the system letter
// only when at least 14 bytes follow the board list's terminator.
struct TServerInfoFields {
  bool Valid = false;
  int32_t ConnectedToIvra = 0;
  int32_t SessionId = 0;
  char SystemId = 0;
};
TServerInfoFields ReadServerInfo(const QByteArray& ServInfo);

// The gzipped (or plain) update list read in blocks of 1024 bytes and parsed
// without document type declarations or external entities. Raises on damage.
std::unique_ptr<rtl::XmlDocument> ReadUpdateList(const QByteArray& Data);

}  // namespace connection
