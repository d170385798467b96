// Settlement codes of securities: which settlement date a code (and a REPO
// term) gives for a security, and which code gives a pair of dates. The rows
// of "SEC_SETTLECODE" are loaded one security at a time as an information
// request; a question about a security whose rows are missing or older than
// 300 seconds requests them and tells the asking observer once when they
// arrive. An observer that is a component (a frame or dialog) leaves the
// waiting list when it is destroyed, so it is never called afterwards.
// User-interface thread only; the completion of a load arrives there too.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "rtl/date_time.h"
#include "rtl/ref.h"
#include "rtl/variant.h"
#include "table/item.h"
#include "table/table_fwd.h"

namespace marketdata {

class IIvraFacade;
class TZarelParamedJob;

enum TSettleCodesResult : uint8_t { scLoading, scFound, scNotDefined };

struct TSSCColumns {
  table::TVyxColumn* cSecBoard = nullptr;
  table::TVyxColumn* cSecCode = nullptr;
  table::TVyxColumn* cSettleCode = nullptr;
  table::TVyxColumn* cRepoTerm = nullptr;
  table::TVyxColumn* cAccruedInt = nullptr;
  table::TVyxColumn* cAccruedInt2 = nullptr;
  table::TVyxColumn* cSettleDate = nullptr;
  table::TVyxColumn* cSettleDate2 = nullptr;
  table::TVyxColumn* cUpdateTime = nullptr;
};
using PSSCColumns = const TSSCColumns*;

class ISettleCodesObserver {
public:
  virtual ~ISettleCodesObserver() = default;
  // A requested load of a security's rows has finished; Params are the
  // load's parameters (SECBOARD, SECCODE).
  virtual void SettleCodesLoaded(bool Success, table::TVyxParams* Params) = 0;
  // The component behind the observer, whose destruction withdraws it;
  // nullptr for an observer that is no component.
  virtual QObject* ObserverComponent() { return nullptr; }
};

// The observers waiting for one security's rows. Observers are borrowed; one
// whose component is destroyed is dropped from the list.
class TSettleCodesObservers : public QObject {
public:
  void Add(ISettleCodesObserver* Observer);
  // Tells each observer still waiting, in the order they were added, then
  // empties the list. An observer destroyed by an earlier one is skipped.
  void NotifyAll(bool Success, table::TVyxParams* Params);
  int Count() const { return int(fList.size()); }

private:
  struct TEntry {
    ISettleCodesObserver* Observer;
    QObject* Component;
  };
  void Notification(QObject* Component);

  std::vector<TEntry> fList;
};

class ISecSettleCodes : public virtual rtl::IInterface {
public:
  virtual TSettleCodesResult GetSettleDate(const rtl::Variant& SecBoard, const rtl::Variant& SecCode,
                                           const rtl::Variant& SettleCode, const rtl::Variant& RepoTerm,
                                           rtl::TDateTime& SettleDate, rtl::TDateTime* SettleDate2,
                                           ISettleCodesObserver* Observer) = 0;
  virtual TSettleCodesResult GetSettleDate(table::TVyxRecord* SecRow, const rtl::Variant& SettleCode,
                                           const rtl::Variant& RepoTerm, rtl::TDateTime& SettleDate,
                                           rtl::TDateTime* SettleDate2, ISettleCodesObserver* Observer) = 0;
  virtual TSettleCodesResult FindSettleDates(const rtl::Variant& SecBoard, const rtl::Variant& SecCode,
                                             const rtl::Variant& SettleDate, const rtl::Variant& SettleDate2,
                                             const rtl::Variant& SettleCode, table::TVyxRecord*& Row,
                                             ISettleCodesObserver* Observer) = 0;
  virtual TSettleCodesResult RequestSettleCodes(const rtl::Variant& SecBoard, const rtl::Variant& SecCode,
                                                ISettleCodesObserver* Observer) = 0;
  virtual TSettleCodesResult RequestSettleCodes(table::TVyxRecord* SecRow, ISettleCodesObserver* Observer) = 0;
  virtual TSettleCodesResult SettleCodesState(const rtl::Variant& SecBoard, const rtl::Variant& SecCode) = 0;
  virtual TSettleCodesResult SettleCodesState(table::TVyxRecord* SecRow) = 0;
  // These three need the table: ask Available first.
  virtual table::TVyxRecord* Find(const rtl::Variant& SecBoard, const rtl::Variant& SecCode) = 0;
  virtual table::TVyxRecord* Find(const rtl::Variant& SecBoard, const rtl::Variant& SecCode,
                                  const rtl::Variant& SettleCode) = 0;
  virtual table::TVyxRecord* Find(const rtl::Variant& SecBoard, const rtl::Variant& SecCode,
                                  const rtl::Variant& SettleCode, const rtl::Variant& RepoTerm) = 0;
  virtual rtl::TDateTime NextSettleDate2(const rtl::Variant& SecBoard, const rtl::Variant& SecCode,
                                         const rtl::Variant& SettleCode, rtl::TDateTime Date) = 0;
  virtual void ResetSettleCodes(const rtl::Variant& SecBoard, const rtl::Variant& SecCode) = 0;
  virtual void ResetSettleCodes(table::TVyxRecord* SecRow) = 0;
  virtual bool Available() = 0;
  virtual table::TVyxTable* Table() = 0;
  virtual PSSCColumns Columns() = 0;
};

class TSecSettleCodes : public rtl::RefCounted, public ISecSettleCodes {
public:
  // The facade and the securities table are required (assertion otherwise).
  TSecSettleCodes(IIvraFacade* aManager, table::TVyxTable* aSecTable, table::TVyxTable* aSSCTable);
  ~TSecSettleCodes() override;

