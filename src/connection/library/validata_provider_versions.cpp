// The two interface generations of the provider: the simple-format and PKCS #7
// entry points (V5) and the CMS block ones (V6), each filling the operations
// that TValidataCryptoProvider prepares.
#include "connection/library/validata_provider_versions.h"

#include <QDir>
#include <QTemporaryFile>

#include "rtl/code_page.h"
#include "rtl/scope_guard.h"

namespace connection {

namespace {

// A temporary file for the two-step operations of the CMS interface, only
// readable by the user and removed afterwards.
QString MakeTemporaryFile(std::unique_ptr<QTemporaryFile>& File) {
  // The caller owns the object through File and must keep it alive while the name is in use,
  // because destroying a QTemporaryFile deletes the file from disk. Qt replaces the XXXXXX with
  // characters that make the name unique in the temporary directory.
  File = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/vcert_XXXXXX"));
  if (!File->open()) throw EValidataError(File->errorString(), 0, QStringLiteral("QTemporaryFile"));
  // Opening creates the file and fixes its name. Closing gives up the handle but leaves the empty
  // file in place, so the library can then open it by name and write to it.
  File->close();
  return File->fileName();
}

}  // namespace

// Maps each prepared operation to one library call and expresses variants through bits in the Flag
// field of the parameters: the methods here set bit 1 for producing output and bit 2 for a
// detached signature. Signing, encryption and hashing report failure through Check, while
// decryption and verification return the raw status to the base class. The private helpers
// interpret the information structures and hand them back to the library after a successful query.
class TValidataCryptoProviderV5 final : public TValidataCryptoProvider {
public:
  TValidataCryptoProviderV5() : TValidataCryptoProvider(false) {}

protected:
  // Signs into the file Signed, optionally adding to the signatures already in AddTo. Bit 1 is set
  // first as the default and may be cleared again by FollowFirstSigner, so the flags have to be
  // complete before VCERT_SignFile is called.
  void DoSignFile(TSignParams& Params, const QString& Data, const QString& Signed, bool Detached,
                  const QString& AddTo) override {
    Params.Flag |= 1;
    if (Detached) Params.Flag |= 2;
    QString addTo = AddTo;
    // AddTo equal to Data means the input may itself be a signed message, which has to be found
    // out first. An AddTo with a different path skips this query and goes to the library as given,
    // with bit 1 left set.
    if (!addTo.isEmpty() && addTo == Data) {
      TSignedInfoResult info{};
      const QByteArray file = FileArg(Data);
      // A failed query is not an error here: it means there is nothing to add to. The same holds
      // for status 0 with SignNum 0. In both cases addTo is cleared and the file gets a first
      // signature.
      if (fApi->VCERT_SignedInfoFile()(fContext, file.constData(), &info) != 0 || info.SignNum < 1) {
        addTo.clear();
      } else {
        // The flags must be taken from info before the next call releases it, since the signer
        // entries belong to that structure.
        FollowFirstSigner(Params, info);
        fApi->VCERT_FreeSignedInfoResult()(fContext, &info);
      }
    }
    // The converted paths are kept in named variables because constData() points into them and
    // must stay valid until the library call returns. This conversion has to follow the block
    // above, which may have cleared addTo.
    const QByteArray data = FileArg(Data), add = FileArg(addTo), out = FileArg(Signed);
    Check(fApi->VCERT_SignFile()(fContext, &Params, data.constData(), detail::OptionalPath(add), out.constData()),
          QStringLiteral("VCERT_SignFile"));
  }
  // Works like DoSignFile but on blocks, with one difference: a non-empty AddTo is queried
  // whatever the input is, as there are no paths to compare. Params is changed in place, so the
  // caller sees the resulting flags.
  void DoSignMem(TSignParams& Params, const TMemBlk& Input, TMemBlk& Out, bool Detached, const TMemBlk* AddTo) override {
    Params.Flag |= 1;
    if (Detached) Params.Flag |= 2;
    const TMemBlk* addTo = AddTo;
    // An empty block counts the same as no block, which spares the query and leads to a first
    // signature.
    if (addTo && detail::IsEmptyBlock(*addTo)) addTo = nullptr;
    if (addTo) {
      TSignedInfoResult info{};
      if (fApi->VCERT_SignedInfoMem()(fContext, detail::ReadOnly(*addTo), &info) != 0 || info.SignNum < 1) {
        addTo = nullptr;
      } else {
        FollowFirstSigner(Params, info);
        fApi->VCERT_FreeSignedInfoResult()(fContext, &info);
      }
    }
    // Having nothing to add to is passed as a zeroed block rather than a null pointer. It has to
    // live until the call returns, hence the local variable.
    TMemBlk none{};
    Check(fApi->VCERT_SignMem()(fContext, &Params, detail::ReadOnly(Input), addTo ? detail::ReadOnly(*addTo) : &none, &Out),
          QStringLiteral("VCERT_SignMem"));
  }
  void DoEncryptFile(TEncryptParams& Params, const QString& InFile, const QString& OutFile) override {
    Params.Flag |= 1;
    const QByteArray in = FileArg(InFile), out = FileArg(OutFile);
    Check(fApi->VCERT_EncryptFile()(fContext, &Params, in.constData(), out.constData()), QStringLiteral("VCERT_EncryptFile"));
  }
  void DoEncryptMem(TEncryptParams& Params, const TMemBlk& Input, TMemBlk& Out) override {
    Params.Flag |= 1;
    Check(fApi->VCERT_EncryptMem()(fContext, &Params, detail::ReadOnly(Input), &Out), QStringLiteral("VCERT_EncryptMem"));
  }
  // One library call does both steps, so no intermediate signed data is handled here, unlike in
  // the V6 class. Each parameter set carries its own Flag and needs bit 1 separately.
  void DoSignAndEncryptFile(TSignParams& Sign, TEncryptParams& Encrypt, const QString& InFile,
                            const QString& OutFile) override {
    Sign.Flag |= 1;
    Encrypt.Flag |= 1;
    const QByteArray in = FileArg(InFile), out = FileArg(OutFile);
    Check(fApi->VCERT_SignAndEncryptFile()(fContext, &Sign, &Encrypt, in.constData(), out.constData()),
          QStringLiteral("VCERT_SignAndEncryptFile"));
  }
  void DoSignAndEncryptMem(TSignParams& Sign, TEncryptParams& Encrypt, const TMemBlk& Input, TMemBlk& Out) override {
    Sign.Flag |= 1;
    Encrypt.Flag |= 1;
    Check(fApi->VCERT_SignAndEncryptMem()(fContext, &Sign, &Encrypt, detail::ReadOnly(Input), &Out),
          QStringLiteral("VCERT_SignAndEncryptMem"));
  }
  // Returns the status without Check, so a failure raises nothing here. The caller must look at
  // the status and is left with whatever the library put in Result.
  TVcertStatus DoDecryptFile(TDecryptParams& Params, const QString& InFile, const QString& OutFile,
                             TDecryptResult& Result) override {
    const QByteArray in = FileArg(InFile), out = FileArg(OutFile);
    return fApi->VCERT_DecryptFile()(fContext, &Params, in.constData(), out.constData(), &Result);
  }
  TVcertStatus DoDecryptMem(TDecryptParams& Params, const TMemBlk& Input, TMemBlk& Out, TDecryptResult& Result) override {
    return fApi->VCERT_DecryptMem()(fContext, &Params, detail::ReadOnly(Input), &Out, &Result);
  }
  // The presence of Data decides the kind of signature: with a data file, bit 2 marks it as
  // detached, and without one the content is expected inside Signed. The other bits stay as the
  // caller set them. Data and Out may both be empty, so they pass through OptionalPath, while
  // Signed is required.
  TVcertStatus DoVerifyFile(TVerifyParams& Params, const QString& Signed, const QString& Data, const QString& Out,
                            TVerifyResult& Result) override {
    if (!Data.isEmpty()) Params.Flag |= 2;
    const QByteArray data = FileArg(Data), sig = FileArg(Signed), out = FileArg(Out);
    return fApi->VCERT_VerifyFile()(fContext, &Params, detail::OptionalPath(data), sig.constData(), detail::OptionalPath(out), &Result);
  }
  TVcertStatus DoVerifyMem(TVerifyParams& Params, const TMemBlk& Signed, TMemBlk* Data, TMemBlk* Out,
                           TVerifyResult& Result) override {
    // The pointer decides, not the size: a block that is present but empty still selects detached
    // verification.
    if (Data) Params.Flag |= 2;
    return fApi->VCERT_VerifyMem()(fContext, &Params, Data, detail::ReadOnly(Signed), Out, &Result);
  }
  TVcertStatus DoDecryptAndVerifyFile(TDecryptParams& Decrypt, TVerifyParams& Verify, const QString& InFile,
                                      const QString& OutFile, TDecryptResult& DecryptResult,
                                      TVerifyResult& VerifyResult) override {
    const QByteArray in = FileArg(InFile), out = FileArg(OutFile);
    return fApi->VCERT_DecryptAndVerifyFile()(fContext, &Decrypt, &Verify, in.constData(), out.constData(),
                                              &DecryptResult, &VerifyResult);
  }
  TVcertStatus DoDecryptAndVerifyMem(TDecryptParams& Decrypt, TVerifyParams& Verify, const TMemBlk& Input,
                                     TMemBlk& Out, TDecryptResult& DecryptResult,
                                     TVerifyResult& VerifyResult) override {
    return fApi->VCERT_DecryptAndVerifyMem()(fContext, &Decrypt, &Verify, detail::ReadOnly(Input), &Out, &DecryptResult,
                                             &VerifyResult);
  }
  // Here the Detached argument sets bit 2 in both parameter sets, so the signature that is checked
  // and the one that is added are of the same kind. On success Result stays filled for the caller,
  // who then has to release it.
  void DoVerifyAndSignFile(TVerifyParams& Verify, TSignParams& Sign, const QString& Data, const QString& SigIn,
                           const QString& SigOut, bool Detached, TVerifyResult& Result) override {
    Verify.Flag |= 1;
    Sign.Flag |= 1;
    if (Detached) {
      Verify.Flag |= 2;
      Sign.Flag |= 2;
    }
    const QByteArray data = FileArg(Data), in = FileArg(SigIn), out = FileArg(SigOut);
    const TVcertStatus status =
        fApi->VCERT_VerifyAndSignFile()(fContext, &Verify, &Sign, detail::OptionalPath(data), in.constData(), out.constData(), &Result);
    // Result must be released before Check, because Check raises the error for a non-zero status
    // and the caller would then never get to release it.
    if (status != 0) fApi->VCERT_FreeVerifyResult()(fContext, &Result);
    Check(status, QStringLiteral("VCERT_VerifyAndSignFile"));
  }
  void DoVerifyAndSignMem(TVerifyParams& Verify, TSignParams& Sign, const TMemBlk* Data, const TMemBlk& SigIn,
                          TMemBlk& SigOut, bool Detached, TVerifyResult& Result) override {
    Verify.Flag |= 1;
    Sign.Flag |= 1;
    if (Detached) {
      Verify.Flag |= 2;
      Sign.Flag |= 2;
    }
    // A null Data is passed on as a null pointer, not as a zeroed block as in DoSignMem. Result
    // follows the same rule as in the file variant: released here on failure, left to the caller
    // on success.
    const TVcertStatus status = fApi->VCERT_VerifyAndSignMem()(fContext, &Verify, &Sign, Data ? detail::ReadOnly(*Data) : nullptr,
                                                               detail::ReadOnly(SigIn), &SigOut, &Result);
    if (status != 0) fApi->VCERT_FreeVerifyResult()(fContext, &Result);
    Check(status, QStringLiteral("VCERT_VerifyAndSignMem"));
  }
  bool DoIsEncryptedFile(const QString& FileName, std::unique_ptr<TValidataCertificate>* Sender,
                         TValidataCertificates* Receivers) override {
    TEncryptedInfoResult info{};
    const QByteArray file = FileArg(FileName);
    // The query fills info while the arguments are being evaluated. This works because
    // EncryptedInfo takes info by reference and reads it only once the query has finished; taking
    // it by value could copy the structure before it is filled.
    return EncryptedInfo(fApi->VCERT_EncryptedInfoFile()(fContext, file.constData(), &info), info, Sender, Receivers,
                         "VCERT_EncryptedInfoFile");
  }
  bool DoIsEncryptedMem(const TMemBlk& Data, std::unique_ptr<TValidataCertificate>* Sender,
                        TValidataCertificates* Receivers) override {
    TEncryptedInfoResult info{};
    return EncryptedInfo(fApi->VCERT_EncryptedInfoMem()(fContext, detail::ReadOnly(Data), &info), info, Sender, Receivers,
                         "VCERT_EncryptedInfoMem");
  }
  bool DoIsSignedFile(const QString& FileName) override {
    TSignedInfoResult info{};
    const QByteArray file = FileArg(FileName);
    return SignedInfo(fApi->VCERT_SignedInfoFile()(fContext, file.constData(), &info), info, "VCERT_SignedInfoFile");
  }
  bool DoIsSignedMem(const TMemBlk& Data) override {
    TSignedInfoResult info{};
    return SignedInfo(fApi->VCERT_SignedInfoMem()(fContext, detail::ReadOnly(Data), &info), info, "VCERT_SignedInfoMem");
  }
  void DoHashFile(const QString& FileName, TMemBlk& Hash) override {
    const QByteArray file = FileArg(FileName);
    Check(fApi->VCERT_HashFile()(fContext, file.constData(), &Hash), QStringLiteral("VCERT_HashFile"));
  }
  void DoHashMem(const TMemBlk& InData, TMemBlk& Hash) override {
    Check(fApi->VCERT_HashMem()(fContext, detail::ReadOnly(InData), &Hash), QStringLiteral("VCERT_HashMem"));
  }
  // The import is done in the name of the session's own certificate, so SessionCertId has to
  // deliver an identifier before the library is called.
  void DoAddCertificate(const TMemBlk& CertData) override {
    TAddParams params{};
    params.MyCert = SessionCertId("TValidataCryptoProvider.AddCertificate");
    Check(fApi->VCERT_AddCertificate()(fContext, &params, detail::ReadOnly(CertData)), QStringLiteral("VCERT_AddCertificate"));
  }

private:
  // A signature added to existing ones names its signer as the first one does.
  static void FollowFirstSigner(TSignParams& Params, const TSignedInfoResult& Info) {
    const TCertId* first = Info.Infos ? Info.Infos[0].CertId : nullptr;
    if (first && first->ChoiceType == idCertHash)
      Params.Flag |= 1;
    else
      Params.Flag &= ~1u;
  }

