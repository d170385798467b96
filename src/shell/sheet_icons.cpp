#include "shell/sheet_icons.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include "controls/desktop/caption_panel.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "shell/desktop_manager.h"

namespace shell {

namespace {

// A sheet icon is drawn at 16 x 16; a picture that would need more than this
// to decode is refused rather than allowed to exhaust memory.
constexpr int kSheetIconAllocationMB = 16;

// Without a module the resource is the program's own; a module's resources
// sit under a folder of its name, so "module/name" is a path as it stands.
QString ResourcePath(const QString& Rest) { return QStringLiteral(":/") + Rest; }

QByteArray ReadReference(const QString& Reference) {
  QString path;
  if (Reference.startsWith(QLatin1String("res://"), Qt::CaseInsensitive)) path = ResourcePath(Reference.mid(6));
  else if (Reference.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) path = Reference.mid(7);
  else path = Reference;
  const QFileInfo info(path);
  // No device, pipe, socket or folder, and nothing large: reading one could
  // block the desktop load or fill memory.
  if (!info.isFile() || info.size() > kMaxSheetIconBytes)
    throw rtl::EFOpenError(rtl::Format("Cannot open file \"%s\".", Reference));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw rtl::EFOpenError(rtl::Format("Cannot open file \"%s\".", Reference));
  return file.read(kMaxSheetIconBytes + 1);
}

}  // namespace

int LoadSheetIcon(IMDIManagerHost* Host, const QString& Reference) {
  const QByteArray bytes = ReadReference(Reference);
  if (bytes.size() > kMaxSheetIconBytes) throw rtl::EFOpenError(rtl::Format("Cannot open file \"%s\".", Reference));
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAllocationLimit(kSheetIconAllocationMB);
  const QImage image = reader.read();
  if (image.isNull()) throw rtl::EReadError(rtl::Format("Invalid image: %s", Reference));
  controls::TCustomImageList* images = Host ? Host->PageImages() : nullptr;
  if (images == nullptr) throw rtl::EReadError(rtl::Format("Invalid image: %s", Reference));
  images->Add(QIcon(QPixmap::fromImage(image)));
  return images->Count() - 1;
}

}  // namespace shell
