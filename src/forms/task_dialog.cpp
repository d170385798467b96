/*
 * Builds and runs a modal dialog made of three stacked panes: content, commands and footnote. The
 * entry points all lead to ExecuteTaskDialog, which creates the form, calls Build once, runs it
 * and reads the check box. Build fills the controls and takes over the parameters, but texts are
 * measured only when FormShowingChanged first shows the form: LayoutTexts settles the width, then
 * LayoutVertically the heights. Realign places the panes from their current heights, and
 * DialogHeightChanged derives the form's height from them. On closing, done calls FormClose, which
 * frees the parameters and so lets them write their values back, unless the result cancels that.
 */
#include "forms/task_dialog.h"

#include "forms/dialog_texts.h"
#include "forms/displays.h"
#include "forms/prettify_text.h"
#include "foundation/text/translator.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace forms {

// The window title for callers that pass an empty caption; when this is empty too, Build takes the
// application's display name.
QString TaskDialogDefaultCaption;

namespace {

constexpr int kClientWidth = 314;
constexpr int kClientHeight = 170;
constexpr int kContentPaneHeight = 88;
constexpr int kCommandPaneHeight = 41;
constexpr int kFootnotePaneHeight = 41;
constexpr int kButtonPanelWidth = 142;
// The part of the command pane left of the button panel, where the More
// switch and the check box sit.
constexpr int kLeftOfButtons = kClientWidth - kButtonPanelWidth;
constexpr int kDefaultButtonWidth = 80;
constexpr int kLineLimit = 60;
constexpr double kMaxAspect = 2.3;

// The constructor measures these letters together, so the button height allows for both Cyrillic
// and Latin letters, with their accents and descenders.
const char16_t kFontSample[] =
    u"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЫЪЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщыъьэюяABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

const QString kSeparator = QString(27, u'-') + u'\n';

// Clears one flag bit, so that 0x10001 and 1 count as the same button. Codes from a button list go
// through here before they are compared or stored as a result.
int CleanCode(int Code) { return Code & ~0x10000; }

TTaskDialogIconName IconOfKind(TMsgDlgTypeEx Kind) {
  switch (Kind) {
    case mtWarning: return TTaskDialogIconName::Warning;
    case mtError: return TTaskDialogIconName::Error;
    case mtInformation: return TTaskDialogIconName::Information;
    case mtConfirmation: return TTaskDialogIconName::Confirmation;
    case mtDoubleConfirm: return TTaskDialogIconName::Warning;
    default: return TTaskDialogIconName::None;
  }
}

// The scroll bars are off, so a memo shows only what fits its size: FindoutReqTextExtent has to
// measure the text and LayoutTexts has to resize the memo to it. The document margin of 4 on each
// side is the 8 that FindoutReqTextExtent adds; change both together.
QTextEdit* MakeMemo(QWidget* Parent, const char* Name) {
  auto* memo = new QTextEdit(Parent);
  memo->setObjectName(QString::fromLatin1(Name));
  memo->setReadOnly(true);
  memo->setFrameShape(QFrame::NoFrame);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setLineWrapMode(QTextEdit::WidgetWidth);
  memo->setAcceptRichText(false);
  memo->document()->setDocumentMargin(4);
  memo->setAutoFillBackground(false);
  memo->viewport()->setAutoFillBackground(false);
  return memo;
}

QFrame* MakeLine(QWidget* Parent) {
  auto* line = new QFrame(Parent);
  line->setFrameShape(QFrame::NoFrame);
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, QColor(0xD3, 0xD3, 0xD3));
  line->setPalette(p);
  line->setFixedHeight(2);
  return line;
}

// Sets both text roles, since Qt draws the text of an edit with Text and that of a label with
// WindowText.
void SetTextColor(QWidget* W, const QColor& C) {
  QPalette p = W->palette();
  p.setColor(QPalette::Text, C);
  p.setColor(QPalette::WindowText, C);
  W->setPalette(p);
}

}  // namespace

// ---------------------------------------------------------------------------
// Icons

TTaskDialogImages& TTaskDialogImages::Instance() {
  // The application object owns the instance and deletes it with its other children. QPointer then
  // turns null, so a later call makes a new one instead of using a dead pointer.
  static QPointer<TTaskDialogImages> instance;
  if (!instance) instance = new TTaskDialogImages(QCoreApplication::instance());
  return *instance;
}

// Asks the current style on each call, so a changed application style shows in the next dialog. A
// name with no icon of its own gives a null pixmap, which clears the label.
QPixmap TTaskDialogImages::GetIcon(TTaskDialogIconName Name) {
  QStyle::StandardPixmap pixmap;
  switch (Name) {
    case TTaskDialogIconName::Information: pixmap = QStyle::SP_MessageBoxInformation; break;
    case TTaskDialogIconName::Confirmation: pixmap = QStyle::SP_MessageBoxQuestion; break;
    case TTaskDialogIconName::Warning: pixmap = QStyle::SP_MessageBoxWarning; break;
    case TTaskDialogIconName::Error: pixmap = QStyle::SP_MessageBoxCritical; break;
    default: return QPixmap();
  }
  return QApplication::style()->standardIcon(pixmap).pixmap(32, 32);
}

QPixmap TTaskDialogImages::FootnoteIcon() {
  return QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16);
}

// Index is the ImageIndex property of the More switch: 0 while the More part is folded, any other
// value while it is open.
QIcon TTaskDialogImages::ShowHideImage(int Index) {
  return QApplication::style()->standardIcon(Index == 0 ? QStyle::SP_ArrowDown : QStyle::SP_ArrowUp);
}

