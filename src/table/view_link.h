// How listeners attach to views: the view link with its call time, the handler
// link that forwards every event to a method, and the accept component that a
// table applies to all its views but the primary one.
#pragma once

#include "table/table.h"
#include "table/view.h"

#include <QObject>

namespace table {

class TVyxViewLink {
public:
  TVyxViewLink() = default;
  TVyxViewLink(const TVyxViewLink&) = delete;
  TVyxViewLink& operator=(const TVyxViewLink&) = delete;
  // Leaves its view. A destructor cannot call the derived HandleEvent, so a
  // derived link that must hear evSourceChange sets its view to none in its
  // own destructor, as TVyxViewHandler does.
  virtual ~TVyxViewLink();

  TVyxCallTime Call() const { return fCall; }
  void SetCall(TVyxCallTime Value);
  TVyxView* View() const { return fView; }
  void SetView(TVyxView* Value);

  virtual void HandleEvent(PVyxEvent Event) = 0;

private:
  friend class TVyxView;
  // Out of the view's link list, without telling the link.
  void Leave();
  TVyxCallTime fCall = ctNormal;
  TVyxView* fView = nullptr;
};

class TVyxViewHandler : public TVyxViewLink {
public:
  // Leaves its view while it can still be told.
  ~TVyxViewHandler() override;
  const TVyxViewEvent& OnHandle() const { return fOnHandle; }
  void SetOnHandle(const TVyxViewEvent& Value) { fOnHandle = Value; }
  void HandleEvent(PVyxEvent Event) override;

private:
  TVyxViewEvent fOnHandle;
};

// Registered with its table exactly while it is enabled and has a table. A
// component: its owner decides its lifetime, the table's references do not count.
class TVyxAccept : public QObject, public IVyxAccept {
public:
  void AddRef() const noexcept override {}
  void Release() const noexcept override {}

  explicit TVyxAccept(QObject* aOwner = nullptr);
  ~TVyxAccept() override;

  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool Value);
  TVyxTable* Table() const { return fTable; }
  void SetTable(TVyxTable* Value);
  const TVyxAcceptRecordEvent& OnAccept() const { return fOnAccept; }
  void SetOnAccept(const TVyxAcceptRecordEvent& Value) { fOnAccept = Value; }

  bool Accept(TVyxView* Sender, TVyxRecord* Row) override;

private:
  void Register(bool On);

  bool fEnabled = false;
  TVyxTable* fTable = nullptr;
  TVyxAcceptRecordEvent fOnAccept;
};

}  // namespace table
