// The exception hierarchy of every layer: one base, rtl::Exception, carrying a
// QString message, and the standard error classes the rest of the code raises.
// VYX_ASSERT is always on, in every build type, and names the file and line.
#pragma once

#include <QString>
#include <exception>
#include <string>

namespace rtl {

class Exception : public std::exception {
public:
  explicit Exception(QString message) : message_(std::move(message)) {}
  ~Exception() override = default;

  const QString& Message() const noexcept { return message_; }
  void SetMessage(QString message) { message_ = std::move(message); utf8_.clear(); }
  const char* what() const noexcept override;

private:
  QString message_;
  mutable std::string utf8_;
};

}  // namespace rtl

// Declares an error class with the base constructors.
#define VYX_DECLARE_EXCEPTION(Name, Base)           \
  class Name : public Base {                        \
  public:                                           \
    explicit Name(QString message) : Base(std::move(message)) {} \
  };

// A silent abort: caught by the top level and shown to nobody.
VYX_DECLARE_EXCEPTION(EAbort, rtl::Exception)
VYX_DECLARE_EXCEPTION(EAssertionFailed, rtl::Exception)
VYX_DECLARE_EXCEPTION(EConvertError, rtl::Exception)
VYX_DECLARE_EXCEPTION(EListError, rtl::Exception)
VYX_DECLARE_EXCEPTION(EArgumentError, rtl::Exception)
VYX_DECLARE_EXCEPTION(EInvalidOperation, rtl::Exception)
VYX_DECLARE_EXCEPTION(EOutOfMemory, rtl::Exception)

VYX_DECLARE_EXCEPTION(EVariantError, rtl::Exception)
VYX_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError)
VYX_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError)
VYX_DECLARE_EXCEPTION(EVariantInvalidOpError, EVariantError)
VYX_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError)

VYX_DECLARE_EXCEPTION(EIntError, rtl::Exception)
VYX_DECLARE_EXCEPTION(EIntOverflow, EIntError)
VYX_DECLARE_EXCEPTION(EDivByZero, EIntError)
VYX_DECLARE_EXCEPTION(ERangeError, EIntError)
VYX_DECLARE_EXCEPTION(EMathError, rtl::Exception)
VYX_DECLARE_EXCEPTION(EZeroDivide, EMathError)
VYX_DECLARE_EXCEPTION(EOverflow, EMathError)
VYX_DECLARE_EXCEPTION(EUnderflow, EMathError)
VYX_DECLARE_EXCEPTION(EInvalidOp, EMathError)

VYX_DECLARE_EXCEPTION(EStreamError, rtl::Exception)
VYX_DECLARE_EXCEPTION(EFCreateError, EStreamError)
VYX_DECLARE_EXCEPTION(EFOpenError, EStreamError)
VYX_DECLARE_EXCEPTION(EReadError, EStreamError)
VYX_DECLARE_EXCEPTION(EWriteError, EStreamError)

namespace rtl {

// Standard texts of the run-time errors.
inline constexpr const char* kInvalidVarCast = "Invalid variant type conversion";
inline constexpr const char* kInvalidVarOp = "Invalid variant operation";
inline constexpr const char* kVarOverflow = "Arithmetic overflow error";
inline constexpr const char* kVarArrayBounds = "Variant or safe array index out of bounds";
inline constexpr const char* kIntOverflow = "Integer overflow";
inline constexpr const char* kDivByZero = "Division by zero";
inline constexpr const char* kZeroDivide = "Floating point division by zero";
inline constexpr const char* kListIndexError = "List index out of bounds (%d)";
inline constexpr const char* kAssignError = "Cannot assign a %s to a %s";

[[noreturn]] void RaiseAssertion(const char* file, int line, const QString& text);
[[noreturn]] void RaiseListIndexError(qint64 index);

}  // namespace rtl

// Always on. The text is optional; with it the message reads "text (file, line N)".
#define VYX_ASSERT(cond, ...)                                                     \
  do {                                                                            \
    if (!(cond)) [[unlikely]]                                                     \
      ::rtl::RaiseAssertion(__FILE__, __LINE__, ::rtl::AssertText(#cond, ##__VA_ARGS__)); \
  } while (0)

namespace rtl {
inline QString AssertText(const char* cond) { return QString::fromLatin1("Assertion failed: %1").arg(QLatin1String(cond)); }
inline QString AssertText(const char*, const QString& text) { return text; }
inline QString AssertText(const char*, const char* text) { return QString::fromUtf8(text); }
}  // namespace rtl
