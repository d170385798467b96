/*
 * Builds a one-line summary of a transaction from its name and parameters. DescribeTransaction
 * looks up the description, then BuildSummary goes through a fixed series of fields, asking
 * Present before it takes a field's text from the builder and appends it to Result. Text and Raw
 * note the names they serve, so that Unused can tell at the end whether something was left out.
 * RegisterTransactionTexts hands the same summary, and a message aggregator, to the table
 * formatters.
 */
#include "transactions/describe_transaction.h"

#include <QSet>
#include <exception>

#include "connection/session/executor.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/settings_manager.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/message.h"
#include "rtl/format.h"
#include "table/params.h"
#include "transactions/confirmation.h"
#include "transactions/confirmation_dialog.h"
#include "transactions/message_slices.h"

namespace transactions {

namespace {

// Builds the summary from the fields of one transaction's parameters,
// counting every field it uses.
class SummaryBuilder {
public:
  SummaryBuilder(marketdata::TZarelMessage* Transaction, const table::TVyxParams* Params)
      : fTransaction(Transaction), fParams(Params), fDecimals(Transaction->GetDecimalsForParams(Params)) {}

  // The description has the field, the parameter exists, is visible and
  // holds a value (or values).
  bool Present(const char* Name) const {
    const QString name = QString::fromLatin1(Name);
    if (fTransaction->Input()->FindField(name) == nullptr) return false;
    const table::TVyxParam* param = fParams->Find(name);
    return param && param->Visible() && (!param->Value().IsNull() || param->Items()->Count() > 0);
  }

  // The display text: the lookup text, of every value joined by "; " for
  // array values. A secret reads "****".
  QString Text(const char* Name) {
    // Text and Raw use the parameter, and Text the field too, without a null test: call them only
    // after Present has returned true for the same name.
    const QString name = QString::fromLatin1(Name);
    fUsed.insert(name);
    if (connection::IsPasswordParam(name)) return connection::kMaskedSecret;
    marketdata::TZarelField* field = fTransaction->Input()->FindField(name);
    const table::TVyxParam* param = fParams->Find(name);
    if (param->Items()->Count() == 0) return field->LookupValue(param->Value(), fDecimals).ToString();
    QStringList texts;
    for (int i = 0; i < param->Items()->Count(); ++i)
      texts << field->LookupValue(param->Items()->GetItem(i)->Value(), fDecimals).ToString();
    return texts.join(QStringLiteral("; "));
  }

  // The value as text.
  QString Raw(const char* Name) {
    const QString name = QString::fromLatin1(Name);
    fUsed.insert(name);
    if (connection::IsPasswordParam(name)) return connection::kMaskedSecret;
    return fParams->Find(name)->Value().ToString();
  }

  bool PriceIsZero() const {
    const table::TVyxParam* price = fParams->Find(QStringLiteral("PRICE"));
    const rtl::Variant& value = price->Value();
    if (value.IsNull()) return false;  // array values only
    try {
      return value.ToDouble() == 0;
    } catch (const std::exception&) {
      // A price that is no number is shown as it is.
      return false;
    }
  }

  // Visible parameters the description knows that no step used.
  bool Unused() const {
    // Comparing counts is enough, as a used name has passed Present and so is itself a visible,
    // described parameter. With ORDERNO, BUYSELL and a zero PRICE, known is 3 and fUsed holds 2,
    // so 2 < 3 brings the dots. A visible described parameter without a value counts as known too.
    int known = 0;
    for (int i = 0; i < fParams->Count(); ++i) {
      const table::TVyxParam* param = fParams->GetItem(i);
      if (param->Visible() && fTransaction->Input()->FindField(param->Name())) ++known;
    }
    return fUsed.size() < known;
  }

