// A page-by-page wizard: the process that holds the pages and decides which
// steps are allowed, the page frame base, and the modal dialog that walks
// through the pages with Back, Next, Finish and Cancel. The process owns its
// pages; the dialog only shows them. User-interface thread only.
#pragma once

#include "forms/base_dialog.h"
#include "forms/base_form.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class QPushButton;

namespace forms {

class TWizardProcess;

class TWizardFrame : public TfrBase {
  Q_OBJECT

public:
  // A frame without a parent, bound to the process.
  explicit TWizardFrame(TWizardProcess* aProcess);

  void Save() { DoSave(); }
  virtual bool CanCancel() const { return true; }
  virtual bool CanFinish() const { return CanGoNext(); }
  virtual bool CanGoBack() const { return true; }
  virtual bool CanGoNext() const { return true; }
  virtual void UpdateActions() {}

  TWizardProcess* Process() const { return fProcess; }

protected:
  virtual void DoSave() {}

private:
  TWizardProcess* fProcess;
};

// The pages, in order; the list owns them.
class TWizardFrames {
public:
  int Add(std::unique_ptr<TWizardFrame> Frame);
  TWizardFrame* GetItem(int Index) const { return fItems.at(size_t(Index)).get(); }
  int Count() const { return static_cast<int>(fItems.size()); }

private:
  std::vector<std::unique_ptr<TWizardFrame>> fItems;
};

class TWizardProcess : public QObject {
  Q_OBJECT

public:
  explicit TWizardProcess(QObject* Owner = nullptr);
  ~TWizardProcess() override;

  TWizardFrames& Frames() { return fFrames; }
  int Active() const { return fActive; }
  // Clamped into the pages: below 0 gives the first, past the end the last.
  void SetActive(int Value);
  const QString& Caption() const { return fCaption; }
  void SetCaption(const QString& Value) { fCaption = Value; }
  int HelpContext() const { return fHelpContext; }
  void SetHelpContext(int Value) { fHelpContext = Value; }

  void Launch() { DoLaunch(); }
  void Cancel() { DoCancel(); }
  void Finish() { DoFinish(); }
  void GoBack() { DoGoBack(); }
  void GoNext() { DoGoNext(); }
  // Shows the wizard modally; true when it was finished. Asserts a page.
  bool Execute();

  virtual bool CanCancel() const { return true; }
  virtual bool CanFinish() const { return fActive == fFrames.Count() - 1; }
  virtual bool CanGoBack() const { return fActive > 0; }
  virtual bool CanGoNext() const { return fActive < fFrames.Count() - 1; }

protected:
  virtual void DoCancel() {}
  virtual void DoFinish() {}
  virtual void DoLaunch() {}
  virtual void DoGoBack() { SetActive(fActive - 1); }
  virtual void DoGoNext() { SetActive(fActive + 1); }

private:
  TWizardFrames fFrames;
  int fActive = 0;
  QString fCaption = QStringLiteral("Wizard");
  int fHelpContext = 0;
};

class TWizardDialog : public TdlgBase {
  Q_OBJECT

public:
  explicit TWizardDialog(TWizardProcess* aProcess);
  ~TWizardDialog() override;

  void UpdateActions() override;

  TWizardFrame* Current() const { return fCurrent; }
  QPushButton* CancelButtonControl() const { return fCancel; }
  QPushButton* GoBackButton() const { return fGoBack; }
  QPushButton* GoNextButton() const { return fGoNext; }
  QPushButton* FinishButton() const { return fFinish; }

protected:
  void PrepareShow() override;
  void FormHide() override;

private:
  void ShowCurrent();
  void GoBackClick();
  void GoNextClick();

  TWizardProcess* fProcess;
  TWizardFrame* fCurrent = nullptr;
  QWidget* fClient;
  QPushButton* fCancel;
  QPushButton* fGoBack;
  QPushButton* fGoNext;
  QPushButton* fFinish;
};

}  // namespace forms
