// Window relations: a master kind of window (known by the code of the action
// that opens it) feeds its current key values, through the filter it owns, to
// the open windows of its detail kinds, under the details' own field names:
// into a table window's link parameters (implicit) or into the window's own
// parameters (explicit). The main window owns the registry, attaches it to its
// window manager so that windows are linked as they open and unlinked as they
// close, registers the relations at session open (irRegisterRelations) and
// clears them at session close; the window-wide filters of its toolbars write
// into a master's filter.
// User-interface thread only. Peers and links belong to the registry; the
// actions and windows they name are borrowed (a link to a window whose
// content has gone is dropped, never called).
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "controls/desktop/mdi_types.h"
#include "foundation/application/broadcasts.h"
#include "rtl/enum_set.h"
#include "rtl/ref.h"
#include "table/params.h"
#include "table/table_fwd.h"

namespace table {
class IVyxContext;
}  // namespace table
namespace controls {
class TMDISystem;
class TVyxBrowseAction;
class TVyxContextAction;
}  // namespace controls

namespace windows {

// Where a detail window receives the master's values: into the link
// parameters of a table window, or into the window's own parameters.
enum TRelationKind : uint8_t { rkImplicit, rkExplicit };

// uoRemove takes the linked values away; uoForce updates a detail even when
// its action is disabled; uoRename tells that the detail's field names changed.
enum TUpdateOption : uint8_t { uoRemove, uoForce, uoRename };
using TUpdateOptions = rtl::EnumSet<TUpdateOption, uint8_t>;

// Offered by a table window: the link parameters it keeps apart from its own
// parameters, applies to its rows as an additional filter and names in its
// caption. Implicit relations write only there; a window that does not offer
// it receives no implicit values. The set stays the window's.
class IVyxLinkedBrowser : public virtual rtl::IInterface {
public:
  virtual table::TVyxParams* GetLinkParams() = 0;
};

// Splits a field list: items separated by commas or blanks, a double-quoted
// item may hold either, and a doubled quote inside it stands for one quote.
QStringList ParseFieldList(const QString& Text);

// One side of a relation: the action that opens windows of this kind (its
// code, taken at creation, is the peer's key) and its key fields. The i-th
// master field corresponds to the i-th detail field.
class TPeer {
public:
  TPeer(controls::TVyxContextAction* aAction, const QString& aFields);
  virtual ~TPeer();
  TPeer(const TPeer&) = delete;
  TPeer& operator=(const TPeer&) = delete;

  // nullptr once the action is gone.
  controls::TVyxContextAction* Action() const;
  const QString& Code() const { return fCode; }
  const QStringList& Fields() const { return fFields; }

protected:
  QStringList fFields;

private:
  QString fCode;
  QPointer<controls::TVyxContextAction> fAction;
};

class TMasterPeer;

// One open window of a detail kind.
class TDetailLink {
public:
  // Guard: the object the window lives in (its frame's content); once it is
  // gone the link is dropped without calling the window.
  TDetailLink(table::IVyxDisplay* aTarget, QObject* Guard);
  ~TDetailLink();
  TDetailLink(const TDetailLink&) = delete;
  TDetailLink& operator=(const TDetailLink&) = delete;

  // Explicit relations: the window's own key parameters when it was linked.
  table::TVyxParams* Origin() const { return fOrigin.get(); }
  // The values the relation last gave the window.
  table::TVyxParams* Actual() const { return fActual.get(); }
  table::IVyxDisplay* Target() const { return fTarget; }
  bool Gone() const { return fGuarded && fGuard.isNull(); }

private:
  std::unique_ptr<table::TVyxParams> fOrigin;
  std::unique_ptr<table::TVyxParams> fActual;
  table::IVyxDisplay* fTarget;
  QPointer<QObject> fGuard;
  bool fGuarded;
};

// A detail kind of a master: its field names, how it receives the values,
// and one link per open window of the kind.
class TDetailPeer : public TPeer {
public:
  TDetailPeer(TMasterPeer* aMaster, controls::TVyxContextAction* aAction, const QString& aFields,
              TRelationKind aMethod, table::TVyxParamOptions aOptions, table::TVyxRelation aRelation);
  ~TDetailPeer() override;

  // Substitute parameters of implicit relations, put in while the set is
  // enabled (it is made disabled; a set with an enabled parameter is
  // enabled). Any change to them updates the windows at once.
  table::TVyxParams* Fakers() const { return fFakers.get(); }
  TMasterPeer* Master() const { return fMaster; }
  TRelationKind Method() const { return fMethod; }
  // Given to every parameter the relation writes.
  table::TVyxParamOptions Options() const { return fOptions; }
  void SetOptions(table::TVyxParamOptions Value) { fOptions = Value; }
  table::TVyxRelation Relation() const { return fRelation; }
  void SetRelation(table::TVyxRelation Value) { fRelation = Value; }
  // Options kept back while the master's filter is in a change batch.
  TUpdateOptions Pending() const { return fPending; }
  void SetPending(TUpdateOptions Value) { fPending = Value; }

  // Renames the detail's fields: the windows follow at once (uoForce,
  // uoRename), or with the next update while the master's filter is in a
  // change batch.
  void SetFields(const QStringList& Value);

  // Gives Filter's values, under the detail's field names, to the linked
  // windows: every one for nullptr, else only Display. Nothing happens
  // without links, nor without uoForce while the action, asked to update
  // itself, is disabled.
  void Update(TUpdateOptions Options, table::TVyxFilter* Filter, table::IVyxDisplay* Display = nullptr);

