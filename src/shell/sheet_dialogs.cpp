/*
 * Lets the user rename, re-icon, add, delete, reorder and refill the sheets of a window board. The
 * setup dialog copies the manager's active board into fTarget, and its lists, buttons and drags
 * change that copy until ApplyExecute assigns it back to fSource. Board index 0 is the
 * always-on-top sheet and has no row in SheetList, so sheet row r stands for board index r + 1.
 * ChildList shows the frames of sheet 0 first and those of the focused sheet after them, split at
 * fFixedChildCount, which must change together with sheet 0. The sheet editor works directly on
 * the layer or board it is given and writes to it after OK. Handlers that change list rows in code
 * raise fRebuilding or fUpdating first, so that the widgets' own signals are not taken for user
 * input.
 */
#include "shell/sheet_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

#include "controls/desktop/caption_panel.h"
#include "controls/desktop/mdi_board.h"
#include "controls/desktop/mdi_frame.h"
#include "controls/desktop/mdi_layer.h"
#include "forms/task_dialog.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/text/translator.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "shell/desktop_manager.h"
#include "shell/desktop_persistence.h"
#include "shell/sheet_icons.h"

namespace shell {

namespace {

using controls::TMDIBoard;
using controls::TMDIFrame;
using controls::TMDILayer;

// The chooser paints the current icon itself while nothing is selected (an
// image loaded from a file has no chooser position).
class TSheetIconCombo : public QComboBox {
public:
  using QComboBox::QComboBox;
  // Asked again at every paint without a selection, so a newly loaded image shows after a plain
  // update().
  std::function<QIcon()> CurrentIcon;

protected:
  void paintEvent(QPaintEvent* Event) override {
    // With a selection or without a callback the stock painting is enough; the code below covers
    // index -1, where the stock box would show no icon.
    if (currentIndex() >= 0 || !CurrentIcon) {
      QComboBox::paintEvent(Event);
      return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect content = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const QIcon icon = CurrentIcon();
    // The 16-pixel icon is centred by hand: with the field's centre at y = 12 it starts at y = 4.
    if (!icon.isNull()) icon.paint(&painter, QRect(content.left() + 2, content.center().y() - 8, 16, 16));
  }
};

constexpr int kAlwaysOnTopImage = 0;
constexpr int kOrdinaryImage = 1;

// The two images of the on-top column: a pin for always-on-top rows, a
// hollow box for the others.
QIcon OnTopImage(int Index) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
  if (Index == kAlwaysOnTopImage) {
    painter.setBrush(QColor(0xCC, 0x33, 0x33));
    painter.drawEllipse(QRectF(4, 2, 8, 8));
    painter.drawLine(QPointF(8, 10), QPointF(8, 15));
  } else {
    painter.setBrush(Qt::NoBrush);
    // The half-pixel corner puts the 1-pixel pen on whole pixels, so the antialiased outline stays
    // sharp.
    painter.drawRect(QRectF(3.5, 3.5, 9, 9));
  }
  return QIcon(pixmap);
}

// A list of rows with a text column TextWidth wide and a 24-pixel image column.
QTreeWidget* MakeRowList(QWidget* Owner, const char* Name, const QRect& Bounds, int TextWidth,
                         QAbstractItemView::SelectionMode Mode) {
  auto* list = new QTreeWidget(Owner);  // owned by Owner
  list->setObjectName(QString::fromLatin1(Name));
  list->setGeometry(Bounds);
  list->setColumnCount(2);
  list->setHeaderHidden(true);
  list->setRootIsDecorated(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(Mode);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Without this the last section would stretch over the spare width and the image column would
  // not keep its 24 pixels.
  list->header()->setStretchLastSection(false);
  list->setColumnWidth(0, TextWidth);
  list->setColumnWidth(1, 24);
  return list;
}

// Another sheet of Board than Except (the always-on-top sheet included) has
// that name under the sheet-name comparison.
bool SheetNameTaken(const TMDIBoard* Board, const TMDILayer* Except, const QString& Name) {
  // Both sides are trimmed and turned into keys before comparing, so outer blanks cannot make two
  // names differ. A null Board has no names to clash with, and a null Except leaves every sheet in
  // the comparison, as adding a sheet needs.
  const QString key = SheetNameKey(Name.trimmed());
  for (int i = 0; Board && i < Board->Count(); ++i) {
    const TMDILayer* sheet = Board->GetItem(i);
    if (sheet != Except && SheetNameKey(sheet->Caption().trimmed()) == key) return true;
  }
  return false;
}

// The manager's parent comes first if it implements the host interface, then the manager's own
// Host(). The result may be null, and the setup dialog's constructor checks for that.
IMDIManagerHost* HostOf(TMDIManager* Manager) {
  if (Manager == nullptr) return nullptr;
  if (auto* owner = dynamic_cast<IMDIManagerHost*>(Manager->parent())) return owner;
  return Manager->Host();
}

}  // namespace

// ---- Sheet editor ------------------------------------------------------------------------

TdlgLayerEdit::TdlgLayerEdit(QWidget* Owner, IMDIManagerHost* Host) : fHost(Host) {
  setObjectName(QStringLiteral("dlgLayerEdit"));
  SetCaption(QStringLiteral("Edit Sheet"));
  if (Owner) SetPopupParent(Owner->window());
  resize(336, 148);
  lbSheetName = new QLabel(QStringLiteral("Sheet name:"), this);
  lbSheetName->setObjectName(QStringLiteral("lbSheetName"));
  lbSheetName->setGeometry(8, 12, 90, 20);
  leSheetName = new QLineEdit(this);
  leSheetName->setObjectName(QStringLiteral("leSheetName"));
  leSheetName->setMaxLength(kMaxSheetNameLength);
  leSheetName->setGeometry(100, 10, 228, 23);
  lbSheetName->setBuddy(leSheetName);
  NameHint = new QLabel(this);
  NameHint->setObjectName(QStringLiteral("NameHint"));
  NameHint->setGeometry(100, 35, 228, 18);
  QFont hintFont = font();
  // The hint is one point smaller than the dialog font, 8 for a font of 9. The floor of 1 keeps
  // the size positive, as setPointSizeF demands.
  hintFont.setPointSizeF(std::max<qreal>(1, hintFont.pointSizeF() - 1));
  NameHint->setFont(hintFont);
  QPalette hintPalette = NameHint->palette();
  hintPalette.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x00));
  NameHint->setPalette(hintPalette);
  lIcon = new QLabel(QStringLiteral("Sheet icon:"), this);
  lIcon->setObjectName(QStringLiteral("lIcon"));
  lIcon->setGeometry(8, 62, 90, 20);
  auto* combo = new TSheetIconCombo(this);
  // The lookup runs at paint time through CurrentIcon(), so it follows fExternalIcon and
  // fExternalIndex as they change. Capturing the dialog holds because the combo is its child.
  combo->CurrentIcon = [this] {
    controls::TCustomImageList* images = fHost ? fHost->PageImages() : nullptr;
    return images ? images->Icon(CurrentIcon()) : QIcon();
  };
  cbIcon = combo;
  cbIcon->setObjectName(QStringLiteral("cbIcon"));
  cbIcon->setMaxVisibleItems(20);
  cbIcon->setGeometry(100, 60, 70, 24);
  lIcon->setBuddy(cbIcon);
  Browse = new QPushButton(QStringLiteral("..."), this);
  Browse->setObjectName(QStringLiteral("Browse"));
  Browse->setToolTip(QStringLiteral("Load image from file..."));
  Browse->setGeometry(174, 60, 24, 24);

