#include "shell/toolbar_registry.h"

#include <QToolBar>

namespace shell {

int TToolbarManager::Find(const QToolBar* Toolbar) const {
  for (int i = 0; i < fEntries.size(); ++i)
    if (fEntries[i].Toolbar == Toolbar && Toolbar) return i;
  return -1;
}

void TToolbarManager::Register(QToolBar* Toolbar, const QString& Caption, bool Customizable, bool Visible) {
  TEntry entry{Toolbar, Caption, Customizable, Visible, Visible};
  const int i = Find(Toolbar);
  if (i >= 0)
    fEntries[i] = entry;
  else
    fEntries.append(entry);
}

QString TToolbarManager::Caption(const QToolBar* Toolbar) const {
  const int i = Find(Toolbar);
  return i >= 0 ? fEntries[i].Caption : QString();
}

bool TToolbarManager::Customizable(const QToolBar* Toolbar) const {
  const int i = Find(Toolbar);
  return i >= 0 && fEntries[i].Customizable;
}

bool TToolbarManager::DefaultVisible(const QToolBar* Toolbar) const {
  const int i = Find(Toolbar);
  return i >= 0 && fEntries[i].DefaultVisible;
}

QList<QToolBar*> TToolbarManager::Toolbars() const {
  QList<QToolBar*> bars;
  for (const TEntry& e : fEntries)
    if (e.Toolbar) bars << e.Toolbar.data();
  return bars;
}

void TToolbarManager::SetVisible(QToolBar* Toolbar, bool Visible) {
  const int i = Find(Toolbar);
  if (i >= 0) fEntries[i].Visible = Visible;
  if (Toolbar) Toolbar->setVisible(Visible);
}

bool TToolbarManager::Visible(const QToolBar* Toolbar) const {
  const int i = Find(Toolbar);
  return i >= 0 && fEntries[i].Visible;
}

void TToolbarManager::SetDefaults() {
  for (TEntry& e : fEntries) e.DefaultVisible = e.Visible;
}

void TToolbarManager::Reset(table::TVyxMarketType) {
  for (TEntry& e : fEntries) {
    e.Visible = e.DefaultVisible;
    if (e.Toolbar) e.Toolbar->setVisible(e.DefaultVisible);
  }
}

}  // namespace shell
