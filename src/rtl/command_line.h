// Command-line switches: "-name" or "/name" in any letter case, whose value, when
// it has one, is the next argument. The arguments come from the running
// QCoreApplication unless they were set explicitly (the program's start, tests).
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace rtl {

// The process arguments, the program itself at index 0.
QStringList CommandLineArguments();
// Replaces the captured arguments; used before anything reads a switch.
void SetCommandLineArguments(const QStringList& Arguments);
// Goes back to reading the running QCoreApplication's arguments.
void ResetCommandLineArguments();

// The number of arguments after the program, and argument Index (0 the program);
// an index outside the arguments gives an empty text.
int ParamCount();
QString ParamStr(int Index);

// True when Argument is "-" or "/" followed by Name, ignoring the case of ASCII letters.
bool IsCmdLineSwitch(const QString& Argument, const QString& Name);

// True when any argument after the program is the switch Name.
bool FindCmdLineSwitch(const QString& Name);
// True when the switch Name is followed by a value, which is then stored in Value.
// The first such switch wins; a switch that is the last argument has no value and
// does not count.
bool FindCmdLineSwitch(const QString& Name, QString& Value);

// Sets the arguments for the lifetime of the object and restores the previous
// ones afterwards; for tests.
class ScopedCommandLine {
public:
  explicit ScopedCommandLine(const QStringList& Arguments);
  ~ScopedCommandLine();
  ScopedCommandLine(const ScopedCommandLine&) = delete;
  ScopedCommandLine& operator=(const ScopedCommandLine&) = delete;

private:
  std::optional<QStringList> fSaved;
};

}  // namespace rtl
