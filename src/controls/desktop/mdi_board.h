// A board of the desktop: its sheets (sheet 0 always on top), the active
// sheet, the visit history that GoBack walks, and the copy of a board that a
// dialog edits and Assign applies back (sheets by GUID, windows by content).
// User-interface thread only.
#pragma once

#include "controls/desktop/mdi_frame.h"
#include "controls/desktop/mdi_types.h"
#include "foundation/style/color_text.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <memory>

namespace controls {

using foundation::TAlphaColor;

// Sheets visited, newest last, at most 1000 entries.
class TVisitList {
public:
  static constexpr int kCapacity = 1000;
  void Add(TMDILayer* Layer);
  void Remove(TMDILayer* Layer) { fItems.removeAll(Layer); }
  TMDILayer* Pop() { return fItems.isEmpty() ? nullptr : fItems.takeLast(); }
  bool HasItems() const { return !fItems.isEmpty(); }
  int Count() const { return int(fItems.size()); }
  TMDILayer* Item(int Index) const { return fItems[Index]; }
  void Clear() { fItems.clear(); }

private:
  QList<TMDILayer*> fItems;
};

class TMDIBoard {
public:
  // A board on its host panel (none allowed) with the always-on-top sheet.
  explicit TMDIBoard(TMDIPanel* Panel);
  // Leaves its manager, then frees its sheets.
  virtual ~TMDIBoard();
  TMDIBoard(const TMDIBoard&) = delete;
  TMDIBoard& operator=(const TMDIBoard&) = delete;

  // A detached copy: no panel, no owner, no visits; its windows are
  // placeholders for the source's contents.
  static std::unique_ptr<TMDIBoard> CreateCopy(const TMDIBoard& Source);
  // A sheet like Source (caption, GUID, AutoID, icon, file name), not inserted.
  virtual TMDILayer* CopyLayer(const TMDILayer& Source);
  // Whether another sheet may be added.
  virtual bool CanAdd(bool ShowWarning) { return true; }
  // Back to sheet 0 alone: the other sheets freed, sheet 0's windows freed, no visits.
  virtual void Clear();

  TMDILayer* Append(const QString& Caption, int IconIndex, const QString& SID);
  // The sheet gets SID when it is a GUID text, else a new GUID (AutoID).
  TMDILayer* Insert(int Index, const QString& Caption, int IconIndex, const QString& SID);
  // Frees the sheet when 0 < Index < Count.
  void Delete(int Index);
  // Moves a sheet when both indexes lie in 1 .. Count-1.
  void MoveTo(int OldIndex, int NewIndex);
  // The first window whose content is Child, placeholders looked through.
  TMDIFrame* FindFrame(IMDIChild* Child) const;
  void GoBack();
  bool CanGoBack() const { return fVisits.HasItems(); }
  // Synchronises this board from an edited copy.
  void Assign(const TMDIBoard& Value);

  TMDILayer* GetItem(int Index) const;
  int Count() const { return int(fItems.size()); }
  int IndexOf(const TMDILayer* Layer) const { return int(fItems.indexOf(Layer)); }
  // The board's index in its manager, -1 without one.
  int Index() const;
  int IndexOfLayerId(const QUuid& ID) const;
  // -1 also when the text is no GUID.
  int IndexOfLayerId(const QString& ID) const;

  // fColor when not 0 or without panel, else the panel's colour.
  TAlphaColor Color() const;
  void SetColor(TAlphaColor Value);
  int Active() const { return fActive; }
  void SetActive(int Value);
  TMDILayer* ActiveLayer() const { return GetItem(fActive); }

  // None once the panel is gone or going (a dying widget is no TMDIPanel any more).
  TMDIPanel* Panel() const { return qobject_cast<TMDIPanel*>(fPanel.data()); }
  TMDISystem* Owner() const { return fOwner; }
  // Leaves the old manager and joins the new one (appended).
  void SetOwner(TMDISystem* Manager);
  const TVisitList& Visits() const { return fVisits; }

  void DoEvent(TMDIEventType Event, int Layer, int Frame);

protected:
  // A new sheet with a panel of its own (when the board has one), not inserted.
  TMDILayer* CreateLayer(const QString& Caption, const QUuid& ID, bool AutoID, int Icon);
  void InsertLayer(int Index, TMDILayer* Layer);
  void RemoveLayer(TMDILayer* Layer);
  virtual void PanelResize();

private:
  // Hold back the sheet-switch events / the recording of visits.
  bool fLockSwitch = false;
  bool fLockVisits = false;
  TAlphaColor fColor = 0;
  QPointer<QObject> fPanel;
  TMDISystem* fOwner = nullptr;
  int fActive = 0;
  QList<TMDILayer*> fItems;
  TVisitList fVisits;
  QMetaObject::Connection fPanelResize;
  bool fDestroying = false;

  friend class TMDILayer;
  friend class TMDISystem;
};

}  // namespace controls
