// The task dialog: the one dialog for every question, warning, error report
// and short input. It shows a kind icon, a main instruction, a content text,
// extra inputs (dialog parameters) always visible or behind a "More options"
// switch, an optional check box (don't ask again, don't show again, or
// confirm the action), an optional footnote and a row of buttons identified
// by modal results, and returns the modal result of the button that closed
// it. Its fixed texts come from section "Dialog_Default_Constants".
// A task dialog lives for one call: built, shown modally, read and freed.
// User-interface thread only.
#pragma once

#include "forms/base_form.h"
#include "forms/dialog_parameters.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace forms {

enum TMsgDlgTypeEx : uint8_t { mtCustom, mtWarning, mtError, mtInformation, mtConfirmation, mtDoubleConfirm };

enum class TTaskDialogIconName { None, Information, Confirmation, Warning, Error };

// A dialog kind, or a picture that becomes the main icon instead.
struct TDialogKind {
  TDialogKind(TMsgDlgTypeEx K) : Kind(K) {}
  TDialogKind(const QPixmap* B) : Kind(mtCustom), Bitmap(B) {}
  TMsgDlgTypeEx Kind;
  const QPixmap* Bitmap = nullptr;
};

// The window caption of a call that gives none; empty: the application title.
extern QString TaskDialogDefaultCaption;

// The icons of the task dialog, made on first use and kept by the application.
class TTaskDialogImages : public QObject {
public:
  static TTaskDialogImages& Instance();
  QPixmap GetIcon(TTaskDialogIconName Name);  // 32 × 32; null for None
  QPixmap FootnoteIcon();                      // 16 × 16
  QIcon ShowHideImage(int Index);              // 0 "Show", 1 "Hide"

private:
  explicit TTaskDialogImages(QObject* Owner) : QObject(Owner) {}
};

class TTaskDialog : public TZarelForm {
  Q_OBJECT

public:
  TTaskDialog(QWidget* PopupParent, bool AlarmMode);
  ~TTaskDialog() override;

  // Fills the dialog; the builder's steps 2 to 9. Takes both parameters.
  void Build(const QString& Caption, const QString& Text, const QList<int>& Buttons, const QStringList& ButtonCaptions,
             std::unique_ptr<TDialogParameter> VisibleParameter, std::unique_ptr<TDialogParameter> MoreParameter,
             const QString& Instruction, const QString& Footnote, TDialogKind Kind, bool ShowCheckBox,
             int HelpContext, int DefaultButton, const QPixmap* FootnoteBitmap);

  // The text Ctrl+C puts on the clipboard.
  QString CopiedText() const;
  // True when a More part exists (then the check box state is not returned).
  bool HasMorePart() const { return fHasMorePart; }
  bool CheckBoxState() const;

  // Controls, for callers that look inside (and the tests).
  QTextEdit* MainInstruction() const { return fMainInstruction; }
  QTextEdit* ContentText() const { return fContentText; }
  QCheckBox* CheckBox() const { return fCheckBox; }
  QToolButton* MoreButton() const { return fMore; }
  QLabel* FootnoteTextLabel() const { return fFootnoteText; }
  QWidget* MorePane() const { return fpMore; }
  const std::vector<QPushButton*>& Buttons() const { return fAllButtons; }
  QPushButton* DefaultButtonControl() const { return fActiveButton; }
  QPushButton* CancelButtonControl() const { return fCancelButton; }
  TMsgDlgTypeEx Kind() const { return fMIcon; }

  void UpdateActions() override;
  void done(int Result) override;

protected:
  void FormShowingChanged(bool Showing) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

private:
  void cbMoreClick();
  void DialogHeightChanged();
  void Realign();
  void LayoutTexts();
  void LayoutVertically(bool Repeated);
  QSize FindoutReqTextExtent(const QTextEdit* Memo) const;
  int MinWidthCausedByButtons() const;
  int ParametersMinWidth() const;
  void FormClose();
  bool HandleKey(QObject* Watched, QKeyEvent* Key);
  void WatchKeys(QWidget* Root);

