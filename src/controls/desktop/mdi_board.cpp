/*
 * Keeps an ordered list of sheets, with sheet 0 created together with the board and held out of
 * Delete and MoveTo, and reports changes to the owning manager by index. Later sheets enter
 * through InsertLayer; deleting one leads its destructor back into RemoveLayer, which picks the
 * next active sheet and corrects the index. SetActive shows and hides panels and feeds the visit
 * list that GoBack pops. Copies hold placeholder contents, and Assign matches sheets by GUID and
 * windows by real content to carry an edited copy back.
 */
#include "controls/desktop/mdi_board.h"

#include "controls/desktop/desktop_texts.h"
#include "controls/desktop/mdi_frame.h"
#include "controls/desktop/mdi_layer.h"
#include "controls/desktop/mdi_system.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"

#include <algorithm>

namespace controls {

void TVisitList::Add(TMDILayer* Layer) {
  fItems.append(Layer);
  if (fItems.size() > kCapacity) fItems.removeFirst();
}

TMDIBoard::TMDIBoard(TMDIPanel* Panel) : fPanel(Panel) {
  TMDILayer* top = TMDIFactory::Instance()
                       .CreateLayer(Panel, QString::fromLatin1(detail::kAlwaysOnTopCaption), QUuid::createUuid(), true, -1)
                       .release();
  top->fOwner = this;
  fItems.append(top);
}

TMDIBoard::~TMDIBoard() {
  fDestroying = true;
  if (fOwner) fOwner->RemoveBoard(this);
  QObject::disconnect(fPanelResize);
  while (!fItems.isEmpty()) {
    TMDILayer* layer = fItems.takeLast();
    // Cleared before the delete: otherwise the sheet's destructor would call RemoveLayer for a
    // list it has already left.
    layer->fOwner = nullptr;
    delete layer;
  }
  fVisits.Clear();
}

TMDILayer* TMDIBoard::GetItem(int Index) const {
  if (Index < 0 || Index >= fItems.size()) rtl::RaiseListIndexError(Index);
  return fItems[Index];
}

int TMDIBoard::Index() const { return fOwner ? fOwner->IndexOf(this) : -1; }

int TMDIBoard::IndexOfLayerId(const QUuid& ID) const {
  for (int i = 0; i < fItems.size(); ++i)
    if (fItems[i]->LayerID() == ID) return i;
  return -1;
}

int TMDIBoard::IndexOfLayerId(const QString& ID) const {
  const QUuid id = QUuid::fromString(ID);
  return id.isNull() ? -1 : IndexOfLayerId(id);
}

TAlphaColor TMDIBoard::Color() const {
  if (fColor != 0 || !Panel()) return fColor;
  return Panel()->Color();
}

void TMDIBoard::SetColor(TAlphaColor Value) {
  if (Value == fColor) return;
  fColor = Value;
  if (Panel() && Value != 0) Panel()->SetColor(Value);
  DoEvent(TMDIEventType::mdiBoardUpdate, -1, -1);
}

void TMDIBoard::DoEvent(TMDIEventType Event, int Layer, int Frame) {
  if (fOwner == nullptr) return;
  const int index = fOwner->IndexOf(this);
  if (index < 0) return;
  fOwner->DoEvent(Event, index, Layer, Frame);
}

void TMDIBoard::SetOwner(TMDISystem* Manager) {
  if (Manager == fOwner) return;
  if (fOwner) {
    fOwner->RemoveBoard(this);
    QObject::disconnect(fPanelResize);
  }
  if (Manager == nullptr) return;
  // No receiver object is given, so Qt cannot end this connection when the board goes; the kept
  // handle lets the destructor and a change of manager do it.
  if (Panel()) fPanelResize = QObject::connect(Panel(), &TMDIPanel::Resized, [this] { PanelResize(); });
  Manager->InsertBoard(Manager->Count(), this);
}

void TMDIBoard::PanelResize() {
  if (!Panel() || !Panel()->WasResized()) return;
  Panel()->SetWasResized(false);
  // The sheets follow the board's panel; their anchored windows follow the sheets.
  for (int i = Count() - 1; i >= 0; --i) {
    TMDILayer* layer = fItems[i];
    // Sized before Realign, which reads the work area from the sheet's panel. Sheet 0 shares the
    // board's panel and only needs realigning.
    if (TMDIPanel* panel = layer->Panel(); panel && panel != Panel()) panel->setGeometry(Panel()->rect());
    layer->Realign();
  }
}

TMDILayer* TMDIBoard::CreateLayer(const QString& Caption, const QUuid& ID, bool AutoID, int Icon) {
  TMDIPanel* panel = nullptr;
  if (Panel()) {
    panel = new TMDIPanel(Panel());
    panel->hide();
    panel->AlignToClient();
    panel->lower();
  }
  // Frees the new panel if the factory throws; cancelled as soon as the sheet exists and can own
  // it.
  rtl::ScopeGuard guard([panel] { delete panel; });
  TMDILayer* layer = TMDIFactory::Instance().CreateLayer(panel, Caption, ID, AutoID, Icon).release();
  guard.Cancel();
  layer->fOwnsPanel = panel != nullptr;
  return layer;
}

void TMDIBoard::InsertLayer(int Index, TMDILayer* Layer) {
  fItems.insert(Index, Layer);
  Layer->fOwner = this;
  DoEvent(TMDIEventType::mdiLayerInsert, Index, -1);
  // A sheet inserted at or before the active one moves it up: the active
  // index follows it, as it does when a sheet before it is removed.
  if (fItems.size() > 1 && Index <= fActive) {
    // With sheet 2 active, an insertion at 1 makes the index 3. The first sheet put into an empty
    // list is excepted, so filling a copy leaves fActive at 0.
    ++fActive;
    if (!fLockSwitch) DoEvent(TMDIEventType::mdiLayerSwitch, fActive, -1);
  }
}

TMDILayer* TMDIBoard::Append(const QString& Caption, int IconIndex, const QString& SID) {
  return Insert(Count(), Caption, IconIndex, SID);
}

TMDILayer* TMDIBoard::Insert(int Index, const QString& Caption, int IconIndex, const QString& SID) {
  QUuid id = QUuid::createUuid();
  bool autoID = true;
  // A text that is no GUID is ignored.
  if (const QUuid given = QUuid::fromString(SID); !given.isNull()) {
    id = given;
    autoID = false;
  }
  std::unique_ptr<TMDILayer> layer(CreateLayer(Caption, id, autoID, IconIndex));
  InsertLayer(Index, layer.get());
  return layer.release();
}

void TMDIBoard::Delete(int Index) {
  if (Index > 0 && Index < Count()) delete fItems[Index];
}

void TMDIBoard::MoveTo(int OldIndex, int NewIndex) {
  const int last = Count() - 1;
  if (OldIndex < 1 || OldIndex > last || NewIndex < 1 || NewIndex > last) return;
  TMDILayer* active = ActiveLayer();
  // Listeners see a move as a removal at the old index and an insertion at the new one. With
  // active 2, moving 1 to 3 puts the active sheet at 1 and reports a switch.
  DoEvent(TMDIEventType::mdiLayerRemove, OldIndex, -1);
  fItems.move(OldIndex, NewIndex);
  DoEvent(TMDIEventType::mdiLayerInsert, NewIndex, -1);
  // The active sheet is found again by identity, also when another sheet
  // moved across it; it stays shown, so only its index changes.
  const int index = IndexOf(active);
  if (index != fActive) {
    fActive = index;
    if (!fLockSwitch) DoEvent(TMDIEventType::mdiLayerSwitch, fActive, -1);
  }
}

void TMDIBoard::SetActive(int Value) {
  const int value = std::clamp(Value, 0, std::max(0, Count() - 1));
  if (value == fActive) return;
  const int old = fActive;
  fActive = value;
  fItems[value]->Show();
  // Sheet 0 stays visible whichever sheet is active, so leaving it neither hides its panel nor
  // records a visit.
  if (old > 0 && old < Count()) {
    TMDILayer* left = fItems[old];
    if (left->Panel()) left->Panel()->hide();
    if (!fLockVisits) fVisits.Add(left);
  }
  if (!fLockSwitch) DoEvent(TMDIEventType::mdiLayerSwitch, fActive, -1);
}

void TMDIBoard::GoBack() {
  TMDILayer* layer = fVisits.Pop();
  if (layer == nullptr) return;
  const int index = IndexOf(layer);
  if (index < 0) return;
  // The sheet being left must not be recorded, or the next GoBack would return to it instead of
  // going further back.
  fLockVisits = true;
  const rtl::ScopeGuard unlock([this] { fLockVisits = false; });
  SetActive(index);
}

void TMDIBoard::RemoveLayer(TMDILayer* Layer) {
  fVisits.Remove(Layer);
  const int index = IndexOf(Layer);
  if (index < 0) return;
  if (index == fActive && !fDestroying) {
    const int count = Count();
    if (count == 2 && index == 1) {
      SetActive(0);
    } else if (count > 2) {
      // The next sheet, else the previous one, over positions 1 .. Count-1.
      int next = index < count - 1 ? index + 1 : index - 1;
      if (next < 1) next = count - 1;
      SetActive(next);
    }
    // SetActive has just recorded the departing sheet as a visit; a second removal keeps a pointer
    // to a freed sheet out of the list.
    fVisits.Remove(Layer);
  }
  DoEvent(TMDIEventType::mdiLayerRemove, index, -1);
  fItems.removeAt(index);
  Layer->fOwner = nullptr;
  // Also corrects the choice made above: of sheets 0 to 3 with 1 active, SetActive picks 2, and
  // removing 1 brings the index back to 1, with a second switch event.
  if (index < fActive) {
    --fActive;
    if (!fLockSwitch) DoEvent(TMDIEventType::mdiLayerSwitch, fActive, -1);
  }
}

void TMDIBoard::Clear() {
  // With sheet 0 active first, the deletions below do not hit the active sheet and so choose no
  // successor.
  SetActive(0);
  for (int i = Count() - 1; i >= 1; --i) delete fItems[i];
  fItems[0]->Clear();
  fVisits.Clear();
}

TMDIFrame* TMDIBoard::FindFrame(IMDIChild* Child) const {
  IMDIChild* wanted = RealChild(Child);
  if (wanted == nullptr) return nullptr;
  for (TMDILayer* layer : fItems)
    for (TMDIFrame* frame : layer->fItems)
      if (frame->Child() != nullptr && RealChild(frame->Child()) == wanted) return frame;
  return nullptr;
}

// --- board copies --------------------------------------------------------------

std::unique_ptr<TMDIBoard> TMDIBoard::CreateCopy(const TMDIBoard& Source) {
  std::unique_ptr<TMDIBoard> copy = TMDIFactory::Instance().CreateBoard(nullptr);
  // The copy's sheet 0 comes from the source like every other sheet.
  while (!copy->fItems.isEmpty()) {
    TMDILayer* layer = copy->fItems.takeLast();
    layer->fOwner = nullptr;
    delete layer;
  }
  // Color() rather than fColor: the copy has no panel to fall back on, so the resolved colour is
  // stored.
  copy->fColor = Source.Color();
  for (int i = 0; i < Source.Count(); ++i) {
    const TMDILayer* from = Source.fItems[i];
    TMDILayer* layer = copy->CopyLayer(*from);
    copy->InsertLayer(i, layer);
    for (TMDIFrame* frame : from->fItems) {
      // Append binds the dummy, not the content itself, which therefore stays in its source
      // window.
      TMDIFrame* placeholder = layer->Append(new TMDIDummy(frame->Child()));
      placeholder->SetCaption(frame->Caption());
      placeholder->SetImages(frame->Images());
      placeholder->SetImageIndex(frame->ImageIndex());
    }
    // Each sheet's active window, by identity in the source.
    if (TMDIFrame* active = from->ActiveFrame()) layer->fActive = from->IndexOf(active);
  }
  copy->fActive = Source.fActive;
  return copy;
}

TMDILayer* TMDIBoard::CopyLayer(const TMDILayer& Source) {
  TMDILayer* layer = CreateLayer(Source.Caption(), Source.LayerID(), Source.AutoID(), Source.Icon());
  layer->SetFileName(Source.FileName());
  return layer;
}

void TMDIBoard::Assign(const TMDIBoard& Value) {
  if (&Value == this) return;
  const QUuid activeID = ActiveLayer() ? ActiveLayer()->LayerID() : QUuid();
  fLockSwitch = true;
  fLockVisits = true;
  rtl::ScopeGuard unlock([this] {
    fLockSwitch = false;
    fLockVisits = false;
  });
  SetActive(0);

  for (int i = 0; i < Value.Count(); ++i) {
    const TMDILayer* source = Value.fItems[i];
    TMDILayer* target = nullptr;
    const int found = IndexOfLayerId(source->LayerID());
    if (found < 0) {
      target = CopyLayer(*source);
      InsertLayer(std::min(i, Count()), target);
    } else {
      target = fItems[found];
      target->SetCaption(source->Caption());
      target->SetIcon(source->Icon());
      target->SetFileName(source->FileName());
      // Positions below i are already settled. If the copy has A, C, B and this board A, B, C,
      // then i = 1 finds C at 2 and moves it to 1, which puts B in place too.
      if (found != i && i < Count()) {
        DoEvent(TMDIEventType::mdiLayerRemove, found, -1);
        fItems.move(found, i);
        DoEvent(TMDIEventType::mdiLayerInsert, i, -1);
      }
    }
    // Windows change sheets before any sheet is freed below; one left on a dropped sheet would be
    // destroyed with it.
    for (const TMDIFrame* frame : source->fItems)
      if (TMDIFrame* real = FindFrame(frame->Child())) real->SetLayer(target);
  }

  for (int i = Count() - 1; i >= 0; --i) {
    TMDILayer* target = fItems[i];
    for (int j = target->Count() - 1; j >= 0; --j) {
      TMDIFrame* frame = target->fItems[j];
      // A window whose content has no placeholder in the copy was removed there, so it is freed
      // here.
      if (Value.FindFrame(frame->Child()) == nullptr) delete frame;
    }
    const int sourceIndex = Value.IndexOfLayerId(target->LayerID());
    if (sourceIndex < 0) {
      if (i > 0) delete target;
      continue;
    }
    // The window the copy marks active, found by its content: windows moved
    // between sheets are appended, so the copy's index may point elsewhere.
    const TMDILayer* source = Value.fItems[sourceIndex];
    TMDIFrame* active = source->ActiveFrame() ? FindFrame(source->ActiveFrame()->Child()) : nullptr;
    target->SetActiveFrame(active != nullptr && active->Layer() == target ? active : nullptr);
  }

  // The locks are lifted by hand before the last SetActive so that its switch event goes out; the
  // guard serves the case of an exception.
  unlock.Cancel();
  fLockSwitch = false;
  fLockVisits = false;
  const int index = IndexOfLayerId(activeID);
  // The sheet active before stays active if it survived; otherwise the copy's active index
  // decides.
  SetActive(index >= 0 ? index : Value.Active());
}

}  // namespace controls
