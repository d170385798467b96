// The exception hierarchy of every layer: one base, rtl::Exception, carrying a
// QString message, and the standard error classes the rest of the code raises.
// VYX_ASSERT is always on, in every build type, and names the file and line.
#pragma once

#include <QString>
#include <exception>
#include <string>
#include <typeinfo>

namespace rtl {

class Exception : public std::exception {
public:
  explicit Exception(QString Text) : fMessage(std::move(Text)) {}
  ~Exception() override = default;

  const QString& Message() const noexcept { return fMessage; }
  void SetMessage(QString Text) { fMessage = std::move(Text); fUtf8.clear(); }
  const char* what() const noexcept override;

private:
  QString fMessage;
  mutable std::string fUtf8;
};

// The message of any exception: an own exception's Message, else what() read as UTF-8.
QString ExceptionMessage(const std::exception& E);
// The name of a class as the source writes it, without its namespaces.
QString TypeName(const std::type_info& Type);
// The class name of the exception's dynamic type, without its namespaces.
inline QString ExceptionClassName(const std::exception& E) { return TypeName(typeid(E)); }

}  // namespace rtl

// Declares an error class with the base constructors.
#define VYX_DECLARE_EXCEPTION(Name, Base)           \
  class Name : public Base {                        \
  public:                                           \
    explicit Name(QString Text) : Base(std::move(Text)) {}       \
  };

namespace rtl {

// A silent abort: caught by the top level and shown to nobody.
VYX_DECLARE_EXCEPTION(EAbort, Exception)
VYX_DECLARE_EXCEPTION(EAssertionFailed, Exception)
VYX_DECLARE_EXCEPTION(EConvertError, Exception)
VYX_DECLARE_EXCEPTION(EListError, Exception)
VYX_DECLARE_EXCEPTION(EArgumentError, Exception)
VYX_DECLARE_EXCEPTION(EInvalidOperation, Exception)
VYX_DECLARE_EXCEPTION(EOutOfMemory, Exception)

VYX_DECLARE_EXCEPTION(EVariantError, Exception)
VYX_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError)
VYX_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError)
VYX_DECLARE_EXCEPTION(EVariantInvalidOpError, EVariantError)
VYX_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError)

VYX_DECLARE_EXCEPTION(EIntError, Exception)
VYX_DECLARE_EXCEPTION(EIntOverflow, EIntError)
VYX_DECLARE_EXCEPTION(EDivByZero, EIntError)
VYX_DECLARE_EXCEPTION(ERangeError, EIntError)
VYX_DECLARE_EXCEPTION(EMathError, Exception)
VYX_DECLARE_EXCEPTION(EZeroDivide, EMathError)
VYX_DECLARE_EXCEPTION(EOverflow, EMathError)
VYX_DECLARE_EXCEPTION(EUnderflow, EMathError)
VYX_DECLARE_EXCEPTION(EInvalidOp, EMathError)

VYX_DECLARE_EXCEPTION(EStreamError, Exception)
VYX_DECLARE_EXCEPTION(EFCreateError, EStreamError)
VYX_DECLARE_EXCEPTION(EFOpenError, EStreamError)
VYX_DECLARE_EXCEPTION(EReadError, EStreamError)
VYX_DECLARE_EXCEPTION(EWriteError, EStreamError)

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

[[noreturn]] void RaiseAssertion(const char* File, int Line, const QString& Text);
[[noreturn]] void RaiseListIndexError(qint64 Index);

}  // namespace rtl

// Always on. The text is optional; with it the message reads "text (file, line N)".
#define VYX_ASSERT(cond, ...)                                                     \
  do {                                                                            \
    if (!(cond)) [[unlikely]]                                                     \
      ::rtl::RaiseAssertion(__FILE__, __LINE__, ::rtl::AssertText(#cond, ##__VA_ARGS__)); \
  } while (0)

namespace rtl {
inline QString AssertText(const char* Cond) { return QString::fromLatin1("Assertion failed: %1").arg(QLatin1String(Cond)); }
inline QString AssertText(const char*, const QString& Text) { return Text; }
inline QString AssertText(const char*, const char* Text) { return QString::fromUtf8(Text); }
}  // namespace rtl
