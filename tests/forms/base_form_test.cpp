/*
 * Covers the life of forms and dialogs: translation before the create hook, where a dialog opens,
 * what it stores when it goes, and which window owns it. Placements travel from a Dialogs XML
 * element through a shared node into each new dialog, and back into that node when the dialog is
 * destroyed. The main form and the display layout are shared state as well and affect the computed
 * positions, so the fixture clears the first two around each test. Two plain tests at the end
 * cover fitting a rectangle to a display and choosing a radio button.
 */
#include "forms/base_dialog.h"
#include "forms/base_form.h"
#include "forms/displays.h"

#include "forms_test_helpers.h"
#include "foundation/text/translator.h"
#include "vyx_test.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace forms {

// Its texts are looked up under ProbePanel, the class name without its Tfr prefix, and not under
// the object name frPanel.
class TfrProbePanel : public TfrBase {
  Q_OBJECT

public:
  explicit TfrProbePanel(QWidget* Parent = nullptr) : TfrBase(Parent) {
    setObjectName(QStringLiteral("frPanel"));
    fLabel = new QLabel(QStringLiteral("Panel"), this);
    fLabel->setObjectName(QStringLiteral("lbPanel"));
  }
  QLabel* fLabel;
};

class TfmProbe : public TfmBase {
  Q_OBJECT

public:
  TfmProbe() {
    SetCaption(QStringLiteral("Probe"));
    fInfo = new QLabel(QStringLiteral("Info"), this);
    fInfo->setObjectName(QStringLiteral("lbInfo"));
    fPanel = new TfrProbePanel(this);
  }
  QStringList SeenAtCreate;

protected:
  // Records the texts exactly as they stand when the hook runs. Untranslated entries here would
  // mean that translation came too late.
  void FormCreate() override { SeenAtCreate << Caption() << fInfo->text() << fPanel->fLabel->text(); }

private:
  QLabel* fInfo;
  TfrProbePanel* fPanel;
};

// A dialog that stores its position, centred on the screen by the toolkit.
class TdlgStored : public TdlgBase {
  Q_OBJECT

public:
  explicit TdlgStored(TFormBorderStyle Border = TFormBorderStyle::Single) {
    SetBorderStyle(Border);
    // Centring is the fallback, so a test can tell a restored position from an ignored one.
    SetPosition(TFormPosition::ScreenCenter);
    resize(300, 200);
  }
  bool StoresPosition() const override { return true; }
};

}  // namespace forms

using namespace forms;

namespace {

// The dialogs node and the main form are global. They are cleared on both sides of a test, so that
// no placement leaks in and no pointer to a test's local main window remains.
class BaseForms : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    SetDialogsNode(rtl::XmlNode());
    SetMainForm(nullptr);
  }
  void TearDown() override {
    SetDialogsNode(rtl::XmlNode());
    SetMainForm(nullptr);
  }

  // A desktop document holding the given "Dialogs" text.
  static rtl::XmlDocument Desktop(const QString& Dialogs) {
    rtl::XmlDocument doc;
    doc.LoadFromText(QStringLiteral("<Desktop>") + Dialogs + QStringLiteral("</Desktop>"));
    return doc;
  }

  TwoDisplays displays;
};

// Looks in the current shared node, which shows what a destroyed dialog left behind without saving
// a document first.
rtl::XmlNode StoredDialog(const QString& Name) {
  return CurrentDialogsNode().FindChild(QStringLiteral("Dialog"), QStringLiteral("Name"), Name);
}

}  // namespace

TEST_F(BaseForms, FormIsTranslatedBeforeItsCreateHookRuns) {
  foundation::TZarelTranslator& t = foundation::Translator();
  t.Replace(QStringLiteral("Probe"), QStringLiteral("Caption"), QStringLiteral("Пробная форма"));
  t.Replace(QStringLiteral("Probe"), QStringLiteral("lbInfo.Caption"), QStringLiteral("Сведения"));
  t.Replace(QStringLiteral("ProbePanel"), QStringLiteral("lbPanel.Caption"), QStringLiteral("Панель"));
  std::unique_ptr<TfmProbe> form = CreateForm<TfmProbe>();
  EXPECT_EQ(form->SeenAtCreate,
            QStringList({QStringLiteral("Пробная форма"), QStringLiteral("Сведения"), QStringLiteral("Панель")}));
  // A frame made on its own translates itself.
  std::unique_ptr<TfrProbePanel> lone = CreateFrame<TfrProbePanel>();
  EXPECT_EQ(lone->fLabel->text(), QStringLiteral("Панель"));
  // The translator is shared by the whole program, so the entries are taken out again for the
  // tests that follow.
  t.Delete(QStringLiteral("Probe"), QStringLiteral("Caption"));
  t.Delete(QStringLiteral("Probe"), QStringLiteral("lbInfo.Caption"));
  t.Delete(QStringLiteral("ProbePanel"), QStringLiteral("lbPanel.Caption"));
}

