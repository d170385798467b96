// The updater over lists signed with the test's own key, a program folder and
// an update folder in a temporary place: versions, what a list reads into,
// which files are offered for download or installation, the installation
// with the updater stand-in, and the reminder. The questions are scripted.
#include "connection/update/updater.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "connection/update/update_test_kit.h"
#include "connection/update/versions.h"
#include "rtl/format_settings.h"
#include "rtl/xml_document.h"

namespace {

using namespace connection;
using namespace updatetest;

TEST(UpdateVersions, ComparesLeadingDigitsOfFourParts) {
  struct Case {
    const char* left;
    const char* right;
    int sign;
  };
  // A missing part counts as 0, a part is its leading digits as a number (10 is above 9, 2b is 2,
  // x is 0), and a fifth part is ignored. The empty version is therefore 0.0.0.0.
  const Case cases[] = {{"1.2.3.4", "1.2.3.4", 0}, {"1.2", "1.2.0.0", 0},    {"1.10", "1.9", 1},
                        {"1.2.3", "1.2.4", -1},    {"2", "1.99.99.99", 1},  {"1.2b.0", "1.2.0", 0},
                        {"x.1", "0.1", 0},         {"1.2.3.4.5", "1.2.3.4", 0}, {"", "0.0.0.1", -1}};
  for (const auto& c : cases) {
    const int r = CompareVersions(QString::fromLatin1(c.left), QString::fromLatin1(c.right));
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.left << " vs " << c.right;
  }
}

TEST(UpdateVersions, FormatVersionDropsZeroPartsAndShowsTheBuildAfterTwoBlanks) {
  // A zero third part is dropped even when a build follows, and a lone major number keeps its dot.
  const std::pair<const char*, const char*> cases[] = {
      {"1.2.0.0", "1.2"}, {"1.2.3.45", "1.2.3  (build 45)"}, {"1.2.0.7", "1.2  (build 7)"},
      {"1.2.3", "1.2.3"}, {"1.2", "1.2"},                    {"7", "7."}};
  for (const auto& [version, shown] : cases) EXPECT_EQ(FormatVersion(QString::fromLatin1(version)), shown) << version;
}

// This skips the signature, which is enough for tests of reading; a check of such a list ends in
// an error, as NothingIsOfferedFromAListThatDoesNotVerify shows.
rtl::XmlDocument Document(const QString& Xml) {
  rtl::XmlDocument d;
  d.LoadFromText(Xml);
  return d;
}

TEST(UpdateList, DocumentsWithoutUpdateHeaderOrPackage) {
  UpdaterFixture f;
  f.Updater->ParseUpdateList(Document(QStringLiteral("<Other/>")));
  EXPECT_TRUE(f.Updater->Empty());
  // A package without a header counts as no list at all, while the header alone below is a list
  // with no files.
  f.Updater->ParseUpdateList(Document(QStringLiteral("<Update><Package/></Update>")));
  EXPECT_TRUE(f.Updater->Empty());
  f.Updater->ParseUpdateList(
      Document(QStringLiteral("<Update><Header Version=\"2.0\" BaseVersion=\"1.5\" ZipSize=\"12\" ZipCRC=\"ff\"/></Update>")));
  EXPECT_FALSE(f.Updater->Empty());
  EXPECT_EQ(f.Updater->Version(), "2.0");
  EXPECT_EQ(f.Updater->BaseVersion(), "1.5");
  EXPECT_EQ(f.Updater->ZipSize(), 12u);
  // ZipCRC is read as hexadecimal, ff being 255, and ZipSize as decimal.
  EXPECT_EQ(f.Updater->ZipCRC(), 0xFFu);
  EXPECT_EQ(f.Updater->Files().Count(), 0);
}

TEST(UpdateList, ReadsEntriesSortedWithSlashesKeptAndSkipsSkipped) {
  UpdaterFixture f;
  // The skipped entry has no Target or other attributes, so it has to be passed over before those
  // are asked for; otherwise it would raise.
  f.Updater->ParseUpdateList(Document(QStringLiteral(
      "<Update><Header ZipSize=\"0\" ZipCRC=\"0\"/><Package>"
      "<AddFile Target=\"plugins/quotes.so\" Date=\"2026-03-14T10:20:30\" Size=\"10\" CRC=\"0a0B\" ZipOffset=\"5\" "
      "ZipSize=\"7\" ZipMethod=\"8\" Optional=\"1\"/>"
      "<AddFile Skip=\"true\"/>"
      "<DeleteFile Target=\"Old.txt\"/></Package></Update>")));
  ASSERT_EQ(f.Updater->Files().Count(), 2);
  // The deletion stands last in the list but sorts first, as o comes before p.
  EXPECT_EQ(f.Updater->Files().GetFile(0)->Name(), "Old.txt");
  // Find ignores case, while Name keeps the spelling of the list.
  const TUpdatedFile* file = f.Updater->Files().Find(QStringLiteral("PLUGINS/Quotes.so"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Name(), "plugins/quotes.so");
  EXPECT_EQ(file->Operation(), uoUpdate);
  EXPECT_EQ(file->CRC(), 0x0A0Bu);
  EXPECT_EQ(file->ZipOffset(), 5u);
  EXPECT_EQ(file->ZipSize(), 7u);
  EXPECT_EQ(file->Compression(), 8);
  EXPECT_TRUE(file->Optional());
  EXPECT_EQ(rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), file->DateTime()), "2026-03-14 10:20:30");
  EXPECT_EQ(f.Updater->Files().GetFile(1)->Operation(), uoUpdate);
}

