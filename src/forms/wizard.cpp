/*
 * Runs a wizard as a modal dialog over pages that the process owns. The dialog shows the active
 * page and launches the process; Back and Next let the process move its active index, which the
 * dialog then reads again to swap pages. Hiding the dialog ends in Finish or Cancel, depending on
 * its result. Pages become children of the dialog only while it lives.
 */
#include "forms/wizard.h"

#include "rtl/exceptions.h"

#include <QPushButton>

namespace forms {

TWizardFrame::TWizardFrame(TWizardProcess* aProcess) : TfrBase(nullptr), fProcess(aProcess) { resize(596, 372); }

int TWizardFrames::Add(std::unique_ptr<TWizardFrame> Frame) {
  fItems.push_back(std::move(Frame));
  return Count() - 1;
}

TWizardProcess::TWizardProcess(QObject* Owner) : QObject(Owner) {}

TWizardProcess::~TWizardProcess() = default;

// The value is stored first and clamped afterwards: with three pages, 3 becomes 2 and -1 becomes
// 0.
void TWizardProcess::SetActive(int Value) {
  if (Value == fActive) return;
  fActive = Value;
  if (fActive < 0)
    fActive = 0;
  else if (fActive >= fFrames.Count())
    fActive = fFrames.Count() - 1;
}

bool TWizardProcess::Execute() {
  VYX_ASSERT(fFrames.Count() > 0, "Nothing to be done by wizard!");
  std::unique_ptr<TWizardDialog> dialog = CreateForm<TWizardDialog>(this);
  return dialog->exec() == mrOk;
}

TWizardDialog::TWizardDialog(TWizardProcess* aProcess) : fProcess(aProcess) {
  setObjectName(QStringLiteral("WizardDialog"));
  SetCaption(QStringLiteral("Wizard"));
  resize(596, 412);
  fClient = new QWidget(this);
  fClient->setObjectName(QStringLiteral("paClient"));
  fClient->setGeometry(1, 1, 594, 373);
  auto* bottom = new QWidget(this);
  bottom->setObjectName(QStringLiteral("paBottom"));
  bottom->setGeometry(0, 412 - 41, 596, 41);
  const auto button = [bottom](const char* name, const char* caption, int x) {
    auto* b = new QPushButton(QString::fromLatin1(caption), bottom);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, 6, 75, 25);
    return b;
  };
  fCancel = button("Cancel", "Cancel", 232);
  SetModalResult(fCancel, mrCancel);
  SetCancelButton(fCancel);
  fGoBack = button("GoBack", "< Back", 324);
  fGoNext = button("GoNext", "Next >", 405);
  fFinish = button("Finish", "Finish", 496);
  fFinish->setDefault(true);
  SetModalResult(fFinish, mrOk);
  connect(fGoBack, &QPushButton::clicked, this, &TWizardDialog::GoBackClick);
  connect(fGoNext, &QPushButton::clicked, this, &TWizardDialog::GoNextClick);
  SetCaption(fProcess->Caption());
  SetHelpContext(fProcess->HelpContext());
}

TWizardDialog::~TWizardDialog() {
  // The pages belong to the process: take them out before the dialog's
  // children are freed.
  for (int i = 0; i < fProcess->Frames().Count(); ++i) {
    TWizardFrame* frame = fProcess->Frames().GetItem(i);
    // Only pages that were shown have this parent. Left in place, they would be deleted by Qt as
    // children and again by the list that owns them.
    if (frame->parentWidget() == fClient) {
      frame->hide();
      frame->setParent(nullptr);
    }
  }
}

void TWizardDialog::PrepareShow() {
  // These buttons stay off until UpdateActions works out which steps are allowed.
  fGoBack->setEnabled(false);
  fGoNext->setEnabled(false);
  fFinish->setEnabled(false);
  ShowCurrent();
  fProcess->Launch();
  TdlgBase::PrepareShow();
}

void TWizardDialog::ShowCurrent() {
  if (fCurrent) fCurrent->hide();
  fCurrent = nullptr;
  const int active = fProcess->Active();
  if (active >= 0 && active < fProcess->Frames().Count()) {
    fCurrent = fProcess->Frames().GetItem(active);
    fCurrent->setParent(fClient);
    fCurrent->setGeometry(0, 0, fClient->width(), fClient->height());
    // Changing the parent hides a widget, so the page has to be shown again explicitly.
    fCurrent->show();
  }
  SetCaption(fProcess->Caption());
}

// A step needs the consent of both the process and the page; without a page all four buttons are
// off. With three pages and the default rules, the first page allows Next only, the last Back and
// Finish. A page that refuses Next also refuses Finish unless it overrides CanFinish.
void TWizardDialog::UpdateActions() {
  const TWizardFrame* page = fCurrent;
  fCancel->setEnabled(fProcess->CanCancel() && page && page->CanCancel());
  fGoBack->setEnabled(fProcess->CanGoBack() && page && page->CanGoBack());
  fGoNext->setEnabled(fProcess->CanGoNext() && page && page->CanGoNext());
  fFinish->setEnabled(fProcess->CanFinish() && page && page->CanFinish());
  if (fCurrent) fCurrent->UpdateActions();
}

void TWizardDialog::GoBackClick() {
  fProcess->GoBack();
  ShowCurrent();
  UpdateActions();
}

void TWizardDialog::GoNextClick() {
  // The page is saved before the process moves, while it is still the current one; going back does
  // not save.
  if (fCurrent) fCurrent->Save();
  fProcess->GoNext();
  ShowCurrent();
  UpdateActions();
}

void TWizardDialog::FormHide() {
  if (fCurrent) fCurrent->hide();
  // Any result other than mrOk counts as a cancel, so the result must be set before this runs.
  if (result() == mrOk)
    fProcess->Finish();
  else
    fProcess->Cancel();
  TdlgBase::FormHide();
}

}  // namespace forms