  // Turns the query status into an answer: kVcertNotSigned means no, any other failure is raised
  // by Check, and success means yes. The signer list itself is not examined, so Info can be
  // released at once.
  bool SignedInfo(TVcertStatus Status, TSignedInfoResult& Info, const char* Source) {
    if (Status == kVcertNotSigned) return false;
    Check(Status, QString::fromLatin1(Source));
    fApi->VCERT_FreeSignedInfoResult()(fContext, &Info);
    return true;
  }

  // Answers whether the message is encrypted and, where asked, collects its recipients and sender.
  // Both output pointers may be null when the caller wants only the answer.
  bool EncryptedInfo(TVcertStatus Status, TEncryptedInfoResult& Info, std::unique_ptr<TValidataCertificate>* Sender,
                     TValidataCertificates* Receivers, const char* Source) {
    // Cleared before anything can return or throw, so that the caller never mistakes a certificate
    // from an earlier call for this message's sender.
    if (Sender) Sender->reset();
    // These three statuses are ordinary answers of no. They have to be sorted out before Check,
    // which would report them as errors.
    if (Status == kVcertNotEncrypted1 || Status == kVcertNotEncrypted2 || Status == kVcertNotCms) return false;
    Check(Status, QString::fromLatin1(Source));
    // Set up only after Check has passed, so it covers a successfully filled Info, and it also
    // runs if adding recipients or searching for the sender throws. The strings read below belong
    // to Info, so it must not be released earlier.
    rtl::ScopeGuard giveBack([&] { fApi->VCERT_FreeEncryptedInfoResult()(fContext, &Info); });
    // The count comes from the message structure, so the loop is capped: with recipients_num 1500,
    // entries 0 to 999 are taken and the rest is dropped without an error. A null recipients
    // pointer ends the loop before its first pass.
    if (Receivers)
      for (int i = 0; i < Info.recipients_num && i < 1000 && Info.recipients; ++i) {
        const TCertId& id = Info.recipients[i];
        // A recipient is passed on either by key identifier or by issuer and serial number, with
        // the unused part null or empty. Any choice other than idKeyId takes the second form.
        if (id.ChoiceType == idKeyId)
          AddRecipient(*Receivers, nullptr, nullptr, rtl::AnsiToUnicode(QByteArray(id.KeyId)));
        else
          AddRecipient(*Receivers, id.IssuerAndSerial.Issuer, id.IssuerAndSerial.SerialNumber, QString());
      }
    if (Sender) FindSender(Info.sender, *Sender);
    return true;
  }