void LoadTaskDialogIcon(QLabel* Image, TTaskDialogIconName IconName) {
  if (Image) Image->setPixmap(TTaskDialogImages::Instance().GetIcon(IconName));
}

// ---------------------------------------------------------------------------
// Choices

int DefaultButtonIndex(const QList<int>& Buttons, int DefaultButton) {
  // A single button is the default whatever its code. Otherwise the caller's choice is tried
  // first, then OK, Yes and Retry, each over the whole list: for {mrNo, mrYes} with mrNone the
  // result is 1, as mrNone is skipped, mrOk is missing and mrYes stands second. With -1 the dialog
  // has no default button and UpdateActions has nothing to enable.
  if (Buttons.size() == 1) return 0;
  for (int code : {CleanCode(DefaultButton), int(mrOk), int(mrYes), int(mrRetry)})
    for (int i = 0; i < Buttons.size(); ++i)
      if (code != mrNone && CleanCode(Buttons[i]) == code) return i;
  return -1;
}

// The order of the codes decides, not that of the buttons: {mrYes, mrNo} gives 1. mrOk comes last,
// so a box with only an OK button can still be cancelled with it. On -1 Build takes the system
// menu away.
int CancelButtonIndex(const QList<int>& Buttons) {
  for (int code : {mrCancel, mrClose, mrNo, mrOk})
    for (int i = 0; i < Buttons.size(); ++i)
      if (CleanCode(Buttons[i]) == code) return i;
  return -1;
}

QString CheckBoxCaptionKey(TMsgDlgTypeEx Kind, const QList<int>& Buttons) {
  if (Kind == mtDoubleConfirm) return QStringLiteral("IAgreed");
  const bool asks = std::any_of(Buttons.begin(), Buttons.end(), [](int b) {
    const int c = CleanCode(b);
    return c == mrYes || c == mrNo || c == mrNoToAll || c == mrYesToAll;
  });
  // A single button asks nothing, so even an mtConfirmation gets DontShow. With more buttons a
  // confirmation, or any yes or no button, gives DontAsk: mtWarning with {mrYes, mrNo} does,
  // mtInformation with {mrOk, mrCancel} does not.
  if (Buttons.size() <= 1 || (Kind != mtConfirmation && !asks)) return QStringLiteral("DontShow");
  return QStringLiteral("DontAsk");
}

// ---------------------------------------------------------------------------
// TTaskDialog

TTaskDialog::TTaskDialog(QWidget* PopupParent, bool AlarmMode) {
  setObjectName(QStringLiteral("TaskDialog"));
  QWidget* parent = PopupParent;
  if (parent == nullptr) {
    QWidget* active = ActiveModalForm();
    // A task dialog opened from another one takes that one's parent, so it does not hang on a
    // dialog that may close first.
    if (auto* task = qobject_cast<TTaskDialog*>(active)) active = task->PopupParent();
    parent = active ? active : MainForm();
  }
  SetPopupParent(parent);
  SetBorderStyle(TFormBorderStyle::Single);
  SetBorderIcons(biSystemMenu);
  SetPosition(TFormPosition::MainFormCenter);
  resize(kClientWidth, kClientHeight);

  // The positions set here are more than a first draft. LayoutTexts starts at the instruction's
  // top (16), the parameter panel's left edge (64) goes into the width sums, and the icon's left
  // edge (16) becomes fDefMargin. Moving one of these controls changes the whole layout.
  fContentPane = new QWidget(this);
  fContentPane->setObjectName(QStringLiteral("ContentPane"));
  fContentPane->setAutoFillBackground(true);
  QPalette white = fContentPane->palette();
  white.setColor(QPalette::Window, Qt::white);
  fContentPane->setPalette(white);
  fContentPane->setGeometry(0, 0, kClientWidth, kContentPaneHeight);

  fMainIcon = new QLabel(fContentPane);
  fMainIcon->setObjectName(QStringLiteral("MainIcon"));
  fMainIcon->setGeometry(16, 16, 32, 32);
  fMainInstruction = MakeMemo(fContentPane, "MainInstruction");
  QFont big = font();
  big.setPixelSize(14);
  fMainInstruction->setFont(big);
  fMainInstruction->setGeometry(64, 16, 249, 25);
  fContentText = MakeMemo(fContentPane, "ContentText");
  fContentText->setGeometry(64, 37, 249, 22);
  fpAlwaysVisibleParams = new QWidget(fContentPane);
  fpAlwaysVisibleParams->setObjectName(QStringLiteral("pAlwaysVisibleParams"));
  fpAlwaysVisibleParams->setGeometry(64, 67, 249, 10);

  fCommandPane = new QWidget(this);
  fCommandPane->setObjectName(QStringLiteral("CommandPane"));
  fCommandPane->setGeometry(0, kContentPaneHeight, kClientWidth, kCommandPaneHeight);
  fCommandLine = MakeLine(fCommandPane);
  fMore = new QToolButton(fCommandPane);
  fMore->setObjectName(QStringLiteral("cbMore"));
  fMore->setAutoRaise(true);
  fMore->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  fMore->setGeometry(14, 9, 154, 24);
  fMore->setText(QStringLiteral("More options"));
  // Holds the state of the switch, 0 for folded and 1 for open; cbMoreClick reads and flips it.
  fMore->setProperty("ImageIndex", 0);
  connect(fMore, &QToolButton::clicked, this, &TTaskDialog::cbMoreClick);
  fCheckBox = new QCheckBox(fCommandPane);
  fCheckBox->setObjectName(QStringLiteral("cbDntShowAgain"));
  fCheckBox->setGeometry(14, 9, 154, 21);
  fCheckBox->hide();
  fPanelForButtons = new QWidget(fCommandPane);
  fPanelForButtons->setObjectName(QStringLiteral("panelForButtons"));
  fPanelForButtons->resize(kButtonPanelWidth, kCommandPaneHeight);

  fFootnotePane = new QWidget(this);
  fFootnotePane->setObjectName(QStringLiteral("FootnotePane"));
  fFootnotePane->resize(kClientWidth, kFootnotePaneHeight);
  fFootnoteLine = MakeLine(fFootnotePane);
  fFootnoteIcon = new QLabel(fFootnotePane);
  fFootnoteIcon->setObjectName(QStringLiteral("FootnoteIcon"));
  fFootnoteIcon->setGeometry(16, 12, 16, 16);
  fFootnoteIcon->setScaledContents(true);
  fFootnoteText = new QLabel(fFootnotePane);
  fFootnoteText->setObjectName(QStringLiteral("FootnoteText"));
  fFootnoteText->setGeometry(40, 12, 274, 16);
  fFootnoteText->setWordWrap(true);
  fFootnoteText->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  fFootnoteText->installEventFilter(this);

  // The texts may take half of the work area less 100 pixels: an area of 1920 by 1040 gives limits
  // of 860 and 420. On a small screen a limit can fall below zero, which FindoutReqTextExtent
  // raises to 1.
  const QRect w = WorkAreaOf(parent ? FormBounds(parent) : FormBounds(this));
  fContentMaxWidth = w.width() / 2.0 - 100;
  fContentMaxHeight = w.height() / 2.0 - 100;
  SetTextColor(fMainInstruction, AlarmMode ? QColor::fromRgba(0xFFFF0000) : QColor::fromRgba(0xFF4682B4));

  fPanelHeightStep = kCommandPaneHeight / 2.0;
  const QFontMetricsF metrics(font());
  // Sizes follow the font: letters 16 pixels high give buttons of 28 and gaps of 14.
  fButtonHeight = 14.0 / 8.0 * metrics.boundingRect(QString::fromUtf16(kFontSample)).height();
  fSpaceBetweenButtons = fButtonHeight / 2;
  fGapBetweenControls = 8;
  fDefMargin = fMainIcon->x();
}