TEST(UpdateList, BadListsRaise) {
  // Complete and valid apart from the target, so that in the cases using it only the target or a
  // repetition can be at fault.
  const QString good = QStringLiteral(
      "Date=\"2026-03-14T10:20:30\" Size=\"1\" CRC=\"1\" ZipOffset=\"0\" ZipSize=\"1\" ZipMethod=\"0\"");
  struct Case {
    QString package;
    const char* error;
  };
  // Names that differ only in case are duplicates, and so are an addition and a deletion of one
  // name. 65544 is 65536 + 8: cut to 16 bits it would pass as method 8, so it has to be refused by
  // range. lib/../../x goes down one folder and up two, ending above the root.
  const Case cases[] = {
      {"<AddFile Target=\"a\" " + good + "/><AddFile Target=\"A\" " + good + "/>", "Duplicate file name"},
      {"<AddFile Target=\"a\" " + good + "/><DeleteFile Target=\"a\"/>", "Duplicate file name"},
      {"<AddFile " + good + "/>", "Attribute \"Target\" is missing in element AddFile"},
      {"<AddFile Target=\"a\" Date=\"2026-03-14\" Size=\"1\" CRC=\"1\" ZipOffset=\"0\" ZipMethod=\"0\"/>",
       "Attribute \"ZipSize\" is missing"},
      {"<AddFile Target=\"a\" Date=\"2026-03-14\" Size=\"ten\" CRC=\"1\" ZipOffset=\"0\" ZipSize=\"1\" ZipMethod=\"0\"/>",
       "'ten' is not a valid integer value"},
      {"<AddFile Target=\"a\" Date=\"2026-03-14\" Size=\"1\" CRC=\"xyz\" ZipOffset=\"0\" ZipSize=\"1\" ZipMethod=\"0\"/>",
       "'xyz' is not a valid integer value"},
      {"<AddFile Target=\"a\" Date=\"soon\" Size=\"1\" CRC=\"1\" ZipOffset=\"0\" ZipSize=\"1\" ZipMethod=\"0\"/>",
       "'soon' is not a valid date"},
      {"<AddFile Target=\"a\" Date=\"2026-03-14\" Size=\"1\" CRC=\"1\" ZipOffset=\"0\" ZipSize=\"1\" ZipMethod=\"65544\"/>",
       "'65544' is not a valid integer value"},
      {"<AddFile Target=\"../x\" " + good + "/>", "lies outside the folder"},
      {"<AddFile Target=\"/etc/x\" " + good + "/>", "lies outside the folder"},
      {"<AddFile Target=\"lib/../../x\" " + good + "/>", "lies outside the folder"},
      {"<DeleteFile Target=\"..\"/>", "lies outside the folder"},
      {"<DeleteFile/>", "Attribute \"Target\" is missing in element DeleteFile"},
  };
  for (const auto& c : cases) {
    UpdaterFixture f;
    const QString xml = "<Update><Header ZipSize=\"0\" ZipCRC=\"0\"/><Package>" + c.package + "</Package></Update>";
    try {
      f.Updater->ParseUpdateList(Document(xml));
      ADD_FAILURE() << "no error for " << c.package.toStdString();
    } catch (const rtl::Exception& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.error))) << e.Message().toStdString();
    }
  }
  UpdaterFixture f;
  EXPECT_THROW(f.Updater->ParseUpdateList(Document(QStringLiteral("<Update><Header ZipCRC=\"0\"/></Update>"))),
               rtl::EXmlError);
}

