/*
 * Lets a user rebind the hot keys of a main menu. Edits go into a key map copied out of the menu
 * and reach the menu again only through Save. SetMainMenu builds the map and the list of top-level
 * menus, choosing one fills the tree with its commands, and focusing a row hands that command's
 * code to an event filter on the edit, which turns key presses into codes. Every change of code is
 * checked against a process-wide list of reserved codes and the rest of the map, and the outcome
 * is shown as a colour and a message. Reserved codes must be registered before rows are filled, or
 * they are not coloured.
 */
#include "shell/key_map_editor.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "rtl/format.h"

namespace shell {

using controls::IsShortCutComplete;
using controls::ShortCutToText;
namespace vk = controls::detail;

// ---- The capture ----

TShortCutEditHook::~TShortCutEditHook() { SetEditor(nullptr); }

void TShortCutEditHook::SetEditor(QLineEdit* Value) {
  // Setting the same edit again must not reinstall the filter; otherwise the old edit is released
  // first, so one edit at a time feeds the capture.
  if (fEditor == Value) return;
  if (fEditor) fEditor->removeEventFilter(this);
  fEditor = Value;
  if (fEditor) fEditor->installEventFilter(this);
}

// Starts a new capture from Value. The base is set before SetCode runs, so the two codes agree
// there and the modified flag stays down. A Value equal to the current code returns at once and
// leaves edit, base and flag as they are.
void TShortCutEditHook::SetShortCut(TShortCut Value) {
  if (Value == fShortCut) return;
  fModified = false;
  fBase = Value;
  SetCode(Value, true);
}

// Keeps finished codes and half-pressed chords apart. An incomplete code goes to fProposed and
// puts fShortCut back to the base, so an abandoned chord never counts as a choice. With base
// Ctrl+A and Ctrl+B captured, pressing Shift alone proposes Shift and returns fShortCut to Ctrl+A.
void TShortCutEditHook::SetCode(TShortCut Code, bool Complete) {
  if (Complete == fComplete && Code == (Complete ? fShortCut : fProposed)) return;
  fComplete = Complete;
  if (Complete) {
    fShortCut = Code;
  } else {
    fProposed = Code;
    fShortCut = fBase;
  }
  if (fEditor) {
    // The lock is held while the text is written, so a nested SetCode cannot report a change; the
    // previous lock value is restored, not simply cleared.
    const bool locked = std::exchange(fLock, true);
    fEditor->setText(ShortCutToText(Shown()));
    fEditor->selectAll();
    fLock = locked;
  }
  // The flag is only raised here; going back to the base code does not lower it, a new SetShortCut
  // does.
  if (fShortCut != fBase) fModified = true;
  if (!fLock && OnChange) OnChange(this);
}

namespace {

// NoModifier means an ordinary key. The filter uses the result both as that test and as the bit to
// add or remove.
Qt::KeyboardModifiers ModifierOfKey(uint16_t Key) {
  switch (Key) {
    case vk::vkShift: return Qt::ShiftModifier;
    case vk::vkControl: return Qt::ControlModifier;
    case vk::vkMenu: return Qt::AltModifier;
    default: return Qt::NoModifier;
  }
}

}  // namespace

bool TShortCutEditHook::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != fEditor) return QObject::eventFilter(Watched, Event);
  const QEvent::Type type = Event->type();
  if (type == QEvent::FocusOut) {
    // Leaving the edit in mid-chord drops the proposal and shows the last finished code again.
    SetCode(fShortCut, true);
    return false;
  }
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
  auto* key = static_cast<QKeyEvent*>(Event);
  const Qt::KeyboardModifiers held = key->modifiers();
  // Tab and Shift+Tab move the focus as in every other field of the dialog.
  if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
      !(held & (Qt::ControlModifier | Qt::AltModifier)))
    return false;
  // A key that is some command's hot key is being captured, not run.
  if (type == QEvent::ShortcutOverride) {
    // Accepting the override makes Qt deliver the key as a normal key press instead of firing the
    // shortcut; the capture itself happens on that press.
    key->accept();
    return true;
  }
  const uint16_t code = vk::VirtualKey(key->key(), held);
  const Qt::KeyboardModifiers modifier = ModifierOfKey(code);
  // Enter and Esc belong to the capture, not to the dialog's buttons.
  if (code == 0) return true;
  if (code == vk::vkReturn) {
    fEditor->selectAll();
    return true;
  }
  if (code == vk::vkEscape) {
    // Esc cancels a pending chord, while a code already finished stays.
    SetCode(fShortCut, true);
    return true;
  }
  if (type == QEvent::KeyPress) {
    // The modifier being pressed is added by hand because the event's own modifiers may not
    // include it yet. Ctrl, then Shift, then K proposes Ctrl, then Ctrl+Shift, and finishes as
    // Ctrl+Shift+K.
    if (modifier != Qt::NoModifier)
      SetCode(controls::ShortCutOf(0, vk::ShiftOf(held | modifier)), false);
    else
      SetCode(controls::ShortCutOf(code, vk::ShiftOf(held)), true);
    return true;
  }
  // Releasing a modifier shortens a pending chord: Ctrl+Shift becomes Ctrl when Shift goes up.
  // After a finished code fComplete is true, so letting go of the keys does not erase it.
  if (modifier != Qt::NoModifier && !fComplete) SetCode(controls::ShortCutOf(0, vk::ShiftOf(held & ~modifier)), false);
  return false;
}

