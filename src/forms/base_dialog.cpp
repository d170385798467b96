/*
 * Keeps dialog bounds in an XML store shared by all dialogs, and builds the common dialog base and
 * its OK/Cancel variant on top of it. On the first show PrepareShow calls LoadPlacement, which
 * reads a candidate position with ReadPlacement and has ApplyPlacement shift, check and set it.
 * SavePlacementAs writes the bounds back, or drops the position of a dialog that is still centred.
 * SetDialogsNode has to run before the dialogs are shown for stored positions to be found.
 */
#include "forms/base_dialog.h"

#include "forms/displays.h"
#include "rtl/scope_guard.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <cstdlib>
#include <memory>

namespace forms {

namespace {

// Stands for a missing coordinate. ReadPlacement accepts anything from -32767 up, because
// positions left of or above the primary display are negative.
constexpr int kAbsent = -32768;

std::unique_ptr<rtl::XmlDocument>& DialogsDocument() {
  static std::unique_ptr<rtl::XmlDocument> document;
  return document;
}

// Drops the namespace: "forms::TdlgBase" becomes "TdlgBase".
QString ClassNameOf(const QObject* Object) {
  QString name = QString::fromLatin1(Object->metaObject()->className());
  const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
  return colons < 0 ? name : name.mid(colons + 2);
}

// Open dialogs of the same placement key, other than Dialog.
QList<TdlgBase*> OtherVisibleDialogs(const TdlgBase* Dialog, const QString& Key) {
  QList<TdlgBase*> list;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* d = qobject_cast<TdlgBase*>(w);
    if (d && d != Dialog && d->isVisible() && d->PlacementKey() == Key) list << d;
  }
  return list;
}

rtl::XmlNode FindDialogNode(const QString& Key, bool Create) {
  std::unique_ptr<rtl::XmlDocument>& document = DialogsDocument();
  if (!document) {
    if (!Create) return rtl::XmlNode();
    document = std::make_unique<rtl::XmlDocument>(QStringLiteral("Dialogs"), QString::fromLatin1(rtl::kXmlUtf8Encoding));
  }
  const rtl::XmlNode dialogs = document->DocumentElement();
  rtl::XmlNode node = dialogs.FindChild(QStringLiteral("Dialog"), QStringLiteral("Name"), Key);
  if (!node && Create) {
    node = dialogs.AppendElement(QStringLiteral("Dialog"));
    node.SetAttribute(QStringLiteral("Name"), Key);
  }
  return node;
}

bool SameDisplayAsMainForm(const rtl::XmlNode& Node) {
  const int mainX = Node.IntAttribute(QStringLiteral("mainX"), kAbsent);
  const int mainY = Node.IntAttribute(QStringLiteral("mainY"), kAbsent);
  QWidget* main = MainForm();
  // With no stored centre or no main form there is nothing to compare, and the placement is not
  // rejected on that account.
  if (mainX == kAbsent || mainY == kAbsent || main == nullptr) return true;
  return DisplayIndexOf(FormBounds(main)) == DisplayIndexAt(QPoint(mainX, mainY));
}

bool IsSizeable(const TdlgBase* Dialog) { return Dialog->BorderStyle() == TFormBorderStyle::Sizeable; }

}  // namespace

// ---------------------------------------------------------------------------
// Placement store

void SetDialogsNode(const rtl::XmlNode& Element) {
  std::unique_ptr<rtl::XmlDocument>& document = DialogsDocument();
  // Cleared first, so an element without a "Dialogs" child also leaves the store empty instead of
  // keeping the previous one.
  document.reset();
  if (!Element) return;
  const rtl::XmlNode dialogs = Element.FirstChild(QStringLiteral("Dialogs"));
  if (dialogs) document = std::make_unique<rtl::XmlDocument>(dialogs.Clone());
}

rtl::XmlNode CurrentDialogsNode() {
  const std::unique_ptr<rtl::XmlDocument>& document = DialogsDocument();
  return document ? document->DocumentElement() : rtl::XmlNode();
}

rtl::XmlNode DialogSettingsNode(const QString& Key, bool Create) { return FindDialogNode(Key, Create); }

void SaveDialogPlacements(const rtl::XmlNode& Element) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<TdlgBase*>(w); dialog && dialog->StoresPosition()) dialog->SavePlacement();
  // Fetched after the loop, since saving a dialog may have just created the store.
  const rtl::XmlNode current = CurrentDialogsNode();
  if (!Element || !current) return;
  Element.RemoveChild(QStringLiteral("Dialogs"));
  Element.AppendCopy(current);
}

bool IsCentredOn(const QWidget* Dialog, const QRect& R) {
  const int cx = (R.x() + RectRight(R)) / 2;
  const int cy = (R.y() + RectBottom(R)) / 2;
  const QRect b = FormBounds(Dialog);
  // The one-pixel tolerance absorbs integer halving: a dialog 221 wide centred on 960 starts at
  // 849, and 849 + 110 gives 959.
  return std::abs(b.x() + b.width() / 2 - cx) <= 1 && std::abs(b.y() + b.height() / 2 - cy) <= 1;
}

