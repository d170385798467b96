#include "controls/tablegrid/grid_text_exporter.h"

#include "controls/tablegrid/table_grid.h"
#include "rtl/code_page.h"
#include "table/column.h"

namespace controls {

TVyxGridTextExporter::TVyxGridTextExporter(TCustomVyxGrid* Grid, table::TVyxView* View,
                                           const QStringList* FieldNames)
    : TVyxTextExporter(TDeferredCreate{}), fGrid(Grid) {
  Create(View, FieldNames, nullptr, nullptr);
  // Names that found no field or repeat one are not exported, so a field's
  // place in the list is not always its column's: find the column by binding.
  for (int i = 0; i < fFields.Count(); ++i) {
    int cell = -1;
    for (int c = 0; c < fGrid->ColCount() && cell < 0; ++c) {
      const TVyxGridColumn* column = fGrid->ColumnByCell(c);
      if (column && column->Binding() == fFields[i]) cell = c;
    }
    fCells.push_back(cell);
  }
}

void TVyxGridTextExporter::BeginRecord(int Row) {
  fRow = Row;
  TVyxTextExporter::BeginRecord(Row);
}

void TVyxGridTextExporter::WriteValue(int Index, table::TVyxColumn* Column, table::TVyxRecord* Row) {
  if (!Column || fCells[size_t(Index)] < 0) return;
  const QByteArray text = rtl::UnicodeToAnsi(fGrid->GetCellText(TPoint{fCells[size_t(Index)], fRow}));
  switch (Column->DataType()) {
    case table::dtChar:
    case table::dtAnsiString:
    case table::dtWideString:
    case table::dtMemoString: FormatText(fBuffer, text.constData(), int(text.size())); break;
    default: fBuffer.Append(text.constData(), size_t(text.size())); break;
  }
}

}  // namespace controls
