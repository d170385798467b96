// The REPO second-leg frame over the facade logged on to the simulator, on a
// dialog with the security and settlement-code frames: the terms of the
// chosen security and first-leg code, a single term chosen by itself, the
// term keys, the rate limit with and without a benchmark, the open-REPO
// letter and the captions' two halves.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "marketdata/description/iface.h"
#include "table/fixed/fixed.h"
#include "table/params.h"
#include "table/view.h"
#include "transactions/frame_session.h"
#include "transactions/repo_leg_frame.h"
#include "transactions/security_frame.h"
#include "transactions/settle_code_frame.h"
#include "transactions/value_sets_test_kit.h"

namespace repo_leg_frame_test {

using namespace transactions;

namespace {

std::function<void(TfrmTransElemRepo2*)> gConfigure;

class RepoDialog : public txtest::CodeDialog {
public:
  explicit RepoDialog(const TTransactionDialogArgs& Args) : CodeDialog(Args, true) {
    if (gConfigure) gConfigure(Repo);
  }
  QString DefaultTransName() override { return QStringLiteral("REPO"); }
};

const QString kClass = QStringLiteral("TdlgRepoFrameTest");

// SMBD quotes REPO over the simulated overnight rate of 7.5 % and has the
// rate-limit order method; SMST stays a fixed-rate board without it.
const char* const kRepoBoard = "repoboard board=SMBD benchmark=SIMR ratelimit=Y";

class RepoFrameOnSimulator : public txtest::FrameSession {
protected:
  void SetUp() override {
    StartSession({"SETTLECODES"}, kRepoBoard);
    WaitForSystemTime();
    RegisterHBDialog<RepoDialog>(kClass);
  }
  void TearDown() override {
    gConfigure = {};
    FinishSession(kClass, Dialog);
  }

  RepoDialog* Open(std::function<void(TfrmTransElemRepo2*)> Configure = {}, table::TVyxParams* Params = nullptr,
                   TDialogMode Mode = dmEnter) {
    gConfigure = std::move(Configure);
    return Dialog = OpenDialog<RepoDialog>(kClass, Params, Mode);
  }
  // Chooses the security, waits for its codes, then chooses the first-leg code.
  void Choose(const char* Board, const char* Sec, const char* Code) {
    Dialog->Sec->lcBoard->SetKeyValue(QString::fromLatin1(Board));
    Dialog->Sec->lcSec->SetKeyValue(QString::fromLatin1(Sec));
    marketdata::ISecSettleCodes* codes = fManager->Market()->SecSettleCodes().get();
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      return codes->SettleCodesState(QString::fromLatin1(Board), QString::fromLatin1(Sec)) == marketdata::scFound;
    }));
    ASSERT_TRUE(zyntest::WaitUntil([&] { return Dialog->Code->lcSettleCode->ListSource()->Records()->Count() > 1; }));
    Dialog->Code->lcSettleCode->SetKeyValue(QString::fromLatin1(Code));
    ASSERT_EQ(Dialog->Code->lcSettleCode->KeyValue().ToString(), QString::fromLatin1(Code));
  }
  QString Terms() const { return vstest::Column(Dialog->Repo->lcTerm->ListSource(), "REPOTERM"); }
  void Rate(const char* Text) {
    Dialog->Repo->edRate->setText(QString::fromLatin1(Text));
    Dialog->Repo->edRateChange();
  }

  RepoDialog* Dialog = nullptr;
};