  int LinkCount() const { return static_cast<int>(fLinked.size()); }
  TDetailLink* GetLink(int Index) const { return fLinked.at(static_cast<size_t>(Index)).get(); }
  // The registry's side of windows opening and closing: a new link (none
  // when Display is linked already), and removing every link to Display.
  TDetailLink* Link(table::IVyxDisplay* Display, QObject* Guard);
  void Unlink(table::IVyxDisplay* Display);

private:
  void FakersUpdate(rtl::TCollection* Sender, rtl::TCollectionItem* Item);
  void Apply(TDetailLink* Link, TUpdateOptions Options, const table::TVyxParams& New, bool FilterActive);

  std::unique_ptr<table::TVyxParams> fFakers;
  TMasterPeer* fMaster;
  TRelationKind fMethod;
  std::vector<std::unique_ptr<TDetailLink>> fLinked;
  table::TVyxParamOptions fOptions;
  table::TVyxRelation fRelation;
  TUpdateOptions fPending;
};

// The master side: its current key values, one parameter per field in field
// order, live in Filter; each change (or change batch) of the filter updates
// every detail, in code order: with [uoForce] while the filter is active and
// filled, else with [uoRemove, uoForce].
class TMasterPeer : public TPeer {
public:
  TMasterPeer(controls::TVyxBrowseAction* aAction, const QString& aFields);
  ~TMasterPeer() override;

  table::TVyxFilter* Filter() const { return fFilter.get(); }

  // A new detail under the action's code (compared without regard to case).
  // An implicit relation needs a browse action ("Implicit relations are
  // valid only for browsers"); a code already present raises the list's
  // duplicate error and nothing is added.
  TDetailPeer* Add(controls::TVyxContextAction* aAction, const QString& aFields, TRelationKind aMethod,
                   table::TVyxParamOptions aOptions, table::TVyxRelation aRelation);
  TDetailPeer* Find(const QString& aCode) const;
  int Count() const { return static_cast<int>(fItems.size()); }
  // The details in code order.
  TDetailPeer* GetDetail(int Index) const { return fItems.at(static_cast<size_t>(Index)).get(); }

private:
  void FilterChange(rtl::TPersistent* Sender);

  std::unique_ptr<table::TVyxFilter> fFilter;
  // Sorted by code, without regard to case.
  std::vector<std::unique_ptr<TDetailPeer>> fItems;
};

// The registry of masters, and the window manager's observer that links the
// windows of detail kinds while they are open. The main window attaches it to
// its desktop (DesktopHost()->Desktop()) after creating it; it detaches
// itself when it is destroyed.
class TRelationsManager : public QObject, public controls::IMDIObserver {
  Q_OBJECT

public:
  explicit TRelationsManager(QObject* aOwner = nullptr);
  ~TRelationsManager() override;

  // Attaches to a desktop (leaving the one attached before) / leaves it.
  void Attach(controls::TMDISystem& Desktop);
  void Detach();

  // The master registered under the action's code, or a new one with these
  // fields. The same code with another field list is a broken invariant
  // ("Hoops!").
  TMasterPeer* RegisterMaster(controls::TVyxBrowseAction* aAction, const QString& aFields);
  // RegisterMaster, then the detail added with the relation prEQ.
  TDetailPeer* RegisterRelation(controls::TVyxBrowseAction* MasterAction, const QString& MasterFields,
                                controls::TVyxContextAction* DetailAction, const QString& DetailFields,
                                TRelationKind RelationKind, table::TVyxParamOptions RelatOptions);
  // Codes compare without regard to case; nullptr when none is registered.
  TMasterPeer* FindMaster(const QString& aCode) const;
  // The master registered under the code of the context's action.
  TMasterPeer* FindMaster(table::IVyxContext* Context) const;
  int Count() const { return static_cast<int>(fMasters.size()); }
  // Frees every detail with its links and every master (at session close).
  void ClearRelations();

  // For lookup editors showing linked tables: Params, named after the fields
  // of the detail that Context opens, become the same positions of another
  // detail of the same master that shows Table. Parameters that nothing
  // translates are dropped.
  void MapLinkedParams(table::IVyxContext* Context, table::TVyxTable* Table, table::TVyxParams* Params) const;

  // Links a data window when its frame opens, unlinks it when it closes.
  void MDIChanged(const controls::TMDIEvent& Event) override;

private:
  struct CaselessLess {
    bool operator()(const QString& A, const QString& B) const {
      return QString::compare(A, B, Qt::CaseInsensitive) < 0;
    }
  };
  void WindowOpened(table::IVyxDisplay* Display, QObject* Guard);
  void WindowClosed(table::IVyxDisplay* Display);

  std::map<QString, std::unique_ptr<TMasterPeer>, CaselessLess> fMasters;
  QPointer<controls::TMDISystem> fDesktop;
};

// Sent at session open: every listener registers its relations with
// RelationsManager; FirmMaster (may be nullptr) is the master of the main
// window's firm filter, under which firm-related windows are added.
class TRegisterRelationsBroadcast : public foundation::TBroadcast {
public:
  TRegisterRelationsBroadcast(TRelationsManager* aRelationsManager, bool aAdmin, TMasterPeer* aFirmMaster)
      : TBroadcast(foundation::irRegisterRelations),
        fRelationsManager(aRelationsManager),
        fAdmin(aAdmin),
        fFirmMaster(aFirmMaster) {}

  TRelationsManager* RelationsManager() const { return fRelationsManager; }
  // The user is an administrator.
  bool Admin() const { return fAdmin; }
  TMasterPeer* FirmMaster() const { return fFirmMaster; }

private:
  TRelationsManager* fRelationsManager;
  bool fAdmin;
  TMasterPeer* fFirmMaster;
};

}  // namespace windows
