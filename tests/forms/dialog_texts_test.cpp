/*
 * Checks the plain functions that choose a message dialog's default button, cancel button and
 * check box caption, and then the texts behind the captions. The choices are pure lookups driven
 * by a table of button sets, while the captions go through the shared translator, which the last
 * test changes and restores.
 */
#include "forms/dialog_texts.h"
#include "forms/task_dialog.h"
#include "forms_test_helpers.h"
#include "foundation/text/translator.h"

#include "vyx_test.h"

#include <gtest/gtest.h>

using namespace forms;

TEST(TaskDialogChoices, DefaultCancelAndCheckBoxForEveryButtonSet) {
  struct Case {
    QList<int> buttons;
    int defaultButton;
    TMsgDlgTypeEx kind;
    int expectDefault;
    int expectCancel;
    const char* expectKey;
  };
  // With no default named, OK, Yes and Retry are found by code, so Abort, Retry, Ignore gives
  // index 1 and a set with none of them gives -1. A lone OK is its own cancel button. The 0x10000
  // bit on a button does not affect the choice.
  const Case cases[] = {
      {{mrOk}, mrNone, mtInformation, 0, 0, "DontShow"},
      {{mrOk}, mrNone, mtConfirmation, 0, 0, "DontShow"},
      {{mrCancel}, mrNone, mtWarning, 0, 0, "DontShow"},
      {{mrOk, mrCancel}, mrOk, mtConfirmation, 0, 1, "DontAsk"},
      {{mrOk, mrCancel}, mrCancel, mtWarning, 1, 1, "DontShow"},
      {{mrOk, mrCancel}, mrNone, mtWarning, 0, 1, "DontShow"},
      {{mrYes, mrNo}, mrNone, mtWarning, 0, 1, "DontAsk"},
      {{mrYes, mrNo}, mrNo, mtConfirmation, 1, 1, "DontAsk"},
      {{mrYes, mrNo, mrCancel}, mrNone, mtConfirmation, 0, 2, "DontAsk"},
      {{mrRetry, mrClose}, mrRetry, mtError, 0, 1, "DontShow"},
      {{mrRetry, mrCancel}, mrNone, mtError, 0, 1, "DontShow"},
      {{mrAbort, mrRetry, mrIgnore}, mrNone, mtError, 1, -1, "DontShow"},
      {{mrAbort, mrIgnore}, mrNone, mtError, -1, -1, "DontShow"},
      {{mrContinue, mrAll}, mrNone, mtInformation, -1, -1, "DontShow"},
      {{mrYesToAll, mrNoToAll}, mrNone, mtInformation, -1, -1, "DontAsk"},
      {{mrYes | 0x10000, mrNo | 0x10000}, mrNo | 0x10000, mtWarning, 1, 1, "DontAsk"},
      {{mrOk, mrCancel}, mrOk, mtDoubleConfirm, 0, 1, "IAgreed"},
      {{mrOk}, mrOk, mtDoubleConfirm, 0, 0, "IAgreed"},
  };
  int row = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(DefaultButtonIndex(c.buttons, c.defaultButton), c.expectDefault) << "row " << row;
    EXPECT_EQ(CancelButtonIndex(c.buttons), c.expectCancel) << "row " << row;
    EXPECT_EQ(CheckBoxCaptionKey(c.kind, c.buttons), QString::fromLatin1(c.expectKey)) << "row " << row;
    ++row;
  }
}

TEST(TaskDialogTexts, ButtonCaptionsComeFromTheSectionOrShowTheCodeInHex) {
  EnsureFormsApplication();
  EXPECT_EQ(ButtonCaptionOf(mrContinue | 0x10000), QStringLiteral("&Continue"));
  EXPECT_EQ(ButtonCaptionOf(mrYesToAll), QStringLiteral("Yes to &All"));
  // A code without a caption is shown as a number: 99 is 0x63.
  EXPECT_EQ(ButtonCaptionOf(99), QStringLiteral("0x63"));
  EXPECT_EQ(ButtonCaptionOf(mrHelp), QStringLiteral("0x9"));
  EXPECT_EQ(DialogText(QStringLiteral("DontAsk")), QStringLiteral("&Don't ask again"));

  foundation::TZarelTranslator& t = foundation::Translator();
  t.Replace(QStringLiteral("Dialog_Default_Constants"), QStringLiteral("OKButton"), QStringLiteral("Принять"));
  EXPECT_EQ(ButtonCaptionOf(mrOk), QStringLiteral("Принять"));
  // The translator is shared by the whole run, so the replaced caption must go again or later
  // tests would see it.
  t.Delete(QStringLiteral("Dialog_Default_Constants"), QStringLiteral("OKButton"));
  EXPECT_EQ(ButtonCaptionOf(mrOk), QStringLiteral("OK"));
}
