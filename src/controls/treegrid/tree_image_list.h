// The images a tree grid paints beside its texts: one list of equally sized
// pictures addressed by index. A grid borrows its list; the owner (a form)
// keeps it alive while the grid shows it.
#pragma once

#include <QList>
#include <QPixmap>

namespace controls {

class TVTImageList {
public:
  TVTImageList() = default;
  explicit TVTImageList(QList<QPixmap> Images) : fImages(std::move(Images)) {}
  int Count() const { return static_cast<int>(fImages.size()); }
  void Add(const QPixmap& Image) { fImages.append(Image); }
  // A null picture for an index outside the list.
  QPixmap Image(int Index) const { return Index >= 0 && Index < fImages.size() ? fImages[Index] : QPixmap(); }
  bool HasImage(int Index) const { return Index >= 0 && Index < fImages.size(); }

private:
  QList<QPixmap> fImages;
};

}  // namespace controls
