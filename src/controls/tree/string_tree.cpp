/*
 * Supplies cell texts and their widths for a tree model. A text starts as the default, passes
 * through the OnGetText handler and goes on to MeasureCellText, which adds the margins and has a
 * canvas or the view measure the rest. GetNodeWidth keeps the main column's result in bytes
 * reserved at a fixed offset from the node, where 0 means not measured. InvalidateNode and a
 * change of main column write that 0 back, so a changed text has to reach InvalidateNode, as it
 * does through SetText, before the width is asked for again.
 */
#include "controls/tree/string_tree.h"

#include "controls/tree/tree_texts.h"
#include "rtl/scope_guard.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace controls {

using namespace detail;

namespace {

constexpr uint32_t kCachedWidthSize = 4;

// The options class is settled at construction: the constructors hand one of these two factories
// to the base class, and TVirtualStringTree::TreeOptions depends on that choice for its cast.
std::unique_ptr<TCustomVirtualTreeOptions> MakeCustomStringOptions(TBaseVirtualTree* AOwner) {
  return std::make_unique<TCustomStringTreeOptions>(AOwner);
}

std::unique_ptr<TCustomVirtualTreeOptions> MakeStringOptions(TBaseVirtualTree* AOwner) {
  return std::make_unique<TStringTreeOptions>(AOwner);
}

// The area is a bare byte pointer into the node, so memcpy moves the value without assuming
// int32_t alignment.
int32_t ReadWidth(const uint8_t* Area) {
  int32_t width;
  std::memcpy(&width, Area, sizeof width);
  return width;
}

void WriteWidth(uint8_t* Area, int32_t Width) { std::memcpy(Area, &Width, sizeof Width); }

}  // namespace

// ---- options -------------------------------------------------------------------------------

void TCustomStringTreeOptions::AssignTo(rtl::TPersistent* Dest) const {
  // A destination of another type skips only this step; the base call below runs either way.
  if (auto* other = dynamic_cast<TCustomStringTreeOptions*>(Dest)) other->SetStringOptions(FStringOptions);
  TCustomVirtualTreeOptions::AssignTo(Dest);
}

// ---- the string tree -------------------------------------------------------------------------

TCustomVirtualStringTree::TCustomVirtualStringTree()
    : TCustomVirtualStringTree(TVirtualTreeClasses{nullptr, &MakeCustomStringOptions}) {}

TCustomVirtualStringTree::TCustomVirtualStringTree(const TVirtualTreeClasses& Classes)
    : TBaseVirtualTree(Classes), FDefaultText(QStringLiteral("Node")) {
  FInternalDataOffset = ReserveInternalData(kCachedWidthSize);
}

// Callers must expect nullptr: GetNodeWidth then answers 0 and InvalidateNode leaves the cache
// alone.
uint8_t* TCustomVirtualStringTree::CachedWidthArea(PVirtualNode Node) const {
  if (!Node || Node == RootNode()) return nullptr;
  return reinterpret_cast<uint8_t*>(Node) + FInternalDataOffset;
}

QString TCustomVirtualStringTree::GetText(PVirtualNode Node, TColumnIndex Column) {
  VYX_ASSERT(Node, kNodeIsNil);
  if (!Node->States.Contains(vsInitialized)) InitNode(Node);
  // The handler works on a copy, so what it writes cannot alter the default for other cells.
  QString text = FDefaultText;
  DoQueryText(Node, Column, ttNormal, text);
  return text;
}

void TCustomVirtualStringTree::SetText(PVirtualNode Node, TColumnIndex Column, const QString& Value) {
  DoApplyNewText(Node, Column, Value);
  InvalidateNode(Node);
}

TRect TCustomVirtualStringTree::InvalidateNode(PVirtualNode Node) {
  const TRect result = TBaseVirtualTree::InvalidateNode(Node);
  if (uint8_t* area = CachedWidthArea(Node)) {
    WriteWidth(area, 0);
    Node->States.Exclude(vsHeightMeasured);
  }
  return result;
}

// The base class is asked only when the text is empty; a cell with text is settled by the first
// test, which also initialises the node.
bool TCustomVirtualStringTree::IsCellEmpty(PVirtualNode Node, TColumnIndex Column) {
  return GetText(Node, Column).isEmpty() && TBaseVirtualTree::IsCellEmpty(Node, Column);
}

