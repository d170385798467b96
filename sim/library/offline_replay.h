// A saved offline session replayed by the library: the connect parameter
// "OfflinePath" names a folder holding the trading session's "Interface.bin"
// (the description without its length), "ServInfo.bin" (the server
// information as received) and "Snapshot.bin" (a 16-byte cache header, then
// the session snapshot). Such a connection answers the description, server
// information and snapshot from those files and accepts any snapshot back.
#pragma once

#include <memory>
#include <string>

namespace sim {

struct OfflineReplay {
  std::string Interface;
  std::string ServInfo;
  std::string Snapshot;
};

// Reads the folder's files; throws std::runtime_error naming the file that is
// missing or too short.
std::shared_ptr<const OfflineReplay> LoadOfflineReplay(const std::string& Folder);

}  // namespace sim