  OpenDialog.DefaultExt = QStringLiteral("png");
  // BrowseClick replaces the pattern after the bar before each use; the label before it is kept.
  OpenDialog.Filter = QStringLiteral("Images|*.bmp");
  OpenDialog.Title = QStringLiteral("Load Sheet Image");
  OpenDialog.Options = {controls::ofHideReadOnly, controls::ofPathMustExist, controls::ofFileMustExist,
                        controls::ofEnableSizing};
  OpenDialog.PopupParent = this;

  connect(leSheetName, &QLineEdit::textChanged, this, [this] { OKUpdate(); });
  // The signal also comes from index changes made in code. Setup and BrowseClick raise fUpdating
  // around theirs, since IconChanged would otherwise drop the external image they are just
  // setting.
  connect(cbIcon, &QComboBox::currentIndexChanged, this, [this] {
    if (!fUpdating) IconChanged();
  });
  connect(Browse, &QPushButton::clicked, this, [this] { BrowseClick(); });
}

TdlgLayerEdit::~TdlgLayerEdit() = default;

// Fills the dialog from the values of a sheet and records them as the baseline for Modified(). A
// null Layer leaves fBoard as it is, so MakeNew has to set the board beforehand.
void TdlgLayerEdit::Setup(const QString& Caption, int Icon, const QString& FileName, TMDILayer* Layer) {
  // A changed text runs OKUpdate at once, before fBoard is taken from Layer below; FormShow
  // repeats the check with everything in place.
  leSheetName->setText(Caption);
  fInitialCaption = Caption.trimmed();
  if (Layer) fBoard = Layer->Owner();
  fInitialIcon = Icon;
  // Clearing the combo and adding its first item both move the current index, so the flag has to
  // be up before either happens.
  fUpdating = true;
  const rtl::ScopeGuard updated([this] { fUpdating = false; });
  cbIcon->clear();
  controls::TCustomImageList* images = fHost ? fHost->PageImages() : nullptr;
  const int positions = fHost ? fHost->PageImagesCount() : 0;
  // Position -1 adds a blank entry at the top, so a chooser index is the host's position plus one:
  // position 3 sits at index 4, and GetIcon subtracts the one again.
  for (int p = -1; p < positions; ++p)
    cbIcon->addItem(images && p >= 0 ? images->Icon(fHost->IndexToIcon(p)) : QIcon(), QString());
  if (FileName.isEmpty()) {
    cbIcon->setCurrentIndex(fHost ? fHost->IconToIndex(Icon) + 1 : 0);
  } else {
    fExternalIcon = true;
    fExternalIndex = Icon;
    fExternalFileName = FileName;
    // No selection makes the combo paint CurrentIcon(), which is fExternalIndex now that
    // fExternalIcon is set.
    cbIcon->setCurrentIndex(-1);
  }
}

// Gives the icon that OK would store. Without a selection it is the loaded or initial icon;
// otherwise the chooser index less the blank entry goes through the host, or is used as it stands
// when there is no host.
int TdlgLayerEdit::GetIcon() const {
  if (cbIcon->currentIndex() < 0) return CurrentIcon();
  return fHost ? fHost->IndexToIcon(cbIcon->currentIndex() - 1) : cbIcon->currentIndex() - 1;
}

// Decides whether OK is available. An empty name disables it without a message, a duplicate
// disables it and shows the hint. fLayer is left out of the comparison so that a sheet may keep
// its own name; while adding it is null and all sheets count.
void TdlgLayerEdit::OKUpdate() {
  const QString name = leSheetName->text().trimmed();
  if (name.isEmpty()) {
    OkButton()->setEnabled(false);
    NameHint->clear();
    return;
  }
  const bool taken = SheetNameTaken(fBoard, fLayer, name);
  OkButton()->setEnabled(!taken);
  if (taken)
    NameHint->setText(SheetText("DupSheetName", "Sheet with the name specified already exists"));
  else
    NameHint->clear();
}

