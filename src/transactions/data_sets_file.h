// The data sets file: every value set of the user written into one XML
// document (root "datasets", version "1.0", declared windows-1251) and read
// back into a collection. The sets write and read their own elements; this
// file owns the document around them. Needs no widgets, so the fuzz target
// reads through it. User-interface thread only, like the sets.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "rtl/xml_document.h"

namespace marketdata {
class TValueSets;
}

namespace transactions {

inline constexpr const char* kDataSetsRoot = "datasets";

// A document of every set of Sets. Sets is left as it was: its modified flags
// too, since the document is written from a copy.
rtl::XmlDocument DataSetsDocument(const marketdata::TValueSets& Sets);
// Writes that document to the file, replacing it whole; EFCreateError when it
// cannot be written.
void SaveDataSetsFile(const marketdata::TValueSets& Sets, const QString& FileName);

// The sets a data sets file's bytes hold: a copy of Base that has read the
// document; nullptr when the bytes are no document or its root is not
// "datasets". A set the document omits keeps Base's content; a "Set" of a
// kind Base lacks is skipped.
std::unique_ptr<marketdata::TValueSets> ReadDataSets(const marketdata::TValueSets& Base, const QByteArray& Bytes);
// Reads a data sets file's bytes into Target. Target's sets are copied into a
// temporary collection, which reads the document; only when the document
// parses and its root is "datasets" does Target take the copy (true). On
// false Target is unchanged. A set the document omits keeps its content; a
// "Set" of a kind Target lacks is skipped.
bool LoadDataSetsBytes(marketdata::TValueSets& Target, const QByteArray& Bytes);
// The same over a file; EFOpenError when it cannot be read.
bool LoadDataSetsFile(marketdata::TValueSets& Target, const QString& FileName);

}  // namespace transactions