TEST(UpdateList, CrcOfAFileStreamIsSummedInPiecesAndRewound) {
  QTemporaryDir dir;
  QByteArray bytes(200000, '\0');
  // The i / 300 term shifts the pattern as it goes, so pieces summed twice or in the wrong order
  // would show.
  for (int i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + i / 300);
  WriteFile(dir.filePath("big"), bytes);
  rtl::TFileStream file(dir.filePath("big"), rtl::fmOpenRead);
  // Starting in the middle shows that the sum covers the whole stream and not just the rest after
  // the position.
  file.SetPosition(1234);
  EXPECT_EQ(StreamCRC(file), Crc(bytes));
  EXPECT_EQ(file.Position(), 0);
  rtl::TMemoryStream memory;
  memory.WriteBuffer(bytes.constData(), bytes.size());
  EXPECT_EQ(StreamCRC(memory), Crc(bytes));
  EXPECT_EQ(memory.Position(), 0);
}

// ---- what is offered -----------------------------------------------------------------

TEST(UpdateCheck, OffersOnlyWhatDiffersAndListsItsLines) {
  // The date in the expected line is made with ddddd tt, which follows the format settings; fixing
  // them keeps the test free of the machine's locale.
  rtl::ScopedFormatSettings settings(rtl::TFormatSettings::Invariant());
  UpdaterFixture f;
  WriteFile(f.Env.Program + "same.dll", "same");
  WriteFile(f.Env.Program + "gone.txt", "x");
  // same.dll matches the installed file, optional.dll is not installed and not required,
  // missing.txt is already gone: none of them is offered. That leaves new.dll to download and
  // gone.txt to delete.
  const Built list = BuildList({{"same.dll", "same"},
                                {"new.dll", QByteArray(3000, 'n')},
                                {"optional.dll", "opt", 8, true},
                                {"missing.txt", {}, 8, false, true},
                                {"gone.txt", {}, 8, false, true}});
  f.Offer(list);
  f.Prompts.FilesAnswer = 1;
  EXPECT_EQ(f.Updater->CheckApplicationUptodate(), 1);
  EXPECT_EQ(f.Updater->Status(), usOutOfDate);
  ASSERT_EQ(f.Prompts.Asked.size(), 1);
  const TUpdatedFile* added = f.Updater->Files().Find("new.dll");
  // The size in the question is the packed one, well under 1024 bytes here and still shown as 1
  // KB.
  EXPECT_EQ(f.Prompts.Asked[0],
            "files: Download new version of DRUN Trade KV?|Your application version is out of date. Application "
            "update increases reliability and adds new features.\r\n\r\nTotal update size is 1 KB.|Download|Don't "
            "Download|20460");
  // Only new.dll is listed: the deletion waits for the installation question. The CRC is padded to
  // eight hexadecimal digits.
  EXPECT_EQ(f.Prompts.ListedLines,
            QStringList({" \tFile name\tSize\tDate\tCRC-32",
                         " \tnew.dll\t3000\t" + rtl::FormatDateTime("ddddd tt", added->DateTime()) + "\t" +
                             QStringLiteral("%1").arg(Crc(QByteArray(3000, 'n')), 8, 16, QLatin1Char('0'))}));
  EXPECT_LT(added->ZipSize(), 1024u);
  EXPECT_EQ(f.Updater->ModifiedSize(), added->ZipSize());
  // A deletion has nothing to fetch, so it counts as downloaded from the start.
  EXPECT_TRUE(f.Updater->Files().Find("gone.txt")->Downloaded());
  EXPECT_FALSE(f.Updater->Files().Find("missing.txt")->Modified());
  EXPECT_FALSE(f.Updater->Files().Find("optional.dll")->Wanted());
}