// ---- The reserved hot keys ----

namespace {

struct TReservedShortCut {
  TShortCut Code;
  QString Caption;
};

// One list for the whole process, null until the first registration, so readers must test the
// pointer.
std::unique_ptr<QList<TReservedShortCut>>& ReservedShortCuts() {
  static std::unique_ptr<QList<TReservedShortCut>> list;
  return list;
}

// These go through QColor::fromRgba, which honours alpha, so the leading FF is needed for an
// opaque colour. Conflicts use a darker green for the message than for the row.
constexpr uint32_t kWarningColor = 0xFFFF0000;
constexpr uint32_t kConflictColor = 0xFF00FF00;
constexpr uint32_t kConflictTextColor = 0xFF008000;
constexpr uint32_t kSelectedRowColor = 0xFFF5F5F5;
constexpr int kCommandColumnWidth = 177;
constexpr int kHotKeyColumnWidth = 84;
constexpr int kRowHeight = 23;

// Selected rows keep their hot-key colours on a light background.
class TCommandRowDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QStyleOptionViewItem option(Option);
    if (option.state & QStyle::State_Selected) {
      Painter->fillRect(option.rect, QColor::fromRgba(kSelectedRowColor));
      // With the selected state left on, the base class would paint the text in the highlight
      // colour and hide the item's own foreground.
      option.state &= ~QStyle::State_Selected;
    }
    QStyledItemDelegate::paint(Painter, option, Index);
  }

  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    // Height is fixed whatever the icon or font, which fits the tree's uniform row heights.
    return {QStyledItemDelegate::sizeHint(Option, Index).width(), kRowHeight};
  }
};

class TCommandRow : public QTreeWidgetItem {
public:
  using QTreeWidgetItem::QTreeWidgetItem;
  TMenuItemNodeData Data;
};

// The cast is unchecked, so the tree may hold only TCommandRow items; AddRows creates them. Null
// stays null.
TCommandRow* RowOf(QTreeWidgetItem* Item) { return static_cast<TCommandRow*>(Item); }

}  // namespace

void TfrKeyMapEditor::RegisterReservedShortCut(TShortCut Code, const QString& Caption) {
  auto& list = ReservedShortCuts();
  if (!list) list = std::make_unique<QList<TReservedShortCut>>();
  // The first caption registered for a code wins, so several editors can register the same codes
  // without duplicates.
  for (const TReservedShortCut& r : *list)
    if (r.Code == Code) return;
  list->append({Code, Caption});
}

void TfrKeyMapEditor::CleanupReservedShortCuts() {
  if (auto& list = ReservedShortCuts()) list->clear();
}

// Caption may be null and is written only when the code is found.
bool TfrKeyMapEditor::IsReservedShortCut(TShortCut Code, QString* Caption) {
  if (const auto& list = ReservedShortCuts())
    for (const TReservedShortCut& r : *list)
      if (r.Code == Code) {
        if (Caption) *Caption = r.Caption;
        return true;
      }
  return false;
}

// ---- The frame ----