  TSettleCodesResult GetSettleDate(const rtl::Variant& SecBoard, const rtl::Variant& SecCode,
                                   const rtl::Variant& SettleCode, const rtl::Variant& RepoTerm,
                                   rtl::TDateTime& SettleDate, rtl::TDateTime* SettleDate2,
                                   ISettleCodesObserver* Observer) override;
  TSettleCodesResult GetSettleDate(table::TVyxRecord* SecRow, const rtl::Variant& SettleCode,
                                   const rtl::Variant& RepoTerm, rtl::TDateTime& SettleDate,
                                   rtl::TDateTime* SettleDate2, ISettleCodesObserver* Observer) override;
  TSettleCodesResult FindSettleDates(const rtl::Variant& SecBoard, const rtl::Variant& SecCode,
                                     const rtl::Variant& SettleDate, const rtl::Variant& SettleDate2,
                                     const rtl::Variant& SettleCode, table::TVyxRecord*& Row,
                                     ISettleCodesObserver* Observer) override;
  TSettleCodesResult RequestSettleCodes(const rtl::Variant& SecBoard, const rtl::Variant& SecCode,
                                        ISettleCodesObserver* Observer) override;
  TSettleCodesResult RequestSettleCodes(table::TVyxRecord* SecRow, ISettleCodesObserver* Observer) override;
  TSettleCodesResult SettleCodesState(const rtl::Variant& SecBoard, const rtl::Variant& SecCode) override;
  TSettleCodesResult SettleCodesState(table::TVyxRecord* SecRow) override;
  table::TVyxRecord* Find(const rtl::Variant& SecBoard, const rtl::Variant& SecCode) override;
  table::TVyxRecord* Find(const rtl::Variant& SecBoard, const rtl::Variant& SecCode,
                          const rtl::Variant& SettleCode) override;
  table::TVyxRecord* Find(const rtl::Variant& SecBoard, const rtl::Variant& SecCode, const rtl::Variant& SettleCode,
                          const rtl::Variant& RepoTerm) override;
  rtl::TDateTime NextSettleDate2(const rtl::Variant& SecBoard, const rtl::Variant& SecCode,
                                 const rtl::Variant& SettleCode, rtl::TDateTime Date) override;
  void ResetSettleCodes(const rtl::Variant& SecBoard, const rtl::Variant& SecCode) override;
  void ResetSettleCodes(table::TVyxRecord* SecRow) override;
  bool Available() override { return fSSCTable != nullptr; }
  table::TVyxTable* Table() override { return fSSCTable; }
  PSSCColumns Columns() override { return &fSSCColumns; }

private:
  void LoadFromCache();
  bool IsActual(table::TVyxRecord* Row);
  bool ForgetRequest(const QString& Key);
  table::TVyxRecord* FindKey(const std::vector<rtl::Variant>& Values);
  void LoadCompleted(TZarelParamedJob* Job);

  IIvraFacade* fManager;
  table::TVyxTable* fSecTable;
  table::TVyxTable* fSSCTable;
  TSSCColumns fSSCColumns;
  table::TVyxColumn* cSecSettleCode = nullptr;
  table::TVyxColumn* cSecSettleDate = nullptr;
  std::map<QString, std::unique_ptr<TSettleCodesObservers>> fRequestedSSC;
  std::set<QString> fAnsweredSSC;
  bool fLoadedFromCache = false;
  table::VyxPtr<table::TVyxView> fSettleDatesView;
  // Completions queued before this object goes find it gone through this.
  std::shared_ptr<TSecSettleCodes*> fAlive;
};

// Over the store's "SECURITIES" (required: "NameNotFound" otherwise) and
// "SEC_SETTLECODE" (none when absent), with the installed facade.
rtl::Ref<ISecSettleCodes> CreateSecSettleCodes(table::TVyxStore* Store);
rtl::Ref<ISecSettleCodes> CreateSecSettleCodes(table::TVyxStore* Store, IIvraFacade* Manager);

}  // namespace marketdata
