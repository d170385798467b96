// Program versions as the update list writes them: up to four parts (major,
// minor, release, build) separated by ".", each valued by its leading decimal
// digits; and the display form of a version that the main window shows.
#pragma once

#include <QString>
#include <QStringList>

namespace connection {

// Always four parts; a missing one is empty.
QStringList VersionParts(const QString& Version);
// The first non-zero difference of the four parts in order; 0 when equal.
int CompareVersions(const QString& Left, const QString& Right);
// "1.2" for 1.2.0.0; "1.2.3  (build 45)" for 1.2.3.45.
QString FormatVersion(const QString& Version);

}  // namespace connection
