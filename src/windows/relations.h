// Window relations: a master kind of window (known by the code of the action
// that opens it) feeds its current key values, through the filter it owns, to
// the windows that follow it. The main window owns the registry; the
// window-wide filters of its toolbars write into a master's filter.
// User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <memory>

#include "table/table_fwd.h"

namespace windows {

// Splits a field list: items separated by commas or blanks, a double-quoted
// item may hold either, and a doubled quote inside it stands for one quote.
QStringList ParseFieldList(const QString& Text);

// One side of a relation: the code of its action and its key fields.
class TPeer {
public:
  TPeer(const QString& aCode, const QString& aFields);
  virtual ~TPeer();
  TPeer(const TPeer&) = delete;
  TPeer& operator=(const TPeer&) = delete;

  const QString& Code() const { return fCode; }
  const QStringList& Fields() const { return fFields; }

private:
  QString fCode;
  QStringList fFields;
};

// The master side: its current key values, one parameter per field in field
// order, live in Filter, which the peer owns.
class TMasterPeer : public TPeer {
public:
  TMasterPeer(const QString& aCode, const QString& aFields);
  ~TMasterPeer() override;

  table::TVyxFilter* Filter() const { return fFilter.get(); }

private:
  std::unique_ptr<table::TVyxFilter> fFilter;
};

class TRelationsManager {
public:
  TRelationsManager();
  ~TRelationsManager();
  TRelationsManager(const TRelationsManager&) = delete;
  TRelationsManager& operator=(const TRelationsManager&) = delete;

  // The master registered under aCode, or a new one with these fields. The
  // same code with another field list is a broken invariant ("Hoops!").
  TMasterPeer* RegisterMaster(const QString& aCode, const QString& aFields);
  // Codes compare without regard to case; nullptr when none is registered.
  TMasterPeer* FindMaster(const QString& aCode) const;
  int Count() const { return static_cast<int>(fMasters.size()); }
  // Frees every master with its filter (at session close).
  void ClearRelations();

private:
  struct CaselessLess {
    bool operator()(const QString& A, const QString& B) const {
      return QString::compare(A, B, Qt::CaseInsensitive) < 0;
    }
  };
  std::map<QString, std::unique_ptr<TMasterPeer>, CaselessLess> fMasters;
};

}  // namespace windows
