// The append-only log of library calls: entry point, connection index,
// arguments (passwords masked by the caller), result, calling thread and the
// microseconds spent. Kept in memory for the control API and, per connection,
// written to a file in the folder its connect parameters name unless they turn
// logging off ("0,0"). Memory keeps the latest records only, so that a session
// of days does not grow without end; the files keep every one. Thread-safe.
#pragma once

#include <cstdint>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

struct CallRecord {
  int64_t Seq = 0;
  std::string Entry;
  int32_t Index = -1;
  std::string Arguments;
  int64_t Result = 0;
  int64_t Thread = 0;
  int64_t Micros = 0;
};

class CallLog {
public:
  explicit CallLog(size_t KeepInMemory = 200000) : fKeep(KeepInMemory) {}
  void Append(CallRecord Record);
  // Lines of the records after AfterSeq: seq, entry, index, arguments, result,
  // thread and microseconds separated by tabs.
  std::string Text(int64_t AfterSeq) const;
  std::vector<CallRecord> Records() const;
  // Calls on Index go to this file from now on (empty: none).
  void SetFile(int32_t Index, const std::string& Path);

private:
  mutable std::mutex fMutex;
  const size_t fKeep;
  std::deque<CallRecord> fRecords;
  std::map<int32_t, std::unique_ptr<std::ofstream>> fFiles;
  int64_t fSeq = 0;
};

// Tabs and line breaks of a logged text become blanks, so one record stays one line.
std::string OneLine(std::string Text);
int64_t CurrentThreadId();

}  // namespace sim
