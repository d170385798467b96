// The safe message formatter: Format("%s is not a valid fixed scale %d", ...).
// The pattern is always our own text; outside text only ever travels as an
// argument, so it can never be read as a pattern. A pattern that does not fit
// its arguments raises EConvertError instead of reading past them.
#pragma once

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace rtl {

// One argument of Format: an integer, a floating value, a text or a pointer.
class FormatArg {
public:
  enum class Kind : uint8_t { Int, UInt, Float, Text, Pointer };

  template <class T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
  FormatArg(T Value) : fKind(Kind::Int) { fInt = Value; }
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_signed_v<T> && !std::is_same_v<T, bool>, int> = 0>
  FormatArg(T Value) : fKind(Kind::UInt) { fUInt = Value; }
  FormatArg(bool Value) : fKind(Kind::Int) { fInt = Value ? 1 : 0; }
  FormatArg(double Value) : fKind(Kind::Float) { fFloat = Value; }
  FormatArg(long double Value) : fKind(Kind::Float) { fFloat = Value; }
  FormatArg(float Value) : fKind(Kind::Float) { fFloat = Value; }
  FormatArg(const QString& Value) : fKind(Kind::Text), fText(&Value) {}
  FormatArg(const char* Value) : fKind(Kind::Text), fOwned(QString::fromUtf8(Value)) { fText = &fOwned; }
  FormatArg(const void* Value) : fKind(Kind::Pointer) { fPointer = Value; }
  FormatArg(const FormatArg& Other) : fKind(Other.fKind), fOwned(Other.fOwned) {
    fInt = Other.fInt; fUInt = Other.fUInt; fFloat = Other.fFloat; fPointer = Other.fPointer;
    fText = Other.fText == &Other.fOwned ? &fOwned : Other.fText;
  }
  FormatArg& operator=(const FormatArg&) = delete;

  Kind kind() const { return fKind; }
  int64_t AsInt() const { return fInt; }
  uint64_t AsUInt() const { return fUInt; }
  long double AsFloat() const { return fFloat; }
  const QString& AsText() const { return *fText; }
  const void* AsPointer() const { return fPointer; }

private:
  Kind fKind;
  int64_t fInt = 0;
  uint64_t fUInt = 0;
  long double fFloat = 0;
  const void* fPointer = nullptr;
  QString fOwned;
  const QString* fText = nullptr;
};

// Formats "%[index:][-][width][.precision]type" with type one of
// d u x s g f e n m p, and "%%". "*" takes a width or precision from the arguments.
// Integers in %d and %x are padded to the precision with zeros; %s is cut to it.
// Floating types use the process format settings' decimal separator.
QString FormatList(const QString& Pattern, std::initializer_list<FormatArg> Args);

template <class... A>
QString Format(const QString& Pattern, const A&... Args) {
  return FormatList(Pattern, {FormatArg(Args)...});
}
template <class... A>
QString Format(const char* Pattern, const A&... Args) {
  return FormatList(QString::fromUtf8(Pattern), {FormatArg(Args)...});
}

}  // namespace rtl
