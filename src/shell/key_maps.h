// The hot keys of the main window's menu bar: the keys that are reserved for
// the program's own use, each with the text that says why. Loading and saving
// the user's key map and assigning keys come later; this is what the main
// window's creation needs. User-interface thread only.
#pragma once

#include <QKeySequence>
#include <QMenuBar>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace shell {

class TKeyMapManager : public QObject {
  Q_OBJECT

public:
  explicit TKeyMapManager(QObject* aOwner = nullptr) : QObject(aOwner) {}

  QMenuBar* Menu() const { return fMenu.data(); }
  void SetMenu(QMenuBar* Value) { fMenu = Value; }

  // Reserves Key with Text (the reason shown when a user tries to assign
  // it); reserving a key again replaces its text.
  void ReserveHotKey(const QKeySequence& Key, const QString& Text);
  // Whether Key is reserved; its text in Text when it is.
  bool IsReserved(const QKeySequence& Key, QString* Text = nullptr) const;
  int ReservedCount() const { return static_cast<int>(fReserved.size()); }

private:
  struct TReserved {
    QKeySequence Key;
    QString Text;
  };
  QPointer<QMenuBar> fMenu;
  QList<TReserved> fReserved;
};

}  // namespace shell