TEST(UpdateCheck, AVerifiedCopyInTheUpdateFolderAndADeletionAreOfferedForInstallation) {
  UpdaterFixture f;
  WriteFile(f.Env.Program + "gone.txt", "x");
  // The content equals the list's, so this copy passes as downloaded and the check goes straight
  // to the installation question.
  WriteFile(f.Env.Update + "lib/fresh.so", "fresh");
  f.Offer(BuildList({{"lib/fresh.so", "fresh"}, {"gone.txt", {}, 8, false, true}}));
  f.Prompts.FilesAnswer = 2;
  EXPECT_EQ(f.Updater->CheckApplicationUptodate(), 2);
  ASSERT_EQ(f.Prompts.Asked.size(), 1);
  EXPECT_TRUE(f.Prompts.Asked[0].startsWith("files: Install new version of DRUN Trade KV?|Your application version"));
  EXPECT_TRUE(f.Prompts.Asked[0].endsWith("|Install|Don't Install|20460"));
  ASSERT_EQ(f.Prompts.ListedLines.size(), 3);
  // A minus in the first column marks a deletion; an update has a blank there.
  EXPECT_EQ(f.Prompts.ListedLines[1], "-\tgone.txt");
  EXPECT_TRUE(f.Prompts.ListedLines[2].startsWith(" \tlib/fresh.so\t5\t"));
}

TEST(UpdateCheck, DownloadQuestionAnswers) {
  struct Case {
    int answer;
    int download;
    int result;
    TUpToDateStatus status;
  };
  // Download that ends other than OK, Don't Download, Cancel.
  const Case cases[] = {{6, 2, 2, usUpToDate}, {6, 3, 2, usUpToDate}, {1, 0, 1, usOutOfDate}, {2, 0, 2, usUpToDate}};
  for (const auto& c : cases) {
    UpdaterFixture f;
    f.Offer(BuildList({{"new.dll", "n"}}));
    f.Prompts.FilesAnswer = c.answer;
    f.Prompts.Download = [&](TZarelUpdater&) { return c.download; };
    EXPECT_EQ(f.Updater->CheckApplicationUptodate(), c.result) << c.answer;
    EXPECT_EQ(f.Updater->Status(), c.status) << c.answer;
  }
}

TEST(UpdateCheck, TooOldAndNotYetSupported) {
  struct Case {
    const char* version;
    const char* base;
    bool testBuild, serverTest, noOutdate;
    int result;
    TUpToDateStatus status;
    const char* asked;
  };
  // The running version is 1.0.0.0. A base of 2.0 is above it, so the program is too old to be
  // updated; a list version of 0.9 is below it, so the program is newer than the list's, which
  // matters only when build and server are both for tests. The no-outdate switch silences both.
  const Case cases[] = {
      {"", "2.0", false, false, false, 1, usOutOfDate,
       "version: Your application version is out of date|Automatic update is not supported. Install at least "
       "version 2.0.\r\n\r\nLatest version can be obtained via Drun soft support team:|Phone:"},
      {"", "2.0", false, false, true, 1, usUpToDate, nullptr},
      {"0.9", "", true, true, false, 1, usYetUnsupported,
       "version: This version of the application is not supported by the Trading System|Probably you are using"},
      {"0.9", "", true, true, true, 1, usUpToDate, nullptr},
      // Not a test build, or not a test server: a newer program is fine.
      {"0.9", "", false, true, false, 1, usUpToDate, nullptr},
      {"0.9", "", true, false, false, 1, usUpToDate, nullptr},
  };
  for (const auto& c : cases) {
    UpdaterFixture f;
    f.Env.IsTestBuild = c.testBuild;
    f.Env.IsServerTest = c.serverTest;
    f.Env.NoOutdateSwitch = c.noOutdate;
    f.Prompts.VersionAnswer = 1;
    f.Offer(BuildList({}, QString::fromLatin1(c.version), QString::fromLatin1(c.base)));
    EXPECT_EQ(f.Updater->CheckApplicationUptodate(), c.result) << c.version << c.base;
    EXPECT_EQ(f.Updater->Status(), c.status) << c.version << c.base;
    if (c.asked) {
      ASSERT_EQ(f.Prompts.Asked.size(), 1);
      EXPECT_TRUE(f.Prompts.Asked[0].startsWith(QString::fromUtf8(c.asked))) << f.Prompts.Asked[0].toStdString();
    } else {
      EXPECT_TRUE(f.Prompts.Asked.isEmpty()) << f.Prompts.Asked.join("\n").toStdString();
    }
  }
}

// ---- what is refused -----------------------------------------------------------------

