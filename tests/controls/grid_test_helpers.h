// Shared support of the data grid tests: the application on the offscreen
// platform, a row set for selection and check marks, and a grid that owns
// both sets, shows texts of its own, and logs every event it raises.
#pragma once

#include "controls/grid/data_grid.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace controls::test_support {

// Creates the application once (offscreen unless the environment says otherwise).
void EnsureGridApplication();

// Rows as a bit per row: Contains is O(1), as the painter needs.
class TRowBookmarks : public table::IZarelBookmarks {
public:
  void Clear() override {
    fRows.assign(fRows.size(), 0);
    fCount = 0;
  }
  bool Contains(int Index) override { return Index >= 0 && Index < int(fRows.size()) && fRows[Index]; }
  int Count() override { return fCount; }
  void Append(int Index) override {
    if (Index < 0) return;
    if (Index >= int(fRows.size())) fRows.resize(Index + 1, 0);
    if (!fRows[Index]) ++fCount;
    fRows[Index] = 1;
  }
  void Remove(int Index) override {
    if (!Contains(Index)) return;
    fRows[Index] = 0;
    --fCount;
  }
  void Update() override { ++Updates; }
  void Reserve(int HintSize) override {
    if (HintSize > int(fRows.size())) fRows.resize(HintSize, 0);
  }
  void AddRef() const noexcept override {}
  void Release() const noexcept override {}
  int Updates = 0;

private:
  std::vector<char> fRows;
  int fCount = 0;
};

// A column whose sort mode the test sets.
class TSortableColumn : public TDrunGridColumn {
public:
  int SortMode = 0;
  int Optimal = 64;
  int GetSortMode() const override { return SortMode; }
  int OptimalWidth(unsigned) override { return Optimal; }
};

// A presentation that counts the messages it receives.
class TCountingPresentation : public TStyledDrunGrid {
public:
  using TStyledDrunGrid::TStyledDrunGrid;
  int Rehooks = 0;
  int Added = 0;
  int Rebuilds = 0;
  int ComboUpdates = 0;
  void RehookHeaderItems() override { ++Rehooks; }
  void ColumnsAdded() override { ++Added; }
  void RebuildHeaderItems() override { ++Rebuilds; }
  void UpdateComboButtons() override { ++ComboUpdates; }
};

class TTestGrid : public TDrunGrid {
public:
  explicit TTestGrid(bool LogEvents = true);

  std::vector<std::string> Log;
  QStringList Texts;  // the first column's texts, searched by SearchRow
  int Layouts = 0;
  uint32_t Tick = 100000;
  TRowBookmarks* Selection() { return fSelection.get(); }
  TRowBookmarks* Checks() { return fChecks.get(); }
  TSortableColumn* AddColumn(const QString& Caption, int Width = 0);
  std::string TakeLog();
  // The grid's whole viewport as painted now.
  QImage Snapshot();

  using TCustomDrunGrid::ToolkitSelectCell;

protected:
  void CreateSelection() override { fSelection = std::make_unique<TRowBookmarks>(); }
  void DeleteSelection() override { fSelection.reset(); }
  void CreateCheckList() override { fChecks = std::make_unique<TRowBookmarks>(); }
  void DeleteCheckList() override { fChecks.reset(); }
  table::IZarelBookmarks* SelectionBookmarks() override { return fSelection.get(); }
  table::IZarelBookmarks* CheckListBookmarks() override { return fChecks.get(); }
  int SearchRow(TDrunGridColumn* Column, const QString& Text) override;
  void UpdateLayout() override {
    ++Layouts;
    TDrunGrid::UpdateLayout();
  }
  rtl::TCollection::ItemFactory ColumnClass() const override {
    return rtl::TCollection::FactoryOf<TSortableColumn>();
  }

private:
  std::unique_ptr<TRowBookmarks> fSelection;
  std::unique_ptr<TRowBookmarks> fChecks;
};

inline bool IsWhite(QRgb Pixel) { return qRed(Pixel) > 245 && qGreen(Pixel) > 245 && qBlue(Pixel) > 245; }
// A pixel of the sort-mark colour at half opacity over white.
inline bool IsMarkBlue(QRgb Pixel) { return qBlue(Pixel) > qRed(Pixel) + 30 && qBlue(Pixel) > qGreen(Pixel) + 30; }

}  // namespace controls::test_support
