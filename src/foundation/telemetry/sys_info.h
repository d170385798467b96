// System figures by kind: the store asks for the physical memory size and the
// memory load before it lets a large table grow. This platform reports none of
// them, so every kind answers 0 unless a source was installed; tests install
// one to play a machine with little memory left.
#pragma once

#include <cstdint>
#include <functional>

namespace foundation {

// The kinds the store asks for.
inline constexpr int kSysInfoPhysicalMemory = 2;  // bytes
inline constexpr int kSysInfoMemoryLoad = 8;      // percent

// The figure of a kind; 0 for every kind unless a source is installed.
int64_t GetSysInfo(int Kind);

using TSysInfoSource = std::function<int64_t(int Kind)>;
// Replaces the source of the figures; an empty source restores the default.
// Set it before the store reads figures, on the user-interface thread.
void SetSysInfoSource(TSysInfoSource Source);

}  // namespace foundation
