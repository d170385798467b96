// The external data a client fetches by name: the update list "UPG64", a gzip
// stream of an XML document that offers no packages, the package store "ZIP64",
// which is empty (both unless a handler source serves those names), and the market bulletin "BULLETIN", a text of
// kBulletinSize bytes, long enough to arrive in several ranges.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace sim {

inline constexpr size_t kBulletinSize = 25000;

// The file's bytes, or nothing for a file the data set does not hold.
std::optional<std::string> ExternalFile(const std::string& DataSet, const std::string& FileName);

// A gzip stream of the bytes (stored deflate blocks, CRC-32 and size trailer).
std::string Gzip(const std::string& Bytes);

}  // namespace sim
