#include "transactions/data_sets_file.h"

#include <QFile>
#include <exception>
#include <memory>

#include "marketdata/valuesets/value_sets.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"

namespace transactions {

namespace {

std::unique_ptr<marketdata::TValueSets> CopyOf(const marketdata::TValueSets& Sets) {
  auto copy = std::make_unique<marketdata::TValueSets>();
  copy->CopyFrom(Sets);
  return copy;
}

}  // namespace

rtl::XmlDocument DataSetsDocument(const marketdata::TValueSets& Sets) {
  rtl::XmlDocument document(QString::fromLatin1(kDataSetsRoot));
  // Saving clears the modified flags of what it writes; the caller's sets
  // must still tell it afterwards what changed.
  CopyOf(Sets)->Save(document.DocumentElement());
  return document;
}

void SaveDataSetsFile(const marketdata::TValueSets& Sets, const QString& FileName) {
  DataSetsDocument(Sets).SaveToFile(FileName);
}

std::unique_ptr<marketdata::TValueSets> ReadDataSets(const marketdata::TValueSets& Base, const QByteArray& Bytes) {
  rtl::XmlDocument document;
  try {
    document.LoadFromBytes(Bytes);
  } catch (const rtl::Exception&) {
    // Bytes that are no document are refused like a document of another kind.
    return nullptr;
  }
  const rtl::XmlNode root = document.DocumentElement();
  if (!root || root.Name() != QLatin1String(kDataSetsRoot)) return nullptr;
  auto loaded = CopyOf(Base);
  loaded->Load(root);
  return loaded;
}

bool LoadDataSetsBytes(marketdata::TValueSets& Target, const QByteArray& Bytes) {
  const auto loaded = ReadDataSets(Target, Bytes);
  if (!loaded) return false;
  Target.CopyFrom(*loaded);
  return true;
}

bool LoadDataSetsFile(marketdata::TValueSets& Target, const QString& FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly))
    throw rtl::EFOpenError(rtl::Format("Cannot open file \"%s\". %s", FileName, file.errorString()));
  return LoadDataSetsBytes(Target, file.readAll());
}

}  // namespace transactions