void TdlgLayerEdit::BrowseClick() {
  const int bar = OpenDialog.Filter.indexOf(u'|');
  // Keeps the label with its bar and swaps the pattern: in "Images|*.bmp" the bar is at 6, so
  // left(7) gives "Images|". A second run yields the same text, so repeated browsing does not make
  // the filter grow.
  if (bar >= 0) OpenDialog.Filter = OpenDialog.Filter.left(bar + 1) + QStringLiteral("*.png;*.gif;*.jpeg;*.jpg;*.bmp");
  if (!ExecuteOpenDialog()) return;
  // Selecting index -1 below would otherwise run IconChanged and clear fExternalIcon again. The
  // guard lowers the flag even when loading the image throws.
  fUpdating = true;
  const rtl::ScopeGuard updated([this] { fUpdating = false; });
  // An unreadable image leaves the previous icon; the error reaches the user
  // through the application's error display.
  fExternalIndex = LoadSheetIcon(fHost, OpenDialog.FileName);
  fExternalFileName = OpenDialog.FileName;
  fExternalIcon = true;
  cbIcon->setCurrentIndex(-1);
  // When an external image was already shown the index was -1 before and setCurrentIndex changes
  // nothing, so the repaint has to be requested for the new image.
  cbIcon->update();
  OKUpdate();
}

// An entry picked in the chooser replaces an image loaded from a file; Edit then stores an empty
// file name with the sheet.
void TdlgLayerEdit::IconChanged() {
  fExternalIcon = false;
  OKUpdate();
}

bool TdlgLayerEdit::Modified() const {
  // Both names are trimmed, so adding outer blanks alone is no change.
  return leSheetName->text().trimmed() != fInitialCaption || GetIcon() != fInitialIcon;
}

void TdlgLayerEdit::FormShow() {
  TdlgBaseOkCancel::FormShow();
  OKUpdate();
}

// Changes Layer only after OK with a real difference; a cancel, an unchanged OK or a null Layer
// returns false and leaves it untouched. RenameSheetExecute relies on this to decide whether the
// working copy was modified.
bool TdlgLayerEdit::Edit(TMDILayer* Layer) {
  if (Layer == nullptr) return false;
  // Set before Setup, because filling in the name already runs the duplicate check, which must not
  // count this sheet against itself.
  fLayer = Layer;
  Setup(Layer->Caption(), Layer->Icon(), Layer->FileName(), Layer);
  if (exec() != forms::mrOk || !Modified()) return false;
  Layer->SetCaption(leSheetName->text().trimmed());
  Layer->SetIcon(GetIcon());
  Layer->SetFileName(fExternalIcon ? fExternalFileName : QString());
  return true;
}

TMDILayer* TdlgLayerEdit::MakeNew(TMDIBoard* Board, int Index) {
  SetCaption(SheetText("AddSheet", "Add Sheet"));
  fBoard = Board;
  // Asked before the dialog opens, so the user is not made to fill in a sheet that the board would
  // then refuse.
  if (Board == nullptr || !Board->CanAdd(true)) return nullptr;
  Setup(QString(), -1, QString(), nullptr);
  if (exec() != forms::mrOk) return nullptr;
  // Insert can still return null, in which case nothing is activated. A negative Index appends: on
  // a board with 4 items the sheet goes to index 4.
  TMDILayer* layer =
      Board->Insert(Index < 0 ? Board->Count() : Index, leSheetName->text().trimmed(), GetIcon(), QString());
  if (layer == nullptr) return nullptr;
  if (fExternalIcon) layer->SetFileName(fExternalFileName);
  // The position is looked up again from the layer rather than computed from Index.
  Board->SetActive(Board->IndexOf(layer));
  return layer;
}

// ---- Sheet setup ---------------------------------------------------------------------------

