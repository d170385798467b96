/*
 * Drives a password field with real focus changes, key presses and menu actions, and checks when
 * its eye button is offered, when the text is masked and when its memory is overwritten. EyeWindow
 * puts the field beside a second line edit and plays one step at a time. The table test strings
 * steps together on a fresh window and looks at the field after the last one, while the other
 * tests stop midway to look at a held button, the menu or a shared buffer.
 */
#include "connection/dialogs/password_edit.h"

#include "forms/forms_test_helpers.h"
#include "vyx_test.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using connection::TZarelPasswordEdit;

namespace {

// A window with the password field and one other field to leave it for.
class EyeWindow {
public:
  EyeWindow() {
    EnsureFormsApplication();
    fWindow = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(fWindow.get());
    fEdit = new TZarelPasswordEdit(fWindow.get());
    fOther = new QLineEdit(fWindow.get());
    layout->addWidget(fEdit);
    layout->addWidget(fOther);
    fWindow->show();
    fWindow->activateWindow();
    // Keyboard focus reaches only widgets of the active window, so without this wait the focus
    // steps might do nothing.
    EXPECT_TRUE(QTest::qWaitForWindowActive(fWindow.get()));
  }

  TZarelPasswordEdit* Edit() const { return fEdit; }

  enum Step { Focus, Type, Leave, Enter, Empty, Paste, TabAway, TabBack };

  void Run(Step S) {
    switch (S) {
      case Focus:
        fEdit->setFocus(Qt::MouseFocusReason);
        break;
      case Type:
        QTest::keyClicks(fEdit, QStringLiteral("pw"));
        break;
      case Leave:
        fOther->setFocus(Qt::MouseFocusReason);
        break;
      case Enter:
        QTest::keyClick(fEdit, Qt::Key_Return);
        break;
      case Empty:
        // Backspace deletes to the left, so the cursor goes to the end first; with text on its
        // right the loop would never finish.
        fEdit->end(false);
        while (!fEdit->text().isEmpty()) QTest::keyClick(fEdit, Qt::Key_Backspace);
        break;
      case Paste: {
        QApplication::clipboard()->setText(QStringLiteral("XYZ"));
        // The menu belongs to the caller. Its action is found by object name, so the caption does
        // not matter.
        std::unique_ptr<QMenu> menu(fEdit->CreateContextMenu());
        for (QAction* action : menu->actions())
          if (action->objectName() == QLatin1String("edit-paste")) action->trigger();
        break;
      }
      case TabAway:
        QTest::keyClick(fEdit, Qt::Key_Tab);
        break;
      case TabBack:
        QTest::keyClick(fOther, Qt::Key_Backtab, Qt::ShiftModifier);
        break;
    }
    // Delivers the events the step posted before the next step or check looks at the field.
    QApplication::processEvents();
  }

private:
  // Owns both fields through Qt's parent link, so the raw pointers below are valid as long as it
  // lives.
  std::unique_ptr<QWidget> fWindow;
  TZarelPasswordEdit* fEdit;
  QLineEdit* fOther;
};

}  // namespace