  QWidget* fContentPane;
  QLabel* fMainIcon;
  QTextEdit* fMainInstruction;
  QTextEdit* fContentText;
  QWidget* fpAlwaysVisibleParams;
  QWidget* fCommandPane;
  QFrame* fCommandLine;
  QToolButton* fMore;
  QCheckBox* fCheckBox;
  QWidget* fPanelForButtons;
  QWidget* fFootnotePane;
  QFrame* fFootnoteLine;
  QLabel* fFootnoteIcon;
  QLabel* fFootnoteText;
  QWidget* fpMore = nullptr;

  std::vector<QPushButton*> fAllButtons;
  std::unique_ptr<TDialogParameter> fDP;
  std::unique_ptr<TDialogParameter> fVDP;
  std::unique_ptr<TdpCustomizer> fCustomizer;
  QPushButton* fActiveButton = nullptr;
  QPushButton* fCancelButton = nullptr;
  double fVertNeedToExpand = 0;
  double fPanelHeightStep = 0;
  double fButtonHeight = 0;
  double fDefMargin = 16;
  double fSpaceBetweenButtons = 0;
  double fGapBetweenControls = 8;
  double fContentMaxWidth = 0;
  double fContentMaxHeight = 0;
  int fFixedClientWidth = 0;
  int fMoreBaseHeight = 0;
  TMsgDlgTypeEx fMIcon = mtCustom;
  bool fHasMorePart = false;
  bool fVisibleParamPlaced = false;
  bool fMorePlaced = false;
  bool fLaidOut = false;
};

// Builds, shows modally and frees a task dialog; the modal result. Buttons
// are modal results, left to right (bit 65536 ignored); a caption missing
// from ButtonCaptions is the code's own. A TdpCustomizer given as
// MoreParameter customizes the dialog and then there is no More part.
// CheckState, when given, shows the check box (always unticked at first) and
// receives its state when there is no More part.
int ExecuteTaskDialog(QWidget* Owner, const QString& Caption, const QString& Text, const QList<int>& Buttons,
                      const QStringList& ButtonCaptions, std::unique_ptr<TDialogParameter> VisibleParameter,
                      std::unique_ptr<TDialogParameter> MoreParameter, const QString& Instruction,
                      const QString& Footnote, TDialogKind Kind, bool* CheckState, int HelpContext,
                      int DefaultButton, const QPixmap* FootnoteBitmap);

int TaskDialogEx(const QString& Caption, const QString& Text, const QList<int>& Buttons,
                 const QStringList& ButtonCaptions, std::unique_ptr<TDialogParameter> VisibleParameter,
                 std::unique_ptr<TDialogParameter> MoreParameter, const QString& Instruction, const QString& Footnote,
                 TDialogKind Kind, bool* CheckState, int HelpContext, int DefaultButton,
                 const QPixmap* FootnoteBitmap);

int TaskMessageDlgFor(QWidget* Owner, const QString& Msg, TDialogKind Kind, const QList<int>& Buttons,
                      int HelpContext, int DefaultButton, bool* CheckState, const QString& Details);

int TaskMessageDlg(const QString& Msg, TDialogKind Kind, const QList<int>& Buttons, int HelpContext,
                   int DefaultButton, bool* CheckState, const QString& Details);

// One line of input, at most 64 characters, not empty; true for OK, and
// Value then holds the text.
bool TaskInputQuery(const QString& Caption, const QString& Prompt, QString& Value);

// The image shows a copy of the standard icon of that name.
void LoadTaskDialogIcon(QLabel* Image, TTaskDialogIconName IconName);

// The code's default and cancel buttons among Buttons: their positions, -1
// for none. The default is the only button, else the first with
// DefaultButton, else the first OK, Yes, Retry; the cancel button the first
// Cancel, Close, No, OK.
int DefaultButtonIndex(const QList<int>& Buttons, int DefaultButton);
int CancelButtonIndex(const QList<int>& Buttons);
// The key of the check box caption: "IAgreed", "DontShow" or "DontAsk".
QString CheckBoxCaptionKey(TMsgDlgTypeEx Kind, const QList<int>& Buttons);

}  // namespace forms