TdlgSetupSheets::TdlgSetupSheets(TMDIManager* Manager)
    : fManager(Manager), fHost(HostOf(Manager)), fSource(Manager ? Manager->ActiveBoard() : nullptr) {
  // A manager without an active board is refused in the same way, so the other methods use fHost
  // and fSource without null checks.
  if (fHost == nullptr || fSource == nullptr)
    throw EInvalidCast(QStringLiteral("MDIManager Owner MUST implement IMDIManagerHost"));
  // The dialog owns this copy. Cancelling simply destroys it, and the sheets of fSource stay as
  // they were.
  fTarget = TMDIBoard::CreateCopy(*fSource);

  setObjectName(QStringLiteral("dlgSetupSheets"));
  SetCaption(QStringLiteral("Setup Sheets"));
  resize(700, 420);
  Sheets = new QLabel(QStringLiteral("Sheets:"), this);
  Sheets->setObjectName(QStringLiteral("Sheets"));
  Sheets->setGeometry(8, 8, 280, 18);
  SheetList = MakeRowList(this, "SheetList", QRect(8, 28, 290, 300), 243, QAbstractItemView::SingleSelection);
  SheetList->setDragEnabled(true);
  SheetList->setAcceptDrops(true);
  SheetList->setDragDropMode(QAbstractItemView::DragDrop);
  // A double click opens the sheet editor; F2 renames in place.
  SheetList->setEditTriggers(QAbstractItemView::EditKeyPressed);

  // The %s here and the %d in the two count labels are format slots: RebuildSheetRows saves these
  // texts before RebuildWindowRows overwrites them with filled-in ones.
  Children = new QLabel(QStringLiteral("Windows of %s:"), this);
  Children->setObjectName(QStringLiteral("Children"));
  Children->setGeometry(306, 8, 386, 18);
  ChildList = MakeRowList(this, "ChildList", QRect(306, 28, 386, 270), 300, QAbstractItemView::ExtendedSelection);
  ChildList->setDragEnabled(true);
  ChildList->setDragDropMode(QAbstractItemView::DragOnly);

  OnTop = new QLabel(QStringLiteral("On top of all sheets (%d)"), this);
  OnTop->setObjectName(QStringLiteral("OnTop"));
  OnTop->setGeometry(306, 302, 200, 18);
  WindowCount = new QLabel(QStringLiteral("( Windows per sheet: %d )"), this);
  WindowCount->setObjectName(QStringLiteral("WindowCount"));
  WindowCount->setGeometry(510, 302, 182, 18);
  cbShowLayersCaptions = new QCheckBox(QStringLiteral("Show sheet captions"), this);
  cbShowLayersCaptions->setObjectName(QStringLiteral("cbShowLayersCaptions"));
  cbShowLayersCaptions->setGeometry(8, 366, 200, 20);
  cbShowLayersPreviews = new QCheckBox(QStringLiteral("Show previews for sheets"), this);
  cbShowLayersPreviews->setObjectName(QStringLiteral("cbShowLayersPreviews"));
  cbShowLayersPreviews->setGeometry(8, 388, 200, 20);
  // Though hidden, the box still carries a value: FormShow loads it from the profile and
  // ApplyExecute writes it back.
  cbShowLayersPreviews->hide();

  const auto makeAction = [this](const char* Name, const char* Text, void (TdlgSetupSheets::*Handler)()) {
    auto* action = new QAction(QString::fromLatin1(Text), this);
    action->setObjectName(QString::fromLatin1(Name));
    connect(action, &QAction::triggered, this, [this, Handler] { (this->*Handler)(); });
    return action;
  };
  AddSheet = makeAction("AddSheet", "Add...", &TdlgSetupSheets::AddSheetExecute);
  DeleteSheet = makeAction("DeleteSheet", "Delete", &TdlgSetupSheets::DeleteSheetExecute);
  RenameSheet = makeAction("RenameSheet", "Modify...", &TdlgSetupSheets::RenameSheetExecute);
  CloseWnd = makeAction("CloseWnd", "Close Window", &TdlgSetupSheets::CloseWndExecute);
  // Built apart from the others because ApplyExecute returns bool and does not fit makeAction's
  // void handler type.
  Apply = new QAction(QStringLiteral("Apply"), this);
  Apply->setObjectName(QStringLiteral("Apply"));
  connect(Apply, &QAction::triggered, this, [this] { ApplyExecute(); });
  const auto makeButton = [this](QAction* Action, const QRect& Bounds) {
    auto* button = new QPushButton(Action->text(), this);
    button->setObjectName(QStringLiteral("bt") + Action->objectName());
    button->setGeometry(Bounds);
    connect(button, &QPushButton::clicked, Action, &QAction::trigger);
    // A push button does not follow an action by itself, so the enabled state is carried over on
    // each change. The caption is copied once, at creation.
    connect(Action, &QAction::changed, button, [button, Action] { button->setEnabled(Action->isEnabled()); });
    return button;
  };
  makeButton(AddSheet, QRect(8, 334, 90, 25));
  makeButton(DeleteSheet, QRect(104, 334, 90, 25));
  makeButton(RenameSheet, QRect(200, 334, 98, 25));
  makeButton(CloseWnd, QRect(592, 326, 100, 25));
  // The position is a placeholder; resizeEvent moves the button beside OK.
  fApplyButton = makeButton(Apply, QRect(0, 0, 75, 25));

  // OK applies first; a refused apply keeps the dialog open.
  SetModalResult(OkButton(), forms::mrNone);
  connect(OkButton(), &QPushButton::clicked, this, [this] {
    if (ApplyExecute()) done(forms::mrOk);
  });

  // Key presses arrive at the list itself, mouse and drag events at its viewport, so both are
  // watched.
  for (QTreeWidget* list : {SheetList, ChildList}) {
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
  }
  connect(SheetList, &QTreeWidget::currentItemChanged, this, [this] {
    if (!fRebuilding) RebuildWindowRows(FocusedLayer());
  });
  // itemChanged reports icons and texts set in code as well as typed ones. fRebuilding filters out
  // the rebuilds, and the column test the sheet icon.
  connect(SheetList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Item, int Column) {
    if (!fRebuilding && Column == 0) SheetRenamedInPlace(SheetList->indexOfTopLevelItem(Item));
  });
  connect(SheetList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int Column) {
    if (RenameSheet->isEnabled() && Column != 1) RenameSheetExecute();
  });
  // Switching a box back does not clear fModified, since other edits may have raised it.
  connect(cbShowLayersCaptions, &QCheckBox::toggled, this, [this] {
    if (CheckBoxesDiffer()) fModified = true;
  });
  connect(cbShowLayersPreviews, &QCheckBox::toggled, this, [this] {
    if (CheckBoxesDiffer()) fModified = true;
  });
  // Attached last, when the copy and the lists that MDIChanged works on exist.
  fManager->Attach(this);
}

TdlgSetupSheets::~TdlgSetupSheets() {
  // Detached first, so that no closed window is reported while the rows and the copy are being
  // taken down.
  fManager->Detach(this);
  // The rows point into the copy: they go first.
  ChildList->clear();
  SheetList->clear();
}

std::unique_ptr<TdlgLayerEdit> TdlgSetupSheets::CreateLayerEdit() {
  return forms::CreateForm<TdlgLayerEdit>(this, fHost);
}

