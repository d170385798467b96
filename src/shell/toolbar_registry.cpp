/*
 * Keeps a list of tool bars with their properties and a default visibility for each. Every lookup
 * goes through Find, and an unregistered bar gets an empty or false answer, or its object name
 * from ToolbarCaption. UpdateDefaults copies the current visibility into the defaults, and
 * ResetToDefault copies it back and applies it to the bars.
 */
#include "shell/toolbar_registry.h"

#include <QToolBar>

#include "rtl/exceptions.h"

namespace shell {

int TToolbarManager::Find(const QToolBar* Toolbar) const {
  // An entry outlives its bar, and its guarded pointer then reads null. Without the second test a
  // null argument would match such an entry.
  for (int i = 0; i < fEntries.size(); ++i)
    if (fEntries[i].Toolbar == Toolbar && Toolbar) return i;
  return -1;
}

void TToolbarManager::Register(QToolBar* Toolbar, const QString& Caption, bool Customizable, bool Visible) {
  if (Find(Toolbar) >= 0) throw rtl::EListError(QStringLiteral("Duplicates not allowed"));
  fEntries.append({Toolbar, {Caption, Customizable, Visible}, Visible});
}

QString TToolbarManager::Caption(const QToolBar* Toolbar) const {
  const int i = Find(Toolbar);
  return i >= 0 ? fEntries[i].Properties.Caption : QString();
}

QString TToolbarManager::ToolbarCaption(const QToolBar* Toolbar) const {
  const int i = Find(Toolbar);
  if (i >= 0) return fEntries[i].Properties.Caption;
  return Toolbar ? Toolbar->objectName() : QString();
}

bool TToolbarManager::Customizable(const QToolBar* Toolbar) const {
  const int i = Find(Toolbar);
  return i >= 0 && fEntries[i].Properties.Customizable;
}

QList<QToolBar*> TToolbarManager::Toolbars() const {
  QList<QToolBar*> bars;
  for (const TEntry& e : fEntries)
    if (e.Toolbar) bars << e.Toolbar.data();
  return bars;
}

// A bar that is not registered is still shown or hidden, but nothing is recorded for it.
void TToolbarManager::SetVisible(QToolBar* Toolbar, bool Visible) {
  const int i = Find(Toolbar);
  if (i >= 0) fEntries[i].Properties.Visible = Visible;
  if (Toolbar) Toolbar->setVisible(Visible);
}

bool TToolbarManager::Visible(const QToolBar* Toolbar) const {
  const int i = Find(Toolbar);
  return i >= 0 && fEntries[i].Properties.Visible;
}

void TToolbarManager::UpdateDefaults() {
  for (TEntry& e : fEntries) e.DefaultVisible = e.Properties.Visible;
}

void TToolbarManager::ResetToDefault(table::TVyxMarketType) {
  for (TEntry& e : fEntries) {
    e.Properties.Visible = e.DefaultVisible;
    if (e.Toolbar) e.Toolbar->setVisible(e.DefaultVisible);
  }
}

}  // namespace shell
