#include "controls/treegrid/tree_cells_editor.h"

#include "controls/treegrid/tree_grid.h"

#include <QApplication>
#include <QKeyEvent>

namespace controls {

TTreeItemCellsEditor::TTreeItemCellsEditor(TCustomDrunTreeGrid* Grid, int Column, int Row)
    : QLineEdit(Grid->viewport()), fGrid(Grid), fColumn(Column), fRow(Row) {
  setFrame(false);
  // The text sits where the column's cells put it: the column's padding
  // replaces the edit's own margins while the editor lives.
  fOldMargins = textMargins();
  if (TTreeColumn* column = Grid->TreeColumn(Column)) {
    if (const TDrunGridModelColumn* model = column->GridModelColumn()) {
      const auto& padding = model->Padding;
      setTextMargins(padding[0], padding[1], padding[2], padding[3]);
    }
  }
  connect(this, &QLineEdit::textEdited, this, [this] { fModified = true; });
  TVirtualStringTreeModel* tree = Grid->Tree();
  fTreeOnCreateEditor = tree->OnCreateEditor;
  tree->OnCreateEditor = [this](TBaseVirtualTree* Sender, PVirtualNode Node, TColumnIndex Column,
                                rtl::Ref<IVTEditLink>& EditLink) {
    if (fTreeOnCreateEditor) fTreeOnCreateEditor(Sender, Node, Column, EditLink);
    if (!EditLink) {
      auto link = rtl::MakeRef<TBaseStringEditLink>();
      link->SetEdit(this);
      EditLink = link;
    }
  };
}

TTreeItemCellsEditor::~TTreeItemCellsEditor() {
  setTextMargins(fOldMargins);
  // A closed editor may outlive its grid's tree until the event loop frees it.
  if (!fFinished) fGrid->Tree()->OnCreateEditor = fTreeOnCreateEditor;
}

bool TTreeItemCellsEditor::event(QEvent* Event) {
  if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Tab) {
    keyPressEvent(static_cast<QKeyEvent*>(Event));
    return true;
  }
  return QLineEdit::event(Event);
}

void TTreeItemCellsEditor::keyPressEvent(QKeyEvent* Event) {
  switch (Event->key()) {
    case Qt::Key_Tab:
      if (fGrid->Tabs) fAccept = true;
      Finish();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      fAccept = true;
      Finish();
      return;
    case Qt::Key_Escape:
      // Esc takes the typing back: nothing counts as modified any more.
      fAccept = false;
      fModified = false;
      Finish();
      return;
    default: {
      const int key = Event->key();
      const bool alt = Event->modifiers() & (Qt::AltModifier | Qt::MetaModifier);
      if (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down ||
          (alt && (key == Qt::Key_Left || key == Qt::Key_Right))) {
        // The grid moves on; leaving the cell ends the edit as leaving the editor does.
        TCustomDrunTreeGrid* grid = fGrid;
        Finish();
        QApplication::sendEvent(grid, Event);
        return;
      }
      // A typed character the column does not take is dropped.
      const QString typed = Event->text();
      TTreeColumn* column = fGrid->TreeColumn(fColumn);
      if (column && !typed.isEmpty() && typed.at(0).isPrint()) {
        for (const QChar c : typed) {
          if (!column->ValidChar(c)) {
            Event->accept();
            return;
          }
        }
      }
      QLineEdit::keyPressEvent(Event);
    }
  }
}

void TTreeItemCellsEditor::focusOutEvent(QFocusEvent* Event) {
  QLineEdit::focusOutEvent(Event);
  Finish();
}

void TTreeItemCellsEditor::Finish() {
  if (fFinished) return;
  fFinished = true;
  fGrid->Tree()->OnCreateEditor = fTreeOnCreateEditor;
  const bool accepted = fAccept || (!fGrid->CancelEditingByDefault && fColumn >= 0 &&
                                    fColumn < fGrid->ColCount() && fModified);
  fGrid->EditorDone(this, accepted);
}

}  // namespace controls
