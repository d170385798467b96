// The cell renderers of the terminal's table windows: signed and rising or
// falling numbers, status images, security marks, entry and buy/sell colours,
// the quantity hint and the open-balance bar, and the start-up registrations
// that give them their names. Registered renderers keep no state between
// cells, so one object serves every column that names it; the security-code
// renderer settles its securities table and board at its first drawing.
// Canvas colours: the brush is the cell background, the pen the text colour.
// User-interface thread only. Errors of the table library propagate to the
// caller (the grid's painting).
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "marketdata/render/renderers.h"
#include "rtl/variant.h"
#include "table/fixed/fixed.h"
#include "table/table_fwd.h"

namespace marketdata {

// The column whose one-character code a renderer reads: the column's source
// field when it has one, else the row table's "ID" column (raising lookup).
table::TVyxColumn* CodeColumnOf(table::TVyxColumn* Column, table::TVyxRecord* Row);
// The same with the lookup that answers nullptr for a table without "ID".
table::TVyxColumn* FindCodeColumnOf(table::TVyxColumn* Column, table::TVyxRecord* Row);

// Green text for a value above 0, red below, kept readable on the background.
class TPlusMinusRenderer : public TBaseRenderer {
public:
  bool Format(QPainter* Canvas, table::TVyxColumn* Column, table::TVyxRecord* Row, QRect& Bounds) override;
};

// An up or down arrow just left of the right-aligned text, by the sign of the
// delta column.
class TPriceUpDownRenderer : public TBaseRenderer {
public:
  explicit TPriceUpDownRenderer(table::TVyxColumn* aDeltaColumn) : fDeltaColumn(aDeltaColumn) {}
  bool Render(QPainter* Canvas, table::TVyxColumn* Column, table::TVyxRecord* Row, QRect& Bounds) override;
  void Adjust(int& Width) override;

private:
  table::TVyxColumn* fDeltaColumn;
};

// An image chosen by the row's code, before (or after, with RightAlign) the text.
class TImageRenderer : public TBaseRenderer {
public:
  bool RightAlign = false;

  virtual int GetImageIndex(table::TVyxColumn* CodeColumn, table::TVyxRecord* Row) = 0;
  bool Render(QPainter* Canvas, table::TVyxColumn* Column, table::TVyxRecord* Row, QRect& Bounds) override;
  void Adjust(int& Width) override;
};

// The character at position i of aChars shows image aOffset + i; others none.
class TCharMapImageRenderer : public TImageRenderer {
public:
  TCharMapImageRenderer(std::initializer_list<char16_t> aChars, int aOffset);
  int GetImageIndex(table::TVyxColumn* CodeColumn, table::TVyxRecord* Row) override;

private:
  // Indexed by every 16-bit character: answered without a search per cell.
  std::vector<int32_t> Indice;
  int Offset;
};

class TOrderStatusRenderer : public TImageRenderer {
public:
  int GetImageIndex(table::TVyxColumn* CodeColumn, table::TVyxRecord* Row) override;
};

// The mark "A" to "I" as its coloured square in place of the text.
class TCheckMarkRenderer : public TBaseRenderer {
public:
  bool Render(QPainter* Canvas, table::TVyxColumn* Column, table::TVyxRecord* Row, QRect& Bounds) override;
  void Adjust(int& Width) override;
};

enum TRendererMode : uint8_t { rmUninitialized, rmDisabled, rmEnabled, rmEnabledWithSingleBoard };
// Supplies the securities table (in and out).
using TGetSecuritiesEvent = std::function<void(table::TVyxTable*& Securities)>;
// Tells whether the market has a single board and that board's identifier.
using TGetBoardMarketTypeEvent = std::function<void(bool& SingleBoard, rtl::Variant& Board)>;

// The user's mark of the row's security at the right edge of a code cell.
class TSecCodeRenderer : public TBaseRenderer {
public:
  TSecCodeRenderer(table::TVyxTable* aTable, table::TVyxColumn* aSecBoard, table::TVyxColumn* aSecCode,
                   table::TVyxTable* aSecurities);
  bool Render(QPainter* Canvas, table::TVyxColumn* Column, table::TVyxRecord* Row, QRect& Bounds) override;
  void Adjust(int& Width) override;

