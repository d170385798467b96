#include "edition/edition_tables.h"

#include <QFile>

#include "rtl/exceptions.h"

// rcc defines the initialiser in the global namespace.
static void InitEditionTablesResources() { Q_INIT_RESOURCE(edition_tables); }

namespace edition {

QByteArray EditionTablesCatalogue() {
  InitEditionTablesResources();
  QFile file(QString::fromLatin1(kEditionTablesResource));
  const bool opened = file.open(QIODevice::ReadOnly);
  VYX_ASSERT(opened, QStringLiteral("The edition's table catalogue is not compiled in"));
  return file.readAll();
}

}  // namespace edition