TEST(PasswordEdit, IsMaskedFromTheStartWithTheEyeHidden) {
  EyeWindow w;
  EXPECT_EQ(w.Edit()->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(w.Edit()->ButtonVisible());
}

TEST(PasswordEdit, EyeButtonFollowsFocusTypingEnterEmptyingAndTheContextMenu) {
  using S = EyeWindow::Step;
  struct Case {
    const char* name;
    std::vector<S> steps;
    bool shown;
    bool withheld;
  };
  // The eye is offered only for text typed into an empty field that has kept the focus since.
  // Leaving with text, Enter or Paste withholds it until the field is emptied: Focus, Type, Leave,
  // Focus, Type ends hidden, while the same steps with Empty before the last Type end with it
  // shown. An empty field shows no eye but does not withhold it either.
  const Case cases[] = {
      {"focused and empty", {S::Focus}, false, false},
      {"typing into the focused field", {S::Focus, S::Type}, true, false},
      {"back in the field after leaving it", {S::Focus, S::Type, S::Leave, S::Focus}, false, true},
      {"after Tab and Shift+Tab", {S::Focus, S::Type, S::TabAway, S::TabBack}, false, true},
      {"typing more after coming back", {S::Focus, S::Type, S::Leave, S::Focus, S::Type}, false, true},
      {"after Enter", {S::Focus, S::Type, S::Enter}, false, true},
      {"after Paste from the context menu", {S::Focus, S::Type, S::Paste}, false, true},
      {"emptied, then typed again", {S::Focus, S::Type, S::Leave, S::Focus, S::Empty, S::Type}, true, false},
      {"emptied", {S::Focus, S::Type, S::Enter, S::Empty}, false, false},
      {"empty when it lost the focus", {S::Focus, S::Leave, S::Focus, S::Type}, true, false},
      {"left with text", {S::Focus, S::Type, S::Leave}, false, true},
  };
  for (const Case& c : cases) {
    EyeWindow w;
    for (S step : c.steps) w.Run(step);
    EXPECT_EQ(w.Edit()->ButtonVisible(), c.shown) << c.name;
    EXPECT_EQ(w.Edit()->Model().DisableEye(), c.withheld) << c.name;
    EXPECT_EQ(w.Edit()->echoMode(), QLineEdit::Password) << c.name;
  }
}

TEST(PasswordEdit, HoldingTheEyeShowsTheTextAndReleasingMasksIt) {
  EyeWindow w;
  w.Run(EyeWindow::Focus);
  w.Run(EyeWindow::Type);
  ASSERT_TRUE(w.Edit()->ButtonVisible());
  QTest::mousePress(w.Edit()->Button(), Qt::LeftButton);
  EXPECT_EQ(w.Edit()->echoMode(), QLineEdit::Normal);
  // The button must not take the focus when pressed, since leaving a field with text withholds the
  // eye.
  EXPECT_TRUE(w.Edit()->hasFocus());
  QTest::mouseRelease(w.Edit()->Button(), Qt::LeftButton);
  EXPECT_EQ(w.Edit()->echoMode(), QLineEdit::Password);
}

TEST(PasswordEdit, LeavingWhileTheEyeIsHeldMasksTheText) {
  EyeWindow w;
  w.Run(EyeWindow::Focus);
  w.Run(EyeWindow::Type);
  QTest::mousePress(w.Edit()->Button(), Qt::LeftButton);
  // No release follows, so the masking can come only from the loss of focus.
  w.Run(EyeWindow::Leave);
  EXPECT_EQ(w.Edit()->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(w.Edit()->ButtonVisible());
}

TEST(PasswordEdit, PasteFromTheContextMenuPastesNothing) {
  EyeWindow w;
  w.Run(EyeWindow::Focus);
  w.Run(EyeWindow::Type);
  w.Run(EyeWindow::Paste);
  // The clipboard held XYZ during the Paste step, so pw alone means none of it got in.
  EXPECT_EQ(w.Edit()->text(), QStringLiteral("pw"));
}

TEST(PasswordEdit, ClearSecretOverwritesTheFieldsOwnCopy) {
  EyeWindow w;
  w.Run(EyeWindow::Focus);
  QTest::keyClicks(w.Edit(), QStringLiteral("s3cret"));
  // Shares the field's buffer, and keeps it alive to be looked at.
  const QString alias = w.Edit()->text();
  w.Edit()->ClearSecret();
  EXPECT_TRUE(w.Edit()->text().isEmpty());
  ASSERT_EQ(alias.size(), 6);
  for (QChar c : alias) EXPECT_EQ(c.unicode(), 0);
}

TEST(PasswordEdit, ShorterMaximumCutsTheTextAndSecretTextIsCutToIt) {
  EyeWindow w;
  w.Edit()->setMaxLength(10);
  w.Edit()->SetSecretText(QStringLiteral("abcdefghijkl"));
  EXPECT_EQ(w.Edit()->text(), QStringLiteral("abcdefghij"));
  const QString alias = w.Edit()->text();
  // This is not the setMaxLength called above; the names differ in the first letter. It must also
  // zero the old ten characters, whose buffer alias still shares.
  w.Edit()->SetMaxLength(8);
  EXPECT_EQ(w.Edit()->text(), QStringLiteral("abcdefgh"));
  EXPECT_EQ(w.Edit()->maxLength(), 8);
  for (QChar c : alias) EXPECT_EQ(c.unicode(), 0);
}

TEST(PasswordEdit, ContextMenuOffersNoCopyOfTheMaskedText) {
  EyeWindow w;
  w.Run(EyeWindow::Focus);
  w.Run(EyeWindow::Type);
  // Without a selection copy and cut would be disabled anyway, and the check would prove nothing.
  w.Edit()->selectAll();
  std::unique_ptr<QMenu> menu(w.Edit()->CreateContextMenu());
  QStringList enabled;
  for (QAction* action : menu->actions())
    if (!action->isSeparator() && action->isEnabled()) enabled << action->objectName();
  EXPECT_FALSE(enabled.contains(QStringLiteral("edit-copy")));
  EXPECT_FALSE(enabled.contains(QStringLiteral("edit-cut")));
  EXPECT_TRUE(enabled.contains(QStringLiteral("edit-delete")));
}
