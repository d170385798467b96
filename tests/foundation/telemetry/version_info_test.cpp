/*
 * Builds version resources in memory, reads them back through TFileVersionInfo and checks the
 * answers and errors. Sample describes a resource, BuildVersionResource turns it into bytes that a
 * test may damage, and FromBytes wraps them; parsing waits for the first GetStringFileInfo, so
 * that is where bad data raises. The object remembers the outcome: after a failure later queries
 * answer with empty text. For this reason Query makes a new object each time, while tests of the
 * second answer keep one.
 */
#include "foundation/telemetry/version_info.h"

#include "rtl/date_time.h"
#include "vyx_test.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace foundation;

// The key joins language and code page as four hexadecimal digits each, so 040904B0 is language
// 0409 with code page 04B0. Comments is empty and stands first to test reading past an empty
// value; Build is reached only as a user-defined key.
TVersionStringTable Table(const char* Key, const char* Description) {
  return {QString::fromLatin1(Key),
          {{QStringLiteral("Comments"), QString()},
           {QStringLiteral("FileDescription"), QString::fromLatin1(Description)},
           {QStringLiteral("ProductName"), QStringLiteral("DRUN Trade KV")},
           {QStringLiteral("Build"), QStringLiteral("nightly")}}};
}

// English and Russian tables; the translation list names Russian first, so
// the file's own language is not the first table in sorted order.
TVersionResource Sample() {
  TVersionResource r;
  r.Fixed.dwSignature = kFixedFileInfoSignature;
  r.Tables = {Table("040904B0", "English"), Table("041904B0", "Russian")};
  r.Translations = {{0x0419, 0x04B0}, {0x0409, 0x04B0}};
  return r;
}

// A null Locale passes no language at all, which is a different case from passing an empty one.
QString Query(const QByteArray& Bytes, TVerInfoData Data, const char* Locale = nullptr, const char* Key = "") {
  const QString locale = QString::fromLatin1(Locale ? Locale : "");
  return TFileVersionInfo::FromBytes(Bytes)->GetStringFileInfo(Data, QString::fromLatin1(Key),
                                                               Locale ? &locale : nullptr);
}

// Catches only rtl::Exception; any other type escapes and fails the test.
QString ErrorOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const rtl::Exception& e) {
    return e.Message();
  }
  return QStringLiteral("no error");
}