rtl::Ref<IVTEditLink> TCustomVirtualStringTree::DoCreateEditor(PVirtualNode Node, TColumnIndex Column) {
  rtl::Ref<IVTEditLink> link = TBaseVirtualTree::DoCreateEditor(Node, Column);
  // The tree grid always supplies its editor; a string tree without one is misused.
  VYX_ASSERT(link, kNoDefaultEditLink);
  return link;
}

int32_t TCustomVirtualStringTree::GetNodeWidth(PVirtualNode Node, TColumnIndex Column, const TVTTextCanvas* Canvas) {
  TVirtualTreeColumns* columns = Header()->Columns();
  // A multiline node takes the column's width, not its text's, and bypasses the cache.
  if (Column >= 0 && Node && Node->States.Contains(vsMultiline) && columns->IsValidColumn(Column))
    return columns->Items(Column)->Width();
  // A node has one width slot, so only the main column may use it; other columns are measured on
  // each call.
  if (Column == Header()->MainColumn()) {
    uint8_t* area = CachedWidthArea(Node);
    if (!area) return 0;
    int32_t width = ReadWidth(area);
    if (width == 0) {
      width = MeasureCellText(Canvas, Node, Column, GetText(Node, Column));
      WriteWidth(area, width);
    }
    return width;
  }
  return MeasureCellText(Canvas, Node, Column, GetText(Node, Column));
}

void TCustomVirtualStringTree::HandleMainColumnChange() {
  TBaseVirtualTree::HandleMainColumnChange();
  // WriteWidth does not test for null, so this relies on the walk yielding real nodes and not the
  // root.
  for (PVirtualNode run = GetFirstNoInit(); run; run = GetNextNoInit(run)) WriteWidth(CachedWidthArea(run), 0);
}

int32_t TCustomVirtualStringTree::MeasureCellText(const TVTTextCanvas* Canvas, PVirtualNode Node, TColumnIndex Column,
                                                  const QString& Text) {
  // With a margin of 4, a text 30 wide gives 38 and an empty text gives 8 without asking the
  // canvas or the view.
  int32_t width = 2 * TextMargin();
  if (!Text.isEmpty()) width += MeasureTextWidth(Canvas, Node, Column, Text);
  return width;
}

void TCustomVirtualStringTree::DoQueryText(PVirtualNode Node, TColumnIndex Column, TVSTTextType TextType,
                                           QString& Text) {
  if (OnGetText) OnGetText(this, Node, Column, TextType, Text);
}

void TCustomVirtualStringTree::DoApplyNewText(PVirtualNode Node, TColumnIndex Column, const QString& Text) {
  if (OnNewText) OnNewText(this, Node, Column, Text);
}

int32_t TCustomVirtualStringTree::MeasureTextWidth(const TVTTextCanvas* Canvas, PVirtualNode Node,
                                                   TColumnIndex Column, const QString& Text) {
  // A canvas width of 30.2 becomes 31, while the view's answers of 30.5 and 31.5 become 30 and 32.
  if (Canvas) return int32_t(std::ceil(Canvas->TextWidth(Text)));
  // Kept by the sender: the view answers inside the call and we read it back.
  TGetTextWidthMessage message(Text);
  SendMessage(this, message);
  // nearbyint rounds halves to even in the default rounding mode.
  return int32_t(std::nearbyint(message.Width()));
}

// ---- the published string tree -----------------------------------------------------------------

TVirtualStringTree::TVirtualStringTree() : TCustomVirtualStringTree(TVirtualTreeClasses{nullptr, &MakeStringOptions}) {}

// The static_cast holds because this class's constructor passes MakeStringOptions.
TStringTreeOptions* TVirtualStringTree::TreeOptions() const {
  return static_cast<TStringTreeOptions*>(TBaseVirtualTree::TreeOptions());
}

void TVirtualStringTree::SetRootNodeCount(uint32_t Value) {
  // An equal count returns before the bracket opens, so no update begins or ends for nothing.
  if (Value == RootNodeCount()) return;
  const rtl::UpdateBracket end(*this);
  SetChildCount(nullptr, Value);
}

}  // namespace controls
