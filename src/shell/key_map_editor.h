// The hot-key editor the options dialog shows as one of its pages: the
// commands of one top-level menu as a tree with their hot keys, an edit that
// captures the next hot key the user presses, and the warnings when that key
// is incomplete, reserved or already taken. Nothing reaches the actions
// before Save. Also the process-wide list of hot keys that other features
// own, against which the editor warns. User-interface thread only.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "forms/base_form.h"
#include "shell/key_maps.h"

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace shell {

// Turns an edit into a hot-key capture: the keys pressed in it become a hot
// key instead of text. Modifiers alone stay an incomplete proposal shown in
// the edit; Esc and leaving the edit go back to the committed key.
class TShortCutEditHook : public QObject {
  Q_OBJECT

public:
  explicit TShortCutEditHook(QObject* aOwner = nullptr) : QObject(aOwner) {}
  ~TShortCutEditHook() override;

  QLineEdit* Editor() const { return fEditor.data(); }
  // Binds the capture to Value (none unbinds); the edit's own key handling
  // runs after the hook's for what the hook lets through.
  void SetEditor(QLineEdit* Value);

  TShortCut ShortCut() const { return fShortCut; }
  // A key set from outside becomes the base the capture compares with.
  void SetShortCut(TShortCut Value);
  // The modifiers held so far while no key completes them.
  TShortCut Proposed() const { return fProposed; }
  bool Complete() const { return fComplete; }
  // The code the edit shows: the committed one, or the incomplete proposal.
  TShortCut Shown() const { return fComplete ? fShortCut : fProposed; }
  // Whether the committed key differs from the base since it was set.
  bool Modified() const { return fModified; }

  std::function<void(TShortCutEditHook* Sender)> OnChange;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void SetCode(TShortCut Code, bool Complete);

  QPointer<QLineEdit> fEditor;
  TShortCut fShortCut = 0;
  TShortCut fProposed = 0;
  TShortCut fBase = 0;
  bool fComplete = true;
  bool fLock = false;
  bool fModified = false;
};

// The data of one command row.
struct TMenuItemNodeData {
  QAction* Item = nullptr;
  // The item's action when it can carry a hot key.
  QAction* Action = nullptr;
  // The colour of the row's hot-key text.
  QColor Color;
};

class TfrKeyMapEditor : public forms::TfrBase {
  Q_OBJECT

public:
  explicit TfrKeyMapEditor(QWidget* Parent = nullptr);
  ~TfrKeyMapEditor() override;

  // The process-wide reserved hot keys: the first caption registered for a
  // code stays.
  static void RegisterReservedShortCut(TShortCut Code, const QString& Caption);
  static void CleanupReservedShortCuts();
  // Whether Code is reserved, with its caption.
  static bool IsReservedShortCut(TShortCut Code, QString* Caption = nullptr);

  QMenuBar* MainMenu() const { return fMenu.data(); }
  // Reads the working map off Value and fills the commands; the previous
  // menu's rows and the modified mark go.
  void SetMainMenu(QMenuBar* Value);
  // What "Reset All Hot Keys" goes back to; borrowed.
  TKeyMap* Defaults() const { return fDefaults; }
  void SetDefaults(TKeyMap* Value) { fDefaults = Value; }
  bool Modified() const { return fModified; }
  // Gives the working map to the actions when something was changed.
  void Save();

  // The colour of Entry's hot-key text when it had Code; with Show the
  // warning under the edit says why (incomplete, reserved, taken).
  QColor CheckShortCut(const TKey* Entry, TShortCut Code, bool Show);

  TKeyMap& WorkingMap() { return *fMap; }
  const TKey* SelectedEntry() const { return fSelectedKey; }

  QString ShortCutConflict = QStringLiteral("Hot key already assigned to \"%s\"");
  QString ShortCutReserved = QStringLiteral("Hot key reserved by operating system");
  QString ShortCutInvalid = QStringLiteral("Incomplete hot key");

  QComboBox* cbCommands = nullptr;
  QTreeWidget* vtCommands = nullptr;
  QLabel* lbHotKey = nullptr;
  QLineEdit* edCombination = nullptr;
  QPushButton* Assign = nullptr;
  QPushButton* Clear = nullptr;
  QPushButton* ResetAll = nullptr;
  QLabel* Description = nullptr;

protected:
  void Loaded() override;

private:
  void FillTree();
  void AddRows(QTreeWidgetItem* Parent, const QList<QAction*>& Items);
  void RefreshColors();
  void RowFocused(QTreeWidgetItem* Row);
  void AssignClick();
  void ClearClick();
  void ResetAllClick();
  void ShowWarning(const QString& Text, QColor Color);
  QColor FontColor() const;

  std::unique_ptr<TKeyMap> fMap;
  TKeyMap* fDefaults = nullptr;
  QPointer<QMenuBar> fMenu;
  QAction* fSelectedAction = nullptr;
  TKey* fSelectedKey = nullptr;
  bool fModified = false;
  TShortCutEditHook* fHook = nullptr;
  QLabel* lbScheme = nullptr;
  QComboBox* cbScheme = nullptr;
};

}  // namespace shell