// The base call comes first, and the positions are read after it. With OK at x = 500 and Cancel at
// 600, Apply goes to 2 * 500 - 600 = 400.
void TdlgSetupSheets::resizeEvent(QResizeEvent* Event) {
  TdlgBaseOkCancel::resizeEvent(Event);
  // Apply stands left of OK, at the same distance as OK from Cancel.
  fApplyButton->move(2 * OkButton()->x() - CancelButtonControl()->x(), OkButton()->y());
}

// Compares the boxes with the stored options. Without settings or a profile, previews count as on,
// the same default FormShow uses.
bool TdlgSetupSheets::CheckBoxesDiffer() const {
  foundation::THBSettingsManager* settings = foundation::HBSettings();
  const foundation::THBProfile* profile = settings ? settings->Profile() : nullptr;
  const bool previews = profile ? profile->ShowLayerPreviews : true;
  return cbShowLayersCaptions->isChecked() != fHost->ShowLayerCaptions() ||
         cbShowLayersPreviews->isChecked() != previews;
}

void TdlgSetupSheets::FormShow() {
  TdlgBaseOkCancel::FormShow();
  foundation::THBSettingsManager* settings = foundation::HBSettings();
  const foundation::THBProfile* profile = settings ? settings->Profile() : nullptr;
  {
    // Without the blockers, setting the first box would run CheckBoxesDiffer while the second
    // still has its old state, and the dialog could open already marked as modified.
    const QSignalBlocker a(cbShowLayersCaptions), b(cbShowLayersPreviews);
    cbShowLayersCaptions->setChecked(fHost->ShowLayerCaptions());
    cbShowLayersPreviews->setChecked(profile ? profile->ShowLayerPreviews : true);
  }
  RebuildSheetRows();
  // Active() is a board index: active sheet 3 is row 2. An index of 0 gives row -1, which selects
  // nothing.
  SelectSheetRow(fTarget->Active() - 1);
  ActionsUpdate();
}

// Recreates the sheet rows from the working copy and recounts the on-top windows. No row is
// current afterwards, so callers select one, which also refreshes the window list.
void TdlgSetupSheets::RebuildSheetRows() {
  // The labels' design texts are the formats, taken before their first use.
  if (fChildListHeader.isEmpty()) {
    fChildListHeader = Children->text();
    fWindowCount = WindowCount->text();
    fOnTopCount = OnTop->text();
  }
  // Each item joins the list before its text is set, so every setText and setIcon below fires
  // itemChanged, which must not be handled as a rename.
  fRebuilding = true;
  const rtl::ScopeGuard done([this] { fRebuilding = false; });
  fFixedChildCount = fTarget->GetItem(0) ? fTarget->GetItem(0)->Count() : 0;
  SheetList->clear();
  controls::TCustomImageList* images = fHost->PageImages();
  // Starts at 1 because sheet 0, the always-on-top one, is not offered as a row.
  for (int i = 1; i < fTarget->Count(); ++i) {
    const TMDILayer* sheet = fTarget->GetItem(i);
    auto* item = new QTreeWidgetItem(SheetList);
    item->setText(0, sheet->Caption());
    if (images) item->setIcon(1, images->Icon(sheet->Icon()));
    item->setFlags(item->flags() | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEditable);
  }
}

// Makes Row the single selected sheet and shows its windows; a row out of range is ignored. The
// signal handler is held off and the rebuild called directly, so it happens once, even if the row
// was current already.
void TdlgSetupSheets::SelectSheetRow(int Row) {
  QTreeWidgetItem* item = SheetList->topLevelItem(Row);
  if (item == nullptr) return;
  {
    fRebuilding = true;
    const rtl::ScopeGuard done([this] { fRebuilding = false; });
    SheetList->clearSelection();
    SheetList->setCurrentItem(item);
    item->setSelected(true);
  }
  RebuildWindowRows(fTarget->GetItem(Row + 1));
}

int TdlgSetupSheets::FocusedSheetRow() const {
  QTreeWidgetItem* item = SheetList->currentItem();
  return item ? SheetList->indexOfTopLevelItem(item) : -1;
}

TMDILayer* TdlgSetupSheets::FocusedLayer() const {
  const int row = FocusedSheetRow();
  return row >= 0 ? fTarget->GetItem(row + 1) : nullptr;
}

// Turns a window row into a frame of the working copy. With fFixedChildCount at 2, row 1 is frame
// 1 of sheet 0 and row 5 is frame 3 of the focused sheet. The answer is right only while
// fFixedChildCount equals the number of frames on sheet 0.
TMDIFrame* TdlgSetupSheets::FrameOfRow(int Row) const {
  if (Row < 0) return nullptr;
  if (Row < fFixedChildCount) return fTarget->GetItem(0)->GetItem(Row);
  TMDILayer* layer = FocusedLayer();
  return layer ? layer->GetItem(Row - fFixedChildCount) : nullptr;
}

// Layer must be the focused sheet: it supplies the header text, while FillWindowRows takes the
// frames from FocusedLayer(). Null just empties the list and updates the actions.
void TdlgSetupSheets::RebuildWindowRows(TMDILayer* Layer) {
  ChildList->clear();
  if (Layer == nullptr) {
    ActionsUpdate();
    return;
  }
  Children->setText(rtl::Format(fChildListHeader, Layer->DisplayName()));
  FillWindowRows();
  const int rows = ChildList->topLevelItemCount();
  WindowCount->setText(rtl::Format(fWindowCount, rows - fFixedChildCount));
  OnTop->setText(rtl::Format(fOnTopCount, fFixedChildCount));
  SheetList->viewport()->update();
  // Prefers the sheet's own first window: with 2 on-top rows out of 5 that is row 2. If the sheet
  // has no windows of its own, row 0 is taken.
  if (rows > 0) SelectWindowRow(fFixedChildCount < rows ? fFixedChildCount : 0);
  ActionsUpdate();
}

