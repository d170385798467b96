#include "connection/dialogs/secret_text.h"

#include <cstring>

namespace connection {
namespace {

// A plain memset before a free may be dropped by the optimiser; writes through
// a volatile pointer are not.
void WipeMemory(void* Data, size_t Size) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(Data);
  while (Size-- > 0) *p++ = 0;
}

}  // namespace

void WipeText(QString& Text) {
  // A text made from a literal has no header of its own: its characters are
  // in read-only memory and belong to no one to wipe.
  if (!Text.isEmpty() && Text.data_ptr().isMutable())
    WipeMemory(const_cast<QChar*>(Text.constData()), size_t(Text.size()) * sizeof(QChar));
  Text.clear();
}

void WipeBytes(QByteArray& Bytes) {
  if (!Bytes.isEmpty() && Bytes.data_ptr().isMutable())
    WipeMemory(const_cast<char*>(Bytes.constData()), size_t(Bytes.size()));
  Bytes.clear();
}

}  // namespace connection