std::optional<TDialogPlacement> ReadPlacement(TdlgBase* Dialog) {
  const QString key = Dialog->PlacementKey();
  const QList<TdlgBase*> others = OtherVisibleDialogs(Dialog, key);
  // An open dialog of the same key takes precedence over the store; its exact bounds are returned,
  // and ApplyPlacement does the shifting.
  if (!others.isEmpty()) {
    const QRect b = FormBounds(others.first());
    return TDialogPlacement{b.x(), b.y(), b.width(), b.height()};
  }
  const rtl::XmlNode node = FindDialogNode(key, false);
  if (!node) return std::nullopt;
  const int x = node.IntAttribute(QStringLiteral("x"), kAbsent);
  const int y = node.IntAttribute(QStringLiteral("y"), kAbsent);
  const bool valid = x >= kAbsent + 1 && y >= kAbsent + 1 && SameDisplayAsMainForm(node);
  int w = Dialog->width(), h = Dialog->height();
  if (IsSizeable(Dialog)) {
    w = node.IntAttribute(QStringLiteral("w"), w);
    h = node.IntAttribute(QStringLiteral("h"), h);
    // A stored size is worth having even where the position is not.
    if (!valid) Dialog->resize(w, h);
  }
  if (!valid) return std::nullopt;
  return TDialogPlacement{x, y, w, h};
}

bool ApplyPlacement(TDialogPlacement P, TdlgBase* Dialog) {
  const QList<TdlgBase*> others = OtherVisibleDialogs(Dialog, Dialog->PlacementKey());
  // Repeats until a whole pass moves nothing, because a shift may land on a dialog already
  // checked. Dividing by 3 treats near-equal corners as the same: 99 to 101 all give 33. With
  // dialogs open at 100,100 and 124,124, a third one asking for 100,100 ends at 148,148.
  for (bool moved = true; moved;) {
    moved = false;
    for (const TdlgBase* other : others) {
      if (other->x() / 3 == P.x / 3 && other->y() / 3 == P.y / 3) {
        P.x += 24;
        P.y += 24;
        moved = true;
      }
    }
  }
  const QRect target = IsSizeable(Dialog) ? QRect(P.x, P.y, P.w, P.h) : QRect(P.x, P.y, Dialog->width(), Dialog->height());
  const QRect inside = target.intersected(WorkAreaOf(target));
  // The visible part must exceed a quarter of the dialog's current area. For 400 by 300 that is
  // 30000 pixels, so a visible 150 by 200 is still refused. The 64-bit products keep large sizes
  // from overflowing.
  if (inside.isEmpty() || 4 * qint64(inside.width()) * inside.height() <= qint64(Dialog->width()) * Dialog->height())
    return false;
  SetFormBounds(Dialog, target);
  return true;
}

// ---------------------------------------------------------------------------
// TdlgBase

TdlgBase::TdlgBase() {
  if (PopupParent() == nullptr) {
    QWidget* active = ActiveModalForm();
    SetPopupParent(active ? active : MainForm());
  }
  SetBorderStyle(TFormBorderStyle::Single);
  SetBorderIcons(biSystemMenu | biHelp);
  SetPosition(TFormPosition::MainFormCenter);
  resize(220, height());
}

TdlgBase::~TdlgBase() {
  // The cached answers are needed here: a virtual call in this destructor would reach the versions
  // of TdlgBase, whose StoresPosition is false.
  if (fStoresPositionCached) SavePlacementAs(fPlacementKeyCached);
}

QString TdlgBase::PlacementKey() const { return ClassNameOf(this); }

void TdlgBase::AfterConstruction() {
  TfmBase::AfterConstruction();
  fStoresPositionCached = StoresPosition();
  fPlacementKeyCached = PlacementKey();
}

void TdlgBase::PrepareShow() {
  if (StoresPosition() && !fAlreadyShown) {
    SetLockRecreate(true);
    // Releases the lock when the block ends, also if reading the placement throws.
    rtl::ScopeGuard unlock([this] { SetLockRecreate(false); });
    fAlreadyShown = true;
    // Remembered before SetPosition overwrites it; SavePlacementAs needs the original value to
    // tell whether the dialog is still centred.
    fDesignedPosition = Position();
    if ((fDesignedPosition == TFormPosition::ScreenCenter || fDesignedPosition == TFormPosition::MainFormCenter) &&
        LoadPlacement())
      SetPosition(TFormPosition::Designed);
  }
  TfmBase::PrepareShow();
}