// Lists the on-top frames and then the focused sheet's, in the order FrameOfRow expects. It leaves
// labels and selection alone, so that ToggleOnTop can choose the row itself.
void TdlgSetupSheets::FillWindowRows() {
  ChildList->clear();
  TMDILayer* layer = FocusedLayer();
  const int count = fFixedChildCount + (layer ? layer->Count() : 0);
  for (int row = 0; row < count; ++row) {
    const TMDIFrame* frame = FrameOfRow(row);
    auto* item = new QTreeWidgetItem(ChildList);
    item->setText(0, CaptionWithoutInstance(frame->Caption()));
    if (frame->Images()) item->setIcon(0, frame->Images()->Icon(frame->ImageIndex()));
    const bool onTop = row < fFixedChildCount;
    item->setIcon(1, OnTopImage(onTop ? kAlwaysOnTopImage : kOrdinaryImage));
    if (onTop)
      for (int c = 0; c < 2; ++c) item->setBackground(c, QColor(0xD3, 0xD3, 0xD3));
  }
  ChildList->viewport()->update();
}

void TdlgSetupSheets::SelectWindowRow(int Row) {
  QTreeWidgetItem* item = ChildList->topLevelItem(Row);
  if (item == nullptr) return;
  ChildList->clearSelection();
  ChildList->setCurrentItem(item);
  item->setSelected(true);
}

void TdlgSetupSheets::AddSheetExecute() {
  const int row = FocusedSheetRow();
  // The new sheet goes right after the focused one: row 2 is board index 3, so it is inserted at 4
  // and appears as row 3. With no focused row it takes index 1, the first place after the on-top
  // sheet.
  TMDILayer* made = fManager->AppendLayer(fTarget.get(), row >= 0 ? row + 2 : 1);
  if (made == nullptr) return;
  RebuildSheetRows();
  SelectSheetRow(row >= 0 ? row + 1 : 0);
  fModified = true;
  ActionsUpdate();
}

void TdlgSetupSheets::DeleteSheetExecute() {
  const int row = FocusedSheetRow();
  TMDILayer* layer = FocusedLayer();
  if (layer == nullptr) return;
  const QString text =
      rtl::Format(SheetText("DeleteSheet", "Delete sheet '%s' and close all windows on it?"), layer->DisplayName());
  if (forms::TaskMessageDlgFor(this, text, forms::mtConfirmation, {forms::mrYes, forms::mrNo}, 0, forms::mrNo, nullptr,
                               QString()) != forms::mrYes)
    return;
  // The index is taken before the deletion, after which the next sheet stands at the same place.
  int index = row + 1;
  fTarget->Delete(index);
  RebuildSheetRows();
  // Deleting the last sheet moves the focus back by one: of 4 board items index 3 goes, Count() is
  // 3, index becomes 2 and row 1 is selected.
  if (index >= fTarget->Count()) index = fTarget->Count() - 1;
  SelectSheetRow(index - 1);
  fModified = true;
  ActionsUpdate();
}

void TdlgSetupSheets::RenameSheetExecute() {
  TMDILayer* layer = FocusedLayer();
  if (layer == nullptr) return;
  const std::unique_ptr<TdlgLayerEdit> editor = CreateLayerEdit();
  if (!editor->Edit(layer)) return;
  if (QTreeWidgetItem* item = SheetList->currentItem()) {
    // A changed caption fires itemChanged here, so SheetRenamedInPlace runs too; it finds the
    // layer already carrying this name and just rebuilds the window rows.
    item->setText(0, layer->Caption());
    if (controls::TCustomImageList* images = fHost->PageImages()) item->setIcon(1, images->Icon(layer->Icon()));
  }
  fModified = true;
  Children->setText(rtl::Format(fChildListHeader, layer->DisplayName()));
  ActionsUpdate();
}

// Takes over a caption typed into the list. The text is trimmed and cut to kMaxSheetNameLength
// before it is checked, so what is stored can differ from what was typed.
void TdlgSetupSheets::SheetRenamedInPlace(int Row) {
  TMDILayer* layer = fTarget->GetItem(Row + 1);
  QTreeWidgetItem* item = SheetList->topLevelItem(Row);
  if (layer == nullptr || item == nullptr) return;
  const QString name = item->text(0).trimmed().left(kMaxSheetNameLength);
  // The editor's rules: no empty name and none another sheet has.
  const bool accepted = !name.isEmpty() && !SheetNameTaken(fTarget.get(), layer, name);
  if (accepted && name != layer->Caption()) {
    layer->SetCaption(name);
    fModified = true;
  }
  {
    fRebuilding = true;
    const rtl::ScopeGuard done([this] { fRebuilding = false; });
    // Writes back what the layer holds: the cleaned name if it was accepted, the old one if it was
    // refused. The flag keeps this from calling the method again.
    item->setText(0, layer->Caption());
  }
  RebuildWindowRows(FocusedLayer());
}

void TdlgSetupSheets::ActionsUpdate() {
  const bool focused = FocusedSheetRow() >= 0;
  // At least two rows are required, so deleting always leaves one ordinary sheet.
  DeleteSheet->setEnabled(focused && SheetList->topLevelItemCount() >= 2);
  RenameSheet->setEnabled(focused);
  CloseWnd->setEnabled(!ChildList->selectedItems().isEmpty());
  Apply->setEnabled(fModified);
}