TfrKeyMapEditor::TfrKeyMapEditor(QWidget* Parent) : forms::TfrBase(Parent), fMap(std::make_unique<TKeyMap>()) {
  setObjectName(QStringLiteral("frKeyMapEditor"));
  auto* layout = new QVBoxLayout(this);

  // Named key maps are not kept: the scheme row stays hidden.
  auto* schemeRow = new QHBoxLayout;
  lbScheme = new QLabel(QStringLiteral("Scheme:"), this);
  cbScheme = new QComboBox(this);
  lbScheme->hide();
  cbScheme->hide();
  schemeRow->addWidget(lbScheme);
  schemeRow->addWidget(cbScheme, 1);
  layout->addLayout(schemeRow);

  auto* commandsRow = new QHBoxLayout;
  auto* lbCommands = new QLabel(QStringLiteral("Commands:"), this);
  cbCommands = new QComboBox(this);
  cbCommands->setObjectName(QStringLiteral("cbCommands"));
  cbCommands->setMaxVisibleItems(50);
  lbCommands->setBuddy(cbCommands);
  commandsRow->addWidget(lbCommands);
  commandsRow->addWidget(cbCommands, 1);
  layout->addLayout(commandsRow);

  vtCommands = new QTreeWidget(this);
  vtCommands->setObjectName(QStringLiteral("vtCommands"));
  vtCommands->setColumnCount(2);
  vtCommands->setHeaderHidden(true);
  vtCommands->setSelectionBehavior(QAbstractItemView::SelectRows);
  vtCommands->setSelectionMode(QAbstractItemView::SingleSelection);
  vtCommands->setAllColumnsShowFocus(true);
  // Together with expandAll in FillTree this keeps every submenu open, since the user cannot
  // collapse a row.
  vtCommands->setItemsExpandable(false);
  vtCommands->setUniformRowHeights(true);
  // A view does not own its delegate; the parent given here is what frees it.
  vtCommands->setItemDelegate(new TCommandRowDelegate(vtCommands));
  {
    // The row behind the cells is painted by the view itself.
    QPalette palette = vtCommands->palette();
    palette.setColor(QPalette::Highlight, QColor::fromRgba(kSelectedRowColor));
    palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
    vtCommands->setPalette(palette);
  }
  vtCommands->header()->setStretchLastSection(false);
  vtCommands->header()->setSectionResizeMode(0, QHeaderView::Interactive);
  vtCommands->header()->setSectionResizeMode(1, QHeaderView::Fixed);
  vtCommands->setColumnWidth(0, kCommandColumnWidth);
  vtCommands->setColumnWidth(1, kHotKeyColumnWidth);
  layout->addWidget(vtCommands, 1);

  auto* keyRow = new QHBoxLayout;
  lbHotKey = new QLabel(QStringLiteral("Hot key:"), this);
  edCombination = new QLineEdit(this);
  edCombination->setObjectName(QStringLiteral("edCombination"));
  // Typing never edits the text directly; the hook writes it from the captured code.
  edCombination->setReadOnly(true);
  lbHotKey->setBuddy(edCombination);
  Assign = new QPushButton(QStringLiteral("Assign"), this);
  Assign->setObjectName(QStringLiteral("Assign"));
  Clear = new QPushButton(QStringLiteral("Clear"), this);
  Clear->setObjectName(QStringLiteral("Clear"));
  keyRow->addWidget(lbHotKey);
  keyRow->addWidget(edCombination, 1);
  keyRow->addWidget(Assign);
  keyRow->addWidget(Clear);
  layout->addLayout(keyRow);

  Description = new QLabel(this);
  Description->setObjectName(QStringLiteral("Description"));
  Description->setWordWrap(true);
  Description->hide();
  ShowWarning(QString(), QColor::fromRgba(kWarningColor));
  layout->addWidget(Description);

  auto* resetRow = new QHBoxLayout;
  ResetAll = new QPushButton(QStringLiteral("Reset All Hot Keys"), this);
  ResetAll->setObjectName(QStringLiteral("ResetAll"));
  resetRow->addStretch(1);
  resetRow->addWidget(ResetAll);
  layout->addLayout(resetRow);

  // Nothing can be assigned until RowFocused finds a row with an action; it switches these same
  // four widgets.
  Assign->setEnabled(false);
  Clear->setEnabled(false);
  edCombination->setEnabled(false);
  lbHotKey->setEnabled(false);

  fHook = new TShortCutEditHook(this);
  fHook->SetEditor(edCombination);
  fHook->OnChange = [this](TShortCutEditHook* Hook) { CheckShortCut(fSelectedKey, Hook->Shown(), true); };

  connect(cbCommands, &QComboBox::currentIndexChanged, this, [this] {
    FillTree();
    if (QTreeWidgetItem* first = vtCommands->topLevelItem(0)) {
      vtCommands->scrollToItem(first);
      vtCommands->setFocus();
      // Making the row current raises currentItemChanged, and through it RowFocused loads the
      // command's code.
      vtCommands->setCurrentItem(first);
    }
  });
  connect(vtCommands, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* Current, QTreeWidgetItem*) { RowFocused(Current); });
  connect(Assign, &QPushButton::clicked, this, [this] { AssignClick(); });
  connect(Clear, &QPushButton::clicked, this, [this] { ClearClick(); });
  connect(ResetAll, &QPushButton::clicked, this, [this] { ResetAllClick(); });
}