TEST(UpdateCheck, NothingIsOfferedFromAListThatDoesNotVerify) {
  struct Case {
    const char* name;
    std::function<void(UpdaterFixture&, const Built&)> offer;
    const char* reason;
  };
  const Case cases[] = {
      {"bad signature",
       [](UpdaterFixture& F, const Built& B) {
         QByteArray sig = F.Key.Sign(B.List);
         // One flipped bit in a signature of the right length, so it is the verification itself
         // that refuses it and not a length check.
         sig[3] = char(sig[3] ^ 1);
         F.Updater->ParseSignedUpdateList(B.List, sig);
       },
       "The signature of the update list is missing or does not match"},
      {"changed list",
       [](UpdaterFixture& F, const Built& B) {
         QByteArray changed = B.List;
         // The signature is good, but for the list before this change.
         changed.replace("new.dll", "evil.so");
         F.Updater->ParseSignedUpdateList(changed, F.Key.Sign(B.List));
       },
       "does not match"},
      {"no signature", [](UpdaterFixture& F, const Built& B) { F.Updater->ParseSignedUpdateList(B.List, {}); },
       "missing or does not match: no signature"},
      {"no key",
       [](UpdaterFixture& F, const Built& B) {
         F.Env.PublicKey.clear();
         F.Offer(B);
       },
       "No public key for checking updates"},
      {"unsigned document",
       [](UpdaterFixture& F, const Built& B) {
         // The bytes are a good list, but read through ParseUpdateList no signature comes with
         // them.
         rtl::XmlDocument d;
         d.LoadFromBytes(B.List);
         F.Updater->ParseUpdateList(d);
       },
       "No public key"},
  };
  for (const auto& c : cases) {
    UpdaterFixture f;
    // ready.dll would be ready for installation if the list held; this shows that a copy already
    // in the update folder is not offered either.
    WriteFile(f.Env.Update + "ready.dll", "ready");
    c.offer(f, BuildList({{"new.dll", "n"}, {"ready.dll", "ready"}}));
    EXPECT_EQ(f.Updater->CheckApplicationUptodate(), 1) << c.name;
    EXPECT_EQ(f.Updater->Status(), usOutOfDate) << c.name;
    // One question in all, the error: neither a download nor an installation was proposed.
    ASSERT_EQ(f.Prompts.Asked.size(), 1) << c.name;
    EXPECT_TRUE(f.Prompts.Asked[0].startsWith("error: The update offered by the Trading System cannot be installed|"))
        << c.name;
    EXPECT_TRUE(f.Prompts.Asked[0].contains(QString::fromUtf8(c.reason))) << c.name << ": "
                                                                          << f.Prompts.Asked[0].toStdString();
  }
}

TEST(UpdateCheck, ATargetThroughALinkedFolderIsRefused) {
  UpdaterFixture f;
  QTemporaryDir outside;
  // The link makes the plain name lib/x.so lead out of the program folder. Its text has no .. in
  // it, so the folders on disk have to be looked at.
  ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(),
                      QFile::encodeName(f.Env.Program + "lib").constData()),
            0);
  f.Offer(BuildList({{"lib/x.so", "x"}}));
  EXPECT_EQ(f.Updater->CheckApplicationUptodate(), 1);
  ASSERT_EQ(f.Prompts.Asked.size(), 1);
  EXPECT_TRUE(f.Prompts.Asked[0].contains("The update list names \"lib/x.so\", which lies outside the folder"));
  EXPECT_FALSE(QFileInfo::exists(outside.filePath("x.so")));
  // The same through the update folder.
  UpdaterFixture g;
  QDir().mkpath(g.Env.Update);
  ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(),
                      QFile::encodeName(g.Env.Update + "lib").constData()),
            0);
  g.Offer(BuildList({{"lib/x.so", "x"}}));
  EXPECT_EQ(g.Updater->CheckApplicationUptodate(), 1);
  EXPECT_TRUE(g.Prompts.Asked.join("").contains("lies outside the folder"));
}

// ---- installation --------------------------------------------------------------------

