// Sheet images read from a reference: "res://name" or "res://module/name"
// (the program's Qt resources, the module name a folder under ":/"),
// "file://path" or a plain path. A desktop file from outside may name any
// path, so a file is read only when it is a regular file of at most
// kMaxSheetIconBytes, and its image is decoded under an allocation limit.
// User-interface thread only.
#pragma once

#include <QString>

namespace shell {

class IMDIManagerHost;

inline constexpr qint64 kMaxSheetIconBytes = 1024 * 1024;

// Adds the image to the host's PageImages and answers its index; raises
// rtl::EFOpenError when the reference cannot be read and rtl::EReadError when
// its bytes are no image.
int LoadSheetIcon(IMDIManagerHost* Host, const QString& Reference);

}  // namespace shell