TEST_F(RepoFrameOnSimulator, TermsFollowTheCodeAndTheOpenFlagAndASingleTermIsChosenByItself) {
  struct Case {
    bool Open;
    const char* Code;
    const char* Terms;
    const char* Chosen;
    bool TermEnabled;
    bool HasOpen;
  };
  // R1 lends for 7 and 14 days; R2 has one open term of a day.
  const Case cases[] = {
      {false, "R1", "7,14", "", true, false},
      {true, "R2", "1", "1", false, true},
      {false, "R2", "", "", true, true},
  };
  for (const Case& c : cases) {
    RepoDialog* d = Open();
    d->Repo->SetOpenRepo(c.Open);
    EXPECT_FALSE(d->Code->Options() & scfoUseSecSettleCodeSource);
    Choose("SMBD", "SIMBOND1", c.Code);
    EXPECT_EQ(Terms(), QString::fromLatin1(c.Terms)) << c.Code << c.Open;
    EXPECT_EQ(d->Repo->lcTerm->text(), QString::fromLatin1(c.Chosen)) << c.Code << c.Open;
    EXPECT_EQ(d->Repo->lcTerm->isEnabled(), c.TermEnabled) << c.Code << c.Open;
    EXPECT_TRUE(d->Repo->SettleCodesLoaded()) << c.Code << c.Open;
    EXPECT_EQ(d->Repo->HasOpenRepoSettleCode(), c.HasOpen) << c.Code << c.Open;
    d->Repo->lcTermDropDown();
    EXPECT_EQ(d->Repo->lcTerm->DropDownCount(), std::max(1, int(Terms().count(u',')) + 1)) << c.Code << c.Open;
    delete d;
    Dialog = nullptr;
  }
}

TEST_F(RepoFrameOnSimulator, AnUnlistedTermWarnsOnlyOnceACodeIsChosenAndTheDateLineShowsTheBuyback) {
  RepoDialog* d = Open();
  d->Sec->lcBoard->SetKeyValue(QStringLiteral("SMBD"));
  d->Sec->lcSec->SetKeyValue(QStringLiteral("SIMBOND1"));
  d->Repo->lcTerm->setText(QStringLiteral("9"));
  d->Repo->lcTermChange();
  EXPECT_FALSE(d->Repo->TermIsBad());  // no first-leg code yet
  Choose("SMBD", "SIMBOND1", "R1");
  d->Repo->lcTerm->setText(QStringLiteral("9"));
  d->Repo->lcTermChange();
  EXPECT_TRUE(d->Repo->TermIsBad());
  EXPECT_EQ(d->Repo->BadTermIcon->toolTip(), QStringLiteral("Invalid REPO term specified"));
  d->Repo->lcTerm->SetKeyValue(14);
  d->Repo->lcTermChange();
  EXPECT_FALSE(d->Repo->TermIsBad());
  EXPECT_TRUE(d->Repo->BadTermIcon->toolTip().isEmpty());
  // SMBD is a floating-rate board: the benchmark line, then the buyback date.
  ASSERT_NE(d->Repo->lcTerm->CurrentRow(), nullptr);
  const QString date = d->Repo->lcTerm->CurrentRow()->Format(QStringLiteral("SETTLEDATE2"));
  EXPECT_TRUE(date.contains(QStringLiteral("2099"))) << date.toStdString();
  EXPECT_EQ(d->Repo->SettleDate2->text(),
            QStringLiteral("Benchmark: 7.5000 (Overnight rate)\nSettle date: ") + date);
  EXPECT_TRUE(d->Repo->SettleDate2->isVisibleTo(d));
}

