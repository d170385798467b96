// Readable one-line texts of the crypto provider's result records, for logs
// and error reports: "Name=value" pairs joined by "; ", times in UTC.
// Only fields the record holds are written.
#pragma once

#include <QString>

#include "connection/library/crypto_records.h"

namespace connection {

QString ToString(const TCertId& Id);
QString ToString(const TCertificate& Cert);
QString ToString(const TSignStatus& Status);
QString ToString(const TVerifyResult& Result);
QString ToString(const TDecryptResult& Result);
QString ToString(const TFindResult& Result);
QString ToString(const TSignedInfoResult& Result);
QString ToString(const TEncryptedInfoResult& Result);
QString ToString(const TCmsMsgInf& Info);

}  // namespace connection
