// Writes the program's version data at build time, from the project's version
// numbers, in the layout foundation/telemetry/version_info.h reads; the program embeds
// the file as its Qt resource.
//   make_version_info <output> <version> <build type>
// The build time is SOURCE_DATE_EPOCH when set (reproducible builds), else now.
#include "foundation/telemetry/version_info.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

// Turns the three arguments into one in-memory version resource, then serializes it to the output
// file in a single write. The four version numbers feed both the fixed block and the string
// tables, so the two agree. Returns 2 for a wrong argument count and 1 when the output can't be
// written.
int main(int argc, char* argv[]) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_version_info <output> <version> <build type>\n");
    return 2;
  }
  const QString output = QString::fromLocal8Bit(argv[1]);
  const QString version = QString::fromLatin1(argv[2]);
  // Only "Debug", in any letter case, sets the debug flag; every other build type leaves it clear.
  const bool debug = QString::fromLatin1(argv[3]).compare(QLatin1String("Debug"), Qt::CaseInsensitive) == 0;

  uint16_t numbers[4] = {0, 0, 0, 0};
  const QStringList parts = version.split(u'.');
  // Missing parts stay 0 and parts after the fourth are ignored; a part that isn't a plain number
  // also becomes 0, so "2.5" gives 2.5.0.0.
  for (int i = 0; i < 4 && i < parts.size(); ++i) numbers[i] = uint16_t(parts[i].toUInt());
  const QString fileVersion = QStringLiteral("%1.%2.%3.%4").arg(numbers[0]).arg(numbers[1]).arg(numbers[2]).arg(numbers[3]);

  foundation::TVersionResource r;
  foundation::tagVS_FIXEDFILEINFO& f = r.Fixed;
  f.dwSignature = foundation::kFixedFileInfoSignature;
  f.dwStrucVersion = 0x00010000u;
  // Each 32-bit half packs two numbers, the earlier one in the high 16 bits: 2.5 becomes
  // 0x00020005.
  f.dwFileVersionMS = f.dwProductVersionMS = (uint32_t(numbers[0]) << 16) | numbers[1];
  f.dwFileVersionLS = f.dwProductVersionLS = (uint32_t(numbers[2]) << 16) | numbers[3];
  f.dwFileFlagsMask = 0x3Fu;
  f.dwFileFlags = debug ? 1u : 0u;
  f.dwFileType = 1u;  // an application
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  // SOURCE_DATE_EPOCH counts seconds, while the fallback clock gives milliseconds, hence the
  // factor of 1000.
  foundation::SetFileDate(f, epoch ? qint64(std::strtoll(epoch, nullptr, 10)) * 1000
                                   : QDateTime::currentMSecsSinceEpoch());

  auto table = [&](const char* Key, const QString& Description) {
    return foundation::TVersionStringTable{
        QString::fromLatin1(Key),
        {{QStringLiteral("CompanyName"), QStringLiteral("ZAREL")},
         {QStringLiteral("FileDescription"), Description},
         {QStringLiteral("FileVersion"), fileVersion},
         {QStringLiteral("InternalName"), QStringLiteral("drun_trade_kv")},
         {QStringLiteral("LegalCopyright"), QStringLiteral("(c) ZAREL")},
         {QStringLiteral("OriginalFilename"), QStringLiteral("drun_trade_kv")},
         {QStringLiteral("ProductName"), QStringLiteral("DRUN Trade KV")},
         {QStringLiteral("ProductVersion"), version}}};
  };
  r.Tables = {table("040904B0", QStringLiteral("DRUN Trade KV securities trading terminal")),
              table("041904B0", QString::fromUtf8("DRUN Trade KV \xE2\x80\x94 \xD1\x82\xD0\xBE\xD1\x80\xD0\xB3\xD0\xBE"
                                                  "\xD0\xB2\xD1\x8B\xD0\xB9 \xD1\x82\xD0\xB5\xD1\x80\xD0\xBC\xD0\xB8"
                                                  "\xD0\xBD\xD0\xB0\xD0\xBB"))};
  // These pairs must match the table keys above: 0x0409 with 0x04B0 is "040904B0".
  r.Translations = {{0x0409, 0x04B0}, {0x0419, 0x04B0}};

  QFile file(output);
  // QFile buffers writes, so a full disk may show up only at the flush.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(foundation::BuildVersionResource(r)) < 0 || !file.flush()) {
    std::fprintf(stderr, "make_version_info: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