bool TdlgBase::LoadPlacement() {
  const std::optional<TDialogPlacement> p = ReadPlacement(this);
  if (!p) return false;
  if (ApplyPlacement(*p, this)) return true;
  QRect c;
  // The stored position was mostly off the work area, so the dialog is centred instead. Going
  // through ApplyPlacement again keeps it from covering an open dialog of the same key.
  if (GetCenteringRect(c))
    return ApplyPlacement({(c.x() + RectRight(c) - width()) / 2, (c.y() + RectBottom(c) - height()) / 2, width(),
                           height()},
                          this);
  return true;
}

void TdlgBase::SavePlacement() { SavePlacementAs(PlacementKey()); }

void TdlgBase::SavePlacementAs(const QString& Key) {
  QWidget* main = MainForm();
  const bool centred =
      (fDesignedPosition == TFormPosition::ScreenCenter && IsCentredOn(this, WorkAreaOf(FormBounds(this)))) ||
      (fDesignedPosition == TFormPosition::MainFormCenter && main && IsCentredOn(this, FormBounds(main)));
  // Without x and y the next ReadPlacement yields no position, so the dialog is centred afresh
  // even if the main form has moved. No entry is created just for this.
  if (centred) {
    if (const rtl::XmlNode node = FindDialogNode(Key, false)) {
      node.RemoveAttribute(QStringLiteral("x"));
      node.RemoveAttribute(QStringLiteral("y"));
    }
    return;
  }
  const rtl::XmlNode node = FindDialogNode(Key, true);
  const QRect b = FormBounds(this);
  node.SetIntAttribute(QStringLiteral("x"), b.x());
  node.SetIntAttribute(QStringLiteral("y"), b.y());
  node.SetIntAttribute(QStringLiteral("w"), b.width());
  node.SetIntAttribute(QStringLiteral("h"), b.height());
  // The main form's centre lets SameDisplayAsMainForm tell later whether the form has changed
  // displays. Without a main form, old values are removed so that they cannot reject the new
  // position.
  if (main) {
    const QRect m = FormBounds(main);
    node.SetIntAttribute(QStringLiteral("mainX"), m.x() + m.width() / 2);
    node.SetIntAttribute(QStringLiteral("mainY"), m.y() + m.height() / 2);
  } else {
    node.RemoveAttribute(QStringLiteral("mainX"));
    node.RemoveAttribute(QStringLiteral("mainY"));
  }
}

// Index counts disabled buttons too. With A, a disabled B and C, index 1 under CheckEnabled passes
// over B and checks C; if C did not exist, the last enabled button before it, A, would be checked.
// An index past the end also falls back to the last enabled button, and a group without a usable
// button is left alone.
void TdlgBase::SetRadioGroupItemIndex(QWidget* RadioGroup, int Index, bool CheckEnabled) {
  if (RadioGroup == nullptr) return;
  QRadioButton* choice = nullptr;
  QRadioButton* candidate = nullptr;
  int n = Index;
  for (QObject* child : RadioGroup->children()) {
    auto* button = qobject_cast<QRadioButton*>(child);
    if (button == nullptr) continue;
    if (n > 0 || (CheckEnabled && !button->isEnabled())) {
      if (button->isEnabled()) candidate = button;
      --n;
      continue;
    }
    choice = button;
    break;
  }
  QRadioButton* checked = choice ? choice : candidate;
  if (checked == nullptr) return;
  // Read before the check changes, so that focus moves only if it was already on one of the
  // group's direct children.
  QWidget* focused = RadioGroup->window()->focusWidget();
  checked->setChecked(true);
  if (focused && focused->parentWidget() == RadioGroup) checked->setFocus();
}

// ---------------------------------------------------------------------------
// TdlgBaseOkCancel

TdlgBaseOkCancel::TdlgBaseOkCancel() {
  // resizeEvent derives the button offsets from this size and the positions below; change them
  // together.
  resize(336, 148);
  fOk = new QPushButton(QStringLiteral("OK"), this);
  fOk->setObjectName(QStringLiteral("Ok"));
  fOk->setGeometry(156, 112, 75, 25);
  fOk->setDefault(true);
  SetModalResult(fOk, mrOk);
  fCancel = new QPushButton(QStringLiteral("Cancel"), this);
  fCancel->setObjectName(QStringLiteral("Cancel"));
  fCancel->setGeometry(244, 112, 75, 25);
  SetModalResult(fCancel, mrCancel);
  SetCancelButton(fCancel);
  setTabOrder(fOk, fCancel);
}

void TdlgBaseOkCancel::resizeEvent(QResizeEvent* Event) {
  TdlgBase::resizeEvent(Event);
  // Both buttons keep their distance to the right and bottom edges.
  fOk->move(width() - (336 - 156), height() - (148 - 112));
  // At 400 by 200, Cancel lands at 400 - 92 = 308 and 200 - 36 = 164.
  fCancel->move(width() - (336 - 244), height() - (148 - 112));
}

}  // namespace forms
