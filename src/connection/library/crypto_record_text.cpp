/*
 * Turns the provider's result records into single-line texts. The small helpers at the top convert
 * one value each, and records that contain others, such as a verify result with its signatures,
 * call the overload for the inner record and wrap its text in square brackets. The records are
 * only read and not freed. Arrays are walked only if their pointer is set, so a count that comes
 * with a null array does no harm.
 */
#include "connection/library/crypto_record_text.h"

#include <QDateTime>
#include <QStringList>
#include <cstring>

#include "rtl/code_page.h"

namespace connection {

namespace {

QString Text(const char* Value) { return Value ? rtl::AnsiToUnicode(Value, qsizetype(strlen(Value))) : QString(); }

// Zero gives 1970-01-01T00:00:00Z, and the signed 32-bit value reaches no further than
// 2038-01-19T03:14:07Z.
QString Time(TVcertTime Value) {
  return QDateTime::fromSecsSinceEpoch(Value, Qt::UTC).toString(Qt::ISODate);
}

QString Hex(const TMemBlk& Block) {
  if (!Block.buf) return QString();
  // fromRawData does not copy and toHex builds its own buffer, so the block need only live through
  // this call. The bytes 0x0A 0xFF give "0aff".
  return QString::fromLatin1(QByteArray::fromRawData(reinterpret_cast<const char*>(Block.buf), Block.len).toHex());
}

void AddText(QStringList& Parts, const char* Name, const char* Value) {
  // A null field is left out, but an empty one is still written, as in "Issuer=".
  if (Value) Parts << QString::fromLatin1(Name) + u'=' + Text(Value);
}

QString IdText(const TCmsCertID& Id) {
  // The key id of a CMS identifier is a byte block and goes through Hex, while the one in TCertId
  // is text. Any type other than idKeyId is read as issuer and serial number.
  if (Id._type == idKeyId) return QStringLiteral("KeyId=") + Hex(Id.KeyId);
  return QStringLiteral("Issuer=") + Text(Id.IssuerAndSerial.Issuer) + QStringLiteral(", SerialNumber=") +
         Text(Id.IssuerAndSerial.SerialNumber);
}

}  // namespace

QString ToString(const TCertId& Id) {
  switch (Id.ChoiceType) {
    case idIssuerAndSerial:
      return QStringLiteral("Issuer=") + Text(Id.IssuerAndSerial.Issuer) + QStringLiteral("; SerialNumber=") +
             Text(Id.IssuerAndSerial.SerialNumber);
    case idKeyId:
      return QStringLiteral("KeyId=") + Text(Id.KeyId);
    case idCertHash:
      return QStringLiteral("CertHash=") + Hex(Id.CertHash);
    case idAlias:
      return QStringLiteral("Alias=") + Text(Id.Alias);
    default:
      return QStringLiteral("ChoiceType=%1").arg(Id.ChoiceType);
  }
}

QString ToString(const TCertificate& Cert) {
  QStringList parts;
  AddText(parts, "Subject", Cert.Subject);
  AddText(parts, "Issuer", Cert.Issuer);
  AddText(parts, "SerialNumber", Cert.SerialNumber);
  AddText(parts, "Algorithm", Cert.Algorithm);
  // One set date is enough to print the pair, so an unset one beside it shows as the start of
  // 1970.
  if (Cert.NotBefore || Cert.NotAfter)
    parts << QStringLiteral("NotBefore=") + Time(Cert.NotBefore) << QStringLiteral("NotAfter=") + Time(Cert.NotAfter);
  if (Cert.NotBeforePrivate || Cert.NotAfterPrivate)
    parts << QStringLiteral("NotBeforePrivate=") + Time(Cert.NotBeforePrivate)
          << QStringLiteral("NotAfterPrivate=") + Time(Cert.NotAfterPrivate);
  parts << QStringLiteral("KeyUsage=0x%1").arg(Cert.KeyUsage, 0, 16);
  AddText(parts, "KeyId", Cert.KeyId);
  if (Cert.ExtKeyUsageNum > 0 && Cert.ExtKeyUsage) {
    QStringList usages;
    for (int i = 0; i < Cert.ExtKeyUsageNum; ++i) usages << Text(Cert.ExtKeyUsage[i]);
    parts << QStringLiteral("ExtKeyUsage=") + usages.join(u',');
  }
  if (Cert.CertEncoded.buf) parts << QStringLiteral("CertEncoded=%1 bytes").arg(Cert.CertEncoded.len);
  if (Cert.CertHash.buf) parts << QStringLiteral("CertHash=") + Hex(Cert.CertHash);
  return parts.join(QStringLiteral("; "));
}

QString ToString(const TSignStatus& Status) {
  // Padded to eight digits: status 0x1F is written as 0x0000001f.
  QString text = QStringLiteral("Status=0x%1; Time=%2").arg(Status.Status, 8, 16, QChar(u'0')).arg(Time(Status.Time));
  if (Status.Cert && Status.Cert->Subject) text += QStringLiteral("; Signer=") + Text(Status.Cert->Subject);
  return text;
}

QString ToString(const TVerifyResult& Result) {
  QStringList parts{QStringLiteral("SignNum=%1").arg(Result.SignNum)};
  for (int i = 0; i < Result.SignNum && Result.Signs; ++i) parts << u'[' + ToString(Result.Signs[i]) + u']';
  return parts.join(QStringLiteral("; "));
}

QString ToString(const TDecryptResult& Result) {
  // An empty field mask is taken to mean that there is no sender certificate.
  return Result.Sender.Fields ? QStringLiteral("Sender=[") + ToString(Result.Sender) + u']' : QStringLiteral("Sender=none");
}

QString ToString(const TFindResult& Result) {
  QStringList parts{QStringLiteral("Num=%1").arg(Result.Num)};
  for (int i = 0; i < Result.Num && Result.Certs; ++i) parts << u'[' + ToString(Result.Certs[i]) + u']';
  return parts.join(QStringLiteral("; "));
}

QString ToString(const TSignedInfoResult& Result) {
  QStringList parts{QStringLiteral("InfoType=%1; SignNum=%2").arg(Result.InfoType).arg(Result.SignNum)};
  for (int i = 0; i < Result.SignNum && Result.Infos; ++i) {
    const TSignInfo& info = Result.Infos[i];
    // CertId is optional here; a null one leaves just the time.
    parts << u'[' + QStringLiteral("Time=") + Time(info.Time) +
                 (info.CertId ? QStringLiteral("; ") + ToString(*info.CertId) : QString()) + u']';
  }
  return parts.join(QStringLiteral("; "));
}

QString ToString(const TEncryptedInfoResult& Result) {
  QStringList parts{QStringLiteral("InfoType=%1; Recipients=%2").arg(Result.InfoType).arg(Result.recipients_num)};
  for (int i = 0; i < Result.recipients_num && Result.recipients; ++i) parts << u'[' + ToString(Result.recipients[i]) + u']';
  return parts.join(QStringLiteral("; "));
}

QString ToString(const TCmsMsgInf& Info) {
  QStringList parts{QStringLiteral("Type=%1").arg(Info._type)};
  // Signed and Enveloped share the same bytes, so the type must pick one before any count is read;
  // other types print only their number.
  if (Info._type == kCmsSignedData) {
    parts << QStringLiteral("Signers=%1").arg(Info.Signed.SignerNum);
    for (int i = 0; i < Info.Signed.SignerNum && Info.Signed.Signers; ++i) {
      const TCmsSigInf& signer = Info.Signed.Signers[i];
      parts << u'[' + IdText(signer.SignerId) + QStringLiteral(", DigestAlg=") + Text(signer.DigestAlg) + u']';
    }
  } else if (Info._type == kCmsEnvelopedData) {
    parts << QStringLiteral("Recipients=%1").arg(Info.Enveloped.RecipientNum);
    for (int i = 0; i < Info.Enveloped.RecipientNum && Info.Enveloped.Recipients; ++i)
      parts << u'[' + IdText(Info.Enveloped.Recipients[i].RecipientId) + u']';
  }
  return parts.join(QStringLiteral("; "));
}

}  // namespace connection