TEST_F(BaseForms, PlacementsRoundTripThroughTheDialogsElement) {
  rtl::XmlDocument loaded = Desktop(QStringLiteral(
      "<Dialogs><Dialog Name=\"TdlgStored\" x=\"100\" y=\"120\" w=\"300\" h=\"200\"/></Dialogs>"));
  SetDialogsNode(loaded.DocumentElement());
  {
    // The inner scope matters: the dialog's new position is written when it is destroyed, which
    // must happen before the placements are saved.
    std::unique_ptr<TdlgStored> dialog = CreateForm<TdlgStored>();
    dialog->show();
    EXPECT_EQ(FormBounds(dialog.get()), QRect(100, 120, 300, 200));
    dialog->move(140, 150);
  }
  // The target already has a Dialogs element. Saving must leave exactly one such element, not add
  // a second beside it.
  rtl::XmlDocument saved = Desktop(QStringLiteral("<Dialogs><Dialog Name=\"Old\"/></Dialogs>"));
  SaveDialogPlacements(saved.DocumentElement());
  const rtl::XmlNode node =
      saved.DocumentElement().FirstChild(QStringLiteral("Dialogs")).FindChild(QStringLiteral("Dialog"),
                                                                            QStringLiteral("Name"),
                                                                            QStringLiteral("TdlgStored"));
  ASSERT_FALSE(node.IsNull());
  EXPECT_EQ(node.IntAttribute(QStringLiteral("x"), 0), 140);
  EXPECT_EQ(node.IntAttribute(QStringLiteral("y"), 0), 150);
  EXPECT_EQ(node.IntAttribute(QStringLiteral("w"), 0), 300);
  EXPECT_EQ(node.IntAttribute(QStringLiteral("h"), 0), 200);
  // No main form is set in this test, so there is no main form position to store with the dialog.
  EXPECT_FALSE(node.HasAttribute(QStringLiteral("mainX")));
  EXPECT_EQ(saved.DocumentElement().Elements(QStringLiteral("Dialogs")).size(), 1);
}

TEST_F(BaseForms, SecondDialogOfAKeyCascadesBy24WhileItCollides) {
  rtl::XmlDocument loaded = Desktop(QStringLiteral(
      "<Dialogs><Dialog Name=\"TdlgStored\" x=\"100\" y=\"120\" w=\"300\" h=\"200\"/></Dialogs>"));
  SetDialogsNode(loaded.DocumentElement());
  std::vector<std::unique_ptr<TdlgStored>> open;
  // Each dialog stays open, so the next finds the place taken and moves by 24 in both directions:
  // 100, 124, 148 across and 120, 144, 168 down.
  for (int i = 0; i < 3; ++i) {
    open.push_back(CreateForm<TdlgStored>());
    open.back()->show();
  }
  EXPECT_EQ(open[0]->pos(), QPoint(100, 120));
  EXPECT_EQ(open[1]->pos(), QPoint(124, 144));
  EXPECT_EQ(open[2]->pos(), QPoint(148, 168));
  // A position within the same 3-pixel step still collides.
  open[0]->move(101, 121);
  open[1]->move(124, 146);
  // A hidden dialog no longer occupies its place. The fourth collides with 101, 121 and then with
  // 124, 146, since coordinates are compared in steps of three (146 and 144 both give 48), and
  // settles at 148, 168.
  open[2]->hide();
  auto fourth = CreateForm<TdlgStored>();
  EXPECT_TRUE(ApplyPlacement({100, 120, 300, 200}, fourth.get()));
  EXPECT_EQ(fourth->pos(), QPoint(148, 168));
}

TEST_F(BaseForms, DialogLeftCentredLosesItsStoredPosition) {
  rtl::XmlDocument loaded = Desktop(QStringLiteral(
      "<Dialogs><Dialog Name=\"TdlgStored\" x=\"10\" y=\"20\" w=\"300\" h=\"200\"/></Dialogs>"));
  SetDialogsNode(loaded.DocumentElement());
  {
    auto dialog = CreateForm<TdlgStored>();
    dialog->show();
    EXPECT_EQ(dialog->pos(), QPoint(10, 20));
    // The centre is (1000 - 300) / 2 = 350 and (760 - 200) / 2 = 280, so the dialog ends at 351,
    // 280. That is near enough to count as centred, and the stored x and y are dropped while the
    // size stays.
    dialog->move((1000 - 300) / 2 + 1, (760 - 200) / 2);  // the work area's centre, one pixel off
  }
  const rtl::XmlNode node = StoredDialog(QStringLiteral("TdlgStored"));
  ASSERT_FALSE(node.IsNull());
  EXPECT_FALSE(node.HasAttribute(QStringLiteral("x")));
  EXPECT_FALSE(node.HasAttribute(QStringLiteral("y")));
  EXPECT_EQ(node.IntAttribute(QStringLiteral("w"), 0), 300);
}

