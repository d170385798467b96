/*
 * Checks that INI text, given as raw bytes or read from a file, keeps its order and that lookups
 * ignore case and fall back to the caller's default.
 */
#include "foundation/settings/ini_file.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

namespace foundation {

TEST(IniFile, KeepsTheFileOrderAndFindsNamesIgnoringCase) {
  IniFile ini;
  ini.LoadFromBytes("ignored=before any section\r\n"
                    "[QUVO]\r\n; a comment\r\nZeta = 1\r\nalpha=2\r\n  Mid=  a b  \r\nnot a pair\r\nalpha=3\r\n"
                    "[Other]\nKey=x=y\n[quvo]\nZeta=late\n");
  EXPECT_EQ(ini.SectionNames(), QList<QString>({"QUVO", "Other", "quvo"}));
  // Four entries remain: Zeta, alpha, Mid and the second alpha. The comment and the line without
  // an equals sign are dropped, and the later [quvo] section is not merged in.
  const QList<IniFile::Entry> values = ini.SectionValues("Quvo");
  ASSERT_EQ(values.size(), 4);
  EXPECT_EQ(values[0].first, QString("Zeta"));
  EXPECT_EQ(values[1].first, QString("alpha"));
  EXPECT_EQ(values[2].second, QString("a b"));
  struct Case {
    const char* section;
    const char* key;
    const char* expect;
  };
  // The first duplicate wins, so alpha gives 2 and not 3. Only the first equals sign splits a
  // line, which keeps x=y whole.
  const Case cases[] = {
      {"quvo", "ZETA", "1"}, {"QUVO", "Alpha", "2"}, {"Other", "key", "x=y"},
      {"Other", "missing", "dflt"}, {"Missing", "Key", "dflt"},
  };
  for (const Case& c : cases) EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), QString(c.expect)) << c.key;
}

TEST(IniFile, ReadsWindows1251UnlessMarkedUtf8) {
  IniFile ansi;
  ansi.LoadFromBytes("[S]\nName=\xCF\xF0\xEE\xF4\xE8\xEB\xFC\n");
  EXPECT_EQ(ansi.ReadString("S", "Name", ""), QString::fromUtf8("Профиль"));
  IniFile utf8;
  // The leading mark must be consumed, or [S] would not be recognised as a section.
  utf8.LoadFromBytes("\xEF\xBB\xBF[S]\nName=" + QString::fromUtf8("Профиль").toUtf8() + "\n");
  EXPECT_EQ(utf8.ReadString("S", "Name", ""), QString::fromUtf8("Профиль"));
}

TEST(IniFile, AMissingFileIsEmpty) {
  const IniFile ini("/nonexistent/folder/program.ini");
  EXPECT_FALSE(ini.HasSection("QUVO"));
  EXPECT_EQ(ini.ReadString("QUVO", "Server", "d"), QString("d"));
}

}  // namespace foundation
