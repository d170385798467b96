// The download dialog against the simulated trading system: the package the
// test built is served as the external file "ZIP64" and fetched in ranges by
// the connection's worker; the files land verified in the update folder, a
// wrong CRC stops the download with its error, and closing the dialog while a
// file is on its way asks first. Also the size and time texts.
#include "connection/dialogs/update_app_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QTextEdit>

#include "connection/dialogs/sim_client_helpers.h"
#include "connection/dialogs/update_prompts.h"
#include "connection/update/update_test_kit.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "connection/library/jobs.h"
#include "rtl/format_settings.h"
#include "rtl/zlib_stream.h"

namespace {

using namespace connection;
using namespace updatetest;

class UpdateAppDialogTest : public ::testing::Test {
protected:
  void SetUp() override { EnsureFormsApplication(); }
  // The served files would outlast the test in the library.
  void TearDown() override { fSim.Scenario("updatefile clear"); }

  // Serves the list's package and runs the download dialog over it; the modal result.
  int Download(zyntest::SimClient& Client, UpdaterFixture& F, const Built& List,
               const std::function<void(TdlgUpdateApp&)>& WhileShown = {}) {
    // The simulator is given a path, not the bytes, so the package has to be on disk before the
    // dialog asks for its first range.
    const QString package = F.Folder.filePath("package.bin");
    WriteFile(package, List.Package);
    fSim.Scenario(("updatefile name=ZIP64 path=\"" + package + "\"").toUtf8().constData());
    // Kept in the fixture, not in this method, so a test can still look up its files after the
    // dialog has gone.
    F.Updater = std::make_unique<TZarelUpdater>(&Client.Client(), Client->Thread(), F.Prompts, F.Env);
    F.Offer(List);
    F.Prompts.FilesAnswer = 1;
    F.Updater->CheckApplicationUptodate();  // counts the wanted size
    std::unique_ptr<TdlgUpdateApp> dialog = forms::CreateForm<TdlgUpdateApp>();
    dialog->SetUpdater(F.Updater.get());
    fDialog = dialog.get();
    // Has to be set up before exec, which returns only when the dialog closes; the callback runs
    // inside that modal loop.
    if (WhileShown) WhenModal([&](QWidget*) { WhileShown(*dialog); });
    const int result = dialog->exec();
    fDialog = nullptr;
    return result;
  }

