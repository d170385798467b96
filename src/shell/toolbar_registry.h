// The main window's registry of tool bars: each registered bar with its
// caption, whether the user may customise it and its visibility. The toolbar
// layout is neither stored nor customised: those operations accept their
// calls and do nothing. The main window hides its bars while it is built and
// shows the registered ones again when it resets its appearance, so the
// visibility recorded as the default is kept. User-interface thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "rtl/xml_document.h"
#include "table_actions/market_type.h"

class QToolBar;

namespace shell {

class TToolbarManager : public QObject {
  Q_OBJECT

public:
  struct TToolbarProperties {
    QString Caption;
    bool Customizable = false;
    bool Visible = false;
  };

  explicit TToolbarManager(QObject* aOwner = nullptr) : QObject(aOwner) {}

  // Registering a bar twice raises EListError "Duplicates not allowed".
  void Register(QToolBar* Toolbar, const QString& Caption, bool Customizable, bool Visible);
  bool IsRegistered(const QToolBar* Toolbar) const { return Find(Toolbar) >= 0; }
  // The registered caption; empty for a bar that is not registered.
  QString Caption(const QToolBar* Toolbar) const;
  // The registered caption, or the bar's component name when it is not registered.
  QString ToolbarCaption(const QToolBar* Toolbar) const;
  bool Customizable(const QToolBar* Toolbar) const;
  QList<QToolBar*> Toolbars() const;

  // Shows or hides the bar and records that visibility (registration
  // records the registered one).
  void SetVisible(QToolBar* Toolbar, bool Visible);
  bool Visible(const QToolBar* Toolbar) const;
  // The recorded visibility of every bar becomes its default.
  void UpdateDefaults();
  // Every bar takes its default visibility.
  void ResetToDefault(table::TVyxMarketType Market);

  // The stored layout and the user's customisation are not kept: these
  // change nothing.
  void Load(const rtl::XmlNode&) {}
  void Save(const rtl::XmlNode&) const {}
  void ResetVisible() {}
  void Customize(table::TVyxMarketType, QObject*) {}

private:
  struct TEntry {
    QPointer<QToolBar> Toolbar;
    TToolbarProperties Properties;
    bool DefaultVisible = false;
  };
  int Find(const QToolBar* Toolbar) const;

  QList<TEntry> fEntries;
};

}  // namespace shell
