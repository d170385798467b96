// The firm-list files of the message dialog's group of firms: plain text,
// one FIRMID a line. The user may pick any file, so reading is careful: the
// size is bounded, UTF-8 is taken when the bytes are valid UTF-8 and
// Windows-1251 otherwise (files written by older terminals), lines are
// trimmed and blank ones skipped. Written in UTF-8 through the atomic write.
#pragma once

#include <QString>
#include <QStringList>

namespace transactions {

// A firm list longer than this is not a firm list.
inline constexpr qint64 kMaxFirmListFileSize = 1024 * 1024;

// The identifiers of the file, in file order. Raises rtl::Exception naming
// the file when it cannot be read or is larger than kMaxFirmListFileSize.
QStringList ReadFirmListFile(const QString& Path);
// Replaces the file with Firms sorted, one a line; raises as rtl::WriteFileSafely.
void WriteFirmListFile(const QString& Path, QStringList Firms);

}  // namespace transactions