TEST_F(BaseForms, StoredPlacementIsUsedOnlyOnScreenAndOnTheMainFormsDisplay) {
  QWidget main;
  main.setGeometry(100, 100, 600, 400);  // on display 0
  SetMainForm(&main);
  struct Case {
    const char* attributes;
    bool used;
  };
  // A position is refused if the main form was on another display when it was saved, if too little
  // of the dialog would be seen, or if a coordinate is missing. At x 1750 the dialog would reach
  // 2050, but the second work area ends at 1800, which leaves 50 of 300 pixels.
  const Case cases[] = {
      {"x=\"200\" y=\"150\"", true},
      {"x=\"200\" y=\"150\" mainX=\"400\" mainY=\"300\"", true},
      {"x=\"200\" y=\"150\" mainX=\"1400\" mainY=\"300\"", false},  // saved with the main form on display 1
      {"x=\"1750\" y=\"150\"", false},                             // no more than a quarter on a work area
      {"x=\"1600\" y=\"150\"", true},                              // half of it on display 1
      {"y=\"150\"", false},
  };
  for (const Case& c : cases) {
    rtl::XmlDocument loaded = Desktop(QStringLiteral("<Dialogs><Dialog Name=\"TdlgStored\" w=\"300\" h=\"200\" ") +
                                      QString::fromLatin1(c.attributes) + QStringLiteral("/></Dialogs>"));
    SetDialogsNode(loaded.DocumentElement());
    auto dialog = CreateForm<TdlgStored>();
    dialog->show();
    // Takes the text between the first pair of quotes, so x has to come first in a case's
    // attributes. The case without x gets -1, which the centred dialog does not match.
    const int storedX = QString::fromLatin1(c.attributes).contains(u'x') ? QString::fromLatin1(c.attributes).section(u'"', 1, 1).toInt() : -1;
    EXPECT_EQ(dialog->x() == storedX, c.used) << c.attributes;
    dialog->hide();
  }
}

TEST_F(BaseForms, SizeableDialogTakesItsStoredSizeWithoutAPosition) {
  rtl::XmlDocument loaded =
      Desktop(QStringLiteral("<Dialogs><Dialog Name=\"TdlgStored\" w=\"500\" h=\"350\"/></Dialogs>"));
  SetDialogsNode(loaded.DocumentElement());
  // Only a sizeable border accepts the stored size. The same entry leaves a dialog with a fixed
  // border at its designed 300 by 200.
  auto sizeable = CreateForm<TdlgStored>(TFormBorderStyle::Sizeable);
  sizeable->show();
  EXPECT_EQ(sizeable->size(), QSize(500, 350));
  sizeable->hide();
  auto single = CreateForm<TdlgStored>(TFormBorderStyle::Single);
  single->show();
  EXPECT_EQ(single->size(), QSize(300, 200));
}

TEST_F(BaseForms, CentringClampsIntoTheWorkAreaAndHappensOnce) {
  QWidget main;  // hidden: the work area of its display is the centring rectangle
  main.setGeometry(100, 100, 600, 400);
  SetMainForm(&main);
  auto wide = CreateForm<TZarelForm>();
  // Vertically the form fits, so it is simply centred: (760 - 300) / 2 = 230.
  wide->SetPosition(TFormPosition::MainFormCenter);
  wide->resize(1200, 300);
  wide->show();
  // Centred it would start at -200; the right edge is pulled in, then the left edge wins.
  EXPECT_EQ(wide->pos(), QPoint(0, 230));
  // The first show uses up the centring and sets the position to Designed. That is why the form
  // stays at 30, 40 when it is moved and shown again.
  EXPECT_EQ(wide->Position(), TFormPosition::Designed);
  wide->hide();
  wide->move(30, 40);
  wide->show();
  EXPECT_EQ(wide->pos(), QPoint(30, 40));
}

TEST_F(BaseForms, CentringTruncatesTowardZero) {
  // The negative left edge makes the rounding visible. The horizontal centre is (2 * -1001 + 500 -
  // 301) / 2 = -901.5, which truncates to -901, while rounding down would give -902.
  SetDisplayService([] { return QList<TDisplay>{{QRect(-1001, 0, 500, 400), QRect(-1001, 0, 500, 400)}}; });
  QWidget main;
  main.setGeometry(-900, 10, 100, 100);  // hidden: its display's work area is the centring rectangle
  SetMainForm(&main);
  auto form = CreateForm<TZarelForm>();
  form->SetPosition(TFormPosition::MainFormCenter);
  form->resize(301, 100);
  form->show();
  EXPECT_EQ(form->pos(), QPoint(-901, 150));
  form->hide();
}

