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
  FormatArg(T v) : kind_(Kind::Int) { i_ = v; }
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_signed_v<T> && !std::is_same_v<T, bool>, int> = 0>
  FormatArg(T v) : kind_(Kind::UInt) { u_ = v; }
  FormatArg(bool v) : kind_(Kind::Int) { i_ = v ? 1 : 0; }
  FormatArg(double v) : kind_(Kind::Float) { f_ = v; }
  FormatArg(long double v) : kind_(Kind::Float) { f_ = v; }
  FormatArg(float v) : kind_(Kind::Float) { f_ = v; }
  FormatArg(const QString& v) : kind_(Kind::Text), text_(&v) {}
  FormatArg(const char* v) : kind_(Kind::Text), owned_(QString::fromUtf8(v)) { text_ = &owned_; }
  FormatArg(const void* v) : kind_(Kind::Pointer) { p_ = v; }
  FormatArg(const FormatArg& o) : kind_(o.kind_), owned_(o.owned_) {
    i_ = o.i_; u_ = o.u_; f_ = o.f_; p_ = o.p_;
    text_ = o.text_ == &o.owned_ ? &owned_ : o.text_;
  }
  FormatArg& operator=(const FormatArg&) = delete;

  Kind kind() const { return kind_; }
  int64_t AsInt() const { return i_; }
  uint64_t AsUInt() const { return u_; }
  long double AsFloat() const { return f_; }
  const QString& AsText() const { return *text_; }
  const void* AsPointer() const { return p_; }

private:
  Kind kind_;
  int64_t i_ = 0;
  uint64_t u_ = 0;
  long double f_ = 0;
  const void* p_ = nullptr;
  QString owned_;
  const QString* text_ = nullptr;
};

// Formats "%[index:][-][width][.precision]type" with type one of
// d u x s g f e n m p, and "%%". "*" takes a width or precision from the arguments.
// Integers in %d and %x are padded to the precision with zeros; %s is cut to it.
// Floating types use the process format settings' decimal separator.
QString FormatList(const QString& pattern, std::initializer_list<FormatArg> args);

template <class... A>
QString Format(const QString& pattern, const A&... args) {
  return FormatList(pattern, {FormatArg(args)...});
}
template <class... A>
QString Format(const char* pattern, const A&... args) {
  return FormatList(QString::fromUtf8(pattern), {FormatArg(args)...});
}

}  // namespace rtl
