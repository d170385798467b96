// The security information panel (TfrSecInfo): a one-line strip showing one
// figure of one security, live: a price or change figure on the price panel,
// a two-sided figure of the whole book on the depth panel. The figures come
// from one shared, counted catalogue (TInfoManager), built from the columns
// the principal session's SECURITIES really has and rebuilt after the last
// panel lets it go. The order-book window carries two panels and keeps
// their choice in its layout ("SecInfos"). User-interface thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "rtl/ref.h"
#include "rtl/xml_document.h"
#include "table/fixed/fixed.h"
#include "table/table_fwd.h"
#include "windows/info_panel.h"

class QMenu;
class QPainter;

namespace windows {

enum TSecInfoType : uint8_t { sitPrice, sitDepth };

// One figure of the catalogue.
struct TColumnPair {
  QString FullName;
  QString ShortName;
  table::TVyxColumn* Column1 = nullptr;
  table::TVyxColumn* Column2 = nullptr;
  bool MultiplyByLotSize = false;
};
using PColumnPair = TColumnPair*;

// The figures of one panel type, in the order they were added, and the
// context menu made from them.
class TInfo {
public:
  TInfo();
  ~TInfo();
  TInfo(const TInfo&) = delete;
  TInfo& operator=(const TInfo&) = delete;

  int Count() const { return static_cast<int>(fList.size()); }
  void Add(const QString& aFullName, const QString& aShortName, table::TVyxColumn* aColumn1,
           table::TVyxColumn* aColumn2, bool MultiplyByLotSize);
  // One item per figure (tag = position), a separator, and "Hide" (tag -1).
  void PopulateMenu();
  PColumnPair GetColumns(int aIndex) const { return fList[static_cast<size_t>(aIndex)].get(); }
  QMenu* Popup() const { return fPopup.get(); }

private:
  std::vector<std::unique_ptr<TColumnPair>> fList;
  std::unique_ptr<QMenu> fPopup;
};

class IInfoManager : public virtual rtl::IInterface {
public:
  virtual int Count(TSecInfoType InfoType) = 0;
  virtual PColumnPair Items(TSecInfoType InfoType, int Index) = 0;
  virtual QMenu* PopupMenu(TSecInfoType InfoType) = 0;
};

// The shared catalogue over Securities (the securities table whose columns
// decide the figures): the one that lives, or a new one. It lives while a
// panel holds it.
rtl::Ref<IInfoManager> AcquireInfoManager(table::TVyxTable* Securities);

class TfrSecInfo : public TfrBaseBrowseInfo {
  Q_OBJECT

public:
  explicit TfrSecInfo(QWidget* AOwner = nullptr);
  ~TfrSecInfo() override;

  QWidget* PaintBox() const { return fPaintBox; }

  TSecInfoType InfoType() const { return fInfoType; }
  void SetInfoType(TSecInfoType Value);
  int InfoIndex() const { return fInfoIndex; }
  // Not checked here: the refresh brings an index out of range back to 0.
  void SetInfoIndex(int Value);
  // "Price" or "Depth".
  QString InfoTypeStr() const;

  bool DefaultsModified() const;
  void ResetDefaults();
  // The catalogue has at least one figure of the panel's type.
  bool Active();
  // The long names of the figures of the panel's type.
  void GetInfoItems(QStringList& S);

  void UpdateInfo() override;
  void SecurityNotify(marketdata::TZarelMessage* Sender, table::TVyxRecord* Row, marketdata::TUpdateReason Reason,
                      marketdata::TUpdateMoment Moment) override;

  // The panel's drawing into Rect; the paint box paints through it.
  void PaintBoxPaint(QPainter& Canvas, const QRect& Rect);
  void PaintBoxDblClick();

  // The panel's SecInfo in the window's SecInfos element E (null: none).
  void ReadLayout(const rtl::XmlNode& E);
  void WriteLayout(const rtl::XmlNode& E);

  table::TFixed LotSize() const { return fLotSize; }

protected:
  // The shared catalogue, taken on first need once the securities table is known.
  IInfoManager* Manager();

private:
  void DrawPrice(QPainter& Canvas, const QRect& Rect, PColumnPair P);
  void DrawDepth(QPainter& Canvas, const QRect& Rect, PColumnPair P);
  QString DepthText(table::TVyxColumn* Column, bool ByLotSize);
  void ShowPopup(const QPoint& Global);

  QWidget* fPaintBox;
  TSecInfoType fInfoType = sitPrice;
  int fInfoIndex = 0;
  bool fColumnsInitialized = false;
  bool fInfoIndexChanged = false;
  rtl::Ref<IInfoManager> fManager;
  table::TFixed fLotSize = table::TFixed(1);
  QPointer<QMenu> fPopupMenu;
};

}  // namespace windows
