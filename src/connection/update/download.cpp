/*
 * Takes each wanted file of the update list from packed chunks to a checked file on disk. The
 * caller asks NextFile for a file, passes chunks to AcceptChunk until it returns true, then calls
 * SaveFile and starts over. Progress is kept in the file's own fDownloadSize and fData, and the
 * list position only moves forward.
 */
#include "connection/update/download.h"

#include "connection/update/update_signature.h"
#include "connection/update/update_texts.h"
#include "rtl/format.h"
#include "rtl/zlib_stream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <utime.h>
#include <vector>

namespace connection {

TUpdatedFile* TUpdateDownload::NextFile() {
  TUpdatedFiles& files = fUpdater.Files();
  while (fFileIndex < files.Count() && !files.GetFile(fFileIndex)->Wanted()) ++fFileIndex;
  // The index is left behind the file returned, so a later call cannot offer the same file again.
  fCurrentFile = fFileIndex < files.Count() ? files.GetFile(fFileIndex++) : nullptr;
  return fCurrentFile;
}

bool TUpdateDownload::AcceptChunk(int64_t Tag, uint32_t Offset, const QByteArray& Chunk) {
  // The tag is looked for among the list's files before it is ever followed.
  auto* file = reinterpret_cast<TUpdatedFile*>(intptr_t(Tag));
  if (!fUpdater.Files().Contains(file)) throw EUpdateError(rtl::Format("Invalid file ref %u", uint64_t(Tag)));
  if (Chunk.isEmpty()) throw EUpdateError(rtl::Format("Premature end of file \"%s\"", file->Name()));
  // Chunks must join without gap or overlap: a file at package offset 1000 with 400 bytes received
  // takes only offset 1400. The sum is formed in 64 bits so that it cannot wrap.
  if (file != fCurrentFile || uint64_t(Offset) != uint64_t(file->fZipOffset) + file->fDownloadSize)
    throw EUpdateError(rtl::Format("Sequence error receiving file \"%s\"", file->Name()));
  // This keeps fDownloadSize from passing fZipSize; the equality test that reports completion
  // relies on it.
  if (uint64_t(Chunk.size()) > uint64_t(file->fZipSize - file->fDownloadSize))
    throw EUpdateError(rtl::Format("Extra data received for file \"%s\"", file->Name()));
  if (!file->fData) file->fData = std::make_unique<rtl::TMemoryStream>();
  file->fData->Seek(0, rtl::soEnd);
  file->fData->WriteBuffer(Chunk.constData(), Chunk.size());
  file->fDownloadSize += uint32_t(Chunk.size());
  fDownloadedSize += uint32_t(Chunk.size());
  return file->fDownloadSize == file->fZipSize;
}

void TUpdateDownload::SaveFile(TUpdatedFile& File) {
  const QString path = TargetPath(fUpdater.TempFolder(), File.Name());
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder))
    throw EUpdateError(rtl::Format("Cannot create folder \"%s\" for file \"%s\"", folder, QFileInfo(path).fileName()));
  if (File.fCompression != 0 && File.fCompression != 8)
    throw EUpdateError(rtl::Format("Unknown compression method %d for file \"%s\"", int(File.fCompression), File.Name()));
  rtl::TMemoryStream empty;
  // A file of packed size 0 never gets a chunk and so has no fData; the empty stream stands in for
  // it.
  rtl::TStream& data = File.fData ? static_cast<rtl::TStream&>(*File.fData) : empty;
  data.SetPosition(0);
  {
    // The inner block closes the file before the digest reopens it by path and before its time is
    // set.
    rtl::TFileStream out(path, rtl::fmCreate);
    std::unique_ptr<rtl::TDecompressionStream> inflater;
    if (File.fCompression == 8) inflater = std::make_unique<rtl::TDecompressionStream>(data, false, false);
    rtl::TStream& source = inflater ? static_cast<rtl::TStream&>(*inflater) : data;
    // A file of 3000000 bytes is copied as 1048576, 1048576 and 902848. The lower bound of 1 gives
    // an empty file a buffer too, though the loop then does not run.
    std::vector<char> piece(size_t(std::min<int64_t>(kSavePiece, std::max<uint32_t>(File.fSize, 1))));
    for (int64_t left = File.fSize; left > 0;) {
      const int64_t n = std::min<int64_t>(left, int64_t(piece.size()));
      source.ReadBuffer(piece.data(), n);
      out.WriteBuffer(piece.data(), n);
      left -= n;
    }
    if (StreamCRC(out) != File.fCRC) throw EUpdateError(rtl::Format("CRC error for file \"%s\"", File.Name()));
  }
  // An unreadable file yields an empty digest, which differs from the listed one and so raises as
  // well.
  if (!File.fSha256.isEmpty() && FileSha256Hex(path) != File.fSha256)
    throw EUpdateError(rtl::Format(UpdateText(QStringLiteral("BadDigest")), File.Name()));
  const QDateTime stamp = rtl::ToQDateTime(File.fDateTime);
  struct utimbuf times {};
  times.actime = times.modtime = stamp.toSecsSinceEpoch();
  if (::utime(QFile::encodeName(path).constData(), &times) != 0)
    throw EUpdateError(rtl::Format("Error setting modify-time for file \"%s\": code %d", File.Name(), errno));
  // Reached only after every check; an exception earlier leaves the file unmarked and its packed
  // bytes in memory.
  File.fDownloaded = true;
  File.fData.reset();
}

}  // namespace connection
