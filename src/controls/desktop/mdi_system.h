// The desktop window manager: it owns the boards, the snapping settings and
// the list of observers, and reports every structural change of boards,
// sheets and windows first to HandleEvent, then to the observers in the
// order they attached, synchronously and after the change. The factory lets
// the desktop shell put its own board, sheet and frame classes in.
// User-interface thread only.
#pragma once

#include "controls/desktop/mdi_board.h"
#include "controls/desktop/mdi_frame.h"
#include "controls/desktop/mdi_layer.h"
#include "controls/desktop/mdi_types.h"
#include "controls/desktop/snapping.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace controls {

class TMDIFactory {
public:
  using TMDIFactoryClass = std::function<std::unique_ptr<TMDIFactory>()>;

  virtual ~TMDIFactory() = default;
  virtual std::unique_ptr<TMDIBoard> CreateBoard(TMDIPanel* Panel);
  virtual std::unique_ptr<TMDILayer> CreateLayer(TMDIPanel* Panel, const QString& Caption, const QUuid& ID,
                                                 bool AutoID, int Icon);
  virtual TMDIFrame* CreateFrame(QWidget* Owner);

  // Made on first use from the registered class.
  static TMDIFactory& Instance();
  // Frees the current instance; the next Instance makes one of Clazz (none: TMDIFactory).
  static void Register(TMDIFactoryClass Clazz);
};

class TMDISystem : public QObject {
  Q_OBJECT

public:
  explicit TMDISystem(QObject* aOwner = nullptr);
  ~TMDISystem() override;

  // A new board on a panel that fills Screen (none: a board without panel),
  // appended; not made active.
  TMDIBoard* Append(QWidget* Screen);
  TMDIBoard* GetItem(int Index) const;
  int Count() const { return int(fItems.size()); }
  int IndexOf(const TMDIBoard* Board) const { return int(fItems.indexOf(Board)); }
  // Synchronises the board at Index from Value.
  void SetItem(int Index, const TMDIBoard& Value);

  int Active() const { return fActive; }
  // Stored unchecked; showing the boards' panels is left to the owner.
  void SetActive(int Value);

  TSnapping& Snapping() { return *fSnapping; }
  void SetSnapping(const TSnapping& Value) { fSnapping->Assign(Value); }

  void Attach(IMDIObserver* Observer);
  void Detach(IMDIObserver* Observer);
  int ObserverCount() const { return int(fObservers.size()); }

  virtual void HandleEvent(const TMDIEvent& Event) {}
  virtual void DoEvent(TMDIEventType Event, int Board, int Layer, int Frame);

protected:
  void InsertBoard(int Index, TMDIBoard* Board);
  void RemoveBoard(TMDIBoard* Board);
  void SnappingSwitched();

private:
  void PanelDestroyed(QObject* Panel);

  std::unique_ptr<TSnapping> fSnapping;
  QList<IMDIObserver*> fObservers;
  int fActive = -1;
  QList<TMDIBoard*> fItems;
  QList<QPointer<QObject>> fPanels;
  bool fDestroying = false;

  friend class TMDIBoard;
};

}  // namespace controls
