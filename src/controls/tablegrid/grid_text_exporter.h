// The exporter behind copying a bound grid's rows: the delimited-text layout
// of the text exporter with each value taken as the grid shows it (its cell
// text, OnGetText included) rather than from the stored bytes.
#pragma once

#include "foundation/export/text_exporter.h"

#include <vector>

namespace controls {

class TCustomVyxGrid;

class TVyxGridTextExporter : public foundation::TVyxTextExporter {
public:
  // FieldNames name the grid's columns in display order (their Mapping).
  TVyxGridTextExporter(TCustomVyxGrid* Grid, table::TVyxView* View, const QStringList* FieldNames);

  TCustomVyxGrid* Grid() const { return fGrid; }

protected:
  void BeginRecord(int Row) override;
  void WriteValue(int Index, table::TVyxColumn* Column, table::TVyxRecord* Row) override;

private:
  TCustomVyxGrid* fGrid;
  // The grid's display column of each exported field.
  std::vector<int> fCells;
  int fRow = -1;
};

}  // namespace controls
