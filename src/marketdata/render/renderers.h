// The ground of cell renderers and formatters: the hint interface, the two
// base classes, and the process-wide registry of renderers by name through
// which the interface configuration gives enumeration types and fields their
// renderers. Renderers register while the modules initialise and are looked
// up while tables are built and grids paint, all on the user-interface thread.
#pragma once

#include <QRect>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "foundation/style/cell_render.h"
#include "rtl/ref.h"
#include "table/column.h"

namespace marketdata {

// The hint text of a cell, offered by a renderer or a formatter.
class IHintProvider : public virtual rtl::IInterface {
public:
  virtual QString GetHint(table::TVyxColumn* Column, table::TVyxRecord* Row) = 0;
};

// A formatter that shows what the column itself would show.
class TBaseFormatter : public table::IVyxFormat, public rtl::RefCounted {
public:
  QString Format(table::TVyxColumn* Column, table::TVyxRecord* Row, const rtl::Variant& Value) override;
};

// A renderer that changes nothing: the width stays, formatting goes on and
// the grid draws the text. Subclasses override Adjust, Format and Render; the
// grid's calls reach them through the interface operations.
class TBaseRenderer : public foundation::IVyxRender, public rtl::RefCounted {
public:
  virtual void Adjust(int& Width) {}
  virtual bool Format(QPainter* Canvas, table::TVyxColumn* Column, table::TVyxRecord* Row, QRect& Bounds) {
    return true;
  }
  virtual bool Render(QPainter* Canvas, table::TVyxColumn* Column, table::TVyxRecord* Row, QRect& Bounds) {
    return false;
  }

  void AdjustWidth(int& Width) final { Adjust(Width); }
  bool StyleCell(QPainter* Canvas, table::TVyxColumn* Column, table::TVyxRecord* Row, QRect& Bounds) final {
    return Format(Canvas, Column, Row, Bounds);
  }
  bool DrawCell(QPainter* Canvas, table::TVyxColumn* Column, table::TVyxRecord* Row, QRect& Bounds) final {
    return Render(Canvas, Column, Row, Bounds);
  }
};

// Names sorted without regard to case, no duplicates; each entry holds one
// counted reference to its interface.
class TIfaceList {
public:
  TIfaceList() = default;
  ~TIfaceList() { Clear(); }
  TIfaceList(const TIfaceList&) = delete;
  TIfaceList& operator=(const TIfaceList&) = delete;

  // Releases every reference, then empties the list.
  void Clear();
  // Halving search: true and the index when found, else where it would go.
  bool Find(const QString& Name, int& Index) const;
  // Puts Iface under Name: a new entry, or in place of the one held there.
  void Put(const QString& Name, const rtl::Ref<rtl::IInterface>& Iface);
  int Count() const { return static_cast<int>(fItems.size()); }
  const QString& Strings(int Index) const { return fItems[static_cast<size_t>(Index)].first; }
  const rtl::Ref<rtl::IInterface>& Objects(int Index) const { return fItems[static_cast<size_t>(Index)].second; }

private:
  std::vector<std::pair<QString, rtl::Ref<rtl::IInterface>>> fItems;
};

// Registers a renderer under a name (case ignored); the registry is made by
// the first registration, and a second registration of a name replaces the
// first, which loses the registry's reference.
void RegisterRenderer(const QString& Name, const rtl::Ref<rtl::IInterface>& Renderer);
// The renderer registered under the name (case ignored); nullptr when none.
rtl::Ref<rtl::IInterface> FindRenderer(const QString& Name);
// The registry, nullptr before the first registration.
const TIfaceList* RendererRegistry();
// Frees the registry and every renderer it alone holds (the process's end).
void FreeRendererRegistry();

// Formatter and renderer classes that tables attach by qualified class name
// ("kvFormat.TBuySellFormatter"), each made for the column it serves. A second
// registration of a name (case ignored) replaces the first.
using TColumnObjectClass = std::function<rtl::Ref<rtl::IInterface>(table::TVyxColumn* Column)>;
void RegisterColumnObjectClass(const QString& QualifiedName, TColumnObjectClass Create);
// A new object of the class for Column; nullptr for an unknown name.
rtl::Ref<rtl::IInterface> CreateColumnObject(const QString& QualifiedName, table::TVyxColumn* Column);

}  // namespace marketdata
