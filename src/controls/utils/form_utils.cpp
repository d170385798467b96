/*
 * Acts on live Qt widgets for dialogs and on the application-wide cursor and clipboard. The
 * routines keep no state of their own; what they change lives in the widgets or in Qt's
 * application object. CloseModalForms finds its forms among the top-level widgets, while the other
 * widget routines take theirs from the caller.
 */
#include "controls/utils/form_utils.h"

#include "controls/tablegrid/table_grid.h"
#include "forms/base_dialog.h"
#include "forms/control_helpers.h"
#include "forms/task_dialog.h"
#include "table/view.h"
#include "table/view_storage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QScreen>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace controls {

namespace {

bool IsMessageForm(QWidget* Form) {
  return dynamic_cast<forms::TTaskDialog*>(Form) || Form->inherits("TMessageForm");
}

}  // namespace

// Each child gets its own call, so one that had been disabled individually is enabled too when
// Enabled is true.
void EnableControls(QWidget* Control, bool Enabled) {
  if (!Control) return;
  Control->setEnabled(Enabled);
  for (QWidget* child : Control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) EnableControls(child, Enabled);
}

int CloseModalForms(bool CloseMessages, bool Force) {
  const QWidgetList forms = QApplication::topLevelWidgets();
  int closed = 0;
  for (qsizetype i = forms.size() - 1; i >= 0; --i) {
    QWidget* form = forms[i];
    if (!form->isVisible()) continue;
    auto* dialog = dynamic_cast<forms::TdlgBase*>(form);
    const bool modal = form->isModal();
    if (!dialog && !modal) continue;
    // A message form obeys CloseMessages alone, even with Force. Another modal form that is not a
    // TdlgBase always qualifies; a TdlgBase qualifies with Force or when it cannot work offline,
    // and is counted only if modal.
    const bool qualifies =
        IsMessageForm(form) ? CloseMessages : (!dialog || Force || !dialog->CanWorkOffline());
    if (!qualifies) continue;
    form->close();
    if (modal) ++closed;
  }
  return closed;
}

void SelectItemByText(QComboBox* Combo, const QString& Text) {
  // MatchFixedString ignores case by itself, so the second flag is needed for an exact match.
  // Without a match findText gives -1, which clears the choice.
  Combo->setCurrentIndex(Combo->findText(Text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

void FitListItemHeight(QListWidget* List, int Margin) {
  // For an empty list sizeHintForRow gives -1, which becomes 0 here.
  const int current = List->sizeHintForRow(0) > 0 ? List->sizeHintForRow(0) : 0;
  const int text = int(std::ceil(QFontMetricsF(List->font()).boundingRect(QStringLiteral("Tg")).height())) + Margin;
  const int height = std::max(current, text);
  for (int i = 0; i < List->count(); ++i) {
    QListWidgetItem* item = List->item(i);
    item->setSizeHint(QSize(item->sizeHint().width(), height));
  }
}

void SetControlText(QWidget* Control, const QString& Text) {
  if (auto* edit = qobject_cast<QLineEdit*>(Control)) edit->setText(Text);
  else if (auto* combo = qobject_cast<QComboBox*>(Control)) combo->setEditText(Text);
  else if (auto* label = qobject_cast<QLabel*>(Control)) label->setText(Text);
  else if (auto* button = qobject_cast<QAbstractButton*>(Control)) button->setText(Text);
  else if (auto* memo = qobject_cast<QTextEdit*>(Control)) memo->setPlainText(Text);
}

void FitFormToGrid(QWidget* Form, TCustomVyxGrid* Grid) {
  QScreen* screen = Form->screen() ? Form->screen() : QGuiApplication::primaryScreen();
  const QRect work = screen ? screen->availableGeometry() : QRect();
  const int desiredWidth = Grid->DesiredWidth();
  if (forms::ClientWidth(Form) < desiredWidth) {
    // Adds what the grid lacks to the form's outer width, which keeps the room taken by the frame
    // and other controls: form 620, grid 560 and desired 800 give 860. A work area 1920 wide caps
    // this at 1728. Without a screen the work area is empty and the cap negative, so the form
    // keeps its size.
    const int width = Form->width() + desiredWidth - forms::ClientWidth(Grid);
    Form->resize(std::max(Form->width(), std::min(width, work.width() - 2 * 96)), Form->height());
  }
  table::TVyxView* view = Grid->View();
  const int rows = view && view->Records() ? view->Records()->Count() : 0;
  const int desiredHeight = Grid->GetDesiredHeight(rows);
  if (forms::ClientHeight(Form) < desiredHeight) {
    const int height = Form->height() + desiredHeight - forms::ClientHeight(Grid);
    Form->resize(Form->width(), std::max(Form->height(), std::min(height, work.height() - 2 * 64)));
  }
}

QCursor SetCursor(const QCursor& Cursor) {
  const QCursor* current = QGuiApplication::overrideCursor();
  const QCursor previous = current ? *current : QCursor();
  // Replaces the current override instead of pushing another, so repeated calls do not deepen Qt's
  // cursor stack.
  if (current) QGuiApplication::changeOverrideCursor(Cursor);
  else QGuiApplication::setOverrideCursor(Cursor);
  return previous;
}

void CopyToClipboard(const QString& Text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(Text);
}

bool PasteFromClipboard(QString& Text) {
  // Cleared first, so a false result leaves Text empty.
  Text.clear();
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (!data || !data->hasText()) return false;
  Text = data->text();
  return true;
}

}  // namespace controls
