/*
 * Exercises a feature module against a double of the main window: loading, renewing and deleting
 * its default sheet, merging its images, finding context actions and translating its messages.
 * Desktop sets up the boards and a module, the tests call the module, and its effects are read
 * back from what the host recorded and from which board and sheet are active. Calls that may ask
 * something open a modal task dialog and don't return until it closes, so a DialogAnswerer has to
 * exist before such a call. Supported markets and translations are state shared beyond a single
 * test, and the tests that change them put them back.
 */
#include "windows/feature_modules.h"

#include <QApplication>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include "controls/actions/context_action.h"
#include "controls/desktop/caption_panel.h"
#include "controls/desktop/mdi_system.h"
#include "desktop_host_double.h"
#include "forms/task_dialog.h"
#include "foundation/text/translator.h"
#include "marketdata/description/market_types.h"
#include "table_actions/contained_action.h"
#include "windows_test_helpers.h"

namespace windows {

namespace {

// A module that ships the default sheet "RFQ_sheet_layout".
class TmdlRFQ : public TmdlHBBaseActions {
public:
  // The delete question must contain this name although the test passes none in the call, so
  // changing it breaks the expected texts.
  QString GetModuleName() const override { return QStringLiteral("RFQ"); }
};

using forms::mrClose;
using forms::mrNo;
using forms::mrNone;
using forms::mrYes;

// Ties the sheet that Desktop appends to the host's list of deleted sheets. The module has to
// recognise its sheet by this id; with a different one the cases with the sheet present would
// behave as if it were absent.
constexpr const char* kRfqSheetId = "{6F2B0C1E-3A4D-4B5C-9E8F-1A2B3C4D5E6F}";

// Answers the task dialog that the module shows with Answer, after noting
// what it asked; a dialog nobody expected is closed with No, so the test
// fails instead of hanging. Polls only while it lives.
class DialogAnswerer {
public:
  explicit DialogAnswerer(int Answer) : fAnswer(Answer) {
    // The modal dialog runs its own event loop, and that loop delivers these ticks while the
    // module's call is still blocked. The connection ends with fPoll, a member, so the captured
    // pointer can't outlive the object.
    QObject::connect(&fPoll, &QTimer::timeout, [this] {
      auto* d = qobject_cast<forms::TTaskDialog*>(QApplication::activeModalWidget());
      // Another kind of modal widget gives null here and is left alone; a dialog not yet shown is
      // tried again on the next tick.
      if (!d || !d->isVisible()) return;
      // The dialog shows typographic quotes; the module's text has plain ones.
      Text = d->MainInstruction()->toPlainText().replace(u'\u201C', u'"').replace(u'\u201D', u'"');
      Kind = d->Kind();
      Default = d->DefaultButtonControl() ? forms::TZarelForm::ModalResultOf(d->DefaultButtonControl()) : mrNone;
      // Results are appended and never cleared, so a second dialog during one call would lengthen
      // this list and raise Shown above 1, while Text, Kind and Default would hold the last
      // dialog's values.
      for (const QPushButton* b : d->Buttons()) Buttons << forms::TZarelForm::ModalResultOf(b);
      ++Shown;
      // This must come last, since done() closes the dialog that the lines above read. With mrNone
      // the dialog still counts in Shown, and that is what fails the check for 0.
      d->done(fAnswer == mrNone ? mrNo : fAnswer);
    });
    fPoll.start(10);
  }

