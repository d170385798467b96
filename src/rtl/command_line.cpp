/*
 * Answers questions about switches from one argument list: the explicitly set one if there is one,
 * else the running QCoreApplication's. Each lookup takes its own copy through
 * CommandLineArguments, so a change during a search does not affect it. Setting, resetting and the
 * scoped override all go through SwapExplicit, which guards the shared optional with a mutex.
 */
#include "rtl/ascii.h"
#include "rtl/command_line.h"

#include <QCoreApplication>
#include <mutex>

namespace rtl {
namespace {

std::mutex& ArgumentsLock() {
  static std::mutex lock;
  return lock;
}

// Unset means "read the running application's arguments".
std::optional<QStringList>& ExplicitArguments() {
  // The reference outlives the lock, so callers must hold ArgumentsLock for as long as they use
  // it.
  static std::optional<QStringList> arguments;
  return arguments;
}

std::optional<QStringList> SwapExplicit(std::optional<QStringList> Next) {
  std::lock_guard guard(ArgumentsLock());
  std::swap(ExplicitArguments(), Next);
  return Next;
}

constexpr char16_t FoldAscii(char16_t Character) { return AsciiLower(Character); }

}  // namespace

QStringList CommandLineArguments() {
  {
    // The inner block releases the lock before Qt is asked.
    std::lock_guard guard(ArgumentsLock());
    if (ExplicitArguments()) return *ExplicitArguments();
  }
  if (QCoreApplication::instance()) return QCoreApplication::arguments();
  return {};
}

void SetCommandLineArguments(const QStringList& Arguments) { SwapExplicit(Arguments); }

void ResetCommandLineArguments() { SwapExplicit(std::nullopt); }

int ParamCount() {
  const qsizetype n = CommandLineArguments().size();
  return n > 0 ? int(n - 1) : 0;
}

QString ParamStr(int Index) {
  const QStringList arguments = CommandLineArguments();
  return Index >= 0 && Index < arguments.size() ? arguments[Index] : QString();
}

bool IsCmdLineSwitch(const QString& Argument, const QString& Name) {
  // Equal lengths also keep the indexing below in range: "-Log" has 4 characters, "log" 3, and i +
  // 1 stops at 3.
  if (Argument.size() != Name.size() + 1) return false;
  if (Argument[0] != u'-' && Argument[0] != u'/') return false;
  // Only ASCII letters fold: switch names are ASCII, and a locale's folding
  // must not make two different arguments the same switch.
  for (qsizetype i = 0; i < Name.size(); ++i)
    if (FoldAscii(Argument[i + 1].unicode()) != FoldAscii(Name[i].unicode())) return false;
  return true;
}

bool FindCmdLineSwitch(const QString& Name) {
  const QStringList arguments = CommandLineArguments();
  for (qsizetype i = 1; i < arguments.size(); ++i)
    if (IsCmdLineSwitch(arguments[i], Name)) return true;
  return false;
}

bool FindCmdLineSwitch(const QString& Name, QString& Value) {
  const QStringList arguments = CommandLineArguments();
  // The last argument cannot carry a value, so it is not looked at.
  for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
    if (IsCmdLineSwitch(arguments[i], Name)) {
      Value = arguments[i + 1];
      return true;
    }
  }
  return false;
}

// fSaved may be unset, and restoring that returns to the application's arguments. Nested objects
// must end in reverse order.
ScopedCommandLine::ScopedCommandLine(const QStringList& Arguments) : fSaved(SwapExplicit(Arguments)) {}

ScopedCommandLine::~ScopedCommandLine() { SwapExplicit(std::move(fSaved)); }

}  // namespace rtl
