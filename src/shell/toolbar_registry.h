// The main window's registry of tool bars: each registered bar with its
// caption, whether the user may customise it and whether it is visible by
// default; the current visibility can be taken as the defaults and the bars
// reset to them. Per-market defaults and the stored toolbar layout come later.
// User-interface thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "table_actions/market_type.h"

class QToolBar;

namespace shell {

class TToolbarManager : public QObject {
  Q_OBJECT

public:
  explicit TToolbarManager(QObject* aOwner = nullptr) : QObject(aOwner) {}

  // Registering a bar again replaces its entry.
  void Register(QToolBar* Toolbar, const QString& Caption, bool Customizable, bool Visible);
  bool IsRegistered(const QToolBar* Toolbar) const { return Find(Toolbar) >= 0; }
  // The registered caption; empty for a bar that is not registered.
  QString Caption(const QToolBar* Toolbar) const;
  bool Customizable(const QToolBar* Toolbar) const;
  bool DefaultVisible(const QToolBar* Toolbar) const;
  QList<QToolBar*> Toolbars() const;

  // Shows or hides the bar and records that visibility (registration
  // records the registered one).
  void SetVisible(QToolBar* Toolbar, bool Visible);
  bool Visible(const QToolBar* Toolbar) const;
  // The recorded visibility of every bar becomes its default.
  void SetDefaults();
  // Every bar takes its default visibility.
  void Reset(table::TVyxMarketType Market);

private:
  struct TEntry {
    QPointer<QToolBar> Toolbar;
    QString Caption;
    bool Customizable = false;
    bool DefaultVisible = false;
    bool Visible = false;
  };
  int Find(const QToolBar* Toolbar) const;

  QList<TEntry> fEntries;
};

}  // namespace shell