struct Installation : UpdaterFixture {
  Installation() {
    Record = Folder.path() + QStringLiteral("/record.txt");
    qputenv("ZAREL_UPDATER_RECORD", QFile::encodeName(Record));
  }
  // Tests in this process share the environment, so the variable must not outlive the test.
  ~Installation() { qunsetenv("ZAREL_UPDATER_RECORD"); }
  // The parameter hides the fixture's Folder member; callers pass a path ending in a slash, as the
  // name is appended to it.
  void PlaceUpdater(const QString& Folder) {
    QDir().mkpath(Folder);
    QFile::copy(QStringLiteral(UPDATER_STANDIN_DIR "/ZarelUpdater.exe"), Folder + kUpdaterProgram);
  }
  QStringList Recorded() {
    int status = 0;
    // Wait for the started program to end, or the record might be read half written. The id is 0
    // when none was started, and waitpid with 0 would wait for any child in the process group.
    if (Updater->UpdaterProcess() > 0) ::waitpid(Updater->UpdaterProcess(), &status, 0);
    return QString::fromUtf8(ReadFile(Record)).split(u'\n');
  }
  QString Record;
};

TEST(UpdateInstall, StartsTheUpdaterWithTheListAndNoSecret) {
  Installation f;
  f.PlaceUpdater(f.Env.Program);
  // Both spellings of the password switch have to go together with the value after them, whatever
  // the case and whether - or / leads. The blank in the program's name tests the quoting.
  f.Env.Arguments = {f.Env.Program + "drun trade", "-user", "SIMTRADER01", "-password", "s3cret", "-nss",
                     "/PASSWORD", "other"};
  WriteFile(f.Env.Update + "lib/fresh.so", "fresh");
  WriteFile(f.Env.Program + "gone.txt", "x");
  f.Offer(BuildList({{"lib/fresh.so", "fresh"}, {"gone.txt", {}, 8, false, true}}));
  EXPECT_EQ(f.Updater->CheckApplicationUptodate(), 4);
  const QString listFile = f.Env.Update + kUpdateListFile;
  // The rest of the command line goes over as one argument after --, with the program path quoted
  // for its blank. The D and U lines are the deletion and the update, and the last empty item
  // comes from the final line break.
  EXPECT_EQ(f.Recorded(), QStringList({listFile, "-lang", "en", "-nonelevated", "--", "\"" + f.Env.Program +
                                           "drun trade\" -user SIMTRADER01 -nss",
                                       "D gone.txt", "U lib/fresh.so", ""}));
  EXPECT_TRUE(f.Prompts.Asked.last().startsWith("start: Close all running instances of DRUN Trade KV|Update process "
                                                "will be launched now."));
  EXPECT_FALSE(ReadFile(listFile).contains("s3cret"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(listFile).constData(), &st), 0);
  // The mask drops the file type bits. The list and its folder must be open to the owner alone,
  // since they decide what the updater puts in place.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(QFile::encodeName(f.Env.Update).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Nothing was installed or removed by the stand-in.
  EXPECT_TRUE(QFileInfo::exists(f.Env.Program + "gone.txt"));
}

TEST(UpdateInstall, ANewUpdaterAloneIsInstalledAndTheSessionGoesOn) {
  Installation f;
  f.PlaceUpdater(f.Env.Update);
  const QByteArray program = ReadFile(f.Env.Update + kUpdaterProgram);
  f.Offer(BuildList({{kUpdaterProgram, program}}));
  // With nothing else to install, TZarelUpdater copies this program itself and starts nothing, so
  // the result is 1 rather than 4.
  EXPECT_EQ(f.Updater->CheckApplicationUptodate(), 1);
  EXPECT_EQ(ReadFile(f.Env.Program + kUpdaterProgram), program);
  // The copy has to carry the execute permission, or the next installation could not start it.
  EXPECT_TRUE(QFileInfo(f.Env.Program + kUpdaterProgram).isExecutable());
  EXPECT_EQ(f.Updater->UpdaterProcess(), 0);
}