  QString Text;
  forms::TMsgDlgTypeEx Kind = forms::mtCustom;
  int Default = mrNone;
  QList<int> Buttons;
  int Shown = 0;

private:
  int fAnswer;
  QTimer fPoll;
};

// The desktop: board 0 with the sheet "Orders" (active), board 1 with
// "Blotter" and, when asked, the module's sheet "RFQ" after it.
struct Desktop {
  explicit Desktop(bool WithSheet) {
    testing::EnsureApplication();
    controls::TMDISystem& desktop = host.fDesktop;
    controls::TMDIBoard* first = desktop.Append(nullptr);
    first->Append(QStringLiteral("Orders"), -1, QString());
    first->SetActive(1);
    controls::TMDIBoard* second = desktop.Append(nullptr);
    second->Append(QStringLiteral("Blotter"), -1, QString());
    if (WithSheet) rfq = second->Append(QStringLiteral("Quotes on request"), -1, QString::fromLatin1(kRfqSheetId));
    // Index 0 is the always-on-top sheet, so 1 is "Blotter" and the module's sheet would be 2. It
    // therefore starts inactive, on an inactive board, and a later activation by the module shows
    // up in both places.
    second->SetActive(1);
    desktop.SetActive(0);
  }
  // Declared before the module, so the module is destroyed first, while the host still exists.
  DesktopHostDouble host;
  // Stays null when the desktop is built without the module's sheet; comparisons with it must
  // allow for that.
  controls::TMDILayer* rfq = nullptr;
  TmdlRFQ module;
};

// One row of the load table: the fields down to answer set up the call, the rest say what must
// come of it. Where no dialog is expected, answer is mrNone and asked is null, and kind, buttons
// and defaultButton aren't compared.
struct LoadCase {
  const char* name;
  const char* resName;  // empty: the module's own resource
  bool force;
  bool onDesktop;
  bool deleted;  // the user deleted the sheet earlier
  int answer;
  // What happens.
  const char* asked;  // the question or message, nullptr for none
  forms::TMsgDlgTypeEx kind;
  QList<int> buttons;
  int defaultButton;
  int loads;
  bool activated;  // the RFQ sheet became the active sheet of the active board
};

// A forced load overrides an earlier deletion and may ask or complain; an automatic one stays
// silent and leaves a present or deleted sheet alone. For example, the sheet present with force
// and the answer No gives one question, no load, and the sheet activated.
TEST(FeatureModules, LoadDefaultLayoutSheetKeepsToTheForceAndDeletedRules) {
  const char* replace = "The default layout for the \"RFQ\" module is already loaded, replace it?";
  const char* missing = "There is no default layout for the \"RFQ\" module";
  const LoadCase cases[] = {
      {"absent: loaded without a question", "", false, false, false, mrNone, nullptr, forms::mtCustom, {}, mrNone, 1,
       false},
      {"deleted by the user, automatic: nothing loaded, nothing asked", "", false, false, true, mrNone, nullptr,
       forms::mtCustom, {}, mrNone, 0, false},
      {"deleted by the user, forced: loaded again", "", true, false, true, mrNone, nullptr, forms::mtCustom, {}, mrNone,
       1, false},
      {"present, automatic: left alone", "", false, true, false, mrNone, nullptr, forms::mtCustom, {}, mrNone, 0,
       false},
      {"present, forced, No: activated, not replaced", "", true, true, false, mrNo, replace, forms::mtInformation,
       {mrYes, mrNo}, mrNo, 0, true},
      {"present, forced, Yes: replaced", "", true, true, false, mrYes, replace, forms::mtInformation, {mrYes, mrNo},
       mrNo, 1, true},
      {"no resource, forced: the module is named", "Missing_sheet_layout", true, false, false, mrClose, missing,
       forms::mtInformation, {mrClose}, mrClose, 0, false},
      {"no resource, automatic: silent", "Missing_sheet_layout", false, false, false, mrNone, nullptr, forms::mtCustom,
       {}, mrNone, 0, false},
      {"unreadable resource, forced: as missing", "Broken_sheet_layout", true, false, false, mrClose, missing,
       forms::mtInformation, {mrClose}, mrClose, 0, false},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Desktop d(c.onDesktop);
    // Stored in lower case, unlike the constant, so a comparison that minded case against the
    // constant's spelling would miss it and load the sheet in the automatic case.
    if (c.deleted) d.host.fDeletedSheets << QString::fromLatin1(kRfqSheetId).toLower();
    DialogAnswerer answerer(c.answer);
    d.module.LoadDefaultLayoutSheet(QString::fromLatin1(c.resName), QStringLiteral("RFQ"), c.force);
    EXPECT_EQ(answerer.Shown, c.asked ? 1 : 0);
    if (c.asked) {
      EXPECT_EQ(answerer.Text, QString::fromUtf8(c.asked));
      EXPECT_EQ(answerer.Kind, c.kind);
      EXPECT_EQ(answerer.Buttons, c.buttons);
      EXPECT_EQ(answerer.Default, c.defaultButton);
    }
    // An ASSERT leaves the whole test, so the rows after a wrong count don't run.
    ASSERT_EQ(int(d.host.fLoadedLayouts.size()), c.loads);
    for (const auto& loaded : d.host.fLoadedLayouts) {
      EXPECT_EQ(loaded.Root, QStringLiteral("Layout"));
      EXPECT_EQ(loaded.Mode, lmLastUsed);
    }
    controls::TMDIBoard* active = d.host.fDesktop.GetItem(d.host.fDesktop.Active());
    // The second operand keeps an absent sheet from counting as active if the active layer
    // happened to be null too. With "Orders" still active on board 0 the result is false; after
    // the question it is board 1 with the module's sheet, so true.
    EXPECT_EQ(active->ActiveLayer() == d.rfq && d.rfq, c.activated);
  }
}

TEST(FeatureModules, UpdateWritesTheActiveOrdinarySheetAndDeleteAsksFirst) {
  {
    // Board 0 is active with "Orders", its sheet 1, active: the document
    // counts ordinary sheets from 0, the loader adds the always-on-top one back.
    Desktop d(true);
    d.module.UpdateDefaultLayoutSheet(QString());
    ASSERT_EQ(d.host.fLoadedLayouts.size(), 1u);
    // "Orders" has index 1 on its board, which becomes 1 - 1 = 0 in the document.
    EXPECT_EQ(d.host.fLoadedLayouts[0].BoardActive, QStringLiteral("0"));
    EXPECT_EQ(d.host.fLoadedLayouts[0].Mode, lmLastUsed);
    EXPECT_EQ(d.host.fDesktop.Active(), 0);  // nothing activated
  }
  {
    // A sheet the user deleted is not on the desktop: nothing to renew.
    Desktop d(false);
    // The id is listed as deleted and the sheet is missing as well, and the call must then hand
    // the host no layout.
    d.host.fDeletedSheets << QString::fromLatin1(kRfqSheetId);
    d.module.UpdateDefaultLayoutSheet(QString());
    EXPECT_TRUE(d.host.fLoadedLayouts.empty());
  }
  struct DeleteCase {
    const char* name;
    bool silent;
    int answer;
    bool asked;
    bool deleted;
  };
  const DeleteCase cases[] = {
      {"silent: deleted at once", true, mrNone, false, true},
      {"asked, Yes", false, mrYes, true, true},
      {"asked, No", false, mrNo, true, false},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    Desktop d(true);
    DialogAnswerer answerer(c.answer);
    d.module.DeleteDefaultLayoutSheet(QString(), QString(), c.silent);
    EXPECT_EQ(answerer.Shown, c.asked ? 1 : 0);
    if (c.asked) {
      EXPECT_EQ(answerer.Text, QStringLiteral("The \"RFQ\" module is no longer supported. Delete the 'Quotes on "
                                              "request' sheet and close all windows on it?"));
      // Unlike the replace question, which is informational and defaults to No, this one is a
      // warning that defaults to Yes.
      EXPECT_EQ(answerer.Kind, forms::mtWarning);
      EXPECT_EQ(answerer.Buttons, (QList<int>{mrYes, mrNo}));
      EXPECT_EQ(answerer.Default, mrYes);
    }
    // Asking activates the sheet first; the silent way leaves the desktop as it is.
    EXPECT_EQ(d.host.fDesktop.Active(), c.silent ? 0 : 1);
    // Answering No leaves this list empty even though the sheet was activated for the question.
    EXPECT_EQ(d.host.fDeletedLayers,
              c.deleted ? std::vector<controls::TMDILayer*>{d.rfq} : std::vector<controls::TMDILayer*>{});
  }
}

TEST(FeatureModules, MergeImagesMovesTheModulesActionsOntoTheAppendedImages) {
  Desktop d(false);
  // Three images are in the host's list already, so the module's three land at indices 3 to 5.
  for (int i = 0; i < 3; ++i) d.host.fImages->Add(QIcon());
  controls::TCustomImageList own;
  QPixmap red(16, 16);
  red.fill(Qt::red);
  for (int i = 0; i < 3; ++i) own.Add(QIcon(red));
  struct Case {
    int before;
    int after;
  };
  // The module's actions number its own images from 100 on; below that they
  // use the main window's images.
  const Case cases[] = {{-1, -1}, {2, 2}, {99, 99}, {100, 3}, {102, 5}};
  std::vector<table::TContainedAction*> actions;
  for (const Case& c : cases) {
    auto* action = new table::TContainedAction(&d.module);
    action->SetImageIndex(c.before);
    d.module.Actions()->Add(action);
    actions.push_back(action);
  }
  // An index from 100 up becomes index - 100 + 3, the host's count before merging: 100 gives 3 and
  // 102 gives 5. The row with 99 pins the boundary, and -1, an action without an image, must not
  // move.
  d.module.MergeImages(&own, 100);
  EXPECT_EQ(d.host.fImages->Count(), 6);
  for (size_t i = 0; i < actions.size(); ++i) EXPECT_EQ(actions[i]->ImageIndex(), cases[i].after) << cases[i].before;
}

TEST(FeatureModules, DefaultMarketAndContextActionsAcrossModules) {
  Desktop d(false);
  // This variable is shared by the whole program; it is put back right after the call, before the
  // checks.
  const table::TVyxMarketTypes saved = marketdata::SupportedMarketTypes;
  marketdata::SupportedMarketTypes = table::TVyxMarketTypes{table::mktCurrency, table::mktClearing};
  controls::TVyxContextAction unset, set;
  set.SetMarket(table::mktFO);
  // The null entry must be skipped. An action that already has a market keeps it, even mktFO,
  // which isn't among the supported ones here.
  AssignDefaultMarket({&unset, &set, nullptr});
  marketdata::SupportedMarketTypes = saved;
  EXPECT_EQ(unset.Market(), table::mktCurrency);
  EXPECT_EQ(set.Market(), table::mktFO);

  // The second action belongs to the module and not to main, so finding it through main proves
  // that the search goes on into the modules. The lookups also use another letter case than the
  // names.
  QObject main;
  auto* own = new controls::TVyxContextAction(&main);
  own->setObjectName(QStringLiteral("Secs"));
  auto* inModule = new controls::TVyxContextAction(&d.module);
  inModule->setObjectName(QStringLiteral("RFQList"));
  EXPECT_EQ(FindContextAction(&main, QStringLiteral("secs")), own);
  EXPECT_EQ(FindContextAction(&main, QStringLiteral("RFQLIST")), inModule);
  EXPECT_EQ(FindContextAction(&main, QStringLiteral("Trades")), nullptr);
}

TEST(FeatureModules, LocalizeLetsTheLanguageReplaceTheMessagePatterns) {
  testing::EnsureApplication();
  foundation::TZarelTranslator& translator = foundation::Translator();
  const QString section = foundation::TZarelTranslator::StripPrefix(QStringLiteral("TmdlHBBaseActions"));
  const QString key = QStringLiteral("NoDefaultLayout");
  const QString translated = QStringLiteral("Kein Standardlayout f\u00fcr das Modul \"%s\"");
  // Replace returns the text it displaced. An empty result means there was no entry, so restoring
  // deletes the key instead of writing an empty translation.
  const QString previous = translator.Replace(section, key, translated);
  TmdlRFQ module;
  // Without a reload in Localize this text would survive, because the test supplies no translation
  // for it.
  module.SetReplaceLayout(QStringLiteral("stale"));
  module.Localize();
  if (previous.isEmpty())
    translator.Delete(section, key);
  else
    translator.Replace(section, key, previous);
  EXPECT_EQ(module.NoDefaultLayout(), translated);
  // The patterns are loaded again before the translation.
  EXPECT_EQ(module.ReplaceLayout(), QString::fromUtf8(kReplaceLayout));
}

}  // namespace

}  // namespace windows