TEST_F(BaseForms, FreeingThePopupParentClearsItAndKeepsTheDialog) {
  auto parent = CreateForm<TZarelForm>();
  parent->show();
  auto dialog = CreateForm<TdlgBase>();
  dialog->SetPopupParent(parent.get());
  dialog->show();
  EXPECT_EQ(dialog->PopupParent(), parent.get());
  // The popup parent is a reference, not an owner: destroying it must clear the pointer and leave
  // the dialog open.
  parent.reset();
  EXPECT_EQ(dialog->PopupParent(), nullptr);
  EXPECT_TRUE(dialog->isVisible());
}

TEST_F(BaseForms, DialogBelongsToTheMainFormByDefault) {
  QWidget main;
  SetMainForm(&main);
  auto dialog = CreateForm<TdlgBase>();
  // No popup parent was set, so the dialog takes the main form. It is also keyed by its class name
  // and does not store a position unless a subclass asks for it.
  EXPECT_EQ(dialog->PopupParent(), &main);
  EXPECT_FALSE(dialog->StoresPosition());
  EXPECT_EQ(dialog->PlacementKey(), QStringLiteral("TdlgBase"));
}

TEST_F(BaseForms, OkCancelDialogAnswersEnterAndEsc) {
  for (const auto& [key, expect] : {std::pair{Qt::Key_Return, int(mrOk)}, std::pair{Qt::Key_Escape, int(mrCancel)}}) {
    auto dialog = CreateForm<TdlgBaseOkCancel>();
    // exec() blocks, so the key press is arranged first. The key is copied by an init-capture
    // because C++17 lambdas cannot capture a structured binding directly.
    WhenModal([key = key](QWidget* w) { QTest::keyClick(w, key); });
    EXPECT_EQ(dialog->exec(), expect);
  }
}

TEST(FitRectToDisplay, PullsARectOntoTheDisplayUnderThePoint) {
  TwoDisplays displays;
  struct Case {
    QRect rect;
    QPoint point;
    bool shrink;
    QRect expect;
  };
  // The point picks the display, not the rectangle. In the first case 900 + 200 passes the right
  // edge at 1000, so x becomes 800, and 700 + 100 passes 760, so y becomes 660. A rectangle too
  // large for the area is cut to 1000 by 760 when shrinking; otherwise its right and bottom edges
  // are aligned, giving 1000 - 1200 = -200 and 760 - 900 = -140.
  const Case cases[] = {
      {QRect(900, 700, 200, 100), QPoint(950, 750), false, QRect(800, 660, 200, 100)},
      {QRect(-50, -20, 200, 100), QPoint(10, 10), false, QRect(0, 0, 200, 100)},
      {QRect(100, 100, 200, 100), QPoint(10, 10), false, QRect(100, 100, 200, 100)},
      {QRect(1700, 500, 200, 200), QPoint(1750, 550), false, QRect(1600, 400, 200, 200)},
      {QRect(500, 0, 1200, 900), QPoint(600, 10), true, QRect(0, 0, 1000, 760)},
      {QRect(500, 0, 1200, 900), QPoint(600, 10), false, QRect(-200, -140, 1200, 900)},
  };
  for (const Case& c : cases) EXPECT_EQ(FitRectToDisplay(c.rect, c.point, c.shrink), c.expect);
}

TEST(SetRadioGroupItemIndex, PassesOverDisabledButtonsWhenAsked) {
  EnsureFormsApplication();
  struct Case {
    int index;
    bool checkEnabled;
    int expect;
  };
  // Button 1 is disabled. Asking for it with the check on moves to button 2, and with the check
  // off it is chosen anyway. An index past the end, such as 7, falls back to the last button.
  const Case cases[] = {{0, false, 0}, {1, false, 1}, {1, true, 2}, {2, true, 2}, {7, false, 3}, {7, true, 3}};
  for (const Case& c : cases) {
    QGroupBox group;
    QList<QRadioButton*> radios;
    for (int i = 0; i < 4; ++i) {
      radios << new QRadioButton(&group);
      // The label sits between the buttons as a child of the group, so indexing by child position
      // instead of by radio button would pick the wrong one.
      if (i == 1) new QLabel(&group);
    }
    radios[1]->setEnabled(false);
    TdlgBase::SetRadioGroupItemIndex(&group, c.index, c.checkEnabled);
    EXPECT_TRUE(radios[c.expect]->isChecked()) << c.index << " " << c.checkEnabled;
  }
}

#include "base_form_test.moc"
