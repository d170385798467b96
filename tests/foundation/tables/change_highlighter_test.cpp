#include "foundation/tables/change_highlighter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

using namespace foundation;
using table::TVyxRecord;
using table::TVyxTable;

namespace {

// The timer never fires in these tests (no event loop runs): each Tick()
// call stands for one interval.
class HighlighterTest : public ::testing::Test {
protected:
  void SetUp() override {
    fTable.reset(new TVyxTable(QStringLiteral("T")));
    fTable->Columns()->Add(QStringLiteral("ID"), table::dtInteger);
  }
  TVyxRecord* Row(int Id) { return fTable->Insert({rtl::Variant(Id)}); }
  static bool Marked(const TVyxRecord* Row) { return Row->RowFlags().Contains(table::rfHighlight); }

  table::VyxPtr<TVyxTable> fTable;
};

}  // namespace

TEST_F(HighlighterTest, DefaultLifeTimeReleasesOnTheFifthTick) {
  TShaderManager shader;
  EXPECT_EQ(shader.LifeTime(), 5000u);
  EXPECT_EQ(shader.interval(), 1000);
  EXPECT_TRUE(shader.isActive());
  TVyxRecord* row = Row(1);
  shader.Highlight(row);
  EXPECT_TRUE(Marked(row));
  for (int tick = 1; tick <= 4; ++tick) {
    shader.Tick();
    EXPECT_TRUE(Marked(row)) << tick;
    EXPECT_EQ(shader.RemainingTime(row), 5000 - tick * 1000) << tick;
  }
  shader.Tick();
  EXPECT_FALSE(Marked(row));
  EXPECT_EQ(shader.Count(), 0);
}

TEST_F(HighlighterTest, LifeTimeAgainstTheInterval) {
  struct Case {
    uint32_t lifeTime;
    bool marked;
    bool markedAfterOneTick;
  };
  const Case cases[] = {{500, false, false}, {999, false, false}, {1000, true, false}, {1001, true, true}};
  for (const Case& c : cases) {
    TShaderManager shader;
    shader.SetLifeTime(c.lifeTime);
    TVyxRecord* row = Row(int(c.lifeTime));
    shader.Highlight(row);
    EXPECT_EQ(Marked(row), c.marked) << c.lifeTime;
    shader.Tick();
    EXPECT_EQ(Marked(row), c.markedAfterOneTick) << c.lifeTime;
  }
}

TEST_F(HighlighterTest, HighlightAgainRestartsTheTimeOfOneEntry) {
  TShaderManager shader;
  TVyxRecord* row = Row(1);
  TVyxRecord* other = Row(2);
  shader.Highlight(row);
  shader.Tick();
  shader.Tick();
  shader.Highlight(row);
  shader.Highlight(other);
  EXPECT_EQ(shader.Count(), 2);
  EXPECT_EQ(shader.RemainingTime(row), 5000);
  for (int tick = 0; tick < 5; ++tick) shader.Tick();
  EXPECT_FALSE(Marked(row));
  EXPECT_FALSE(Marked(other));
  // Once released, the highlighter no longer listens to the table: deleting
  // rows must not reach it (a listener registered twice would stay behind).
  row->Delete();
  EXPECT_EQ(shader.Count(), 0);
}

TEST_F(HighlighterTest, DeletedRowLeavesAtOnceAndIsNeverTouchedAgain) {
  TShaderManager shader;
  TVyxRecord* row = Row(1);
  TVyxRecord* kept = Row(2);
  shader.Highlight(row);
  shader.Highlight(kept);
  row->Delete();  // frees the row; the sanitizer build catches a later touch
  EXPECT_EQ(shader.Count(), 1);
  EXPECT_FALSE(shader.IsHighlighted(row));
  for (int tick = 0; tick < 5; ++tick) shader.Tick();
  EXPECT_FALSE(Marked(kept));
  EXPECT_EQ(shader.Count(), 0);
}

TEST_F(HighlighterTest, StoppedTimerNeitherMarksNorReleases) {
  TShaderManager shader;
  TVyxRecord* row = Row(1);
  TVyxRecord* late = Row(2);
  shader.Highlight(row);
  shader.stop();
  shader.Highlight(late);
  EXPECT_FALSE(Marked(late));
  // A stopped timer does not tick; the row stays marked until it runs again.
  EXPECT_TRUE(Marked(row));
  shader.start();
  for (int tick = 0; tick < 5; ++tick) shader.Tick();
  EXPECT_FALSE(Marked(row));
}

TEST_F(HighlighterTest, DestroyingTheHighlighterLeavesMarksAndStopsListening) {
  TVyxRecord* row = Row(1);
  {
    TShaderManager shader;
    shader.Highlight(row);
  }
  EXPECT_TRUE(Marked(row));
  row->Delete();  // would reach a freed highlighter if it still listened
  fTable.reset();
}

TEST_F(HighlighterTest, TableFreedWithMarkedRows) {
  TShaderManager shader;
  for (int i = 0; i < 10; ++i) shader.Highlight(Row(i));
  fTable.reset();
  EXPECT_EQ(shader.Count(), 0);
  shader.Tick();
}

// A refresh burst must cost O(n): 20 times the rows may not take anything
// like 400 times as long. Both sizes run the same steps.
TEST_F(HighlighterTest, LargeBurstStaysLinear) {
  auto run = [this](int Rows) {
    std::vector<TVyxRecord*> rows;
    rows.reserve(size_t(Rows));
    for (int i = 0; i < Rows; ++i) rows.push_back(Row(1000000 + Rows * 10 + i));
    const auto start = std::chrono::steady_clock::now();
    {
      TShaderManager shader;
      for (TVyxRecord* row : rows) shader.Highlight(row);
      for (TVyxRecord* row : rows) shader.Highlight(row);
      // Rows freed mid-burst tell the highlighter: each must cost O(1) there.
      for (int i = 0; i < 100; ++i) rows[size_t(Rows - 1 - i)]->Delete();
      for (int tick = 0; tick < 5; ++tick) shader.Tick();
      EXPECT_EQ(shader.Count(), 0);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (int i = 0; i < Rows - 100; ++i) EXPECT_FALSE(Marked(rows[size_t(i)]));
    return seconds;
  };
  run(200);  // warm up
  // The fastest of three runs each, so a busy machine's pauses do not count.
  auto fastest = [&run](int Rows) { return std::min({run(Rows), run(Rows), run(Rows)}); };
  const double small = std::max(fastest(2500), 1e-4);
  const double large = fastest(50000);
  EXPECT_LT(large, small * 100) << "2500 rows: " << small << " s, 50000 rows: " << large << " s";
}