TEST_F(RepoFrameOnSimulator, TheTermTakesDigitsOnlyAndAPastedTextThatIsNoNumberIsEmptied) {
  RepoDialog* d = Open();
  // The dialog itself is no question to answer.
  Modal.Ignore = [d](QDialog* Shown) { return Shown == d; };
  d->show();
  QLineEdit* term = d->Repo->lcTerm;
  term->setFocus();
  QTest::keyClicks(term, QStringLiteral("1a-4 x"));
  EXPECT_EQ(term->text(), QStringLiteral("14"));
  QTest::keyClick(term, Qt::Key_Backspace);
  EXPECT_EQ(term->text(), QStringLiteral("1"));
  term->clear();
  QApplication::clipboard()->setText(QStringLiteral("two weeks"));
  QTest::keyClick(term, Qt::Key_V, Qt::ControlModifier);
  // The paste reaches the text; the change then empties it.
  EXPECT_TRUE(zyntest::WaitUntil([&] { return term->text().isEmpty(); })) << term->text().toStdString();
  QApplication::clipboard()->setText(QStringLiteral("7"));
  QTest::keyClick(term, Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(zyntest::WaitUntil([&] { return term->text() == QStringLiteral("7"); })) << term->text().toStdString();
}

TEST_F(RepoFrameOnSimulator, TheRateLimitCountsTheBenchmarkOnFloatingRateBoards) {
  struct Case {
    const char* Board;
    const char* Sec;
    const char* Rate;
    bool Bad;
  };
  const Case cases[] = {
      {"SMBD", "SIMBOND1", "92.5", false}, {"SMBD", "SIMBOND1", "93", true},
      {"SMBD", "SIMBOND1", "-107.5", false}, {"SMBD", "SIMBOND1", "-107.51", true},
      {"SMST", "SIMA", "-100", false},      {"SMST", "SIMA", "-100.01", true},
      {"SMST", "SIMA", "100", false},       {"SMST", "SIMA", "100.01", true},
  };
  for (const Case& c : cases) {
    RepoDialog* d = Open();
    d->Sec->lcBoard->SetKeyValue(QString::fromLatin1(c.Board));
    d->Sec->lcSec->SetKeyValue(QString::fromLatin1(c.Sec));
    ASSERT_EQ(d->CurrentBoard(), QString::fromLatin1(c.Board));
    // The icon has a place only on the board with the rate-limit method; the
    // state is kept on every board.
    EXPECT_EQ(d->Repo->BadRateIcon->isVisibleTo(d), QString::fromLatin1(c.Board) == QStringLiteral("SMBD"));
    Rate(c.Rate);
    EXPECT_EQ(d->Repo->RateIsBad(), c.Bad) << c.Board << ' ' << c.Rate;
    EXPECT_EQ(d->Repo->BadRateIcon->toolTip(), c.Bad ? QStringLiteral("REPO rate exceeds +/-100%") : QString())
        << c.Rate;
    // The sign's exclamation mark sits at the box's centre only while the rate is bad.
    const QImage icon = d->Repo->BadRateIcon->grab().toImage();
    EXPECT_EQ(qGray(icon.pixel(icon.width() / 2, icon.height() / 2 - 1)) < 80, c.Bad) << c.Board << ' ' << c.Rate;
    EXPECT_EQ(d->Repo->RepoRate->text(),
              QString::fromLatin1(c.Board) == QStringLiteral("SMBD") ? QStringLiteral("Spread, %:")
                                                                      : QStringLiteral("Rate, %"));
    delete d;
    Dialog = nullptr;
  }
}

TEST_F(RepoFrameOnSimulator, WithoutTheLimitNoRateWarns) {
  RepoDialog* d = Open([](TfrmTransElemRepo2* F) { F->SetLimitRepoRate(false); });
  d->Sec->lcBoard->SetKeyValue(QStringLiteral("SMST"));
  d->Sec->lcSec->SetKeyValue(QStringLiteral("SIMA"));
  Rate("250");
  EXPECT_FALSE(d->Repo->RateIsBad());
}

// Where the dialog asks for every code of a security that has none, the
// exchange list stays; otherwise nothing is offered.
TEST_F(RepoFrameOnSimulator, ASecurityWithoutCodesListsEverythingOnlyWhenTheDialogAsks) {
  struct Case {
    TSettleCodeFrameOptions Options;
    const char* Listed;
  };
  const Case cases[] = {{0, ""}, {scfoShowAllIfNotDefined, "A0,B0,B30,K1,N5,R1,R2,T0,UPTO5,Y0,Y1,Y2,Z0"}};
  for (const Case& c : cases) {
    RepoDialog* d = Open();
    d->Code->SetOptions(c.Options);
    d->Sec->lcBoard->SetKeyValue(QStringLiteral("SMBD"));
    d->Sec->lcSec->SetKeyValue(QStringLiteral("SIMBOND2"));
    marketdata::ISecSettleCodes* codes = fManager->Market()->SecSettleCodes().get();
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      return codes->SettleCodesState(QStringLiteral("SMBD"), QStringLiteral("SIMBOND2")) == marketdata::scNotDefined;
    }));
    QStringList listed =
        vstest::Column(d->Code->lcSettleCode->ListSource(), "SETTLECODE").split(u',', Qt::SkipEmptyParts);
    listed.sort();
    EXPECT_EQ(listed.join(u','), QString::fromLatin1(c.Listed)) << int(c.Options);
    delete d;
    Dialog = nullptr;
  }
}

