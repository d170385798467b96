// The test switches of the crypto provider's stand-in, exported beside its
// entry points: making key stores and failing the next local initialisation.
// Tests reach them with vcert_standin_symbol on the library they loaded.
#pragma once

#include <cstdint>
#include <dlfcn.h>

extern "C" {

struct VcertStandinStoreSpec {
  const char* CaFolder;      // the issuing CA's folder, made on first use
  const char* Folder;        // the store: key.pem, cert.pem, ca.pem, certs/
  const char* Subject;       // "CN=...,O=...,INN=..." (values without commas)
  int EcKey;                 // 1: EC P-256 (reported as the national family), 0: RSA 2048
  int64_t NotBefore;         // Unix seconds
  int64_t NotAfter;
  uint32_t KeyUsage;         // bits of the provider's key usage (0 signing, 2..4 encryption)
  const char* ExtKeyUsages;  // OIDs separated by ';', or null
  uint64_t Serial;           // 0: random
};

// Makes the store; 0 on success.
typedef uint32_t (*TVcertStandinMakeStore)(const VcertStandinStoreSpec* Spec);
// The next local VCERT_InitializeEx answers Status once (the retry status, say).
typedef void (*TVcertStandinFailNextInitialize)(uint32_t Status);
// The subject of the CAs made from now on (null: "CN=Stand-in CA,O=Stand-in"),
// so that two CAs can issue certificates with the same serial number.
typedef void (*TVcertStandinSetCaSubject)(const char* Subject);
}

// A switch of the stand-in library at Path. The library stays loaded for the
// rest of the process, so a binding of the same path later shares its state.
template <class Fn>
inline Fn vcert_standin_symbol(const char* Path, const char* Name) {
  void* handle = dlopen(Path, RTLD_NOW | RTLD_LOCAL);
  return handle ? reinterpret_cast<Fn>(dlsym(handle, Name)) : nullptr;
}
