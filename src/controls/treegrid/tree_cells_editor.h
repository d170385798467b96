// The in-place editor of a tree grid: a line edit over the current cell that
// the tree drives through its edit link. Leaving it accepts the edit after
// Enter, after Tab (with the grid's Tabs option), or, unless the grid cancels
// editing by default, after any typing; Esc cancels. Typed characters the
// column does not take (TTreeColumn::ValidChar) are dropped. An accepted text goes to
// the header column of the edited grid column. User-interface thread only.
#pragma once

#include "controls/tree/string_edit_link.h"
#include "controls/tree/tree_model.h"

#include <QLineEdit>
#include <QMargins>

namespace controls {

class TCustomDrunTreeGrid;

class TTreeItemCellsEditor : public QLineEdit, public TTreeEditControl {
public:
  // Replaces the tree's OnCreateEditor while the editor lives.
  TTreeItemCellsEditor(TCustomDrunTreeGrid* Grid, int Column, int Row);
  ~TTreeItemCellsEditor() override;

  int Column() const { return fColumn; }
  int Row() const { return fRow; }
  bool Accept() const { return fAccept; }
  bool Modified() const { return fModified; }

  void Show() override { show(); }
  void Hide() override { hide(); }
  void SelectAll() override { selectAll(); }
  void SetFocus() override { setFocus(); }
  QRectF BoundsRect() const override { return QRectF(geometry()); }
  void SetBoundsRect(const QRectF& Value) override { setGeometry(Value.toRect()); }

  // Ends the edit as leaving the editor does; once only.
  void Finish();

protected:
  // Tab reaches the editor's key step instead of moving the focus on.
  bool event(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;

private:
  TCustomDrunTreeGrid* fGrid;
  int fColumn;
  int fRow;
  TBaseVirtualTree::TVTCreateEditorEvent fTreeOnCreateEditor;
  bool fAccept = false;
  bool fModified = false;
  bool fFinished = false;
  QMargins fOldMargins;
};

}  // namespace controls