  // Looks up the sender's certificate from the identifier in the message. Sender stays empty if
  // the identifier has another form, lacks a part or matches no certificate, and the message still
  // counts as encrypted.
  void FindSender(const TCertId& Id, std::unique_ptr<TValidataCertificate>& Sender) {
    std::vector<uint32_t> fields;
    QStringList values;
    if (Id.ChoiceType == idKeyId && Id.KeyId) {
      fields = {15};
      values << rtl::AnsiToUnicode(QByteArray(Id.KeyId));
    } else if (Id.ChoiceType == idIssuerAndSerial && Id.IssuerAndSerial.Issuer && Id.IssuerAndSerial.SerialNumber) {
      // Search fields and values are paired by position, so the order matters: field 1 goes with
      // the issuer and field 0 with the serial number. Changing one list means changing the other.
      fields = {1, 0};
      values << rtl::AnsiToUnicode(QByteArray(Id.IssuerAndSerial.Issuer))
             << rtl::AnsiToUnicode(QByteArray(Id.IssuerAndSerial.SerialNumber));
    } else {
      return;
    }
    std::unique_ptr<TValidataCertificates> found;
    FindAllCertificates(found, fields, values, true, false, false, false);
    // With several matches the last one is taken, for example index 2 of 3. It is duplicated
    // because the found collection is destroyed when this method returns, while Sender has to
    // outlive it.
    if (found && found->Count() > 0) Sender = found->GetCertificate(found->Count() - 1)->Duplicate();
  }
};

// Chooses between separate detached (Det) and attached (Att) entry points where the V5 class sets
// Flag bits, and leaves Flag as the caller prepared it. Operations that combine two steps are
// built here from two library calls with an intermediate file or block, so their order, cleanup
// and error handling lie in this class. Queries about a message all go through MessageInfo.
class TValidataCryptoProviderV6 final : public TValidataCryptoProvider {
public:
  TValidataCryptoProviderV6() : TValidataCryptoProvider(true) {}

protected:
  // AddTo takes part only in detached signing, where it names the signature to extend. The
  // attached entry point has no such argument, so there Data alone decides what is signed.
  void DoSignFile(TSignParams& Params, const QString& Data, const QString& Signed, bool Detached,
                  const QString& AddTo) override {
    const QByteArray data = FileArg(Data), out = FileArg(Signed), add = FileArg(AddTo);
    if (Detached)
      Check(fApi->VCERT_CmsBlkDetSignFile()(fContext, &Params, data.constData(), detail::OptionalPath(add), out.constData()),
            QStringLiteral("VCERT_CmsBlkDetSignFile"));
    else
      Check(fApi->VCERT_CmsBlkAttSignFile()(fContext, &Params, data.constData(), out.constData()),
            QStringLiteral("VCERT_CmsBlkAttSignFile"));
  }
  void DoSignMem(TSignParams& Params, const TMemBlk& Input, TMemBlk& Out, bool Detached, const TMemBlk* AddTo) override {
    if (Detached) {
      // A missing AddTo becomes a zeroed block, as in the V5 class. There is no prior query of the
      // existing signature here, so a given block is passed on even if it is empty.
      TMemBlk none{};
      Check(fApi->VCERT_CmsBlkDetSignMem()(fContext, &Params, detail::ReadOnly(Input), AddTo ? detail::ReadOnly(*AddTo) : &none, &Out),
            QStringLiteral("VCERT_CmsBlkDetSignMem"));
    } else {
      Check(fApi->VCERT_CmsBlkAttSignMem()(fContext, &Params, detail::ReadOnly(Input), &Out), QStringLiteral("VCERT_CmsBlkAttSignMem"));
    }
  }
  void DoEncryptFile(TEncryptParams& Params, const QString& InFile, const QString& OutFile) override {
    const QByteArray in = FileArg(InFile), out = FileArg(OutFile);
    Check(fApi->VCERT_CmsBlkEncryptFile()(fContext, &Params, in.constData(), out.constData()),
          QStringLiteral("VCERT_CmsBlkEncryptFile"));
  }
  void DoEncryptMem(TEncryptParams& Params, const TMemBlk& Input, TMemBlk& Out) override {
    Check(fApi->VCERT_CmsBlkEncryptMem()(fContext, &Params, detail::ReadOnly(Input), &Out), QStringLiteral("VCERT_CmsBlkEncryptMem"));
  }
  // Signs into a temporary file and then encrypts that file into OutFile. The temporary file holds
  // the signed content unencrypted, and the local temp removes it on return as well as when either
  // Check throws.
  void DoSignAndEncryptFile(TSignParams& Sign, TEncryptParams& Encrypt, const QString& InFile,
                            const QString& OutFile) override {
    std::unique_ptr<QTemporaryFile> temp;
    // The variables are initialised from left to right, and MakeTemporaryFile fills temp on the
    // way. temp has to stay in scope until the encryption has read the file.
    const QByteArray tempName = FileArg(MakeTemporaryFile(temp)), in = FileArg(InFile), out = FileArg(OutFile);
    Check(fApi->VCERT_CmsBlkAttSignFile()(fContext, &Sign, in.constData(), tempName.constData()),
          QStringLiteral("VCERT_CmsBlkAttSignFile"));
    Check(fApi->VCERT_CmsBlkEncryptFile()(fContext, &Encrypt, tempName.constData(), out.constData()),
          QStringLiteral("VCERT_CmsBlkEncryptFile"));
  }
  void DoSignAndEncryptMem(TSignParams& Sign, TEncryptParams& Encrypt, const TMemBlk& Input, TMemBlk& Out) override {
    // Zeroed so that the guard below finds a defined block to free even if signing fails before it
    // has produced anything.
    TMemBlk temp{};
    rtl::ScopeGuard giveBack([&] { FreeMemBlk(temp); });
    // Each step has its own Check with its own function name, so an error shows whether signing or
    // encrypting failed. Encryption must not start on a block that signing did not fill.
    Check(fApi->VCERT_CmsBlkAttSignMem()(fContext, &Sign, detail::ReadOnly(Input), &temp), QStringLiteral("VCERT_CmsBlkAttSignMem"));
    Check(fApi->VCERT_CmsBlkEncryptMem()(fContext, &Encrypt, &temp, &Out), QStringLiteral("VCERT_CmsBlkEncryptMem"));
  }
  TVcertStatus DoDecryptFile(TDecryptParams& Params, const QString& InFile, const QString& OutFile,
                             TDecryptResult& Result) override {
    const QByteArray in = FileArg(InFile), out = FileArg(OutFile);
    return fApi->VCERT_CmsBlkDecryptFile()(fContext, &Params, in.constData(), out.constData(), &Result);
  }
  TVcertStatus DoDecryptMem(TDecryptParams& Params, const TMemBlk& Input, TMemBlk& Out, TDecryptResult& Result) override {
    return fApi->VCERT_CmsBlkDecryptMem()(fContext, &Params, detail::ReadOnly(Input), &Out, &Result);
  }
  TVcertStatus DoVerifyFile(TVerifyParams& Params, const QString& Signed, const QString& Data, const QString& Out,
                            TVerifyResult& Result) override {
    const QByteArray data = FileArg(Data), sig = FileArg(Signed), out = FileArg(Out);
    // Detached verification writes no content, as the caller already has the data, so Out is
    // ignored in this case. Only the attached form extracts the content, and only there may Out be
    // empty.
    if (!Data.isEmpty())
      return fApi->VCERT_CmsBlkDetVerifyFile()(fContext, &Params, data.constData(), sig.constData(), nullptr, &Result);
    return fApi->VCERT_CmsBlkAttVerifyFile()(fContext, &Params, sig.constData(), detail::OptionalPath(out), &Result);
  }
  TVcertStatus DoVerifyMem(TVerifyParams& Params, const TMemBlk& Signed, TMemBlk* Data, TMemBlk* Out,
                           TVerifyResult& Result) override {
    // As in the V5 class, a non-null Data selects detached verification even if the block is
    // empty. Out is then replaced by null and left untouched.
    if (Data) return fApi->VCERT_CmsBlkDetVerifyMem()(fContext, &Params, Data, detail::ReadOnly(Signed), nullptr, &Result);
    return fApi->VCERT_CmsBlkAttVerifyMem()(fContext, &Params, detail::ReadOnly(Signed), Out, &Result);
  }
  // Decrypts into a temporary file and verifies the attached signature in it, which writes the
  // inner content to OutFile. One status covers both steps, so a non-zero value may come from
  // either of them; DecryptResult can be filled even when verification fails.
  TVcertStatus DoDecryptAndVerifyFile(TDecryptParams& Decrypt, TVerifyParams& Verify, const QString& InFile,
                                      const QString& OutFile, TDecryptResult& DecryptResult,
                                      TVerifyResult& VerifyResult) override {
    std::unique_ptr<QTemporaryFile> temp;
    const QByteArray tempName = FileArg(MakeTemporaryFile(temp)), in = FileArg(InFile), out = FileArg(OutFile);
    const TVcertStatus status =
        fApi->VCERT_CmsBlkDecryptFile()(fContext, &Decrypt, in.constData(), tempName.constData(), &DecryptResult);
    // After a failed decryption there is nothing to verify, so VerifyResult stays as the caller
    // passed it and OutFile is not written by this method.
    if (status != 0) return status;
    return fApi->VCERT_CmsBlkAttVerifyFile()(fContext, &Verify, tempName.constData(), out.constData(), &VerifyResult);
  }
  TVcertStatus DoDecryptAndVerifyMem(TDecryptParams& Decrypt, TVerifyParams& Verify, const TMemBlk& Input,
                                     TMemBlk& Out, TDecryptResult& DecryptResult,
                                     TVerifyResult& VerifyResult) override {
    TMemBlk temp{};
    // Frees the decrypted intermediate block on both ways out, after a failed decryption and after
    // the verification. It is registered before the call that fills temp.
    rtl::ScopeGuard giveBack([&] { FreeMemBlk(temp); });
    const TVcertStatus status = fApi->VCERT_CmsBlkDecryptMem()(fContext, &Decrypt, detail::ReadOnly(Input), &temp, &DecryptResult);
    if (status != 0) return status;
    return fApi->VCERT_CmsBlkAttVerifyMem()(fContext, &Verify, &temp, &Out, &VerifyResult);
  }
  // Verifies the existing signature first and adds a new one only if that succeeds. Result
  // describes the verification, not the new signature, and passes to the caller when both steps
  // succeed.
  void DoVerifyAndSignFile(TVerifyParams& Verify, TSignParams& Sign, const QString& Data, const QString& SigIn,
                           const QString& SigOut, bool Detached, TVerifyResult& Result) override {
    const QByteArray data = FileArg(Data), in = FileArg(SigIn), out = FileArg(SigOut);
    TVcertStatus status =
        Detached ? fApi->VCERT_CmsBlkDetVerifyFile()(fContext, &Verify, data.constData(), in.constData(), nullptr, &Result)
                 : fApi->VCERT_CmsBlkAttVerifyFile()(fContext, &Verify, in.constData(), nullptr, &Result);
    if (status != 0) fApi->VCERT_FreeVerifyResult()(fContext, &Result);
    Check(status, Detached ? QStringLiteral("VCERT_CmsBlkDetVerifyFile") : QStringLiteral("VCERT_CmsBlkAttVerifyFile"));
    // For a detached signature SigIn takes the place of the signature to extend. For an attached
    // one the signed message itself is given as the input, since it carries both content and
    // signatures.
    status = Detached ? fApi->VCERT_CmsBlkDetSignFile()(fContext, &Sign, data.constData(), in.constData(), out.constData())
                      : fApi->VCERT_CmsBlkAttSignFile()(fContext, &Sign, in.constData(), out.constData());
    // Result was filled by the successful verification, so a failure in signing has to release it
    // too before Check raises the error.
    if (status != 0) fApi->VCERT_FreeVerifyResult()(fContext, &Result);
    Check(status, Detached ? QStringLiteral("VCERT_CmsBlkDetSignFile") : QStringLiteral("VCERT_CmsBlkAttSignFile"));
  }
  // Follows the same two steps as the file variant. Data is dereferenced in both of them when
  // Detached is true, so the caller must then pass a block; for attached signatures it is not read
  // and may be null.
  void DoVerifyAndSignMem(TVerifyParams& Verify, TSignParams& Sign, const TMemBlk* Data, const TMemBlk& SigIn,
                          TMemBlk& SigOut, bool Detached, TVerifyResult& Result) override {
    TVcertStatus status =
        Detached ? fApi->VCERT_CmsBlkDetVerifyMem()(fContext, &Verify, detail::ReadOnly(*Data), detail::ReadOnly(SigIn), nullptr, &Result)
                 : fApi->VCERT_CmsBlkAttVerifyMem()(fContext, &Verify, detail::ReadOnly(SigIn), nullptr, &Result);
    if (status != 0) fApi->VCERT_FreeVerifyResult()(fContext, &Result);
    Check(status, Detached ? QStringLiteral("VCERT_CmsBlkDetVerifyMem") : QStringLiteral("VCERT_CmsBlkAttVerifyMem"));
    status = Detached ? fApi->VCERT_CmsBlkDetSignMem()(fContext, &Sign, detail::ReadOnly(*Data), detail::ReadOnly(SigIn), &SigOut)
                      : fApi->VCERT_CmsBlkAttSignMem()(fContext, &Sign, detail::ReadOnly(SigIn), &SigOut);
    if (status != 0) fApi->VCERT_FreeVerifyResult()(fContext, &Result);
    Check(status, Detached ? QStringLiteral("VCERT_CmsBlkDetSignMem") : QStringLiteral("VCERT_CmsBlkAttSignMem"));
  }
  bool DoIsEncryptedFile(const QString& FileName, std::unique_ptr<TValidataCertificate>* Sender,
                         TValidataCertificates* Receivers) override {
    TCmsMsgInf info{};
    const QByteArray file = FileArg(FileName);
    return MessageInfo(fApi->VCERT_CmsBlkMsgInfFile()(fContext, file.constData(), &info, 0), info, kCmsEnvelopedData,
                       Sender, Receivers, "VCERT_CmsBlkMsgInfFile");
  }
  bool DoIsEncryptedMem(const TMemBlk& Data, std::unique_ptr<TValidataCertificate>* Sender,
                        TValidataCertificates* Receivers) override {
    TCmsMsgInf info{};
    return MessageInfo(fApi->VCERT_CmsBlkMsgInfMem()(fContext, detail::ReadOnly(Data), &info, 0), info, kCmsEnvelopedData, Sender,
                       Receivers, "VCERT_CmsBlkMsgInfMem");
  }
  // Uses the same query as DoIsEncryptedFile and differs in the wanted type. Signers are not
  // collected, so both output pointers are null.
  bool DoIsSignedFile(const QString& FileName) override {
    TCmsMsgInf info{};
    const QByteArray file = FileArg(FileName);
    return MessageInfo(fApi->VCERT_CmsBlkMsgInfFile()(fContext, file.constData(), &info, 0), info, kCmsSignedData,
                       nullptr, nullptr, "VCERT_CmsBlkMsgInfFile");
  }
  bool DoIsSignedMem(const TMemBlk& Data) override {
    TCmsMsgInf info{};
    return MessageInfo(fApi->VCERT_CmsBlkMsgInfMem()(fContext, detail::ReadOnly(Data), &info, 0), info, kCmsSignedData, nullptr,
                       nullptr, "VCERT_CmsBlkMsgInfMem");
  }
  void DoHashFile(const QString& FileName, TMemBlk& Hash) override {
    const QByteArray file = FileArg(FileName);
    Check(fApi->VCERT_BlkHashFile()(fContext, "", file.constData(), &Hash), QStringLiteral("VCERT_BlkHashFile"));
  }
  void DoHashMem(const TMemBlk& InData, TMemBlk& Hash) override {
    Check(fApi->VCERT_BlkHashMem()(fContext, "", detail::ReadOnly(InData), &Hash), QStringLiteral("VCERT_BlkHashMem"));
  }
  // The certificate goes in through the import entry point with its own parameter type, but MyCert
  // is filled from the session in the same way as in the V5 class.
  void DoAddCertificate(const TMemBlk& CertData) override {
    TImportParams params{};
    params.MyCert = SessionCertId("TValidataCryptoProvider.AddCertificate");
    Check(fApi->VCERT_ImportMem()(fContext, &params, detail::ReadOnly(CertData)), QStringLiteral("VCERT_ImportMem"));
  }

private:
  // Compares the type the library found with the wanted one, so a message of another type is a
  // plain no. A signed message asked about by DoIsEncryptedFile gives status 0, but its type is
  // not kCmsEnvelopedData, and the result is false. Sender is only reset here, so callers always
  // get it back empty.
  bool MessageInfo(TVcertStatus Status, TCmsMsgInf& Info, int32_t WantedType,
                   std::unique_ptr<TValidataCertificate>* Sender, TValidataCertificates* Receivers, const char* Source) {
    if (Sender) Sender->reset();
    if (Status == kVcertNotCms) return false;
    Check(Status, QString::fromLatin1(Source));
    // Registered before the type comparison, because Info is filled and must be released for a
    // message of the wrong type as well.
    rtl::ScopeGuard giveBack([&] { fApi->VCERT_CmsFreeMsgInf()(fContext, &Info); });
    if (Info._type != WantedType) return false;
    // Applies the same limit of 1000 recipients and the same null check as the V5 class. The type
    // is tested again because the Enveloped part is meaningful only for that kind of message.
    if (Receivers && WantedType == kCmsEnvelopedData)
      for (int i = 0; i < Info.Enveloped.RecipientNum && i < 1000 && Info.Enveloped.Recipients; ++i) {
        const TCmsCertID& id = Info.Enveloped.Recipients[i].RecipientId;
        // The key identifier is a memory block here, not a character string as in V5, so it is
        // turned into text by ToString instead of a code page conversion.
        if (id._type == idKeyId)
          AddRecipient(*Receivers, nullptr, nullptr, TMemBlk(id.KeyId).ToString());
        else
          AddRecipient(*Receivers, id.IssuerAndSerial.Issuer, id.IssuerAndSerial.SerialNumber, QString());
      }
    return true;
  }
};

// Callers get the provider through its base class and own it. The choice is made once, at
// creation, and decides which set of entry points every later operation uses.
std::unique_ptr<TValidataCryptoProvider> MakeValidataProviderVersion(bool V6) {
  if (V6) return std::make_unique<TValidataCryptoProviderV6>();
  return std::make_unique<TValidataCryptoProviderV5>();
}

}  // namespace connection