TTaskDialog::~TTaskDialog() {
  // Covers a form that is freed without having gone through done. After done both pointers are
  // null and nothing is left to do.
  if (fVDP || fDP) FormClose();
}

// Call once, before the form is first shown. A second call would add another row of buttons to
// fAllButtons, and the final sizes come only with the first showing. Both parameters pass into the
// dialog's ownership; the bitmaps are only read during this call.
void TTaskDialog::Build(const QString& Caption, const QString& Text, const QList<int>& Buttons,
                        const QStringList& ButtonCaptions, std::unique_ptr<TDialogParameter> VisibleParameter,
                        std::unique_ptr<TDialogParameter> MoreParameter, const QString& Instruction,
                        const QString& Footnote, TDialogKind Kind, bool ShowCheckBox, int HelpContext,
                        int DefaultButton, const QPixmap* FootnoteBitmap) {
  const bool english = foundation::IsEnglishLanguage(foundation::Translator().Language());

  // 2. The kind and the parameters.
  fMIcon = Kind.Bitmap ? mtCustom : Kind.Kind;
  fVDP = std::move(VisibleParameter);
  if (fVDP) fVDP->SetOwnerForm(this);
  fpAlwaysVisibleParams->setVisible(fVDP != nullptr);
  // The More argument can carry a customizer instead of a real More part. It then moves to
  // fCustomizer, fDP stays null, and the dialog counts as having no More part, so the check box
  // remains possible. A null argument fails the cast and takes the other branch.
  if (auto* customizer = dynamic_cast<TdpCustomizer*>(MoreParameter.get())) {
    MoreParameter.release();
    fCustomizer.reset(customizer);
  } else {
    fDP = std::move(MoreParameter);
    if (fDP) fDP->SetOwnerForm(this);
  }
  fHasMorePart = fDP != nullptr;

  // 3. The More switch and the check box. A More part shares the check box's
  // place, so the box is only shown beside it when the action needs the tick.
  fMore->setVisible(fHasMorePart);
  if ((ShowCheckBox && !fHasMorePart) || fMIcon == mtDoubleConfirm) {
    fCheckBox->setVisible(true);
    fCheckBox->setChecked(false);
    fCheckBox->setText(DialogText(CheckBoxCaptionKey(fMIcon, Buttons)));
    // The box grows for a long caption but never shrinks, and the More switch moves to its right:
    // at the initial width of 154 the switch starts at 14 + 154 + 8 = 176.
    const int boxWidth = std::max(fCheckBox->width(), fCheckBox->sizeHint().width());
    fCheckBox->resize(boxWidth, fCheckBox->height());
    if (fHasMorePart) fMore->move(fCheckBox->x() + boxWidth + 8, fMore->y());
    connect(fCheckBox, &QCheckBox::toggled, this, &TTaskDialog::UpdateActions);
  }

  // 4. The main icon.
  if (Kind.Bitmap)
    fMainIcon->setPixmap(Kind.Bitmap->scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  else
    LoadTaskDialogIcon(fMainIcon, IconOfKind(fMIcon));
  fMainIcon->setVisible(fMIcon != mtCustom || Kind.Bitmap);
  // The least height of the content pane: the icon with its top margin repeated below it, 16 + 16
  // + 32 = 64. LayoutVertically raises it when the texts and parameters need more.
  fVertNeedToExpand = fMainIcon->y() + fMainIcon->y() + fMainIcon->height();

  // 5. Caption and content text.
  QString caption = Caption;
  if (caption.isEmpty()) caption = TaskDialogDefaultCaption;
  if (caption.isEmpty()) caption = QGuiApplication::applicationDisplayName();
  setWindowTitle(caption);
  const QString text = PrettifyText(Text, english, kLineLimit);
  fContentText->setPlainText(text);
  fContentText->setVisible(!text.isEmpty());

  // 6. Buttons, left to right.
  const double panelHeight = fPanelForButtons->height();
  // Centres the buttons in the pane, allowing for the line on top: a pane of 41, a line of 2 and
  // buttons of 28 give (41 - 1 - 28) / 2 = 6. A large font cannot push the buttons above the pane,
  // as the margin stops at 0.
  const double topMargin = std::max(0.0, (panelHeight - fCommandLine->height() / 2.0 - fButtonHeight) / 2);
  const QFontMetricsF metrics(font());
  double position = fDefMargin;
  for (int i = 0; i < Buttons.size(); ++i) {
    const int code = CleanCode(Buttons[i]);
    QString caption = i < ButtonCaptions.size() ? ButtonCaptions[i] : QString();
    if (caption.isEmpty()) caption = ButtonCaptionOf(code);
    auto* button = new QPushButton(caption, fPanelForButtons);
    button->setObjectName(QStringLiteral("Button%1").arg(i));
    SetModalResult(button, code);
    QString shown = caption;
    shown.remove(u'&');
    // The caption gets a button gap on either side, with 80 as the least width: with gaps of 14 a
    // caption 70 wide gives 98, one of 40 gives 80. The ampersands were taken out first because a
    // shortcut mark takes no room on the button.
    const double width = std::max<double>(kDefaultButtonWidth, metrics.horizontalAdvance(shown) + 2 * fSpaceBetweenButtons);
    button->setGeometry(0, int(std::lround(topMargin)), int(std::lround(width)), int(std::lround(fButtonHeight)));
    fAllButtons.push_back(button);
    position += width + fSpaceBetweenButtons;
  }
  // Panel and form grow by the same amount, so the room to the left for the More switch and the
  // check box stays. Two buttons of 80 with gaps of 14 need 16 + 94 + 94 = 204, so the panel grows
  // from 142 by 62 and the form from 314 to 376.
  if (position > fPanelForButtons->width()) {
    const int grow = int(std::lround(position - fPanelForButtons->width()));
    fPanelForButtons->resize(fPanelForButtons->width() + grow, fPanelForButtons->height());
    resize(width() + grow, height());
  }

  // 7. Default and cancel buttons.
  const int defaultIndex = DefaultButtonIndex(Buttons, DefaultButton);
  const int cancelIndex = CancelButtonIndex(Buttons);
  // fAllButtons has one entry for each code in Buttons, in the same order, so the index found in
  // one list holds in the other.
  fActiveButton = defaultIndex >= 0 ? fAllButtons[size_t(defaultIndex)] : nullptr;
  fCancelButton = cancelIndex >= 0 ? fAllButtons[size_t(cancelIndex)] : nullptr;
  // With no cancel button there is no result that closing the window could stand for.
  if (fCancelButton == nullptr) SetBorderIcons(BorderIcons() & ~biSystemMenu);

  // 8. Footnote.
  SetHelpContext(HelpContext);
  fFootnotePane->setVisible(!Footnote.isEmpty());
  fFootnoteText->setText(Footnote);
  // A help context brings up the footnote even when the caller gave no text, since the footnote is
  // what invites the user to the help.
  if (HelpContext != 0) {
    fFootnotePane->setVisible(true);
    if (Footnote.isEmpty()) fFootnoteText->setText(DialogText(QStringLiteral("ClickHere")));
    fFootnoteText->setCursor(Qt::PointingHandCursor);
    SetBorderIcons(BorderIcons() | biHelp);
  }
  // isHidden reads the pane's own flag. isVisible would be false for every child here, as the form
  // itself is not shown yet; the layout code uses isHidden for the same reason.
  if (!fFootnotePane->isHidden())
    fFootnoteIcon->setPixmap(FootnoteBitmap ? *FootnoteBitmap : TTaskDialogImages::Instance().FootnoteIcon());

  // 9. Instruction.
  const QString instruction = PrettifyText(Instruction, english, kLineLimit);
  fMainInstruction->setPlainText(instruction);
  fMainInstruction->setVisible(!instruction.isEmpty());

  if (fVDP) fpAlwaysVisibleParams->show();
  // Qt holds back the resize event of a form that is not visible, so the panes are placed
  // directly.
  Realign();
}

bool TTaskDialog::CheckBoxState() const { return fCheckBox->isChecked(); }

// Lays the text out in a separate document at the greatest allowed width, then takes the width it
// really uses, so a short text gets a narrow memo: an ideal width of 200.3 gives 201 + 8 = 209.
// The height is cut off at its limit. The floor of 1 matters because a text width of -1 would turn
// wrapping off.
QSize TTaskDialog::FindoutReqTextExtent(const QTextEdit* Memo) const {
  QTextDocument doc;
  doc.setDefaultFont(Memo->font());
  doc.setDocumentMargin(0);
  doc.setPlainText(Memo->toPlainText());
  doc.setTextWidth(std::max(1.0, fContentMaxWidth));
  const double width = std::ceil(doc.idealWidth());
  const double height = std::min(std::ceil(doc.size().height()), std::max(1.0, fContentMaxHeight));
  return QSize(int(width) + 8, int(height) + 8);
}

// Two buttons of 80 with gaps of 14 need 14 + 94 + 94 = 202, and with the 172 kept free to their
// left the form must be at least 374 wide.
int TTaskDialog::MinWidthCausedByButtons() const {
  double width = fSpaceBetweenButtons;
  for (const QPushButton* b : fAllButtons) width += b->width() + fSpaceBetweenButtons;
  return int(std::lround(width + kLeftOfButtons));
}

int TTaskDialog::ParametersMinWidth() const {
  // Must be read before the next line, where the local width hides the method of that name.
  const int outside = width() - fContentPane->width();
  // Turns the form's least width into that of the parameter column by taking off the left indent
  // and the right margin: 374 - (64 + 16) = 294. LayoutTexts adds the same amounts back, so the
  // two sums must change together.
  int width = MinWidthCausedByButtons() - (fpAlwaysVisibleParams->x() + int(fDefMargin) + outside);
  if (!fMainInstruction->isHidden()) width = std::max(width, fMainInstruction->width());
  if (!fContentText->isHidden()) width = std::max(width, fContentText->width());
  if (fVDP) width = std::max(width, fVDP->MinWidth());
  if (fDP) width = std::max(width, fDP->MinWidth());
  return width;
}

void TTaskDialog::LayoutTexts() {
  double y = fMainInstruction->y();
  if (!fMainInstruction->isHidden()) {
    fMainInstruction->move(fMainInstruction->x(), int(y));
    fMainInstruction->resize(FindoutReqTextExtent(fMainInstruction));
    y += fMainInstruction->height() + fDefMargin;
  }
  if (!fContentText->isHidden()) {
    fContentText->move(fContentText->x(), int(y));
    fContentText->resize(FindoutReqTextExtent(fContentText));
    y += fContentText->height() + fDefMargin;
  }
  // Takes back the margin that follows the last text, leaving y at its bottom edge. With both
  // texts hidden it is 16 - 16 = 0, and the parameters begin one margin below the top.
  y -= fDefMargin;
  // Hands the bottom of the texts to LayoutVertically, which therefore has to run after this
  // method.
  fpAlwaysVisibleParams->setProperty("TextBottom", y);
  const int outside = width() - fContentPane->width();
  const int newWidth = int(std::lround(std::max<double>(
      MinWidthCausedByButtons(), ParametersMinWidth() + fpAlwaysVisibleParams->x() + fDefMargin + outside)));
  resize(newWidth, height());
  Realign();
}

void TTaskDialog::LayoutVertically(bool Repeated) {
  double y = fpAlwaysVisibleParams->property("TextBottom").toDouble();
  if (fVDP) {
    const int top = int(std::lround(y + fDefMargin));
    const int height = std::max(fpAlwaysVisibleParams->height(), fVDP->MinHeight());
    fpAlwaysVisibleParams->setGeometry(fpAlwaysVisibleParams->x(), top, ParametersMinWidth(), height);
    // The parameter creates its controls on the panel only once; a repeated layout just fits them
    // to the new width.
    if (!fVisibleParamPlaced) {
      int from = 0;
      fVDP->ExpandControlsOn(fpAlwaysVisibleParams, fVDP->MinHeight(), from, 0);
      fVisibleParamPlaced = true;
    } else {
      fVDP->RecalcWidth();
    }
    y = top + height;
  }
  y += fDefMargin;
  // This only grows, so a second pass never makes the pane lower than the first did.
  fVertNeedToExpand = std::max(fVertNeedToExpand, y);
  // With a fixed dialog height FormShowingChanged sizes this pane itself, from what the other
  // panes leave.
  if (!(fCustomizer && fCustomizer->DialogHeight() > 0))
    fContentPane->resize(fContentPane->width(), int(std::lround(fVertNeedToExpand)));
  if (fDP) {
    if (fpMore == nullptr) {
      fpMore = new QWidget(fContentPane);
      fpMore->setObjectName(QStringLiteral("pMore"));
    }
    // Remembers the folded height. The More panel sits right below it and stays hidden until
    // cbMoreClick enlarges the pane.
    fMoreBaseHeight = fContentPane->height();
    fpMore->setGeometry(fpAlwaysVisibleParams->x(), fMoreBaseHeight,
                        fContentPane->width() - fpAlwaysVisibleParams->x() - int(fDefMargin), fDP->MinHeight());
    if (Repeated && fMorePlaced) fDP->RecalcWidth();
    fpMore->hide();
  }
  // The footnote grows in half-pane steps to hold its text.
  fFootnoteText->resize(fFootnotePane->width() - fFootnoteText->x() - int(fDefMargin), fFootnoteText->height());
  // heightForWidth gives no positive value when a label's height does not depend on its width; its
  // size hint serves then.
  const double textHeight = fFootnoteText->heightForWidth(fFootnoteText->width()) > 0
                                ? fFootnoteText->heightForWidth(fFootnoteText->width())
                                : fFootnoteText->sizeHint().height();
  const double h = textHeight + fGapBetweenControls;
  if (h > fFootnotePane->height()) {
    const double step = fPanelHeightStep == 0 ? 1 : fPanelHeightStep;
    // Adding 0.5 before rounding moves on to the next step: a text of 48 gives h = 56, 56 / 20.5 +
    // 0.5 is about 3.23, rounded to 3, and the pane becomes int(61.5) = 61 high.
    fFootnotePane->resize(fFootnotePane->width(), int(step * std::lround(h / step + 0.5)));
  }
  fFootnoteText->resize(fFootnoteText->width(), int(std::lround(h - fGapBetweenControls)));
  // The extra 1 allows for the line along the top of the pane; text and icon share the same top.
  const int top = (fFootnotePane->height() - fFootnoteText->height()) / 2 + 1;
  fFootnoteText->move(fFootnoteText->x(), top);
  fFootnoteIcon->move(fFootnoteIcon->x(), top);
  DialogHeightChanged();
}

void TTaskDialog::FormShowingChanged(bool Showing) {
  // The layout runs at the first showing only. Showing the form again keeps its sizes, and the
  // signals are not connected twice.
  if (Showing && !fLaidOut) {
    fLaidOut = true;
    // 1, 2. The More switch and the default and cancel buttons.
    if (fDP && !fMore->isHidden()) {
      fMore->setText(DialogText(QStringLiteral("More")));
      fMore->setIcon(TTaskDialogImages::Instance().ShowHideImage(0));
    }
    for (QPushButton* b : fAllButtons) b->setAutoDefault(true);
    if (fActiveButton) fActiveButton->setDefault(true);
    SetCancelButton(fCancelButton);

    // 3. The customizer.
    if (fCustomizer) {
      const TStyledSettings all = ssFamily | ssSize | ssStyle | ssFontColor | ssOther;
      for (auto [memo, custom] : {std::pair{fMainInstruction, fCustomizer->MainInstFont()},
                                  std::pair{fContentText, fCustomizer->BodyTextFont()}}) {
        if (custom == nullptr) continue;
        TTextSettings settings{memo->font(), memo->palette().color(QPalette::Text)};
        // Update returns a mask of settings. While the colour bit is still set in it, the memo
        // keeps the colour the constructor gave it. The fonts have to be in place before
        // LayoutTexts, which measures with them.
        const TStyledSettings left = custom->Update(settings, all);
        memo->setFont(settings.Font);
        if (!(left & ssFontColor)) SetTextColor(memo, settings.FontColor);
      }
      QPalette p = fContentPane->palette();
      p.setColor(QPalette::Window, QColor::fromRgba(fCustomizer->Color()));
      fContentPane->setPalette(p);
      fMainInstruction->setAlignment(fCustomizer->Alignment());
      fContentText->setAlignment(fCustomizer->Alignment());
      // A fixed dialog height clips the content pane, as child widgets always are.
      if (fCustomizer->DialogHeight() > 0) resize(width(), fCustomizer->DialogHeight());
      if (fCustomizer->DialogWidth() > 0) {
        resize(fCustomizer->DialogWidth(), height());
        Realign();
        // Texts must now wrap inside the fixed width: a form 500 wide leaves 500 - 64 - 16 = 420.
        // LayoutTexts can still widen the form if the buttons or parameters need it.
        fContentMaxWidth = width() - fMainInstruction->x() - fDefMargin;
      }
    }

    // 4, 5. Texts, then the vertical layout.
    LayoutTexts();
    LayoutVertically(false);

    // 6. A fixed height, or no wider than 2.3 times the height.
    if (fCustomizer && fCustomizer->DialogHeight() > 0) {
      int panes = 0;
      if (!fCommandPane->isHidden()) panes += fCommandPane->height();
      if (!fFootnotePane->isHidden()) panes += fFootnotePane->height();
      fContentPane->resize(fContentPane->width(), fCustomizer->DialogHeight() - panes);
      DialogHeightChanged();
    } else if (double(width()) / height() > kMaxAspect) {
      const int outside = width() - fContentPane->width();
      int params = 0;
      if (fVDP) params = std::max(params, fVDP->MinWidth());
      if (fDP) params = std::max(params, fDP->MinWidth());
      const int needed = params + fpAlwaysVisibleParams->x() + int(fDefMargin) + outside;
      // Narrowing helps only while the parameters leave room for it.
      if (needed < width()) {
        const double m = fDefMargin;
        // Keeps the area inside the margins and gives it the ratio 2.3. At 800 by 250 with margins
        // of 16 and 380 needed, 768 * 2.3 * 218 has a root of about 621, so the new width is 653.
        // If the parameters alone already reach the ratio, their width is taken as it is.
        int newWidth = double(needed) / height() < kMaxAspect
                           ? int(2 * m + std::lround(std::sqrt((width() - 2 * m) * kMaxAspect * (height() - 2 * m))))
                           : needed;
        newWidth = std::max(newWidth, MinWidthCausedByButtons());
        resize(newWidth, height());
        Realign();
        // The narrower form lowers the text limit, 653 - 64 - 16 = 573 in that case, so the texts
        // wrap anew and both layout steps have to run again.
        fContentMaxWidth = fContentPane->width() - fMainInstruction->x() - fDefMargin;
        LayoutTexts();
        LayoutVertically(true);
      }
    }

    // 7. Fixed width, focus, and the customizer's end.
    fFixedClientWidth = width();
    DialogHeightChanged();
    QWidget* focus = fVDP ? fVDP->FocusableControl() : nullptr;
    if (focus == nullptr) focus = fActiveButton;
    if (focus) focus->setFocus();
    // The layout steps above ask the customizer for its fixed height, so it may go only after
    // them.
    fCustomizer.reset();
    // Comes after the visible parameter has placed its controls, as the filter reaches only
    // widgets that exist by now.
    WatchKeys(this);
    if (fVDP)
      for (QLineEdit* edit : fpAlwaysVisibleParams->findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::textChanged, this, &TTaskDialog::UpdateActions);
    // Sets the starting state: in a double confirmation the default button stays disabled until
    // the box is ticked.
    UpdateActions();
  }
  TZarelForm::FormShowingChanged(Showing);
}

// Moves and sizes only the form's children, never the form, because resizeEvent calls it and a
// resize from here would start another round. A hidden pane still gets its place but takes up no
// height, so the next pane moves up.
void TTaskDialog::Realign() {
  const int w = width();
  int y = 0;
  for (QWidget* pane : {fContentPane, fCommandPane, fFootnotePane}) {
    pane->setGeometry(0, y, w, pane->height());
    if (!pane->isHidden()) y += pane->height();
  }
  fCommandLine->setGeometry(0, 0, w, fCommandLine->height());
  fFootnoteLine->setGeometry(0, 0, w, fFootnoteLine->height());
  fPanelForButtons->setGeometry(w - fPanelForButtons->width(), 0, fPanelForButtons->width(), fCommandPane->height());
  // The buttons keep the caller's order and end fDefMargin from the right.
  double total = 0;
  for (const QPushButton* b : fAllButtons) total += b->width() + fSpaceBetweenButtons;
  // With a panel of 204 and two buttons of 80 with gaps of 14, x starts at 204 - 16 - 188 = 0; the
  // buttons then stand at 14 and 108, and the second ends at 188.
  double x = fPanelForButtons->width() - fDefMargin - total;
  for (QPushButton* b : fAllButtons) {
    x += fSpaceBetweenButtons;
    b->move(int(std::lround(x)), b->y());
    x += b->width();
  }
}

// Callers change the height of a pane and then call this, which fits the form to the visible
// panes. Before the first layout is finished fFixedClientWidth is not set, and the current width
// is kept.
void TTaskDialog::DialogHeightChanged() {
  int height = 0;
  for (QWidget* pane : {fContentPane, fCommandPane, fFootnotePane})
    if (!pane->isHidden()) height += pane->height();
  resize(fFixedClientWidth > 0 ? fFixedClientWidth : width(), height);
  Realign();
}

void TTaskDialog::resizeEvent(QResizeEvent* Event) {
  TZarelForm::resizeEvent(Event);
  Realign();
}

// Only the default button is held back, and it opens when the visible parameter accepts its input
// and, in a double confirmation, the box is ticked. The other buttons stay enabled, so the user
// can still leave.
void TTaskDialog::UpdateActions() {
  if (fActiveButton == nullptr) return;
  bool allowed = fVDP == nullptr || fVDP->InputAllowed();
  if (fMIcon == mtDoubleConfirm) allowed = allowed && fCheckBox->isChecked();
  fActiveButton->setEnabled(allowed);
}

void TTaskDialog::cbMoreClick() {
  if (!fDP) return;
  const int index = fMore->property("ImageIndex").toInt();
  if (index == 0) {
    // The controls of the More part are created at its first opening and kept from then on.
    // WatchKeys has to follow, since its call in FormShowingChanged came before they existed.
    if (!fMorePlaced) {
      int from = 0;
      fDP->ExpandControlsOn(fpMore, fDP->MinHeight(), from, 0);
      fMorePlaced = true;
      WatchKeys(fpMore);
    }
    fpMore->move(fpMore->x(), fMoreBaseHeight);
    // A folded pane of 120 and a part of 60 give 120 + 60 + 16 = 196.
    fContentPane->resize(fContentPane->width(), fMoreBaseHeight + fpMore->height() + int(fDefMargin));
    fpMore->show();
    DialogHeightChanged();
    const QRect area = WorkAreaOf(FormBounds(this));
    // If the longer form now runs past the bottom of the work area, it is centred there
    // vertically; its horizontal place stays.
    if (RectBottom(FormBounds(this)) > RectBottom(area)) move(x(), area.y() + (area.height() - height()) / 2);
    fMore->setText(DialogText(QStringLiteral("Less")));
  } else {
    fContentPane->resize(fContentPane->width(), fMoreBaseHeight);
    fpMore->hide();
    DialogHeightChanged();
    fMore->setText(DialogText(QStringLiteral("More")));
  }
  fMore->setProperty("ImageIndex", 1 - index);
  fMore->setIcon(TTaskDialogImages::Instance().ShowHideImage(1 - index));
}

// Collects what the dialog shows from top to bottom, skipping hidden texts. The More part is
// included even while folded. The button captions end the text on one line, without shortcut marks
// and with three blanks after each.
QString TTaskDialog::CopiedText() const {
  QString text = kSeparator + windowTitle() + u'\n';
  if (!fMainInstruction->isHidden()) text += fMainInstruction->toPlainText() + u'\n';
  if (!fContentText->isHidden()) text += fContentText->toPlainText() + u'\n';
  for (const TDialogParameter* p : {fVDP.get(), fDP.get()})
    if (p) text += p->ToText() + kSeparator;
  if (!fFootnotePane->isHidden()) text += fFootnoteText->text();
  text += u'\n' + kSeparator;
  for (const QPushButton* b : fAllButtons) {
    QString caption = b->text();
    text += caption.remove(u'&') + QStringLiteral("   ");
  }
  return text;
}

// Covers every widget below Root at this moment, but not Root itself: the form's own keys arrive
// through keyPressEvent. Widgets made later need another call.
void TTaskDialog::WatchKeys(QWidget* Root) {
  for (QWidget* w : Root->findChildren<QWidget*>()) w->installEventFilter(this);
}

bool TTaskDialog::HandleKey(QObject* Watched, QKeyEvent* Key) {
  // The whole dialog is copied whichever watched control has the focus; other modifiers held with
  // Ctrl leave the key to that control.
  if (Key->key() == Qt::Key_C && Key->modifiers() == Qt::ControlModifier) {
    QGuiApplication::clipboard()->setText(CopiedText());
    return true;
  }
  if (Key->key() == Qt::Key_Escape && qobject_cast<QTextEdit*>(Watched) != nullptr) {
    // Escape in a text ends the dialog with the cancel button's own result. Without such a button
    // the key is swallowed and the dialog stays open.
    if (fCancelButton) done(ModalResultOf(fCancelButton));
    return true;
  }
  return false;
}

bool TTaskDialog::eventFilter(QObject* Watched, QEvent* Event) {
  // Returning true keeps the key from the control it was meant for.
  if (Event->type() == QEvent::KeyPress && HandleKey(Watched, static_cast<QKeyEvent*>(Event))) return true;
  if (Watched == fFootnoteText && HelpContext() != 0 &&
      (Event->type() == QEvent::Enter || Event->type() == QEvent::Leave)) {
    QFont f = fFootnoteText->font();
    f.setUnderline(Event->type() == QEvent::Enter);
    fFootnoteText->setFont(f);
  }
  return TZarelForm::eventFilter(Watched, Event);
}

void TTaskDialog::keyPressEvent(QKeyEvent* Event) {
  if (HandleKey(this, Event)) return;
  TZarelForm::keyPressEvent(Event);
}

// The write-back has to be cancelled before the parameters are freed. Only mrNone, mrCancel and
// mrAbort discard the input; any other result, mrNo included, keeps it. A second call finds both
// pointers null and does nothing.
void TTaskDialog::FormClose() {
  const int r = result();
  if (r == mrNone || r == mrCancel || r == mrAbort) {
    if (fVDP) fVDP->CancelWriteBack();
    if (fDP) fDP->CancelWriteBack();
  }
  // A parameter writes its edited value back as it is freed.
  fVDP.reset();
  fDP.reset();
}

void TTaskDialog::done(int Result) {
  // Must come first, as FormClose reads the result that this call sets.
  TZarelForm::done(Result);
  FormClose();
}

// ---------------------------------------------------------------------------
// Entry points

int ExecuteTaskDialog(QWidget* Owner, const QString& Caption, const QString& Text, const QList<int>& Buttons,
                      const QStringList& ButtonCaptions, std::unique_ptr<TDialogParameter> VisibleParameter,
                      std::unique_ptr<TDialogParameter> MoreParameter, const QString& Instruction,
                      const QString& Footnote, TDialogKind Kind, bool* CheckState, int HelpContext,
                      int DefaultButton, const QPixmap* FootnoteBitmap) {
  // The same choice as in Build, where a bitmap turns the kind into mtCustom: only a double
  // confirmation without a bitmap gets the red instruction.
  const bool alarm = Kind.Bitmap == nullptr && Kind.Kind == mtDoubleConfirm;
  std::unique_ptr<TTaskDialog> dialog = CreateForm<TTaskDialog>(Owner, alarm);
  dialog->Build(Caption, Text, Buttons, ButtonCaptions, std::move(VisibleParameter), std::move(MoreParameter),
                Instruction, Footnote, Kind, CheckState != nullptr, HelpContext, DefaultButton, FootnoteBitmap);
  const int result = dialog->exec();
  // With a More part the caller's flag is left as it was, even if a double confirmation showed the
  // box. Otherwise it takes the final state of the box, which starts unticked whatever the flag
  // held before.
  if (CheckState && !dialog->HasMorePart()) *CheckState = dialog->CheckBoxState();
  return result;
}

int TaskDialogEx(const QString& Caption, const QString& Text, const QList<int>& Buttons,
                 const QStringList& ButtonCaptions, std::unique_ptr<TDialogParameter> VisibleParameter,
                 std::unique_ptr<TDialogParameter> MoreParameter, const QString& Instruction, const QString& Footnote,
                 TDialogKind Kind, bool* CheckState, int HelpContext, int DefaultButton,
                 const QPixmap* FootnoteBitmap) {
  return ExecuteTaskDialog(nullptr, Caption, Text, Buttons, ButtonCaptions, std::move(VisibleParameter),
                           std::move(MoreParameter), Instruction, Footnote, Kind, CheckState, HelpContext,
                           DefaultButton, FootnoteBitmap);
}

int TaskMessageDlgFor(QWidget* Owner, const QString& Msg, TDialogKind Kind, const QList<int>& Buttons,
                      int HelpContext, int DefaultButton, bool* CheckState, const QString& Details) {
  // Msg becomes the large instruction and Details the text below it; with empty Details only the
  // instruction is shown. The empty caption and the missing button captions bring in the defaults
  // that Build chooses.
  return ExecuteTaskDialog(Owner, QString(), Details, Buttons, QStringList(), nullptr, nullptr, Msg, QString(), Kind,
                           CheckState, HelpContext, DefaultButton, nullptr);
}

int TaskMessageDlg(const QString& Msg, TDialogKind Kind, const QList<int>& Buttons, int HelpContext,
                   int DefaultButton, bool* CheckState, const QString& Details) {
  return TaskMessageDlgFor(nullptr, Msg, Kind, Buttons, HelpContext, DefaultButton, CheckState, Details);
}

bool TaskInputQuery(const QString& Caption, const QString& Prompt, QString& Value) {
  // The edit parameter gets the address of Value and writes to it as the dialog closes, so after
  // mrOk the new text is there when this returns. On cancelling, FormClose calls off the
  // write-back and Value stays as it was.
  return ExecuteTaskDialog(nullptr, Caption, QString(), {mrOk, mrCancel}, QStringList(),
                           std::make_unique<TdpEdit>(&Value, true, 64, false), nullptr, Prompt, QString(),
                           mtConfirmation, nullptr, 0, mrOk, nullptr) == mrOk;
}

}  // namespace forms
