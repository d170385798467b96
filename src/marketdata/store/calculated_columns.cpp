// Columns that need more than a data type: the change and market-identifier
// columns the decoding fills, the request-identifier column, and cell
// renderers named by the configuration.
#include "marketdata/store/calculated_columns.h"

#include <QRegularExpression>

#include "marketdata/description/cell_renderers.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/library/zyn_error.h"
#include "marketdata/render/renderers.h"
#include "marketdata/store/store_builder.h"
#include "rtl/ascii.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace marketdata {

// Handles a column's expression text: "MarketId" makes Column the output's market-identifier
// column, "Change(field)" and "ValueOf(field)" tie it to a field of the output. False means the
// text is none of these and nothing was changed; a known function with a missing or unknown field
// raises an error instead. Blanks around the function name and the field are dropped, so "Change(
// LAST )" looks up LAST.
bool TStoreBuilder::CreateVyxExpressions(TZarelMessage& Message, table::TVyxColumn* Column,
                                         const QString& ExpressionText) {
  if (rtl::SameAsciiText(ExpressionText, QStringLiteral("MarketId"))) {
    Message.fOutput->SetMarketID(Column);
    return true;
  }
  const qsizetype open = ExpressionText.indexOf(QLatin1Char('('));
  const qsizetype close = ExpressionText.indexOf(QLatin1Char(')'));
  if (open < 0 || close < 0) return false;
  const QString function = ExpressionText.left(open).trimmed();
  const bool change = rtl::SameAsciiText(function, QStringLiteral("Change"));
  if (!change && !rtl::SameAsciiText(function, QStringLiteral("ValueOf"))) return false;
  // A ")" before the "(" leaves no argument, and so names no field.
  const QString argument = close > open ? ExpressionText.mid(open + 1, close - open - 1).trimmed() : QString();
  TZarelField* field = argument.isEmpty() ? nullptr : Message.fOutput->FindField(argument);
  if (field == nullptr)
    RaiseZynError(QStringLiteral("TZarelMessage.CreateVyxExpressions"), kInvalidExpression, Message.fName,
                  Column->Name(), ExpressionText);
  field->SetChangeColumn(Column);
  if (change) {
    table::TVyxAttributes attributes = Column->Attributes();
    attributes.Include(table::caShowSign);
    Column->SetAttributes(attributes);
    // PlusMinus is not one of GetRendererByName's built-in names, so it must have been registered
    // before this runs, or the lookup raises an error.
    Column->SetRenderer(GetRendererByName(&Message, Column, QStringLiteral("PlusMinus")));
  }
  return true;
}

// Both checks come before the first change, so a refused column leaves Message and PrimaryKey as
// they were. The name goes in with a trailing comma: "A," and a column ID become "A,ID,".
void TStoreBuilder::SetRequestIDColumn(TZarelMessage& Message, table::TVyxColumn* Column, QString& PrimaryKey) {
  if (Message.fRequestIdColumn != nullptr) throw rtl::Exception(rtl::Format(kRequestIdExists, Message.fName));
  if (Column->DataType() != table::dtInt64) throw rtl::Exception(rtl::Format(kRequestIdNotInteger, Message.fName));
  Message.fRequestIdColumn = Column;
  PrimaryKey += Column->Name() + QLatin1Char(',');
}

void TStoreBuilder::HideNotAdminRenderers(TZarelIface& Iface) {
  for (table::TVyxColumn* column : Iface.fNotAdminRenderers) column->SetRenderer(nullptr);
  Iface.fNotAdminRenderers.clear();
}

// Resolves a configured renderer name. Balance, PriceUpDown and SecCode are made anew on each call
// and tried before the registry, so a renderer registered under one of these names is not reached;
// other names return the shared registered object. Target is not given the renderer here: the
// caller has to set it. The built-in renderers need Message and its table.
rtl::Ref<rtl::IInterface> GetRendererByName(TZarelMessage* Message, table::TVyxColumn* Target,
                                            const QString& RendererText) {
  const QString text = RendererText.trimmed();
  QString name = text;
  QStringList arguments;
  const qsizetype open = text.indexOf(QLatin1Char('('));
  const qsizetype close = text.indexOf(QLatin1Char(')'));
  // Arguments are split off only when the text ends in its first ")". "Balance(QTY; True)" gives
  // Balance with QTY and True; the empty part between ";" and the blank is skipped.
  if (open >= 0 && close == text.size() - 1 && close > open) {
    name = text.left(open).trimmed();
    static const QRegularExpression kSeparators(QStringLiteral("[,; ]"));
    arguments = text.mid(open + 1, close - open - 1).trimmed().split(kSeparators, Qt::SkipEmptyParts);
  }
  table::TVyxTable* table = Message ? Message->VyxTable() : nullptr;
  TZarelIface* market = Message ? Message->Market() : nullptr;

  if (rtl::SameAsciiText(name, QStringLiteral("Balance"))) {
    VYX_ASSERT(table != nullptr, "Balance renderer needs the message's table");
    // Since empty parts are dropped, "Balance(,True)" would take True as the column name: the hint
    // flag needs a column before it.
    table::TVyxColumn* qty = table->Columns()->GetName(arguments.value(0, QStringLiteral("QUANTITY")));
    const bool noHint = arguments.size() > 1 && rtl::SameAsciiText(arguments[1], QStringLiteral("True"));
    rtl::Ref<rtl::IInterface> renderer(new TBalanceRenderer(table, qty, noHint));
    if (market) market->AddNotAdminRenderer(Target);
    return renderer;
  }
  if (rtl::SameAsciiText(name, QStringLiteral("PriceUpDown"))) {
    VYX_ASSERT(table != nullptr && !arguments.isEmpty(), "PriceUpDown renderer needs a delta column");
    return rtl::Ref<rtl::IInterface>(new TPriceUpDownRenderer(table->Columns()->GetName(arguments[0])));
  }
  if (rtl::SameAsciiText(RendererText, QStringLiteral("SecCode"))) {
    VYX_ASSERT(table != nullptr, "SecCode renderer needs the message's table");
    auto* renderer = new TSecCodeRenderer(table, table->Columns()->GetName(QStringLiteral("SECBOARD")),
                                          table->Columns()->GetName(QStringLiteral("SECCODE")), nullptr);
    rtl::Ref<rtl::IInterface> result(renderer);
    // The store and its table are looked up when the renderer asks, not now, so SECURITIES may be
    // created later. Both callbacks hold the bare market pointer, which must stay valid for as
    // long as the renderer can call them.
    renderer->SetOnGetSecurities([market](table::TVyxTable*& Securities) {
      table::TVyxStore* store = market ? market->MainStore() : nullptr;
      VYX_ASSERT(store != nullptr, "No main store for the securities");
      Securities = static_cast<table::TVyxTable*>(store->Tables()->ItemByName(QStringLiteral("SECURITIES")));
    });
    renderer->SetOnGetBoardMarketType([market](bool& SingleBoard, rtl::Variant& Board) {
      SingleBoard = market && market->Options().Contains(mmoSingleBoard);
      Board = rtl::Variant(market ? market->SingleBoardId() : QString());
    });
    return result;
  }
  // The lookup takes the whole text, brackets included, not the name split off above.
  if (rtl::Ref<rtl::IInterface> registered = FindRenderer(RendererText)) return registered;
  RaiseZynError(QStringLiteral("GetRendererByName"), kRendererNotFound, RendererText);
}

}  // namespace marketdata