TfrKeyMapEditor::~TfrKeyMapEditor() {
  // The hook's edit goes with the frame's children.
  fHook->SetEditor(nullptr);
}

void TfrKeyMapEditor::Loaded() {
  forms::TfrBase::Loaded();
  using controls::scAlt;
  using controls::scCtrl;
  // Enter and Esc cannot be captured, but a menu may already use them, and then their rows are
  // marked as reserved.
  for (TShortCut code : {TShortCut(vk::vkEscape), TShortCut(vk::vkReturn), TShortCut(scCtrl | vk::vkEscape),
                         TShortCut(scAlt | vk::vkF4), TShortCut(scCtrl | vk::vkF4)})
    RegisterReservedShortCut(code, ShortCutReserved);
}

void TfrKeyMapEditor::SetMainMenu(QMenuBar* Value) {
  if (fMenu) {
    fSelectedKey = nullptr;
    fSelectedAction = nullptr;
    vtCommands->clear();
    const QSignalBlocker block(cbCommands);
    cbCommands->clear();
    fModified = false;
  }
  fMenu = Value;
  if (!Value) return;
  // The map must be built before the combo selects a menu, because filling the tree looks entries
  // up in it.
  BuildKeyMap(Value, *fMap);
  {
    const QSignalBlocker block(cbCommands);
    for (QAction* item : Value->actions())
      if (item && !item->isSeparator()) cbCommands->addItem(StripHotkey(item->text()), QVariant::fromValue(item));
    // A combo selects its first item by itself when filled. Resetting to -1 while signals are
    // blocked makes the later change to 0 a real one, so the tree is filled exactly once.
    cbCommands->setCurrentIndex(-1);
  }
  cbCommands->setCurrentIndex(cbCommands->count() > 0 ? 0 : -1);
}

void TfrKeyMapEditor::Save() {
  // Without a menu or a changed key the menu's actions are left untouched.
  if (!fMenu || !fModified) return;
  fModified = false;
  ApplyKeyMap(fMenu.data(), *fMap);
}

QColor TfrKeyMapEditor::FontColor() const { return vtCommands->palette().color(QPalette::Text); }

// Sets text and colour only; the caller decides whether the label becomes visible.
void TfrKeyMapEditor::ShowWarning(const QString& Text, QColor Color) {
  Description->setText(Text);
  QPalette palette = Description->palette();
  palette.setColor(QPalette::WindowText, Color);
  Description->setPalette(palette);
}

// Returns the colour for Entry's hot key, with the plain text colour meaning no finding, and with
// Show also updates the message. Reserved codes go before conflicts. If Code is Ctrl+S and another
// visible entry holds it, the result is the conflict colour and the message names that entry.
// Entry may be null, in which case no entry is skipped.
QColor TfrKeyMapEditor::CheckShortCut(const TKey* Entry, TShortCut Code, bool Show) {
  const QColor font = FontColor();
  QColor color = font;
  if (Show) Description->hide();
  // Zero means no hot key, so several commands can have it without conflict.
  if (Code == 0) return color;
  if (!IsShortCutComplete(Code)) {
    if (Show) {
      ShowWarning(ShortCutInvalid, QColor::fromRgba(kWarningColor));
      // Shown here explicitly, because an incomplete chord keeps the plain colour and the test at
      // the end would not show it.
      Description->show();
    }
    return color;
  }
  QString reserved;
  if (IsReservedShortCut(Code, &reserved)) {
    color = QColor::fromRgba(kWarningColor);
    if (Show) ShowWarning(reserved, QColor::fromRgba(kWarningColor));
  } else {
    const TKeys& keys = fMap->Keys();
    for (int i = 0; i < keys.Count(); ++i) {
      const TKey* other = keys.Items(i);
      // Entries are compared by address, so a command does not conflict with itself, and invisible
      // entries do not count.
      if (other == Entry || !other->Visible() || other->ShortCut() != Code) continue;
      color = QColor::fromRgba(kConflictColor);
      if (Show) ShowWarning(rtl::Format(ShortCutConflict, other->Caption()), QColor::fromRgba(kConflictTextColor));
      break;
    }
  }
  if (Show && color != font) Description->show();
  return color;
}

