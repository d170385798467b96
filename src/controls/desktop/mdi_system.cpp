/*
 * Keeps the desktop's boards and their panels, and turns changes to the board list into events.
 * Append obtains its board from the factory singleton, so a replacement class must be registered
 * before the first board it is meant to make. InsertBoard, RemoveBoard and SetActive share fItems
 * and fActive and report through DoEvent. Teardown starts from either side: the system deletes its
 * boards and then the panels, while a panel that dies first takes its board along through
 * PanelDestroyed.
 */
#include "controls/desktop/mdi_system.h"

#include "rtl/exceptions.h"

namespace controls {

// --- TMDIFactory ---------------------------------------------------------------

namespace {
struct FactoryState {
  std::unique_ptr<TMDIFactory> Instance;
  TMDIFactory::TMDIFactoryClass Clazz;
};
FactoryState& Factory() {
  static FactoryState state;
  return state;
}
}  // namespace

std::unique_ptr<TMDIBoard> TMDIFactory::CreateBoard(TMDIPanel* Panel) { return std::make_unique<TMDIBoard>(Panel); }

std::unique_ptr<TMDILayer> TMDIFactory::CreateLayer(TMDIPanel* Panel, const QString& Caption, const QUuid& ID,
                                                    bool AutoID, int Icon) {
  return std::make_unique<TMDILayer>(Panel, Caption, ID, AutoID, Icon);
}

TMDIFrame* TMDIFactory::CreateFrame(QWidget* Owner) { return new TMDIFrame(Owner); }

TMDIFactory& TMDIFactory::Instance() {
  FactoryState& state = Factory();
  if (!state.Instance) state.Instance = state.Clazz ? state.Clazz() : std::make_unique<TMDIFactory>();
  return *state.Instance;
}

// Dropping the instance makes the next Instance call build from Clazz; a reference taken from
// Instance earlier dangles from here on.
void TMDIFactory::Register(TMDIFactoryClass Clazz) {
  FactoryState& state = Factory();
  state.Instance.reset();
  state.Clazz = std::move(Clazz);
}

// --- TMDISystem ----------------------------------------------------------------

TMDISystem::TMDISystem(QObject* aOwner) : QObject(aOwner), fSnapping(std::make_unique<TSnapping>()) {
  fSnapping->SetOnSwitch([this](TSnapping*) { SnappingSwitched(); });
}

TMDISystem::~TMDISystem() {
  // Makes PanelDestroyed return at once: the panels deleted below still emit destroyed, and it
  // would otherwise alter fPanels during the loop over it.
  fDestroying = true;
  while (!fItems.isEmpty()) delete fItems.last();
  for (const QPointer<QObject>& panel : fPanels) delete panel.data();
}

TMDIBoard* TMDISystem::Append(QWidget* Screen) {
  TMDIPanel* panel = nullptr;
  if (Screen) {
    panel = new TMDIPanel(Screen);
    panel->AlignToClient();
    panel->show();
    fPanels.append(panel);
    connect(panel, &QObject::destroyed, this, [this](QObject* Panel) { PanelDestroyed(Panel); });
  }
  std::unique_ptr<TMDIBoard> board = TMDIFactory::Instance().CreateBoard(panel);
  board->SetOwner(this);
  return board.release();
}

TMDIBoard* TMDISystem::GetItem(int Index) const {
  if (Index < 0 || Index >= fItems.size()) rtl::RaiseListIndexError(Index);
  return fItems[Index];
}

void TMDISystem::SetItem(int Index, const TMDIBoard& Value) { GetItem(Index)->Assign(Value); }

void TMDISystem::SetActive(int Value) {
  if (Value == fActive) return;
  fActive = Value;
  DoEvent(TMDIEventType::mdiBoardSwitch, Value, -1, -1);
}

void TMDISystem::Attach(IMDIObserver* Observer) {
  if (Observer && !fObservers.contains(Observer)) fObservers.append(Observer);
}

void TMDISystem::Detach(IMDIObserver* Observer) { fObservers.removeAll(Observer); }

void TMDISystem::DoEvent(TMDIEventType Event, int Board, int Layer, int Frame) {
  const TMDIEvent event{this, Event, Board, Layer, Frame};
  HandleEvent(event);
  // An observer may detach itself (or another) while it is told.
  const QList<IMDIObserver*> observers = fObservers;
  // The copy settles who hears this event: an observer attached during the round waits for the
  // next one.
  for (IMDIObserver* observer : observers)
    if (fObservers.contains(observer)) observer->MDIChanged(event);
}

void TMDISystem::InsertBoard(int Index, TMDIBoard* Board) {
  Board->fOwner = this;
  fItems.insert(Index, Board);
  DoEvent(TMDIEventType::mdiBoardInsert, Index, -1, -1);
}

void TMDISystem::RemoveBoard(TMDIBoard* Board) {
  const int index = IndexOf(Board);
  if (index < 0) return;
  // The neighbour is chosen by its index before the removal. With three boards and 0 active, 1
  // becomes active here and falls back to 0 below, giving two switch events; with 2 active, 1 is
  // chosen and stays.
  if (index == fActive) SetActive(fItems.size() == 1 ? -1 : index == 0 ? 1 : index - 1);
  // Raised while the board is still listed, so a handler can still look it up by this index.
  DoEvent(TMDIEventType::mdiBoardRemove, index, -1, -1);
  fItems.removeAt(index);
  Board->fOwner = nullptr;
  if (index < fActive) {
    --fActive;
    DoEvent(TMDIEventType::mdiBoardSwitch, fActive, -1, -1);
  }
}

void TMDISystem::SnappingSwitched() {
  if (!fSnapping->Enabled()) return;
  for (TMDIBoard* board : fItems)
    for (int i = 0; i < board->Count(); ++i) board->GetItem(i)->UpdateAnchors(nullptr);
}

void TMDISystem::PanelDestroyed(QObject* Panel) {
  if (fDestroying) return;
  // QObject clears its QPointers before it emits destroyed, hence the test for null beside the one
  // for the address.
  fPanels.removeIf([Panel](const QPointer<QObject>& P) { return P.isNull() || P.data() == Panel; });
  for (int i = int(fItems.size()) - 1; i >= 0; --i) {
    // Deleting a board raises events whose handlers may remove further boards, so the index is
    // checked again.
    if (i >= fItems.size()) continue;
    TMDIBoard* board = fItems[i];
    // Compared as objects: the panel is being destroyed and is no TMDIPanel any more.
    if (board->fPanel.isNull() || board->fPanel.data() == Panel) delete board;
  }
}

}  // namespace controls
