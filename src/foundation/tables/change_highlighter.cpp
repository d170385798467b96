#include "foundation/tables/change_highlighter.h"

#include "table/record.h"
#include "table/table.h"

#include <vector>

namespace foundation {
namespace detail {

// The listener the tables hold. Tables share their listeners by count, while
// the highlighter is owned by its Qt parent, so the tables hold this small
// object and it forgets the highlighter when the highlighter goes.
class ShaderDeacon : public rtl::RefCounted, public table::IVyxSexton {
public:
  explicit ShaderDeacon(TShaderManager* Owner) : fOwner(Owner) {}
  void SubjectDestroyed(void* Sender) override {
    if (fOwner) fOwner->RecordDestroyed(Sender);
  }
  TShaderManager* fOwner;
};

}  // namespace detail

TShaderManager::TShaderManager(QObject* aOwner) : QTimer(aOwner), fDeacon(new detail::ShaderDeacon(this)) {
  setInterval(kTickInterval);
  connect(this, &QTimer::timeout, this, &TShaderManager::Tick);
  start();
}

TShaderManager::~TShaderManager() {
  fDeacon->fOwner = nullptr;
  const rtl::Ref<table::IVyxSexton> deacon(fDeacon.get());
  for (const auto& [table, count] : fTables) table->RemoveDeacon(deacon);
}

// A burst marks rows of one table after another: the count of the table last
// seen is kept at hand, so most calls make no lookup at all. Pointers into the
// map stay valid while it grows; only the erased entry's goes.
void TShaderManager::Listen(table::TVyxTable* Table) {
  if (!Table) return;
  if (Table != fLastTable) {
    fLastCount = &fTables.try_emplace(Table, 0).first->second;
    fLastTable = Table;
  }
  if (++*fLastCount == 1) Table->AppendDeacon(rtl::Ref<table::IVyxSexton>(fDeacon.get()));
}

void TShaderManager::Unlisten(table::TVyxTable* Table) {
  if (!Table) return;
  if (Table != fLastTable) {
    const auto it = fTables.find(Table);
    if (it == fTables.end()) return;
    fLastTable = Table;
    fLastCount = &it->second;
  }
  if (--*fLastCount > 0) return;
  fTables.erase(Table);
  fLastTable = nullptr;
  fLastCount = nullptr;
  Table->RemoveDeacon(rtl::Ref<table::IVyxSexton>(fDeacon.get()));
}

void TShaderManager::Highlight(table::TVyxRecord* Row) {
  if (!Row || !isActive() || fLifeTime < uint32_t(interval())) return;
  const auto [it, added] = fTimings.try_emplace(Row, int64_t(fLifeTime));
  if (!added) {
    it->second = fLifeTime;
    return;
  }
  ++fAdded;
  Listen(Row->Table());
  table::TVyxRecordFlags flags = Row->RowFlags();
  flags.Include(table::rfHighlight);
  Row->SetRowFlags(flags);
}

void TShaderManager::Tick() {
  const int64_t step = interval();
  // Released rows are cleared after the walk: clearing a flag notifies the
  // row's views, and a listener may highlight again while the map is walked.
  std::vector<table::TVyxRecord*> released;
  released.swap(fReleased);  // reuses the last tick's room
  released.clear();
  released.reserve(fTimings.size());
  for (auto it = fTimings.begin(); it != fTimings.end();) {
    const int64_t time = it->second;
    it->second = time - step;
    if (step < time) {
      ++it;
      continue;
    }
    released.push_back(it->first);
    it = fTimings.erase(it);
  }
  for (table::TVyxRecord* row : released) Unlisten(row->Table());
  const uint64_t added = fAdded;
  for (table::TVyxRecord* row : released) {
    // Marked again by a listener meanwhile: the mark stays.
    if (fAdded != added && fTimings.count(row)) continue;
    table::TVyxRecordFlags flags = row->RowFlags();
    flags.Exclude(table::rfHighlight);
    row->SetRowFlags(flags);
  }
  released.clear();
  fReleased.swap(released);
}

void TShaderManager::RecordDestroyed(void* Sender) {
  const auto it = fTimings.find(static_cast<table::TVyxRecord*>(Sender));
  if (it == fTimings.end()) return;
  table::TVyxRecord* row = it->first;
  fTimings.erase(it);
  Unlisten(row->Table());
}

bool TShaderManager::IsHighlighted(const table::TVyxRecord* Row) const {
  return fTimings.count(const_cast<table::TVyxRecord*>(Row)) != 0;
}

int64_t TShaderManager::RemainingTime(const table::TVyxRecord* Row) const {
  const auto it = fTimings.find(const_cast<table::TVyxRecord*>(Row));
  return it == fTimings.end() ? -1 : it->second;
}

}  // namespace foundation
