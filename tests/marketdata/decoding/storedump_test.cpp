// The storedump tool on files written by the simulator's encoders: a
// description, a table reply and refresh packets become CSV; a damaged
// packet is reported, and what was decoded before it is still printed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "marketdata/decoding_fixture.h"
#include "support/description_builder.h"
#include "wire/bytes.h"
#include "wire/data_block.h"

namespace storedump_test {

using mdtest::Block;
using mdtest::Field;
using mdtest::Pad;
using mdtest::PadLeft;
using sim::FieldType;

namespace {

// Returns void because a fatal assertion needs it; a failed open ends this helper but not the
// calling test. The file is closed on return, so the tool sees the full content.
void Write(const QString& Path, const std::string& Bytes) {
  QFile f(Path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Bytes.data(), qint64(Bytes.size()));
}

std::string Row(int Id, const char* Name) {
  return sim::EncodeRawRow({}, PadLeft(std::to_string(Id), 4) + Pad(Name, 10));
}

TEST(StoreDump, PrintsTheDecodedTablesAsCsv) {
  sim::InterfaceDef d;
  d.Name = "EQ";
  d.Tables.push_back(mdtest::Table("FIRMS", {Field("ID", FieldType::Integer, 4, sim::kFieldKey),
                                              Field("NAME", FieldType::Char, 10)}));
  // Receives no rows, and the expected output has no section for it.
  d.Tables.push_back(mdtest::Table("EMPTY", {Field("ID", FieldType::Integer, 4, sim::kFieldKey)}));
  const std::string description = mdtest::Encode(d, 3);
  std::string block;
  // The description file starts with the byte count as a 32-bit integer, followed by the
  // description itself.
  sim::AppendInt32(block, int32_t(description.size()));
  block += description;

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Write(dir.filePath("iface.bin"), block);
  Write(dir.filePath("reply.bin"), sim::EncodeReply(Block({Row(1, "Alpha"), Row(2, "Beta, Ltd")})));
  // The first table opened in the tool's process is reference 124.
  const std::string good = sim::EncodePacket({Block({Row(2, "Gamma")}, 124)});
  Write(dir.filePath("p1.bin"), good);
  // Cut two bytes short, so the packet ends before its data does.
  Write(dir.filePath("p2.bin"), good.substr(0, good.size() - 2));

  struct Case {
    QStringList packets;
    int exitCode;
    const char* output;
  };
  // ID is the key, so the sound packet replaces row 2 with Gamma. The cut packet gives exit code 1
  // and leaves the reply's rows as they were, with the name holding a comma put in quotes.
  const Case cases[] = {
      {{"p1.bin"}, 0, "FIRMS\nID,NAME\n1,Alpha\n2,Gamma\n\n"},
      {{"p2.bin"}, 1, "FIRMS\nID,NAME\n1,Alpha\n2,\"Beta, Ltd\"\n\n"},
  };
  // Each case starts a new process, so numbering begins again and reference 124 fits both runs.
  for (const Case& c : cases) {
    QProcess tool;
    QStringList args{dir.filePath("iface.bin"), "--reply", "FIRMS=" + dir.filePath("reply.bin"), "--packets"};
    for (const QString& p : c.packets) args << dir.filePath(p);
    tool.start(QStringLiteral(VYX_STOREDUMP), args);
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), c.exitCode) << tool.readAllStandardError().toStdString();
    EXPECT_EQ(tool.readAllStandardOutput().toStdString(), std::string(c.output));
  }
}

}  // namespace

}  // namespace storedump_test
