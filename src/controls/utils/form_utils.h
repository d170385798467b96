// Form, list and platform helpers of the dialogs: enabling a panel with its
// children, choosing a combo item, fitting a form to its grid, closing modal
// forms when a session ends, the mouse cursor and the clipboard.
// User-interface thread only.
#pragma once

#include <QCursor>
#include <QString>

class QComboBox;
class QListWidget;
class QWidget;

namespace controls {

class TCustomVyxGrid;

// The control and every control inside it.
void EnableControls(QWidget* Control, bool Enabled);
// Platform hooks for dialogs, controls and set-up objects: nothing on this platform.
inline void DialogHook(QObject*) {}
inline void ControlHook(QObject*) {}
inline void SetupHook(QObject*) {}
// Closes the qualifying open forms, last to first; the result counts the
// modal ones among them. Message boxes close only with CloseMessages; a base
// dialog that can work offline closes only with Force.
int CloseModalForms(bool CloseMessages, bool Force);
// Selects the item whose text equals Text, or none.
void SelectItemByText(QComboBox* Combo, const QString& Text);
// The item height becomes at least the height of "Tg" plus Margin.
void FitListItemHeight(QListWidget* List, int Margin);
// The text of an edit, a combo's edit or a text-showing control; others unchanged.
void SetControlText(QWidget* Control, const QString& Text);
// Grows the form, never shrinks it, until the grid shows all its columns and
// rows, within the work area less 96 pixels at each side and 64 above and below.
void FitFormToGrid(QWidget* Form, TCustomVyxGrid* Grid);

// Sets the application's cursor and returns the one before it.
QCursor SetCursor(const QCursor& Cursor);
// The clipboard's text; nothing without a clipboard.
void CopyToClipboard(const QString& Text);
bool PasteFromClipboard(QString& Text);

}  // namespace controls
