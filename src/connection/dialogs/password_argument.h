// The password as the command line gives it. Every local user can read a
// process's arguments, so a password typed there is overwritten in the
// process's own argument area as soon as it has been read; a password may
// also come from a file that only its owner can read ("-password @file").
// User-interface thread only (the argument area is not locked).
#pragma once

#include <QString>

namespace connection {

// A value that begins with a double or a single quote, unquoted with that
// quote: the text up to the closing quote (to the end when there is none),
// a doubled quote inside becoming one. Any other value as it is.
QString DequotedText(const QString& Value);

// The first line of a password file, without its line end, when Path is a
// regular file (not a link) owned by the running user that nobody else may
// read or write, and is at most 4096 bytes long. Otherwise false, and Reason
// says why (it never holds any of the file's content).
bool ReadPasswordFile(const QString& Path, QString& Password, QString& Reason);

// Overwrites with zero bytes, in the process's argument area (what
// /proc/self/cmdline shows), every argument that follows the switch Name
// ("-" or "/" and the name in any case), except a value naming a file ("@...").
// Returns how many were overwritten, or -1 when the area could not be reached.
int ScrubSwitchValues(const QString& Name);

}  // namespace connection