void TfrKeyMapEditor::FillTree() {
  fSelectedKey = nullptr;
  fSelectedAction = nullptr;
  vtCommands->clear();
  // Called directly so that the buttons, the edit and the message are reset even when the chosen
  // menu has no rows.
  RowFocused(nullptr);
  auto* top = cbCommands->currentData().value<QAction*>();
  if (!top || !top->menu()) return;
  AddRows(nullptr, top->menu()->actions());
  vtCommands->expandAll();
}

void TfrKeyMapEditor::AddRows(QTreeWidgetItem* Parent, const QList<QAction*>& Items) {
  for (QAction* item : Items) {
    if (!item || item->isSeparator()) continue;
    auto* row = Parent ? new TCommandRow(Parent) : new TCommandRow(vtCommands);
    row->Data.Item = item;
    // Only contained actions have a hot key to edit. Other rows, such as submenu titles, keep a
    // null Action, which disables the controls when focused.
    row->Data.Action = IsContainedAction(item) ? item : nullptr;
    row->setText(0, StripHotkey(item->text()));
    row->setIcon(0, item->icon());
    if (row->Data.Action) {
      // Entries are found by object name, here and in RowFocused and RefreshColors, so an action's
      // name must stay the same while it is edited.
      TKey* key = fMap->Keys().Need(item->objectName());
      row->Data.Color = CheckShortCut(key, key->ShortCut(), false);
      if (IsShortCutComplete(key->ShortCut())) row->setText(1, ShortCutToText(key->ShortCut()));
      row->setForeground(1, row->Data.Color);
    }
    if (QMenu* sub = item->menu()) AddRows(row, sub->actions());
  }
}

// One new code can create or end a conflict on another row, so all rows in the tree are checked
// again. Commands of other menus get their colours when FillTree next adds them.
void TfrKeyMapEditor::RefreshColors() {
  for (QTreeWidgetItemIterator it(vtCommands); *it; ++it) {
    TCommandRow* row = RowOf(*it);
    if (!row->Data.Action) continue;
    TKey* key = fMap->Keys().Need(row->Data.Action->objectName());
    row->Data.Color = CheckShortCut(key, key->ShortCut(), false);
    row->setText(1, IsShortCutComplete(key->ShortCut()) ? ShortCutToText(key->ShortCut()) : QString());
    row->setForeground(1, row->Data.Color);
  }
}

void TfrKeyMapEditor::RowFocused(QTreeWidgetItem* Row) {
  QAction* action = Row ? RowOf(Row)->Data.Action : nullptr;
  fSelectedAction = action;
  // Set before the hook is loaded, because its OnChange checks the code against this entry.
  fSelectedKey = action ? fMap->Keys().Need(action->objectName()) : nullptr;
  for (QWidget* w : std::initializer_list<QWidget*>{Assign, Clear, lbHotKey, edCombination}) w->setEnabled(action);
  if (fSelectedKey) {
    // Going through 0 forces a refresh when the new row has the same code as the last one;
    // SetShortCut would otherwise return early and leave the cleared edit empty.
    fHook->SetShortCut(0);
    fHook->SetShortCut(fSelectedKey->ShortCut());
  } else {
    edCombination->clear();
    Description->hide();
  }
}

// Stores the code in the map and recolours the rows; the menu keeps its old shortcut until Save.
void TfrKeyMapEditor::AssignClick() {
  if (!fSelectedKey) return;
  fSelectedKey->SetShortCut(fHook->ShortCut());
  RefreshColors();
  // Compared with the action's live shortcut, so assigning the code it already has does not raise
  // the flag.
  if (fSelectedAction && controls::KeySequenceToShortCut(fSelectedAction->shortcut()) != fSelectedKey->ShortCut())
    fModified = true;
  edCombination->setFocus();
}

void TfrKeyMapEditor::ClearClick() {
  // Emptying the hook first makes AssignClick store 0, so clearing and assigning share one path.
  fHook->SetShortCut(0);
  AssignClick();
}

void TfrKeyMapEditor::ResetAllClick() {
  if (!fDefaults) return;
  fModified = true;
  // The selection is dropped before the map is overwritten, so no pointer to an old entry is used
  // afterwards. FillTree then rebuilds the rows from the defaults, and no row is focused.
  fSelectedKey = nullptr;
  fSelectedAction = nullptr;
  fMap->Assign(fDefaults);
  FillTree();
}

}  // namespace shell
