/*
 * Builds an in-memory market from an interface definition, feeds it raw row blocks and reads the
 * decoded cells back as text. The constructor loads the description, applies the configuration
 * given per table and then creates one table per message in a common store. Feed decodes a block
 * for the named message, and Value turns a cell of a row into text. Lookups by name throw on an
 * unknown table, and Pad, PadLeft and Block prepare fixed-width input.
 */
#include "decoding_fixture.h"

#include <stdexcept>

#include "marketdata/decoding/data_decoding.h"
#include "marketdata/decoding/packet_framing.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/interface_buffer.h"
#include "marketdata/store/store_builder.h"
#include "rtl/date_time.h"
#include "rtl/xml_document.h"
#include "support/description_builder.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table_column_list.h"
#include "wire/data_block.h"

namespace mdtest {

using namespace marketdata;

DecodingSession::DecodingSession(const sim::InterfaceDef& Def, const std::map<std::string, std::string>& Config,
                                 const std::map<std::string, std::string>& Attributes)
    : fHost(new SelfHost) {
  // Counts sessions across the whole process, so that each gets a store name of its own:
  // "Decoding1", "Decoding2" and so on.
  static int stores = 0;
  fIface = Load(Def, 3, nullptr, fHost.get());
  for (const auto& [name, children] : Config) {
    auto attributes = Attributes.find(name);
    rtl::XmlDocument doc;
    // The three-argument form of arg replaces the markers in one pass, so a "%1" inside the
    // attributes or children stays as written.
    doc.LoadFromText(QStringLiteral("<Table Name=\"%1\" %2>%3</Table>")
                         .arg(QString::fromStdString(name),
                              QString::fromStdString(attributes == Attributes.end() ? std::string() : attributes->second),
                              QString::fromStdString(children)));
    // A configured name without a table throws here, before the store is built.
    Message(name.c_str())->Configure(doc.DocumentElement());
  }
  fStore.reset(new table::TVyxStore(QStringLiteral("Decoding%1").arg(++stores)));
  for (int i = 0; i < fIface->Tables()->Count(); ++i) {
    TZarelMessage* m = fIface->Tables()->GetMessage(i);
    marketdata::TStoreBuilder::CreateVyxTable(*m, m->Name(), m->Output(), fStore.get());
  }
}

DecodingSession::~DecodingSession() {
  // The tables go before the description that points at them.
  for (int i = 0; i < fIface->Tables()->Count(); ++i) fIface->Tables()->GetMessage(i)->Reset();
  fStore.reset();
  fIface.reset();
}

TZarelMessage* DecodingSession::Message(const char* Name) const {
  TZarelMessage* m = fIface->Tables()->FindMessage(QString::fromLatin1(Name));
  if (m == nullptr) throw std::runtime_error(std::string("no table ") + Name);
  return m;
}

table::TVyxTable* DecodingSession::Table(const char* Name) const { return Message(Name)->VyxTable(); }

// Returns the decoder's row count. A block with bytes left over throws, so a wrong field width
// cannot pass unnoticed.
int32_t DecodingSession::Feed(const char* Name, const std::string& Data, int64_t RequestID) {
  const char* cursor = Data.data();
  TParsingBracket parsing(fIface.get());
  const int32_t rows = marketdata::TDataDecoder::ParseData(Message(Name), cursor, Data.data() + Data.size(), RequestID);
  if (cursor != Data.data() + Data.size()) throw std::runtime_error("block not consumed exactly");
  return rows;
}

// Null becomes "<null>", which keeps it distinct from an empty string in expectations.
QString DecodingSession::Value(table::TVyxRecord* Row, const char* Column) {
  const rtl::Variant v = Row->GetDataN(QString::fromLatin1(Column));
  if (v.IsNull()) return QStringLiteral("<null>");
  // Dates and times in one form whatever the format settings.
  switch (Row->Table()->Columns()->Find(QString::fromLatin1(Column))->DataType()) {
    case table::dtDate: return rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), v.ToDateTime());
    case table::dtTime: return rtl::FormatDateTime(QStringLiteral("hh:nn:ss"), v.ToDateTime());
    default: return v.ToString();
  }
}

// Cuts as well as fills: "AB" at size 4 gives "AB" and two spaces, "ABCDE" gives "ABCD".
std::string Pad(const std::string& Text, int Size) {
  std::string s = Text.substr(0, size_t(Size));
  s.resize(size_t(Size), ' ');
  return s;
}

// Never cuts, unlike Pad: "7" at size 3 gets two leading spaces, "1234" stays whole.
std::string PadLeft(const std::string& Text, int Size) {
  return Text.size() >= size_t(Size) ? Text : std::string(size_t(Size) - Text.size(), ' ') + Text;
}

std::string Block(const std::vector<std::string>& Rows, int32_t Ref) {
  std::string out;
  sim::AppendBlock(out, Ref, Rows);
  return out;
}

}  // namespace mdtest
