// The change highlighter: marks a changed row with rfHighlight for LifeTime
// milliseconds and clears the mark on the timer's tick that finds the row's
// time run out. The main window owns one; other parts call it through
// IShaderManager. User-interface thread only.
// A refresh burst of n rows costs O(n): rows are kept in a hash map, and the
// highlighter listens to each table once, however many of its rows are marked,
// so that neither a release nor a row's destruction walks a list of listeners.
#pragma once

#include <QTimer>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "rtl/ref.h"
#include "table/table_fwd.h"

namespace foundation {

class IShaderManager {
public:
  virtual ~IShaderManager() = default;
  virtual void Highlight(table::TVyxRecord* Row) = 0;
};

namespace detail {
class ShaderDeacon;
}

class TShaderManager : public QTimer, public IShaderManager {
  Q_OBJECT

public:
  static constexpr uint32_t kDefaultLifeTime = 5000;
  static constexpr int kTickInterval = 1000;

  explicit TShaderManager(QObject* aOwner = nullptr);
  // Stops listening to the tables of the rows still marked; their marks stay.
  ~TShaderManager() override;

  // Marks the row, or starts its time again when it is marked already. Does
  // nothing while the timer is stopped or LifeTime is below the interval.
  void Highlight(table::TVyxRecord* Row) override;

  uint32_t LifeTime() const { return fLifeTime; }
  void SetLifeTime(uint32_t Value) { fLifeTime = Value; }

  // Takes one interval off every row's time and releases the rows whose time
  // it finds at most one interval. The timer calls it; tests may too.
  void Tick();

  int Count() const { return int(fTimings.size()); }
  bool IsHighlighted(const table::TVyxRecord* Row) const;
  // The time left to a marked row, -1 for another row.
  int64_t RemainingTime(const table::TVyxRecord* Row) const;

private:
  friend class detail::ShaderDeacon;
  void RecordDestroyed(void* Sender);
  void Listen(table::TVyxTable* Table);
  void Unlisten(table::TVyxTable* Table);

  std::unordered_map<table::TVyxRecord*, int64_t> fTimings;
  // How many marked rows each table has; the highlighter listens while it is above zero.
  std::unordered_map<table::TVyxTable*, int> fTables;
  uint32_t fLifeTime = kDefaultLifeTime;
  table::TVyxTable* fLastTable = nullptr;
  int* fLastCount = nullptr;
  // Rows newly marked so far, and the room of the last tick's released rows.
  uint64_t fAdded = 0;
  std::vector<table::TVyxRecord*> fReleased;
  rtl::Ref<detail::ShaderDeacon> fDeacon;
};

}  // namespace foundation
