/*
 * Builds enumeration types from an interface buffer and looks up their constants. Loading brings
 * each constant into one text, which AddConstText cuts into id, description, caption and index
 * before AddConst stores it and updates the type's summary values. The size has to be read before
 * the constants, because the cut depends on it.
 */
#include "marketdata/description/enum_types.h"

#include "rtl/ascii.h"

#include "marketdata/description/interface_buffer.h"

namespace marketdata {
namespace {

// Smallest enumeration type record: name, caption (version 1), size, kind, count.
constexpr int kMinEnumRecord = 5 * 4;
// Smallest constant: one string (version 1).
constexpr int kMinConstRecord = 4;

}  // namespace

void TZarelEnumType::LoadFromBuf(TZynBuf& Buf, int Version) {
  fName = ReadBufString(Buf);
  ReadCaptionDescription(this, Buf, Version);
  fSize = ReadBufInteger(Buf);
  fKind = static_cast<THBEnumKind>(ReadBufInteger(Buf) & 0xFF);
  // Only the low byte of Version counts: 0x0102 reads as 2. From 2 on a constant is three strings,
  // joined below into the single text that AddConstText cuts.
  const bool v2 = (Version & 0xFF) >= 2;
  const int32_t count = ReadBufCount(Buf, v2 ? 3 * 4 : kMinConstRecord, "TZarelEnumType.LoadFromBuf");
  for (int32_t i = 0; i < count; ++i) {
    if (v2) {
      QString text = ReadBufString(Buf);
      const QString t1 = ReadBufLocalized(Buf, Version);
      const QString t2 = ReadBufLocalized(Buf, Version);
      text += QLatin1Char('=');
      text += t1;
      if (!t2.isEmpty()) {
        text += QChar(0);
        text += t2;
      }
      AddConstText(text);
    } else {
      AddConstText(ReadBufString(Buf));
    }
  }
}

// The id is the first fSize characters, not whatever stands before "=". With size 1, "B=Buy", a
// zero character and "Purchase" give id "B", description "Buy" and caption "Purchase"; without the
// zero character the description serves as caption too.
void TZarelEnumType::AddConstText(const QString& Text) {
  auto c = std::make_unique<TZarelEnumConst>();
  const qsizetype size = fSize > 0 ? fSize : 0;
  c->fId = rtl::TrimControls(Text.left(size));
  if (c->fId.isEmpty()) c->fId = QStringLiteral(" ");
  // Character Size + 1 is the "=" separator; the rest starts after it.
  const QString rest = size + 1 < Text.size() ? Text.mid(size + 1) : QString();
  const qsizetype nul = rest.indexOf(QChar(0));
  if (nul < 0) {
    c->fDescription = rest;
    c->fCaption = rest;
  } else {
    c->fDescription = rest.left(nul);
    QString caption = rest.mid(nul + 1);
    const qsizetype nul2 = caption.indexOf(QChar(0));
    if (nul2 >= 0) {
      bool ok = false;
      const int index = caption.mid(nul2 + 1).toInt(&ok);
      // -1 stands for no usable index; AddConst sets fIndexed only from 0 up.
      c->fIndex = ok ? index : -1;
      caption.truncate(nul2);
    }
    c->fCaption = caption;
  }
  AddConst(c->fId, c->fCaption, c->fDescription, c->fIndex);
}

void TZarelEnumType::AddConst(const QString& Id, const QString& Caption, const QString& Description,
                              int32_t Index) {
  auto c = std::make_unique<TZarelEnumConst>();
  c->fId = Id;
  c->fCaption = Caption;
  c->fDescription = Description;
  c->fIndex = Index;
  if (c->fIndex >= 0) fIndexed = true;
  fMaxCaptionLength = std::max<int32_t>(fMaxCaptionLength, int32_t(c->fCaption.size()));
  fMaxDescriptionLength = std::max<int32_t>(fMaxDescriptionLength, int32_t(c->fDescription.size()));
  if (c->fCaption != c->fDescription) fHasCaptions = true;
  fConsts.push_back(std::move(c));
}

// "TBuySell" gives "BuySell", while "Total" stays whole because its second letter is not an
// upper-case A to Z.
QString TZarelEnumType::SimpleName() const {
  if (fName.size() >= 2 && fName[0] == QLatin1Char('T') && fName[1] >= QLatin1Char('A') &&
      fName[1] <= QLatin1Char('Z'))
    return fName.mid(1);
  return fName;
}

QString TZarelEnumType::VyxName() const { return QStringLiteral("ENUM_") + rtl::AsciiUpperCase(SimpleName()); }

// An empty Id is looked up as one blank, the id AddConstText stores for an empty code. Case
// matters, the first of several equal ids wins, and the constant returned still belongs to the
// type.
TZarelEnumConst* TZarelEnumType::Find(const QString& Id) const {
  const QString key = Id.isEmpty() ? QStringLiteral(" ") : Id;
  for (const auto& c : fConsts)
    if (c->fId == key) return c.get();
  return nullptr;
}

void TZarelEnumTypes::LoadFromBuf(TZynBuf& Buf, int Version) {
  const int32_t count = ReadBufCount(Buf, kMinEnumRecord, "TZarelEnumTypes.LoadFromBuf");
  for (int32_t i = 0; i < count; ++i) {
    auto type = std::make_unique<TZarelEnumType>();
    // Loaded before it is added, so a type whose reading raises does not enter the list.
    type->LoadFromBuf(Buf, Version);
    Add(std::move(type));
  }
}

TZarelEnumType* TZarelEnumTypes::Add(std::unique_ptr<TZarelEnumType> AType) {
  return static_cast<TZarelEnumType*>(TZarelList::Add(std::move(AType)));
}

}  // namespace marketdata