TEST_F(RepoFrameOnSimulator, TheOpenRepoLetterAndAHiddenTermAreGathered) {
  struct Case {
    const char* Passed;  // ISOPENREPO as passed to the dialog; nullptr: none
    bool NotBlank;
    const char* Code;
    const char* Letter;  // gathered; "-" when absent
    bool TermVisible;
  };
  const Case cases[] = {
      {"Y", false, "R2", "Y", false},
      {nullptr, false, "R1", "-", true},
      {nullptr, true, "R1", "N", true},
      {"N", true, "R1", "N", true},
  };
  for (const Case& c : cases) {
    table::TVyxParams params;
    if (c.Passed) params.Put(QStringLiteral("ISOPENREPO"), QString::fromLatin1(c.Passed));
    params.Put(QStringLiteral("SECBOARD"), QStringLiteral("SMBD"));
    params.Put(QStringLiteral("SECCODE"), QStringLiteral("SIMBOND1"));
    params.Put(QStringLiteral("REPORATE"), table::MakeFixed(75, 1));
    RepoDialog* d = Open([&](TfrmTransElemRepo2* F) { F->SetIsOpenRepoNotBlank(c.NotBlank); }, &params);
    EXPECT_EQ(d->Repo->OpenRepo(), c.Passed && c.Passed[0] == 'Y');
    Choose("SMBD", "SIMBOND1", c.Code);
    if (!d->Repo->OpenRepo()) d->Repo->lcTerm->SetKeyValue(7);
    table::TVyxParams gathered;
    d->Repo->GatherParams(&gathered);
    table::TVyxParam* letter = gathered.Find(QStringLiteral("ISOPENREPO"));
    EXPECT_EQ(letter ? letter->Value().ToString() : QStringLiteral("-"), QString::fromLatin1(c.Letter)) << c.Code;
    table::TVyxParam* term = gathered.Find(QStringLiteral("REPOTERM"));
    ASSERT_NE(term, nullptr) << c.Code;
    EXPECT_EQ(term->Visible(), c.TermVisible) << c.Code;
    EXPECT_EQ(gathered.Get(QStringLiteral("REPORATE")).ToString(), QStringLiteral("7.50"));
    EXPECT_TRUE(d->Repo->InputAccepted());
    delete d;
    Dialog = nullptr;
  }
}

TEST_F(RepoFrameOnSimulator, TheCaptionsAreSplitAtTheBarAndTheFrameIsDisabledWhenAcceptingADeal) {
  RepoDialog* d = Open({}, nullptr, dmAccept);
  EXPECT_EQ(d->Repo->FixedRatePrompt(), QStringLiteral("Rate, %"));
  EXPECT_EQ(d->Repo->FloatRatePrompt(), QStringLiteral("Spread, %:"));
  EXPECT_EQ(d->Repo->BenchmarkPrompt(), QStringLiteral("Benchmark: %s (%s)"));
  EXPECT_EQ(d->Repo->SettleDatePrompt(), QStringLiteral("Settle date: %s"));
  EXPECT_FALSE(d->Repo->Repo2Info->isVisibleTo(d));
  EXPECT_FALSE(d->Repo->isEnabled());
}

// A picture for the documentation (taken when VYX_SCREENSHOTS is set): a
// term the list does not offer and a spread that takes the rate past 100 %.
TEST_F(RepoFrameOnSimulator, Screenshot) {
  RepoDialog* d = Open();
  d->resize(290, 220);
  // The dialog's own buttons below the frames, as a REPO dialog lays them out.
  for (QPushButton* button : d->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
    button->move(button->x(), 190);
  Modal.Ignore = [d](QDialog* Shown) { return Shown == d; };
  d->show();
  Choose("SMBD", "SIMBOND1", "R1");
  d->Repo->lcTerm->setText(QStringLiteral("9"));
  d->Repo->lcTermChange();
  Rate("95");
  ASSERT_TRUE(d->Repo->TermIsBad());
  ASSERT_TRUE(d->Repo->RateIsBad());
  QApplication::processEvents();
  SaveScreenshot(d, QStringLiteral("repo_leg_frame.png"));
}

}  // namespace
}  // namespace repo_leg_frame_test