// Codes are compared with case, so "EN" is not English and falls back to the first translation
// entry, 0x0419, which is Russian.
TEST(VersionInfo, LanguageOfTheQueryChoosesTheTable) {
  const QByteArray bytes = BuildVersionResource(Sample());
  struct Case { const char* locale; const char* expect; };
  const Case cases[] = {
      {"ru", "Russian"}, {"en", "English"},
      // Anything else, and no language at all, take the first translation entry.
      {nullptr, "Russian"}, {"de", "Russian"}, {"EN", "Russian"}, {"", "Russian"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Query(bytes, viFileDescription, c.locale), QString::fromLatin1(c.expect)) << (c.locale ? c.locale : "nil");
  EXPECT_EQ(TFileVersionInfo::FromBytes(bytes)->GetStringFileInfo(viComments), QString());
}

TEST(VersionInfo, MissingLanguageAnswersFromTheFirstTableInSortedOrder) {
  TVersionResource r = Sample();
  r.Tables = {Table("041904B0", "Russian"), Table("040904B0", "English")};
  const QByteArray bytes = BuildVersionResource(r);
  // Unlike "de" above, "uk" is a code the query knows, but no table has its language. The
  // translation list is then not consulted: 040904B0 sorts before 041904B0, so English answers
  // although Russian was added first.
  EXPECT_EQ(Query(bytes, viFileDescription, "uk"), QStringLiteral("English"));
  // The first translation entry now names a language without a table, and after it the list is
  // empty; both end at the first sorted table. With no tables left the answer is empty.
  r.Translations = {{0x0422, 0x04B0}};
  EXPECT_EQ(Query(BuildVersionResource(r), viFileDescription), QStringLiteral("English"));
  r.Translations.clear();
  EXPECT_EQ(Query(BuildVersionResource(r), viFileDescription), QStringLiteral("English"));
  r.Tables.clear();
  EXPECT_EQ(Query(BuildVersionResource(r), viProductName), QString());
}

TEST(VersionInfo, EmptyValuesAndUserDefinedKeys) {
  const QByteArray bytes = BuildVersionResource(Sample());
  auto info = TFileVersionInfo::FromBytes(bytes);
  EXPECT_EQ(info->GetStringFileInfo(viComments), QString());
  // The value after an empty one is read from the right place.
  EXPECT_EQ(info->GetStringFileInfo(viFileDescription), QStringLiteral("Russian"));
  EXPECT_EQ(info->GetStringFileInfo(viUserDefined, QStringLiteral("Build")), QStringLiteral("nightly"));
  EXPECT_EQ(info->GetStringFileInfo(viUserDefined, QStringLiteral("NoSuchKey")), QString());
  EXPECT_EQ(info->GetStringFileInfo(viProductVersion), QString());
  EXPECT_TRUE(info->Loaded());
  // The language of the first translation entry as four hexadecimal digits.
  EXPECT_EQ(info->LocaleID(), QStringLiteral("0419"));
}

// The names come in alphabetical order, not by bit: 0x22 is 0x20 (special build) plus 0x02
// (pre-release), yet the pre-release name is first. File types 2 and 3 both add DLL at the end.
TEST(VersionInfo, FlagsAreNamedInTheirFixedOrder) {
  struct Case { uint32_t flags, type; const char* expect; };
  const Case cases[] = {
      {0, 1, ""},
      {0x3F, 1, "Debug Build, InfoInferred, Patched Build, Pre-Release Build, Private Build, Special Build"},
      {0x22, 2, "Pre-Release Build, Special Build, DLL"},
      {0x10, 3, "InfoInferred, DLL"},
      {0, 4, ""},
  };
  for (const auto& c : cases) {
    TVersionResource r = Sample();
    r.Fixed.dwFileFlags = c.flags;
    r.Fixed.dwFileType = c.type;
    EXPECT_EQ(Query(BuildVersionResource(r), viFlags), QString::fromLatin1(c.expect)) << c.flags << " " << c.type;
  }
}

TEST(VersionInfo, BuildTimeIsTheFileDateInLocalTime) {
  TVersionResource r = Sample();
  // Sample sets no file date, and that gives an empty answer instead of a date.
  EXPECT_EQ(Query(BuildVersionResource(r), viBuildTime), QString());
  const QDateTime moment(QDate(2026, 12, 17), QTime(8, 30, 15), Qt::UTC);
  SetFileDate(r.Fixed, moment.toMSecsSinceEpoch());
  // The upper half of a Windows FILETIME, which counts steps of 100 nanoseconds from the year
  // 1601.
  EXPECT_EQ(r.Fixed.dwFileDateMS, 0x01DD8E00u);
  EXPECT_EQ(Query(BuildVersionResource(r), viBuildTime), rtl::DateTimeToStr(rtl::FromQDateTime(moment)));
}

TEST(VersionInfo, AnotherRootBlockGivesEmptyAnswersWithoutError) {
  TVersionResource r = Sample();
  QByteArray bytes = BuildVersionResource(r);
  // The root's value length (the second word) other than 52.
  QByteArray shortValue = bytes;
  // Words are stored low byte first, so byte 2 is the low half of the second word.
  shortValue[2] = char(48);
  // The root's key, "VS_VERSION_INFO", with its last letter changed.
  QByteArray otherKey = bytes;
  // The key starts after three words, at byte 6, with two bytes a character. Its 15th letter is
  // thus at 6 + 14 * 2 = 34.
  otherKey[6 + 14 * 2] = 'X';
  for (const QByteArray& b : {shortValue, otherKey}) {
    auto info = TFileVersionInfo::FromBytes(b);
    EXPECT_EQ(info->GetStringFileInfo(viProductName), QString());
    EXPECT_EQ(info->GetStringFileInfo(viFlags), QString());
    // No exception came, so Loaded is what tells this case from a resource that merely lacks the
    // asked name.
    EXPECT_FALSE(info->Loaded());
  }
  // The root's key is compared without case.
  QByteArray lower = bytes;
  lower[6] = 'v';
  EXPECT_EQ(Query(lower, viProductName), QStringLiteral("DRUN Trade KV"));
}

TEST(VersionInfo, MalformedDataRaisesOnceAndLeavesNoData) {
  const QByteArray good = BuildVersionResource(Sample());
  const QString expect = QString::fromLatin1(kVersionInfoParseError);
  // Cuts inside the fixed information, a string table and the translation list.
  const qsizetype inTable = good.indexOf(QByteArray("R\0u\0s\0s\0", 8)) + 4;
  for (qsizetype size : {qsizetype(0), qsizetype(4), qsizetype(60), inTable, good.size() - 2}) {
    auto info = TFileVersionInfo::FromBytes(good.left(size));
    // The same object is asked twice: the first query raises, the second answers with empty text.
    EXPECT_EQ(ErrorOf([&] { info->GetStringFileInfo(viProductName); }), expect) << size;
    EXPECT_EQ(info->GetStringFileInfo(viProductName), QString()) << size;
  }
  // A cut that ends a text leaves another key, which is no error (a text ends
  // with the bytes); any cut answers or raises the parse error, and only once.
  for (int size = 0; size < good.size(); ++size) {
    auto info = TFileVersionInfo::FromBytes(good.left(size));
    const QString error = ErrorOf([&] { info->GetStringFileInfo(viFileDescription); });
    EXPECT_TRUE(error == expect || error == QStringLiteral("no error")) << size;
    EXPECT_EQ(ErrorOf([&] { info->GetStringFileInfo(viFileDescription); }), QStringLiteral("no error")) << size;
  }

  TVersionResource badSignature = Sample();
  badSignature.Fixed.dwSignature = 0xFEEF04BCu;
  TVersionResource shortKey = Sample();
  // Seven characters instead of the eight that language and code page need.
  shortKey.Tables[1].Key = QStringLiteral("041904B");
  QByteArray tableValue = good;
  // The first string table's header: its value length must be 0.
  const qsizetype key = tableValue.indexOf(QByteArray("0\0" "4\0" "0\0" "9\0", 8));
  ASSERT_GT(key, 6);
  // Three words precede a block's key: its length, its value length and its type. Four bytes
  // before the key is therefore the low byte of the value length.
  tableValue[key - 4] = 1;
  QByteArray shortBlock = good;
  shortBlock[0] = 8;  // a root block shorter than its own header
  shortBlock[1] = 0;
  for (const QByteArray& b : {BuildVersionResource(badSignature), BuildVersionResource(shortKey), tableValue, shortBlock})
    EXPECT_EQ(ErrorOf([&] { Query(b, viProductName); }), expect);

  TVersionResource twice = Sample();
  // The language 0409 is there already, and the different code page does not keep the two apart.
  // This raises the list's own error, not the parse error.
  twice.Tables.append(Table("04090000", "Again"));
  EXPECT_EQ(ErrorOf([&] { Query(BuildVersionResource(twice), viProductName); }),
            QStringLiteral("String list does not allow duplicates"));
}

// A handle that is 0 or names no module gives no bytes and no error; the parse error comes with
// the first query, and once only.
TEST(VersionInfo, ModuleWithoutVersionDataFailsToParse) {
  EXPECT_TRUE(VersionResourceBytes(0).isEmpty());
  EXPECT_TRUE(VersionResourceBytes(12345).isEmpty());
  EXPECT_EQ(TVersionResourceStream(0).Size(), 0);
  TFileVersionInfo info(0);
  EXPECT_EQ(ErrorOf([&] { info.GetStringFileInfo(viProductName); }), QString::fromLatin1(kVersionInfoParseError));
  EXPECT_EQ(info.GetStringFileInfo(viProductName), QString());
}

TEST(VersionInfo, BuildWritesTheProjectVersion) {
  QFile file(QStringLiteral(VYX_VERSION_INFO_BIN));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  auto info = TFileVersionInfo::FromBytes(file.readAll());
  const QString en = QStringLiteral("en"), ru = QStringLiteral("ru");
  EXPECT_EQ(info->GetStringFileInfo(viProductVersion), QStringLiteral(VYX_PROJECT_VERSION));
  EXPECT_EQ(info->GetStringFileInfo(viProductName), QStringLiteral("DRUN Trade KV"));
  // Only the beginning is compared, as the file version may carry more parts than the project
  // version.
  EXPECT_TRUE(info->GetStringFileInfo(viFileVersion).startsWith(QStringLiteral(VYX_PROJECT_VERSION)));
  EXPECT_EQ(info->LocaleID(), QStringLiteral("0409"));
  // Each language must have its own description; a query that fell back to one table would give
  // equal texts.
  EXPECT_NE(info->GetStringFileInfo(viFileDescription, QString(), &en),
            info->GetStringFileInfo(viFileDescription, QString(), &ru));
  EXPECT_FALSE(info->GetStringFileInfo(viBuildTime).isEmpty());
  EXPECT_EQ(info->FixedFileInfo().dwFileType, 1u);
}

}  // namespace