  zyntest::SimLibrary fSim{zyntest::TestFolder()};
  TdlgUpdateApp* fDialog = nullptr;
};

TEST_F(UpdateAppDialogTest, StoredAndDeflatedFilesLandVerifiedInTheUpdateFolder) {
  zyntest::SimClient client(fSim, foundation::dllLocal, "");
  ASSERT_TRUE(client.Connected());
  UpdaterFixture f;
  QByteArray big(50000, '\0');
  // The bytes vary with their position, so ranges joined in the wrong order would show in the
  // comparison. Index 32, for example, gives 1184 ^ 1 = 1185, which is cut to 161.
  for (int i = 0; i < big.size(); ++i) big[i] = char((i * 37) ^ (i >> 5));
  const QByteArray text = QByteArray("Board notices of the simulated market.\n").repeated(700);
  // The last field is the packing method in ZIP's numbering: 0 stores the file, 8 deflates it, so
  // both ways of unpacking are run.
  const Built list = BuildList({{"bin/engine.so", big, 0}, {"docs/notes.txt", text, 8}});
  EXPECT_EQ(Download(client, f, list), forms::mrOk);
  EXPECT_EQ(ReadFile(f.Env.Update + "bin/engine.so"), big);
  EXPECT_EQ(ReadFile(f.Env.Update + "docs/notes.txt"), text);
  EXPECT_TRUE(f.Updater->Files().Find("bin/engine.so")->Downloaded());
  EXPECT_TRUE(f.Updater->Files().Find("docs/notes.txt")->Downloaded());
}

TEST_F(UpdateAppDialogTest, ACrcMismatchStopsTheDownloadWithItsError) {
  zyntest::SimClient client(fSim, foundation::dllLocal, "");
  ASSERT_TRUE(client.Connected());
  UpdaterFixture f;
  Built list = BuildList({{"a.bin", QByteArray(20000, 'a'), 0}});
  // The search text must match the list's own spelling of the CRC, in hexadecimal. If it did not,
  // nothing would be replaced, the download would succeed and the test would fail.
  list.List.replace(" CRC=\"" + QByteArray::number(Crc(QByteArray(20000, 'a')), 16) + "\"", " CRC=\"0\"");
  QString instruction, text;
  const int result = Download(client, f, list, [&](TdlgUpdateApp&) {
    // The error comes above the download dialog.
    WhenModal([&](QWidget* Dialog) {
      if (auto* error = qobject_cast<forms::TTaskDialog*>(Dialog)) {
        instruction = error->MainInstruction()->toPlainText();
        text = error->ContentText()->toPlainText();
        // Closing the error ends its nested loop; the download dialog below can then finish, with
        // 3 instead of mrOk.
        error->done(forms::mrClose);
      }
    });
  });
  EXPECT_EQ(result, 3);
  EXPECT_EQ(instruction, "Error downloading application updates");
  // The task dialog sets the quotes typographically.
  EXPECT_EQ(text, QString::fromUtf8("CRC error for file “a.bin”"));
  EXPECT_FALSE(f.Updater->Files().Find("a.bin")->Downloaded());
}

TEST_F(UpdateAppDialogTest, ClosingWhileAFileIsOnItsWayAsksFirst) {
  struct Case {
    int answer;
    int result;
    bool saved;
  };
  // No keeps the download going to its end; Yes stops it with Cancel.
  const Case cases[] = {{forms::mrNo, forms::mrOk, true}, {forms::mrYes, forms::mrCancel, false}};
  for (const auto& c : cases) {
    zyntest::SimClient client(fSim, foundation::dllLocal, "");
    ASSERT_TRUE(client.Connected());
    // Holds the range call inside the library, so the file is certain to be on its way when Stop
    // is clicked. It must come after the client is made, since SimClient's constructor clears the
    // faults.
    fSim.Scenario("fault entry=ZynGetExtDataRange hold");
    UpdaterFixture f;
    const Built list = BuildList({{"a.bin", QByteArray(30000, 'a'), 0}});
    QString asked;
    const int result = Download(client, f, list, [&](TdlgUpdateApp& Dialog) {
      ASSERT_TRUE(zyntest::WaitUntil([&] { return fSim.HeldCalls() > 0; }));
      // Set up before the click, because click returns only after the question has been answered.
      // That is also why the checks can follow it directly.
      WhenModal([&](QWidget* Question) {
        if (auto* task = qobject_cast<forms::TTaskDialog*>(Question)) {
          asked = task->MainInstruction()->toPlainText();
          task->done(c.answer);
        }
      });
      Dialog.Stop->click();
      EXPECT_EQ(asked, "Interrupt application updates download?");
      EXPECT_EQ(Dialog.Interrupted(), c.answer == forms::mrYes);
      // Until the worker has cleared its queue the dialog stays.
      EXPECT_TRUE(Dialog.isVisible());
      // The fault goes first and the waiting call is freed after it; the other way round, the next
      // range could be held in turn.
      fSim.ClearFaults();
      fSim.Release("ZynGetExtDataRange");
    });
    EXPECT_EQ(result, c.result) << c.answer;
    EXPECT_EQ(f.Updater->Files().Find("a.bin")->Downloaded(), c.saved) << c.answer;
  }
}

// Collects the blocks of external-data jobs per file, as the client completes them.
class BlockReceiver : public QObject {
public:
  // Called for each block, not once per file. Blocks are appended as they come, so those of one
  // file must arrive in order; a failed job adds no bytes but is still counted.
  void Done(QObject*, TZarelJob* Job) {
    const TZynMsg* msg = Job->ZarelData();
    if (Job->Success() && msg) Blocks[Job->UserRef()] += QByteArray(reinterpret_cast<const char*>(msg->Data), int(msg->DataLen));
    ++Jobs;
  }
  // Keyed by the job's user reference, which the test sets to 0 for the list and 1 for its
  // signature.
  QMap<int64_t, QByteArray> Blocks;
  int Jobs = 0;
};

TEST_F(UpdateAppDialogTest, TheSimulatorServesASignedListThatVerifies) {
  zyntest::SimClient client(fSim, foundation::dllLocal, "");
  ASSERT_TRUE(client.Connected());
  UpdaterFixture f;
  // Long enough to come in several ranges once gzipped (stored, the list compresses poorly here).
  std::vector<Entry> entries;
  for (int i = 0; i < 150; ++i) entries.push_back({QStringLiteral("lib/module%1.so").arg(i), QByteArray::number(i)});
  const Built list = BuildList(entries);
  rtl::TMemoryStream gz;
  {
    rtl::TgzStream zip(rtl::clNone, gz);
    zip.WriteBuffer(list.List.constData(), list.List.size());
    // Completes the gzip data. The stream is then closed by the end of the block, before its
    // output is read from gz.
    zip.Finish();
  }
  const QByteArray gzipped(static_cast<const char*>(gz.Memory()), int(gz.Size()));
  // Guards the purpose of the test: a smaller list could come in one range and would not show that
  // blocks are joined properly.
  ASSERT_GT(gzipped.size(), 10240);
  WriteFile(f.Folder.filePath("list.gz"), gzipped);
  // The signature covers the plain list, not the gzipped bytes, so the received data has to be
  // unpacked before it can be verified.
  WriteFile(f.Folder.filePath("list.sig"), f.Key.Sign(list.List));
  fSim.Scenario(("updatefile name=UPG64 path=\"" + f.Folder.filePath("list.gz") + "\"\nupdatefile name=UPG64.sig path=\"" +
                 f.Folder.filePath("list.sig") + "\"").toUtf8().constData());
  BlockReceiver receiver;
  const std::pair<const char*, int> files[] = {{"UPG64", int(gzipped.size())}, {"UPG64.sig", 64}};
  for (int i = 0; i < 2; ++i) {
    auto job = std::make_unique<TZarelExtDataJob>(client->Thread()->InterfaceID(), QString::fromLatin1(files[i].first),
                                                  0, uint32_t(files[i].second));
    job->SetUserRef(i);
    job->SetOnDone(rtl::MakeDelegate(&receiver, &BlockReceiver::Done), &receiver);
    client->JobQueue().Add(std::move(job), jamDefault);
  }
  // Waits for byte counts and not for jobs, as a single job reports several blocks. Asking QMap
  // for a missing key inserts an empty array, so the sizes start at 0.
  ASSERT_TRUE(zyntest::WaitUntil([&] { return receiver.Blocks[0].size() == gzipped.size() && receiver.Blocks[1].size() == 64; }));
  // At least two blocks for the list and one for the signature.
  EXPECT_GE(receiver.Jobs, 3);
  rtl::TMemoryStream packed;
  packed.WriteBuffer(receiver.Blocks[0].constData(), receiver.Blocks[0].size());
  // Writing left the position at the end; without going back the unpacking would find nothing to
  // read.
  packed.SetPosition(0);
  rtl::TungzStream unzip(packed);
  // The 16 spare bytes let a result that is too long show up instead of being cut to the expected
  // size. The resize then drops what was not filled, since stray zeros would spoil the signature
  // check.
  QByteArray text(list.List.size() + 16, '\0');
  text.resize(int(unzip.Read(text.data(), text.size())));
  f.Updater->ParseSignedUpdateList(text, receiver.Blocks[1]);
  EXPECT_TRUE(f.Updater->Authentic()) << f.Updater->AuthenticityProblem().toStdString();
  EXPECT_EQ(f.Updater->Files().Count(), 150);
}

TEST_F(UpdateAppDialogTest, SizeAndTimeTexts) {
  // Fixes the decimal point and the thousands separator, so "1.5 KB" and "1,024 KB" do not depend
  // on the machine's locale.
  rtl::ScopedFormatSettings settings(rtl::TFormatSettings::Invariant());
  std::unique_ptr<TdlgUpdateApp> dialog = forms::CreateForm<TdlgUpdateApp>();
  // The unit is chosen from the byte count before rounding: 1048575 is still below 1 MB, so it
  // stays in KB and its 1023.999 is rounded to 1,024. A negative size gives the overflow text.
  const std::pair<int64_t, const char*> sizes[] = {
      {-1, "#OVFL!"},          {0, "0 bytes"},          {1023, "1023 bytes"},       {1024, "1 KB"},
      {1536, "1.5 KB"},        {1048575, "1,024 KB"},   {1048576, "1 MB"},          {1572864, "1.5 MB"},
      {1073741823, "1,024 MB"}, {1073741824, "1 GB"},   {1610612736, "1.5 GB"}};
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(dialog->SizeText(bytes), text) << bytes;
  // 3725 is 3600 + 2 * 60 + 5. Parts that are zero are dropped, except that 0 itself gives "0 sec.
  // ", and each part keeps its trailing space.
  const std::pair<int64_t, const char*> times[] = {
      {3725, "1 h. 2 min. 5 sec. "}, {0, "0 sec. "}, {59, "59 sec. "}, {60, "1 min. "}, {3600, "1 h. "}, {7260, "2 h. 1 min. "}};
  for (const auto& [seconds, text] : times) EXPECT_EQ(dialog->TimeText(seconds), text) << seconds;
  EXPECT_EQ(dialog->size(), QSize(418, 138));
  EXPECT_EQ(dialog->Caption(), "Application Update");
}

TEST_F(UpdateAppDialogTest, Screenshot) {
  zyntest::SimClient client(fSim, foundation::dllLocal, "");
  ASSERT_TRUE(client.Connected());
  rtl::ScopedFormatSettings settings(rtl::TFormatSettings::Invariant());
  // A slow line: every chunk takes 1.2 seconds, so the estimates have figures to show.
  fSim.Scenario("fault entry=ZynGetExtDataRange times=every delay=1200");
  UpdaterFixture f;
  const Built list = BuildList({{"bin/engine.so", QByteArray(200000, 'e'), 0}});
  Download(client, f, list, [&](TdlgUpdateApp& Dialog) {
    // The condition never holds, so this waits the full 3.7 seconds, time for about three chunks
    // of 1.2 seconds each.
    zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(3700));
    SaveScreenshot(&Dialog, QStringLiteral("update_download.png"));
    WhenModal([](QWidget* Question) {
      if (auto* task = qobject_cast<forms::TTaskDialog*>(Question)) task->done(forms::mrYes);
    });
    Dialog.Stop->click();
    // Lifts the delay so that later range calls are not slowed while the download is being
    // stopped.
    fSim.ClearFaults();
  });
}

}  // namespace
