// A board change in the security frame: 20,000 securities on 10 boards (each
// of 10,000 securities traded on two boards), the board lookup stepped through
// the ten boards and back to none, each step running UpdateSecurityFilter and
// the security list's refresh (the parameter filter, the de-duplication by
// SECCODE and the list ordered by SHORTNAME), against the floor: the same
// rows filtered into a std::vector with a std::unordered_set de-duplication
// and sorted by SHORTNAME. Target: within 5 times the floor.
// Measured: about 4.6 times the floor (43.5 ms against 9.4 ms a step of
// eleven refreshes). What remains is the table library's view: its sort by
// SHORTNAME through the column comparison, the parameter filter's test of
// each row, and the code's text made from the row for the de-duplication.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_set>
#include <vector>

#include "controls/edit/lookup_combo.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/tables/bit_masks.h"
#include "ratio_reporter.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/engine_dialog.h"
#include "transactions/security_frame.h"

using namespace transactions;

namespace {

constexpr int kBoards = 10;
constexpr int kSecurities = 10'000;  // each on two boards: 20,000 rows

QString BoardId(int Index) { return QStringLiteral("B%1").arg(Index, 3, 10, QChar(u'0')); }
QString SecCode(int Index) { return QStringLiteral("S%1").arg(Index, 5, 10, QChar(u'0')); }
// Short names in another order than the codes, so that the sort has work.
QString ShortName(int Index) { return QStringLiteral("Name %1").arg((Index * 7919) % kSecurities, 5, 10, QChar(u'0')); }
int SecondBoard(int Board) { return (Board + kBoards / 2) % kBoards; }

table::TVyxStore* MakeMarket() {
  static table::TVyxStore* store = [] {
    auto* s = new table::TVyxStore(QStringLiteral("HB"));  // lives as long as the program
    table::TVyxTable* boards = s->Tables()->Add(QStringLiteral("BOARDS"));
    boards->Columns()->Add(QStringLiteral("BOARDID"), table::dtAnsiString);
    boards->Columns()->Add(QStringLiteral("BOARDNAME"), table::dtAnsiString);
    boards->SetPrimaryKey(QStringLiteral("BOARDID"));
    for (int b = 0; b < kBoards; ++b)
      boards->Insert(table::TVyxRowValues{BoardId(b), QStringLiteral("Board %1").arg(b)});
    table::TVyxTable* secs = s->Tables()->Add(QStringLiteral("SECURITIES"));
    for (const char* name : {"SECBOARD", "SECCODE", "SHORTNAME"})
      secs->Columns()->Add(QString::fromLatin1(name), table::dtAnsiString);
    secs->Columns()->Add(QStringLiteral("SYS_INVALUESET"), table::dtBoolean);
    // The mark the security list shows beside each security.
    secs->Columns()->Add(QStringLiteral("SYS_CHECKMARK.TEXT"), table::dtAnsiString);
    secs->SetPrimaryKey(QStringLiteral("SECBOARD,SECCODE"));
    for (int i = 0; i < kSecurities; ++i) {
      const int board = i % kBoards;
      for (int b : {board, SecondBoard(board)})
        secs->Insert(table::TVyxRowValues{BoardId(b), SecCode(i), ShortName(i), true, QString()});
    }
    return s;
  }();
  return store;
}

class SecDialog : public TdlgBaseHB {
public:
  explicit SecDialog(const TTransactionDialogArgs& Args) : TdlgBaseHB(Args), Frame(new TfrmTransElemSec(this)) {
    Frame->SetEnableEmptyLookups(true);
    // Without a trading session every board's order methods read 0: a mask
    // that wants a bit unset lets every board through.
    Frame->OrderMethods().Add(0x1, foundation::mmNoneBitSet);
  }
  QString DefaultTransName() override { return QStringLiteral("ORDER"); }
  TfrmTransElemSec* Frame;
};

std::unique_ptr<SecDialog> OpenDialog() {
  static const bool registered = (RegisterHBDialog<SecDialog>(QStringLiteral("TdlgSecFrameBench")), true);
  (void)registered;
  auto* dialog = static_cast<SecDialog*>(
      CreateHBDialog(QStringLiteral("TdlgSecFrameBench"), nullptr, nullptr, MakeMarket(), nullptr, dmEnter));
  table::TVyxParams empty;
  dialog->RestoreParams(&empty);
  return std::unique_ptr<SecDialog>(dialog);
}

// The ten boards, then none: 11 list refreshes a step.
void BM_SecurityFrameBoardChange(benchmark::State& State) {
  std::unique_ptr<SecDialog> dialog = OpenDialog();
  controls::TCustomVyxLookupCombo* board = dialog->Frame->lcBoard;
  int64_t listed = 0;
  for (auto _ : State) {
    for (int b = 0; b < kBoards; ++b) {
      board->SetKeyValue(BoardId(b));
      listed += dialog->Frame->lcSec->ListSource()->Records()->Count();
    }
    board->SetKeyValue(rtl::Variant());
    listed += dialog->Frame->lcSec->ListSource()->Records()->Count();
  }
  // Each board lists its 2,000 rows; no board lists each security once.
  if (listed != int64_t(State.iterations()) * (kBoards * 2 * kSecurities / kBoards + kSecurities))
    State.SkipWithError("the lists do not hold what they should");
}

// The floor: the rows as plain records, filtered, de-duplicated and sorted.
struct PlainSecurity {
  QString Board, Code, ShortName;
};

void BM_SecurityFrameBoardChangeFloor(benchmark::State& State) {
  std::vector<PlainSecurity> rows;
  for (int i = 0; i < kSecurities; ++i) {
    const int board = i % kBoards;
    for (int b : {board, SecondBoard(board)}) rows.push_back({BoardId(b), SecCode(i), ShortName(i)});
  }
  std::vector<const PlainSecurity*> list;
  std::unordered_set<QString> unique;
  int64_t listed = 0;
  auto refresh = [&](const QString* Board) {
    list.clear();
    unique.clear();
    for (const PlainSecurity& r : rows)
      if ((Board == nullptr || r.Board == *Board) && unique.insert(r.Code).second) list.push_back(&r);
    std::sort(list.begin(), list.end(),
              [](const PlainSecurity* A, const PlainSecurity* B) { return A->ShortName < B->ShortName; });
    listed += int64_t(list.size());
  };
  for (auto _ : State) {
    for (int b = 0; b < kBoards; ++b) {
      const QString board = BoardId(b);
      refresh(&board);
    }
    refresh(nullptr);
    benchmark::ClobberMemory();
  }
  if (listed != int64_t(State.iterations()) * (kBoards * 2 * kSecurities / kBoards + kSecurities))
    State.SkipWithError("the floor's lists do not hold what they should");
}

BENCHMARK(BM_SecurityFrameBoardChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecurityFrameBoardChangeFloor)->Unit(benchmark::kMillisecond);

void PrintRatios(const bench::TimesReporter& R) {
  if (R.Has("BM_SecurityFrameBoardChange") && R.Has("BM_SecurityFrameBoardChangeFloor"))
    std::printf("board change / floor: %.2f (target <= 5)\n",
                R.Time("BM_SecurityFrameBoardChange") / R.Time("BM_SecurityFrameBoardChangeFloor"));
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // The frame keeps its sort order in the user's profile.
  QTemporaryDir folder;
  foundation::THBDefaultSettingsManager settings(false);
  settings.SetFolder(folder.path());
  foundation::OnGetSettings = [&settings] { return &settings; };
  const int result = bench::RunAndReport(argc, argv, PrintRatios);
  foundation::OnGetSettings = {};
  return result;
}
