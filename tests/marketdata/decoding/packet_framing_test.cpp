// The framing of refresh packets and the bracket of a decoding run: a block
// whose Ref names no opened table refuses the packet, and the bracket tells
// the worker and releases the held tables on every way out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marketdata/decoding/data_decoding.h"
#include "marketdata/decoding/opened_tables.h"
#include "marketdata/decoding/packet_framing.h"
#include "marketdata/decoding/reply_decoding.h"
#include "marketdata/decoding_fixture.h"
#include "marketdata/library/zyn_error.h"
#include "rtl/exceptions.h"
#include "support/description_builder.h"
#include "table/record.h"
#include "table/view.h"
#include "table/view_link.h"
#include "wire/data_block.h"

using namespace marketdata;
using mdtest::Block;
using mdtest::DecodingSession;
using mdtest::Field;
using mdtest::PadLeft;
using sim::FieldType;

namespace {

sim::InterfaceDef Keys() {
  sim::InterfaceDef d;
  d.Name = "EQ";
  for (const char* name : {"KEYS", "OTHER"})
    d.Tables.push_back(mdtest::Table(name, {Field("K", FieldType::Integer, 6, sim::kFieldKey)}, sim::kTableUpdateable));
  return d;
}

std::string KeyRow(int K) { return sim::EncodeRawRow({0}, PadLeft(std::to_string(K), 6)); }

// A block of another table arriving after that table was closed is not passed
// over: without its table the rest of the packet cannot be cut.
TEST(PacketFraming, AnUnknownRefRefusesThePacketNamingTheRefInHex) {
  DecodingSession s(Keys());
  TTableList list;
  TOpenedTable* opened = list.Add(QStringLiteral("KEYS"), QString(), QString(), s.Message("KEYS"));
  list.Add(QStringLiteral("OTHER"), QString(), QString(), s.Message("OTHER"));
  const std::string packet = sim::EncodePacket({Block({KeyRow(1)}, opened->ID()), Block({KeyRow(2)}, 0xF423F)});
  try {
    DecodeRefreshPackets(s.Iface(), &list, {packet});
    ADD_FAILURE() << "a packet with an unknown Ref was accepted";
  } catch (const EZynError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Unknown Ref = $F423F on market \"EQ\""));
  }
  // The block before the fault stays applied; nothing stays held.
  EXPECT_EQ(s.Table("KEYS")->Records()->Count(), 1);
  EXPECT_TRUE(s.Iface()->FreezedTables().empty());
}

class Observer : public IParsingObserver {
public:
  void NotifyParsingData(bool ParsingInProgress) override { Calls.push_back(ParsingInProgress); }
  std::vector<bool> Calls;
};

// Raises when the held table is released, if asked to.
class RaisingListener : public table::TVyxViewLink {
public:
  explicit RaisingListener(table::TVyxView* View) { SetView(View); }
  ~RaisingListener() override { SetView(nullptr); }
  void HandleEvent(table::PVyxEvent Event) override {
    if (Raise && Event->Reason == table::evStatusChange && View()->Table()->Status() == table::mtsRegular)
      throw rtl::Exception(QStringLiteral("listener"));
  }
  bool Raise = false;
};

TEST(PacketFraming, TheBracketTellsTheWorkerAndReleasesOnEveryWayOut) {
  struct Case {
    const char* name;
    bool decodingRaises;
    bool listenerRaises;
    const char* reported;  // the error that leaves the bracket's scope, or null
  };
  const Case cases[] = {
      {"sound", false, false, nullptr},
      {"listener raises", false, true, "listener"},
      {"decoding raises", true, false, "decoding"},
      {"both raise", true, true, "decoding"},
  };
  int key = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodingSession s(Keys());
    table::VyxPtr<table::TVyxView> view(s.Table("KEYS")->Select(QStringLiteral("K"), QString()));
    RaisingListener listener(view.get());
    listener.Raise = c.listenerRaises;
    Observer worker;
    QString reported;
    try {
      TParsingBracket parsing(s.Iface(), &worker);
      EXPECT_EQ(worker.Calls, std::vector<bool>{true});
      const std::string block = Block({KeyRow(++key)});
      const char* cursor = block.data();
      marketdata::TDataDecoder::ParseData(s.Message("KEYS"), cursor, block.data() + block.size(), 0);
      if (c.decodingRaises) throw rtl::Exception(QStringLiteral("decoding"));
    } catch (const rtl::Exception& e) {
      reported = e.Message();
    }
    EXPECT_EQ(reported, c.reported ? QString::fromLatin1(c.reported) : QString());
    EXPECT_EQ(worker.Calls, (std::vector<bool>{true, false}));
    EXPECT_TRUE(s.Iface()->FreezedTables().empty());
  }
}

}  // namespace
