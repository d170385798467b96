// The user's value sets come back from a file other programs and crashes may
// have mangled: any bytes must either be refused as a document or load, and
// what loaded must write and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "marketdata/valuesets/value_sets.h"
#include "rtl/xml_document.h"

namespace {

std::unique_ptr<marketdata::TValueSets> Registered() {
  auto sets = std::make_unique<marketdata::TValueSets>();
  sets->Add(std::make_unique<marketdata::TValueSet>(marketdata::vstSecs, QStringLiteral("Secs"),
                                                    QStringLiteral("SECURITIES"), QStringLiteral("SECCODE"),
                                                    QString(), QString(), QString(), true));
  sets->Add(std::make_unique<marketdata::TValueSet>(marketdata::vstTrdAccs, QStringLiteral("Accounts"),
                                                    QStringLiteral("TRDACC"), QStringLiteral("TRDACCID,FIRMID"),
                                                    QString(), QString(), QString(), false));
  return sets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rtl::XmlDocument doc;
  try {
    doc.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  } catch (const std::exception&) {
    return 0;  // not a document
  }
  auto sets = Registered();
  sets->Load(doc.DocumentElement());
  rtl::XmlDocument written(QStringLiteral("datasets"), QStringLiteral("UTF-8"));
  sets->Save(written.DocumentElement());
  auto again = Registered();
  rtl::XmlDocument read;
  read.LoadFromText(written.Text());
  again->Load(read.DocumentElement());
  rtl::XmlDocument rewritten(QStringLiteral("datasets"), QStringLiteral("UTF-8"));
  again->Save(rewritten.DocumentElement());
  if (rewritten.Text() != written.Text()) abort();
  return 0;
}
