// The server's certificate the simulated link presents: a self-signed
// certificate of the simulator (DER), its names and validity, and whether a
// test made it expired or revoked. The private key was thrown away when it was
// made; the certificate only has to look like one to a client.
#pragma once

#include <cstdint>
#include <string_view>

namespace sim {

std::string_view ServerCertificateDer();
inline constexpr int64_t kCertificateValidFrom = 1797491883;
inline constexpr int64_t kCertificateValidTo = 2112851883;

}  // namespace sim