  QString Result;

private:
  marketdata::TZarelMessage* fTransaction;
  const table::TVyxParams* fParams;
  int fDecimals;
  QSet<QString> fUsed;
};

bool FirmNamesShown() {
  if (!foundation::OnGetSettings) return true;
  return foundation::HBSettings()->Profile()->NamesInsteadOfIds;
}

void BuildSummary(SummaryBuilder& S) {
  QString& out = S.Result;
  // The key; its order differs from that of the dialogs' key value.
  for (const char* key : {"ORDERNO", "QUOTENO", "DEALNO", "REPORTNO", "CPREPORTNO", "TRADENO"})
    if (S.Present(key)) {
      out += rtl::Format(QStringLiteral("\u2116 %s "), S.Text(key));
      // Only the first key present is shown; a second one stays unused and so leads to the closing
      // dots.
      break;
    }
  if (S.Present("BUYSELL")) out += S.Text("BUYSELL") + u' ';
  if (S.Present("QUANTITY")) out += S.Text("QUANTITY") + u' ';
  // A board followed by a security code is joined to it by a colon: AAA and BBB give "AAA:BBB ",
  // AAA alone gives "AAA ".
  if (S.Present("SECBOARD")) out += S.Text("SECBOARD") + (S.Present("SECCODE") ? u':' : u' ');
  if (S.Present("SECCODE")) out += S.Text("SECCODE") + u' ';
  if (S.Present("BOARDID")) out += S.Text("BOARDID") + u' ';
  if (S.Present("PRICE") && !S.PriceIsZero()) {
    if (S.Present("CONDITION")) {
      const QString condition = S.Text("CONDITION");
      out += rtl::Format("%s %s ", condition, S.Text("PRICE"));
    } else {
      out += rtl::Format("x %s ", S.Text("PRICE"));
    }
  }
  if (S.Present("SETTLECODE")) out += rtl::Format("(%s) ", S.Text("SETTLECODE"));
  if (S.Present("ACCOUNT"))
    out += S.Text("ACCOUNT") + u' ';
  else if (S.Present("TRDACCID"))
    out += S.Text("TRDACCID") + u' ';
  const bool cpFirm = S.Present("CPFIRMID");
  const bool cpAccount = S.Present("CPACCOUNT");
  if (cpFirm) {
    const QString firm = FirmNamesShown() ? S.Text("CPFIRMID") : S.Raw("CPFIRMID");
    out += rtl::Format("-> %s%s", firm, cpAccount ? QStringLiteral(":") : QStringLiteral(" "));
  }
  // The arrow appears once: firm F with account C gives "-> F:C ", account C alone gives "-> C ".
  if (cpAccount) out += (cpFirm ? QString() : QStringLiteral("-> ")) + S.Text("CPACCOUNT") + u' ';
  if (S.Present("TRADERID"))
    out += S.Text("TRADERID") + u' ';
  else if (S.Present("USERID"))
    out += S.Text("USERID") + u' ';
  // Raw marks URGENCY as used even when its value is not U, so another value adds neither the mark
  // nor the dots.
  if (S.Present("URGENCY") && S.Raw("URGENCY") == QLatin1String("U")) out += QStringLiteral("! ");
  const bool message = S.Present("MESSAGE");
  for (const char* to : {"USERIDTO", "FIRMIDTO", "EXCHANGE"})
    if (S.Present(to)) out += S.Text(to) + (message ? u':' : u' ');
  if (message) out += S.Raw("MESSAGE");
  if (S.Present("LANGUAGEID")) out += S.Text("LANGUAGEID");
  if (S.Present("CBPLIMIT")) out += S.Text("CBPLIMIT") + u' ';
  // Has to be the last step, since a field taken after it would still count as left out.
  if (S.Unused()) out += QStringLiteral("...");
}

}  // namespace

QString DescribeTransaction(const QString& TransName, const table::TVyxParams* Params) {
  marketdata::TZarelMessage* transaction = FindTransactionDescription(TransName);
  if (transaction == nullptr || Params == nullptr) return QString();
  // Declared outside the try block, so the text gathered before an exception is still there to
  // return.
  SummaryBuilder summary(transaction, Params);
  try {
    BuildSummary(summary);
  } catch (const std::exception&) {
    // A summary that fails part way shows what it has: the log keeps going.
  }
  return summary.Result;
}

QString TTransactionTexts::DescribeTransaction(const QString& Name, table::TVyxParams* Params) {
  // The qualified name reaches the free function; unqualified, the call would find this method and
  // recurse without end.
  return transactions::DescribeTransaction(Name, Params);
}

std::unique_ptr<marketdata::IMessageAggregator> TTransactionTexts::NewMessageAggregator() {
  return std::make_unique<TMessageAggregator>();
}

void RegisterTransactionTexts() {
  // Static, because the formatters are given a pointer to it that has to stay valid for the rest
  // of the run.
  static TTransactionTexts texts;
  marketdata::SetTransactionTexts(&texts);
}

}  // namespace transactions
