// What the connection-profile editor knows of a crypto settings frame: the
// interface ICryptoConfig through which it loads and saves a connection
// kind's TCryptoConfig, the class registered to make such frames, and the
// connection kinds that get one. The crypto-provider frame (validata_frame.h)
// registers itself here at start-up. User-interface thread only.
#pragma once

#include <memory>

#include "foundation/settings/connection_profiles.h"

class QWidget;

namespace connection {

class ICryptoConfig {
public:
  virtual ~ICryptoConfig() = default;
  virtual void LoadConfig(foundation::TCryptoConfig* Config) = 0;
  virtual void SaveConfig(foundation::TCryptoConfig* Config) = 0;
};

// Makes a crypto settings frame inside Parent (created and translated); the
// frame must offer ICryptoConfig.
using TCryptoConfigFrameClass = QWidget* (*)(QWidget* Parent);

// None until a crypto-provider frame registers: the editor then shows no crypto settings.
extern TCryptoConfigFrameClass CryptoConfigFrameClass;
// The kinds whose settings get the frame (bit per TZynSrlDllType); both unless a registration narrows it.
extern foundation::TZynSrlDllTypes CryptoConfigEnabledDll;

inline constexpr foundation::TZynSrlDllTypes DllTypeBit(foundation::TZynSrlDllType Kind) {
  return static_cast<foundation::TZynSrlDllTypes>(1u << Kind);
}

}  // namespace connection
