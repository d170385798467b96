// The string tree: a tree model whose cells have texts. The owner supplies
// each text through OnGetText and receives edited texts through OnNewText;
// widths are measured by the view (a TGetTextWidthMessage) or a lent canvas,
// and each node keeps its main-column text width cached in a 4-byte internal
// area. The tree grid's model is a TVirtualStringTree. User-interface thread
// only; a handler that raises leaves the cached width unset.
#pragma once

#include "controls/tree/tree_model.h"

#include <QString>
#include <functional>

class QPainter;

namespace controls {

enum TVSTTextType : uint8_t { ttNormal, ttStatic };

enum TVTStringOption : uint8_t { toSaveCaptions, toShowStaticText, toAutoAcceptEditChange };
using TVTStringOptions = TVTSet<TVTStringOption, uint8_t>;

class TCustomStringTreeOptions : public TCustomVirtualTreeOptions {
public:
  explicit TCustomStringTreeOptions(TBaseVirtualTree* AOwner) : TCustomVirtualTreeOptions(AOwner) {}

  TVTStringOptions StringOptions() const { return FStringOptions; }
  // Stored only; nothing in the model reacts to it.
  void SetStringOptions(TVTStringOptions Value) { FStringOptions = Value; }

  // To another string tree's options the string options too, then the four sets.
  void AssignTo(rtl::TPersistent* Dest) const override;

private:
  TVTStringOptions FStringOptions{toSaveCaptions, toAutoAcceptEditChange};
};

// The published form the tree grid's model uses.
class TStringTreeOptions : public TCustomStringTreeOptions {
public:
  using TCustomStringTreeOptions::TCustomStringTreeOptions;
};

class TCustomVirtualStringTree : public TBaseVirtualTree {
public:
  using TVSTGetTextEvent = std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, TColumnIndex Column,
                                              TVSTTextType TextType, QString& CellText)>;
  using TVSTNewTextEvent =
      std::function<void(TBaseVirtualTree* Sender, PVirtualNode Node, TColumnIndex Column, const QString& NewText)>;
  // Stored for the view, which paints.
  using TVTPaintText = std::function<void(TBaseVirtualTree* Sender, QPainter* TargetCanvas, PVirtualNode Node,
                                          TColumnIndex Column, TVSTTextType TextType)>;

  TVTPaintText OnPaintText;
  TVSTGetTextEvent OnGetText;
  TVSTNewTextEvent OnNewText;

  TCustomVirtualStringTree();

  const QString& DefaultText() const { return FDefaultText; }
  void SetDefaultText(const QString& Value) { FDefaultText = Value; }

  // The node is initialised first; the text starts as DefaultText and
  // OnGetText may replace it.
  QString GetText(PVirtualNode Node, TColumnIndex Column);
  // Hands the text to OnNewText, then repaints the node (which drops its cached width).
  void SetText(PVirtualNode Node, TColumnIndex Column, const QString& Value);

  TRect InvalidateNode(PVirtualNode Node) override;
  bool IsCellEmpty(PVirtualNode Node, TColumnIndex Column) override;
  int32_t GetNodeWidth(PVirtualNode Node, TColumnIndex Column, const TVTTextCanvas* Canvas = nullptr) override;

protected:
  explicit TCustomVirtualStringTree(const TVirtualTreeClasses& Classes);

  // Without an OnCreateEditor handler the tree has no editor to start.
  rtl::Ref<IVTEditLink> DoCreateEditor(PVirtualNode Node, TColumnIndex Column) override;
  // Every node's cached width goes: the main column measures another text now.
  void HandleMainColumnChange() override;

  // 2 x the text margin, plus the measured width of a text that is not empty.
  virtual int32_t MeasureCellText(const TVTTextCanvas* Canvas, PVirtualNode Node, TColumnIndex Column,
                                  const QString& Text);
  virtual void DoQueryText(PVirtualNode Node, TColumnIndex Column, TVSTTextType TextType, QString& Text);
  virtual void DoApplyNewText(PVirtualNode Node, TColumnIndex Column, const QString& Text);
  // On a canvas rounded up; through the view's answer rounded to the nearest
  // pixel, halves to even.
  virtual int32_t MeasureTextWidth(const TVTTextCanvas* Canvas, PVirtualNode Node, TColumnIndex Column,
                                   const QString& Text);

private:
  // The 4-byte width cache of a node; nil for nil and the root.
  uint8_t* CachedWidthArea(PVirtualNode Node) const;

  QString FDefaultText;
  uint32_t FInternalDataOffset = 0;
};

// The string tree with its published settings, as forms and the tree grid use it.
class TVirtualStringTree : public TCustomVirtualStringTree {
public:
  TVirtualStringTree();

  uint32_t RootNodeCount() const { return GetChildCount(nullptr); }
  // Sets the number of top-level nodes inside one update bracket.
  void SetRootNodeCount(uint32_t Value);
  void SetHeader(const TVTHeader* Value) { Header()->Assign(Value); }
  TStringTreeOptions* TreeOptions() const;
  void SetTreeOptions(const TCustomVirtualTreeOptions* Value) { TBaseVirtualTree::TreeOptions()->Assign(Value); }
  void SetScrollBarOptions(const TScrollBarOptions* Value) { ScrollBarOptions()->Assign(Value); }
};

}  // namespace controls