// Acts on the current row, not on the whole selection. The frame is looked up before anything
// moves, because the row mapping depends on fFixedChildCount.
void TdlgSetupSheets::ToggleOnTop() {
  QTreeWidgetItem* current = ChildList->currentItem();
  TMDILayer* layer = FocusedLayer();
  if (current == nullptr || layer == nullptr) return;
  const int row = ChildList->indexOfTopLevelItem(current);
  TMDIFrame* frame = FrameOfRow(row);
  if (frame == nullptr) return;
  TMDILayer* onTop = fTarget->GetItem(0);
  int movedRow;
  if (row < fFixedChildCount) {
    onTop->RemoveFrame(frame);
    // Going to the front of the sheet puts the window directly below the on-top rows. With 3 on
    // top, toggling row 1 lowers the count to 2 and the window reappears as row 2.
    layer->InsertFrame(0, frame);
    --fFixedChildCount;
    movedRow = fFixedChildCount;
  } else {
    layer->RemoveFrame(frame);
    // Appended to sheet 0, the window becomes the last on-top row: with 3 on top, toggling row 6
    // raises the count to 4 and it lands on row 3.
    onTop->InsertFrame(onTop->Count(), frame);
    ++fFixedChildCount;
    movedRow = fFixedChildCount - 1;
  }
  FillWindowRows();
  SelectWindowRow(movedRow);
  fModified = true;
  WindowCount->setText(rtl::Format(fWindowCount, ChildList->topLevelItemCount() - fFixedChildCount));
  OnTop->setText(rtl::Format(fOnTopCount, fFixedChildCount));
  ActionsUpdate();
}

// The focused row is no target, since the dragged sheet or the dragged windows are already there.
// Dragging windows also needs a selection.
bool TdlgSetupSheets::CanDropOn(int Row, bool FromSheets) const {
  if (Row < 0 || Row >= SheetList->topLevelItemCount() || Row == FocusedSheetRow()) return false;
  return FromSheets || !ChildList->selectedItems().isEmpty();
}

void TdlgSetupSheets::DropOn(int Row, bool FromSheets) {
  if (!CanDropOn(Row, FromSheets)) return;
  const int focused = FocusedSheetRow();
  if (FromSheets) {
    // Both rows become board indexes by adding one, so sheet 0 keeps its place.
    fTarget->MoveTo(focused + 1, Row + 1);
    RebuildSheetRows();
    fRebuilding = true;
    {
      const rtl::ScopeGuard done([this] { fRebuilding = false; });
      QTreeWidgetItem* item = SheetList->topLevelItem(Row);
      SheetList->setCurrentItem(item);
      item->setSelected(true);
    }
    RebuildWindowRows(FocusedLayer());
  } else {
    TMDILayer* from = fTarget->GetItem(focused + 1);
    TMDILayer* to = fTarget->GetItem(Row + 1);
    // Runs from the bottom up so that a window leaving the sheet does not shift the indexes still
    // to be visited. Stopping at fFixedChildCount leaves on-top windows where they are, even when
    // they are selected.
    for (int row = ChildList->topLevelItemCount() - 1; row >= fFixedChildCount; --row)
      if (ChildList->topLevelItem(row)->isSelected()) from->GetItem(row - fFixedChildCount)->SetLayer(to);
    RebuildWindowRows(from);
  }
  fModified = true;
  ActionsUpdate();
}

void TdlgSetupSheets::CloseWndExecute() {
  // Goes from the last row to the first, so each removal leaves the rows still ahead mapped
  // correctly.
  for (int row = ChildList->topLevelItemCount() - 1; row >= 0; --row) {
    if (!ChildList->topLevelItem(row)->isSelected()) continue;
    TMDIFrame* frame = FrameOfRow(row);
    // Lowered after the lookup: with 2 on-top windows, lowering it first would make row 1 point at
    // the first window of the sheet.
    if (row < fFixedChildCount) --fFixedChildCount;
    delete frame;
  }
  RebuildWindowRows(FocusedLayer());
  fModified = true;
  ActionsUpdate();
}

// Stops at the first sheet over the limit, focuses it and tells the user; 200 windows pass, 201 do
// not. Sheet 0 is checked as well but has no row to focus.
bool TdlgSetupSheets::CheckWindowLimits() {
  for (int i = 0; i < fTarget->Count(); ++i) {
    const TMDILayer* sheet = fTarget->GetItem(i);
    if (sheet->Count() <= kMaxWindowsOnApply) continue;
    if (i > 0) SelectSheetRow(i - 1);
    const QString text = rtl::Format(SheetText("WindowLimit", "No more than %d windows can be on '%s' sheet"),
                                     kMaxWindowsOnApply, sheet->DisplayName());
    forms::TaskMessageDlgFor(this, text, forms::mtInformation, {forms::mrClose}, 0, 0, nullptr,
                             SheetText("RearrangeWindows",
                                             "Move excessive windows to another sheets or close unnecessary."));
    return false;
  }
  return true;
}

