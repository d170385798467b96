// The shared 8-bit text of MemoString values: one immutable, reference-counted
// block per distinct text, held by a single pointer so that a row image slot
// of 8 bytes can keep it. String dictionaries share one block among all rows
// that hold the same text and can tell when only they and one caller still do.
#pragma once

#include <QByteArray>
#include <cstring>
#include <utility>

namespace table {

class SharedText {
public:
  SharedText() noexcept = default;
  SharedText(const char* Data, int Length);
  explicit SharedText(const QByteArray& Bytes) : SharedText(Bytes.constData(), static_cast<int>(Bytes.size())) {}
  SharedText(const SharedText& O) noexcept : fRep(O.fRep) { if (fRep) ++fRep->refs; }
  SharedText(SharedText&& O) noexcept : fRep(std::exchange(O.fRep, nullptr)) {}
  SharedText& operator=(SharedText o) noexcept {
    std::swap(fRep, o.fRep);
    return *this;
  }
  ~SharedText() { Release(); }

  bool IsEmpty() const noexcept { return fRep == nullptr; }
  int Length() const noexcept { return fRep ? fRep->length : 0; }
  // Always terminated by a zero byte.
  const char* Data() const noexcept { return fRep ? fRep->data : ""; }
  // How many holders share the text (0 for the empty text).
  int RefCount() const noexcept { return fRep ? fRep->refs : 0; }
  QByteArray ToByteArray() const { return QByteArray(Data(), Length()); }

  // The raw form kept in a row image slot. FromSlot takes a new reference;
  // AdoptSlot takes over the reference the slot held; Detach hands ours over.
  const void* Slot() const noexcept { return fRep; }
  static SharedText FromSlot(const void* Slot) noexcept;
  static SharedText AdoptSlot(const void* Slot) noexcept;
  const void* Detach() noexcept { return std::exchange(fRep, nullptr); }

  friend bool operator==(const SharedText& a, const SharedText& b) noexcept {
    return a.Length() == b.Length() && std::memcmp(a.Data(), b.Data(), a.Length()) == 0;
  }

private:
  // Counted without atomics: texts belong to the user-interface thread; the
  // sorting threads only read them.
  struct Rep {
    int refs;
    int length;
    char data[1];
  };
  void Release() noexcept;

  Rep* fRep = nullptr;
};

}  // namespace table
