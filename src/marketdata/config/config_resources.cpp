#include "marketdata/config/config_resources.h"

#include <QFile>
#include <algorithm>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/format.h"

namespace marketdata {

namespace {

rtl::XmlDocument ReadDocument(const THBConfigurationEntry& Entry) {
  QFile file(Entry.Module + QLatin1Char('/') + Entry.Name);
  if (!file.open(QIODevice::ReadOnly)) throw rtl::Exception(rtl::Format(kResourceNotFound, Entry.Name));
  rtl::XmlDocument doc;
  doc.LoadFromBytes(file.readAll());
  return doc;
}

bool MatchesKey(const rtl::XmlNode& Candidate, const rtl::XmlNode& Child, const QString& KeyAttribute,
                const QString& Key) {
  return Candidate.IsElement() && Candidate.Name() == Child.Name() && Candidate.HasAttribute(KeyAttribute) &&
         Candidate.Attribute(KeyAttribute) == Key;
}

// Merges the children of Source into Section. A replacement keeps the place
// of the element it replaces, so the section is rebuilt from a copy of its
// own children once anything in it is replaced.
void MergeSection(const rtl::XmlNode& Section, const rtl::XmlNode& Source, const QString& KeyAttribute) {
  rtl::XmlDocument original = Section.Clone();
  QList<rtl::XmlNode> items = original.DocumentElement().ChildNodes();
  bool replaced = false;
  for (const rtl::XmlNode& child : Source.ChildNodes()) {
    qsizetype found = -1;
    if (child.IsElement() && child.HasAttribute(KeyAttribute)) {
      const QString key = child.Attribute(KeyAttribute);
      for (qsizetype i = 0; i < items.size() && found < 0; ++i)
        if (MatchesKey(items[i], child, KeyAttribute, key)) found = i;
    }
    if (found >= 0) {
      items[found] = child;
      replaced = true;
    } else {
      items.append(child);
    }
  }
  if (!replaced) {
    for (qsizetype i = Section.ChildNodes().size(); i < items.size(); ++i) Section.AppendCopy(items[i]);
    return;
  }
  Section.RemoveChildren();
  for (const rtl::XmlNode& item : items) Section.AppendCopy(item);
}

}  // namespace

void THBConfigurationRegistry::Register(const QString& Module, const QString& Name) {
  fEntries.append({Module, Name});
}

rtl::XmlDocument THBConfigurationRegistry::Load(const QString& Prefix, const QString& RootName,
                                                const QString& KeyAttribute) const {
  std::vector<THBConfigurationEntry> candidates;
  for (const THBConfigurationEntry& entry : fEntries)
    if (entry.Name.left(Prefix.size()).compare(Prefix, Qt::CaseInsensitive) == 0) candidates.push_back(entry);
  if (candidates.empty()) throw rtl::Exception(rtl::Format(kResourceNotFound, Prefix));
  std::stable_sort(candidates.begin(), candidates.end(), [](const auto& A, const auto& B) {
    return A.Name.compare(B.Name, Qt::CaseInsensitive) < 0;
  });

  rtl::XmlDocument result = ReadDocument(candidates.front());
  rtl::XmlNode baseRoot = result.Root().FirstChild(RootName);
  for (size_t i = 1; i < candidates.size(); ++i) {
    const rtl::XmlDocument part = ReadDocument(candidates[i]);
    const rtl::XmlNode partRoot = part.Root().FirstChild(RootName);
    if (!partRoot) continue;
    for (const rtl::XmlNode& source : partRoot.ChildNodes()) {
      // A comment or text between sections names no section to merge into.
      if (!source.IsElement()) continue;
      if (!baseRoot) {
        // A document holds one root element: the base's other root is of no
        // use to a caller who reads RootName, so the result starts afresh.
        if (result.DocumentElement()) result = rtl::XmlDocument(RootName, QString::fromLatin1(rtl::kXmlUtf8Encoding));
        else result.Root().AppendElement(RootName);
        baseRoot = result.DocumentElement();
      }
      MergeSection(baseRoot.EnsureElement(source.Name()), source, KeyAttribute);
    }
  }
  return result;
}

THBConfigurationRegistry& HBConfigurationRegistry() {
  static THBConfigurationRegistry registry;
  return registry;
}

void RegisterHBConfiguration(const QString& Module, const QString& Name) {
  HBConfigurationRegistry().Register(Module, Name);
}

rtl::XmlDocument LoadHBConfiguration(const QString& Prefix, const QString& RootName, const QString& KeyAttribute) {
  return HBConfigurationRegistry().Load(Prefix, RootName, KeyAttribute);
}

}  // namespace marketdata