  TRendererMode RendererMode() const { return fRendererMode; }
  const TGetSecuritiesEvent& OnGetSecurities() const { return fOnGetSecurities; }
  void SetOnGetSecurities(TGetSecuritiesEvent Value) { fOnGetSecurities = std::move(Value); }
  const TGetBoardMarketTypeEvent& OnGetBoardMarketType() const { return fOnGetBoardMarketType; }
  void SetOnGetBoardMarketType(TGetBoardMarketTypeEvent Value) { fOnGetBoardMarketType = std::move(Value); }

private:
  void Settle();
  table::TVyxRecord* FindSecurity(table::TVyxRecord* Row);

  table::TVyxTable* fTable;
  table::TVyxTable* fSecurities;
  table::TVyxColumn* fSecBoard;
  table::TVyxColumn* fSecCode;
  rtl::Variant fBoard;
  TRendererMode fRendererMode;
  TGetSecuritiesEvent fOnGetSecurities;
  TGetBoardMarketTypeEvent fOnGetBoardMarketType;
  // The securities' mark column, found once when the mode settles.
  table::TVyxColumn* fMarkColumn = nullptr;
};

// Red "N" and green "Y" cells; the hint of a null reference is the caption
// of the empty code.
class TEntryStatusRenderer : public TBaseRenderer, public IHintProvider {
public:
  bool Format(QPainter* Canvas, table::TVyxColumn* Column, table::TVyxRecord* Row, QRect& Bounds) override;
  void Adjust(int& Width) override;
  QString GetHint(table::TVyxColumn* Column, table::TVyxRecord* Row) override;
};

// The main window's colours of buy and sell entries.
class TBuySellRenderer : public TBaseRenderer {
public:
  virtual char16_t GetBuySell(table::TVyxColumn* CodeColumn, table::TVyxRecord* Row);
  bool Format(QPainter* Canvas, table::TVyxColumn* Column, table::TVyxRecord* Row, QRect& Bounds) override;
};

// A red flag in place of the text of urgent messages.
class TUrgencyRenderer : public TBaseRenderer {
public:
  bool Render(QPainter* Canvas, table::TVyxColumn* Column, table::TVyxRecord* Row, QRect& Bounds) override;
  void Adjust(int& Width) override;
};

class TAlertMarkRenderer : public TBaseRenderer {
public:
  void Adjust(int& Width) override {}
  bool Render(QPainter* Canvas, table::TVyxColumn* Column, table::TVyxRecord* Row, QRect& Bounds) override {
    return false;
  }
};

// The lot size of the row's security and the quantity in securities as hint.
// The security is the one of the row's board and code in the interface
// description of the facade's principal session; without it the hint is empty.
class TQuantityRenderer : public TBaseRenderer, public IHintProvider {
public:
  explicit TQuantityRenderer(bool aNoHint = false) : fNoHint(aNoHint) {}
  QString GetHint(table::TVyxColumn* Column, table::TVyxRecord* Row) override;

private:
  bool fNoHint;
};

// A bar of the part of an order's quantity still open, with its percentage.
class TBalanceRenderer : public TQuantityRenderer {
public:
  TBalanceRenderer(table::TVyxTable* aTable, table::TVyxColumn* aQtyColumn, bool aNoHint);
  bool Render(QPainter* Canvas, table::TVyxColumn* Column, table::TVyxRecord* Row, QRect& Bounds) override;
  void Adjust(int& Width) override;

private:
  table::TVyxColumn* fQtyColumn;
  table::TVyxColumn* fHiddenQty;
};

// The start-up registrations, the generic renderers first: together they
// leave the ten names "AlertMark", "BuySell", "CheckMark", "EntryStatus",
// "OrderStatus", "PlusMinus", "Quantity", "SecTransferBuySell", "Urgency" and
// "WobkStatus".
void RegisterGenericRenderers();
void RegisterTradingRenderers();
// Both, in that order: the program's start-up registration of the store's
// renderers, made before any grid names one.
void RegisterStoreRenderers();

}  // namespace marketdata
