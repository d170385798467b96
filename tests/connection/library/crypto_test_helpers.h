// Where the crypto provider's stand-in variants live, and a guard that points
// the binding's provider root (and program folder) at one of them for a test.
#pragma once

#include <QString>

#include "connection/library/crypto_api.h"

namespace vcerttest {

inline QString VariantRoot(const QString& Variant) { return QStringLiteral(VCERT_STANDIN_DIR "/") + Variant; }
inline const QString kDllName = QStringLiteral("lib/amd64/libzpki1.so");
inline QString VariantLibrary(const QString& Variant, const QString& File = QStringLiteral("libzpki1.so")) {
  return VariantRoot(Variant) + QStringLiteral("/lib/amd64/") + File;
}

// Restores the settings it changed when the test ends.
class ProviderRootGuard {
public:
  explicit ProviderRootGuard(const QString& Root, const QString& ProgramFolder = QString())
      : fRoot(connection::TVCERTApi::ProviderRoot()), fProgram(connection::TVCERTApi::ProgramFolder()) {
    connection::TVCERTApi::SetProviderRoot(Root);
    if (!ProgramFolder.isEmpty()) connection::TVCERTApi::SetProgramFolder(ProgramFolder);
  }
  ~ProviderRootGuard() {
    connection::TVCERTApi::SetProviderRoot(fRoot);
    connection::TVCERTApi::SetProgramFolder(fProgram);
  }

private:
  QString fRoot, fProgram;
};

}  // namespace vcerttest