// Brings the working copy to the real board. Returns true when there is nothing to apply, so that
// OK can close the dialog, and false when a sheet is over the limit.
bool TdlgSetupSheets::ApplyExecute() {
  if (!fModified) return true;
  fHost->SetShowLayerCaptions(cbShowLayersCaptions->isChecked());
  if (foundation::THBSettingsManager* settings = foundation::HBSettings())
    if (foundation::THBProfile* profile = settings->Profile()) profile->ShowLayerPreviews = cbShowLayersPreviews->isChecked();
  if (!CheckWindowLimits()) {
    setResult(forms::mrNone);
    return false;
  }
  fManager->BeginCurtain(mdiRegular);
  // Ends the curtain on every way out, also when Assign throws.
  const rtl::ScopeGuard curtain([this] { fManager->EndCurtain(); });
  fSource->Assign(*fTarget);
  for (int i = 0; i < fTarget->Count(); ++i) {
    const TMDILayer* sheet = fTarget->GetItem(i);
    for (int k = 0; k < sheet->Count(); ++k) {
      TMDIFrame* copy = sheet->GetItem(k);
      // Matches each copied frame to its real one through the child window and takes over the real
      // caption, so the copy agrees with the desktop for further editing. Frames without a match
      // keep theirs.
      if (const TMDIFrame* real = fSource->FindFrame(controls::RealChild(copy->Child()))) copy->SetCaption(real->Caption());
    }
  }
  fManager->UpdateLayers();
  ChildList->viewport()->update();
  // Cleared only after the board was assigned; an exception before this leaves the changes marked
  // as pending.
  fModified = false;
  ActionsUpdate();
  return true;
}

// Drops a window from the copy when the real one closes while the dialog is open. The event gives
// positions on fSource, so the frame must still be there when it arrives. fModified stays as it
// is, since this is no edit by the user.
void TdlgSetupSheets::MDIChanged(const controls::TMDIEvent& Event) {
  if (Event.Event != controls::TMDIEventType::mdiFrameClosed) return;
  // A negative board number is let through; any other must be that of the edited board.
  if (Event.Board >= 0 && Event.Board != fSource->Index()) return;
  const TMDILayer* sheet = fSource->GetItem(Event.Layer);
  const TMDIFrame* closed = sheet ? sheet->GetItem(Event.Frame) : nullptr;
  if (closed == nullptr || closed->Child() == nullptr) return;
  TMDIFrame* copy = fTarget->FindFrame(controls::RealChild(closed->Child()));
  // The window may be gone from the copy already, for example after CloseWndExecute.
  if (copy == nullptr) return;
  TMDILayer* copySheet = copy->Layer();
  // The window list shows the focused sheet and sheet 0, so a window closed on another sheet needs
  // no rebuild.
  const bool rebuild = copySheet == FocusedLayer() || copySheet == fTarget->GetItem(0);
  if (copySheet == fTarget->GetItem(0)) --fFixedChildCount;
  // The rows name the copy's frames: they go before the frame does.
  if (rebuild) ChildList->clear();
  delete copy;
  if (rebuild) RebuildWindowRows(FocusedLayer());
}

bool TdlgSetupSheets::eventFilter(QObject* Watched, QEvent* Event) {
  const bool sheetList = Watched == SheetList || Watched == SheetList->viewport();
  const bool childList = Watched == ChildList || Watched == ChildList->viewport();
  if (!sheetList && !childList) return TdlgBaseOkCancel::eventFilter(Watched, Event);
  switch (Event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(Event);
      // Other modifier bits, such as the keypad one, are masked out so that they do not spoil the
      // exact comparisons below.
      const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
      if (key->key() == Qt::Key_Space && mods == Qt::NoModifier) {
        ToggleOnTop();
        return true;
      }
      if (key->key() == Qt::Key_A && mods == Qt::ControlModifier) {
        // Ctrl+A selects all windows from either list, as SheetList takes a single selection.
        ChildList->selectAll();
        ActionsUpdate();
        return true;
      }
      break;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(Event);
      // Clicks with Shift, Ctrl or Alt pass on to the list, which needs them for extended
      // selection.
      if (childList && Watched == ChildList->viewport() && mouse->button() == Qt::LeftButton &&
          (mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::NoModifier) {
        const QModelIndex index = ChildList->indexAt(mouse->position().toPoint());
        if (index.isValid() && index.column() == 1) {
          // ToggleOnTop reads the current item, so the clicked row has to become current first.
          // Consuming the press keeps the list from handling it again after the rows were rebuilt.
          ChildList->setCurrentIndex(index);
          ToggleOnTop();
          return true;
        }
      }
      break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      if (Watched != SheetList->viewport()) break;
      // The enter and move events both derive from QDropEvent, so one cast serves the two cases.
      auto* drag = static_cast<QDropEvent*>(Event);
      const bool fromSheets = drag->source() == SheetList;
      const bool known = fromSheets || drag->source() == ChildList;
      // Empty space below the rows gives a null item and thus row -1, which CanDropOn refuses.
      const int row = SheetList->indexOfTopLevelItem(SheetList->itemAt(drag->position().toPoint()));
      // Entering is accepted for a drag from either list whatever the row, because Qt sends no
      // move events after a refused enter. The row is judged on each move.
      if (known && (Event->type() == QEvent::DragEnter || CanDropOn(row, fromSheets))) drag->acceptProposedAction();
      else drag->ignore();
      return true;
    }
    case QEvent::Drop: {
      if (Watched != SheetList->viewport()) break;
      auto* drop = static_cast<QDropEvent*>(Event);
      const bool fromSheets = drop->source() == SheetList;
      const int row = SheetList->indexOfTopLevelItem(SheetList->itemAt(drop->position().toPoint()));
      // A drop from any other source changes nothing. DropOn checks the row once more itself, so a
      // drop on an unsuitable row has no effect either.
      if (fromSheets || drop->source() == ChildList) DropOn(row, fromSheets);
      // The lists' own drop would move items; the rows are rebuilt instead.
      drop->setDropAction(Qt::IgnoreAction);
      drop->accept();
      return true;
    }
    default:
      break;
  }
  return TdlgBaseOkCancel::eventFilter(Watched, Event);
}

}  // namespace shell