TEST(UpdateInstall, FailuresEndWithTwo) {
  struct Case {
    const char* name;
    // Arranges the folders and offers the list.
    std::function<void(Installation&)> arrange;
    const char* error;
  };
  // A verified file ready to install, with no updater in the list: the cases using it depend on
  // the one in the program folder.
  const auto offerFresh = [](Installation& F) {
    WriteFile(F.Env.Update + "lib/fresh.so", "fresh");
    F.Offer(BuildList({{"lib/fresh.so", "fresh"}}));
  };
  const Case cases[] = {
      {"updater cannot run", offerFresh,
       "error: Application update failed, because the updater component could not be run.|You can make another "
       "attempt to update application at next logon.|Could not run"},
      {"user cancels the start",
       [&](Installation& F) {
         F.PlaceUpdater(F.Env.Program);
         F.Prompts.StartAnswer = false;
         offerFresh(F);
       },
       "start: "},
      {"updater cannot be installed",
       [](Installation& F) {
         F.PlaceUpdater(F.Env.Update);
         WriteFile(F.Env.Update + "lib/fresh.so", "fresh");
         // A folder where the program should go: it cannot be replaced.
         QDir().mkpath(F.Env.Program + kUpdaterProgram + "/busy");
         F.Offer(BuildList({{"lib/fresh.so", "fresh"}, {kUpdaterProgram, ReadFile(F.Env.Update + kUpdaterProgram)}}));
       },
       "error: Application update failed, because the updater component could not be installed.|You can make"},
      {"copy differs from the signed digest",
       [](Installation& F) {
         F.PlaceUpdater(F.Env.Program);
         WriteFile(F.Env.Update + "lib/fresh.so", "fresh");
         Built b = BuildList({{"lib/fresh.so", "fresh"}});
         // The file keeps its size and CRC, so only the digest tells it from what the list
         // promises; Offer signs the changed list, so the signature holds.
         b.List.replace(connection::Sha256Hex("fresh"), connection::Sha256Hex("other"));
         F.Offer(b);
       },
       "error: The update offered by the Trading System cannot be installed|The downloaded file \"lib/fresh.so\" "
       "does not match"},
  };
  for (const auto& c : cases) {
    Installation f;
    c.arrange(f);
    EXPECT_EQ(f.Updater->CheckApplicationUptodate(), 2) << c.name;
    // The last entry is looked at, because the question about the files comes first.
    EXPECT_TRUE(f.Prompts.Asked.last().startsWith(QString::fromUtf8(c.error)))
        << c.name << ": " << f.Prompts.Asked.last().toStdString();
    EXPECT_EQ(f.Updater->UpdaterProcess(), 0) << c.name;
  }
}

// ---- the reminder --------------------------------------------------------------------

TEST(UpdateReminder, ShownUntilSwitchedOffForTheSession) {
  UpdaterFixture f;
  f.Updater->RemindAboutUpdate(true);
  EXPECT_TRUE(f.Prompts.Asked.isEmpty());  // current: nothing to remind of
  f.Offer(BuildList({{"new.dll", "n"}}));
  f.Prompts.FilesAnswer = 1;
  // The declined download leaves the status at out of date, which is what the reminder goes by.
  f.Updater->CheckApplicationUptodate();
  f.Prompts.Asked.clear();
  f.Updater->RemindAboutUpdate(false);
  EXPECT_EQ(f.Prompts.Asked, QStringList({"remind: Your application version is out of date|Don't forget to update it "
                                          "as soon as possible.|box"}));
  EXPECT_TRUE(f.Env.OffSessions.isEmpty());
  f.Prompts.TickDontShow = true;
  f.Updater->RemindAboutUpdate(false);
  EXPECT_EQ(f.Env.OffSessions, QList<int>({0}));
  EXPECT_TRUE(f.Updater->ReminderOff());
  f.Prompts.Asked.clear();
  f.Updater->RemindAboutUpdate(false);
  EXPECT_TRUE(f.Prompts.Asked.isEmpty());
  // With true it is shown although it was switched off for the session, and without the box.
  f.Updater->RemindAboutUpdate(true);
  EXPECT_EQ(f.Prompts.Asked.size(), 1);
  EXPECT_FALSE(f.Prompts.Asked[0].endsWith("|box"));
}

TEST(UpdateReminder, NotYetSupportedHasItsOwnTexts) {
  UpdaterFixture f;
  // Both flags are needed; with only one of them the newer program would count as current.
  f.Env.IsTestBuild = f.Env.IsServerTest = true;
  f.Prompts.VersionAnswer = 1;
  f.Offer(BuildList({}, "0.5", ""));
  f.Updater->CheckApplicationUptodate();
  f.Prompts.Asked.clear();
  f.Updater->RemindAboutUpdate(false);
  EXPECT_EQ(f.Prompts.Asked, QStringList({"remind: This version of the application is not supported by the Trading "
                                          "System|If it's a test version use it at your own risk.|box"}));
}

}  // namespace
