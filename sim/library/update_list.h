// The external data a client fetches by name: the update list "UPG64", a gzip
// stream of an XML document that offers no packages, and the package store
// "ZIP64", which is empty.
#pragma once

#include <optional>
#include <string>

namespace sim {

// The file's bytes, or nothing for a file the data set does not hold.
std::optional<std::string> ExternalFile(const std::string& DataSet, const std::string& FileName);

// A gzip stream of the bytes (stored deflate blocks, CRC-32 and size trailer).
std::string Gzip(const std::string& Bytes);

}  // namespace sim
