/*
 * Each call record is numbered and stored under one mutex, first in the file open for its
 * connection index, if there is one, then in a bounded in-memory deque. Both outputs share one
 * line builder, and readers take the same mutex and receive copies. Numbering inside the lock
 * keeps the deque, the files and the sequence numbers in the same order.
 */
#include "library/call_log.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace sim {

std::string OneLine(std::string Text) {
  for (char& c : Text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return Text;
}

int64_t CurrentThreadId() { return int64_t(syscall(SYS_gettid)); }

static std::string Line(const CallRecord& R) {
  return std::to_string(R.Seq) + '\t' + R.Entry + '\t' + std::to_string(R.Index) + '\t' + OneLine(R.Arguments) +
         '\t' + std::to_string(R.Result) + '\t' + std::to_string(R.Thread) + '\t' + std::to_string(R.Micros) + '\n';
}

void CallLog::Append(CallRecord Record) {
  std::lock_guard lock(fMutex);
  Record.Seq = ++fSeq;
  const auto file = fFiles.find(Record.Index);
  if (file != fFiles.end() && file->second) {
    *file->second << Line(Record);
    // Flushed for each record, so lines already logged survive an abrupt end of the process.
    file->second->flush();
  }
  fRecords.push_back(std::move(Record));
  while (fRecords.size() > fKeep) fRecords.pop_front();
}

std::string CallLog::Text(int64_t AfterSeq) const {
  std::lock_guard lock(fMutex);
  std::string out;
  for (const auto& r : fRecords)
    if (r.Seq > AfterSeq) out += Line(r);
  return out;
}

std::vector<CallRecord> CallLog::Records() const {
  std::lock_guard lock(fMutex);
  return {fRecords.begin(), fRecords.end()};
}

void CallLog::SetFile(int32_t Index, const std::string& Path) {
  std::lock_guard lock(fMutex);
  if (Path.empty()) {
    fFiles.erase(Index);
    return;
  }
  // Opened for appending, so earlier lines stay; a path that cannot be opened leaves the index
  // without a file.
  auto f = std::make_unique<std::ofstream>(Path, std::ios::app);
  if (*f) fFiles[Index] = std::move(f);
  else fFiles.erase(Index);
}

}  // namespace sim
