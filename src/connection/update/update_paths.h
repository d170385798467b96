// Where an entry of the update list may land. A target is a path relative to
// its root (the program folder, or the update folder it is downloaded to),
// "/" separated. The list comes from outside, so a target that is absolute,
// climbs out with "..", or passes through a symbolic link is refused: the
// list must never make the terminal write or delete a file elsewhere.
#pragma once

#include "rtl/exceptions.h"

#include <QString>

namespace connection {

VYX_DECLARE_EXCEPTION(EUpdateError, rtl::Exception)

// True when Target is a relative path without an empty, "." or ".." part.
bool IsPlainTarget(const QString& Target);
// Raises EUpdateError (the "BadTarget" text) unless IsPlainTarget.
void CheckPlainTarget(const QString& Target, const QString& Root);
// Root (ending with "/") + Target, after checking that Target is plain and that
// no folder on the way from Root, nor the target itself, is a symbolic link.
// Parts that do not exist yet are fine. Raises EUpdateError otherwise.
QString TargetPath(const QString& Root, const QString& Target);

}  // namespace connection
