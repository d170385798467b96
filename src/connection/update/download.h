// The download of the wanted files of an update list: one file at a time,
// its packed bytes collected from the package's chunks in order, then
// unpacked into the update folder and verified there. The download dialog
// drives it with the chunks its external-data jobs bring; every fault of a
// chunk or of saving raises EUpdateError (or the stream's error) with the
// text the dialog shows. User-interface thread only.
#pragma once

#include "connection/update/updater.h"

#include <QByteArray>
#include <cstdint>

namespace connection {

class TUpdateDownload {
public:
  explicit TUpdateDownload(TZarelUpdater& Updater) : fUpdater(Updater) {}

  // The next wanted file from the list position on, which becomes the
  // current one; none (and no current file) when no wanted file remains.
  TUpdatedFile* NextFile();
  TUpdatedFile* CurrentFile() const { return fCurrentFile; }
  void ClearCurrent() { fCurrentFile = nullptr; }
  // The tag an external-data job carries for a file.
  static int64_t TagOf(const TUpdatedFile* File) { return int64_t(reinterpret_cast<intptr_t>(File)); }

  // A chunk of the package for the file tagged Tag, starting at Offset of the
  // package. True when it completes the current file.
  bool AcceptChunk(int64_t Tag, uint32_t Offset, const QByteArray& Chunk);
  // Unpacks the file's collected bytes into the update folder, checks its
  // CRC-32 (and SHA-256 when the list gives one), sets its modification time
  // and marks it downloaded. The collected bytes are freed.
  void SaveFile(TUpdatedFile& File);

  // Packed bytes received in this run.
  uint32_t DownloadedSize() const { return fDownloadedSize; }

  static constexpr int64_t kSavePiece = 1048576;

private:
  TZarelUpdater& fUpdater;
  int fFileIndex = 0;
  TUpdatedFile* fCurrentFile = nullptr;
  uint32_t fDownloadedSize = 0;
};

}  // namespace connection
