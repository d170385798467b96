// Observers of a message and the parameter strings of its requests.
#include <algorithm>

#include "marketdata/description/field_text.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/library/zyn_error.h"
#include "marketdata/reference/security_attributes.h"
#include "rtl/ascii.h"
#include "rtl/code_page.h"
#include "rtl/exceptions.h"
#include "table/params.h"

namespace marketdata {

void TMessageObserver::Updated(TZarelMessage* Sender, table::TVyxRecord* Row, TUpdateReason Reason,
                               TUpdateMoment Moment, uint32_t ChangedFields) {
  // An observer may be made without an update event; the notice is then dropped.
  if (fOnUpdate) fOnUpdate(Sender, Row, Reason, Moment, ChangedFields);
}

// With a refresh event the answer is whatever the event writes to Required. An event that writes
// nothing leaves the caller's value, which is false in ObserversRequireRefresh.
void TMessageObserver::RefreshRequired(TZarelMessage* Sender, intptr_t ViewID, bool& Required) {
  if (fOnRefresh)
    fOnRefresh(Sender, ViewID, Required);
  else
    Required = fAutoRefresh;
}

namespace {

void AddOne(std::vector<rtl::Ref<IMessageObserver>>& List, const rtl::Ref<IMessageObserver>& Observer) {
  List.push_back(Observer);
}

// Compares the pointers and erases the first match only, so an observer that was appended twice
// has to be removed twice. One that is not in the list is ignored.
void RemoveOne(std::vector<rtl::Ref<IMessageObserver>>& List, const rtl::Ref<IMessageObserver>& Observer) {
  auto it = std::find_if(List.begin(), List.end(), [&](const auto& o) { return o.get() == Observer.get(); });
  if (it != List.end()) List.erase(it);
}

}  // namespace

void TZarelMessage::AppendObserver(const rtl::Ref<IMessageObserver>& aObserver) {
  VYX_ASSERT(IsTable(), QStringLiteral("Observers of a transaction"));
  AddOne(fObservers, aObserver);
  // Writes to the other message's list directly instead of calling its AppendObserver. That keeps
  // two messages that point at each other from calling back and forth without end.
  if (fPrincipalMsg && fPrincipalMsg != this) AddOne(fPrincipalMsg->fObservers, aObserver);
  if (fSecondaryMsg && fSecondaryMsg != this) AddOne(fSecondaryMsg->fObservers, aObserver);
}

// Goes by the links as they are now. If the principal or secondary message was changed after the
// observer was appended, the former one keeps it in its list.
void TZarelMessage::RemoveObserver(const rtl::Ref<IMessageObserver>& aObserver) {
  VYX_ASSERT(IsTable(), QStringLiteral("Observers of a transaction"));
  RemoveOne(fObservers, aObserver);
  if (fPrincipalMsg && fPrincipalMsg != this) RemoveOne(fPrincipalMsg->fObservers, aObserver);
  if (fSecondaryMsg && fSecondaryMsg != this) RemoveOne(fSecondaryMsg->fObservers, aObserver);
}

void TZarelMessage::NotifyObservers(table::TVyxRecord* Row, TUpdateReason Reason, TUpdateMoment Moment,
                                    uint32_t ChangedFields) {
  // A copy: an observer may leave while it is told. The decoding calls this
  // twice for every row of an observed table, so the usual few observers are
  // copied onto the stack rather than into a new vector.
  constexpr size_t kOnStack = 4;
  const size_t count = fObservers.size();
  if (count > kOnStack) {
    const auto observers = fObservers;
    for (const auto& o : observers) o->Updated(this, Row, Reason, Moment, ChangedFields);
    return;
  }
  // The copied references also keep the observers alive during the loop. One that is removed by an
  // earlier observer's call is still told this time.
  rtl::Ref<IMessageObserver> observers[kOnStack];
  std::copy(fObservers.begin(), fObservers.end(), observers);
  for (size_t i = 0; i < count; ++i) observers[i]->Updated(this, Row, Reason, Moment, ChangedFields);
}

bool TZarelMessage::ObserversRequireRefresh(intptr_t ViewID) {
  // Copied for the same reason as in NotifyObservers: an observer may change the list while it is
  // asked.
  const auto observers = fObservers;
  for (const auto& o : observers) {
    // Set anew for each observer, so an answer cannot carry over to the next one.
    bool required = false;
    o->RefreshRequired(this, ViewID, required);
    if (required) return true;
  }
  return false;
}

// Needs both fields in the input, both parameters and a market. The -1 also stands for a security
// without attributes, and ConstructParamString passes it on to the formatting as it is.
int32_t TZarelMessage::GetDecimalsForParams(const table::TVyxParams* Params) const {
  if (!fInput->Flags().Contains(mlfSecBoard) || !fInput->Flags().Contains(mlfSecCode) || Params == nullptr) return -1;
  table::TVyxParam* board = FindParam(Params, QStringLiteral("SECBOARD"));
  table::TVyxParam* code = FindParam(Params, QStringLiteral("SECCODE"));
  TZarelIface* market = Market();
  if (board == nullptr || code == nullptr || market == nullptr) return -1;
  PSecurityAttributes attributes = market->GetSecurityAttributes(board->Value().ToString(), code->Value().ToString());
  return attributes ? attributes->Props.Decimals : -1;
}

// Works in two passes over the input fields. The first finds the range of the repeatable block and
// how often it is repeated; the second writes the texts and jumps back to the start of the block
// for each further item.
QString TZarelMessage::ConstructParamString(const table::TVyxParams* aParams, bool ForceDisabled) {
  static const QString kSource = QStringLiteral("TZarelMessage.ConstructParamString");
  const int decimals = GetDecimalsForParams(aParams);
  const int count = fInput->Count();
  auto isVar = [&](TZarelField* Field) { return fFlags.Contains(mmfVarBlock) && Field->Flags().Contains(mffVarBlock); };

  int repeats = 0;
  int firstVar = -1;
  int lastVar = -1;
  for (int i = 0; i < count; ++i) {
    TZarelField* field = fInput->GetField(i);
    if (!isVar(field)) continue;
    if (firstVar < 0) firstVar = i;
    lastVar = i;
    table::TVyxParam* param = FindFieldParam(aParams, field, ForceDisabled);
    if (param == nullptr || !param->Enabled()) continue;
    // A block parameter may hold a plain value instead of items. It is turned into the first item
    // here, which changes the caller's parameter, so that the second pass finds it like any other
    // item.
    if (param->Items()->Count() == 0 && !param->Value().IsEmpty() && !param->Value().IsNull()) {
      const rtl::Variant value = param->Value();
      param->Items()->Add()->SetValue(value);
    }
    // The longest item list decides. Disabled and missing parameters do not count.
    repeats = std::max(repeats, param->Items()->Count());
  }

  QString result;
  int repeat = 0;
  for (int i = 0; i < count; ++i) {
    TZarelField* field = fInput->GetField(i);
    const bool var = isVar(field);
    // With no items at all the block is left out entirely, not written once with defaults.
    if (var && repeats == 0) continue;
    table::TVyxParam* param = FindFieldParam(aParams, field, ForceDisabled);
    rtl::Variant value;
    if (param != nullptr && param->Enabled()) {
      // Shorter lists are filled up with defaults. If block field A has 3 items and B has 1, the
      // block is written 3 times: A1 B1, A2 and B's default, A3 and B's default.
      if (var)
        value = repeat < param->Items()->Count() ? param->Items()->GetItem(repeat)->Value() : field->DefaultValue();
      else
        value = param->Value();
    } else {
      value = field->DefaultValue();
    }
    // Checked before the formatting, and for default values too, not just for those that came from
    // a parameter.
    field->CheckIfAllowedByDataSet(aParams, value);
    QString text = field->FormatValue(value, decimals);
    for (const auto& formatter : fValueFormatters) formatter->FormatValue(this, field, value, decimals, aParams, text);
    // The string is positional: whatever a formatter wrote must keep the field's bytes.
    if (text.size() != field->Size())
      RaiseZynError(kSource, kFormatterChangedSize, fName, field->Name(), field->Size(), int(text.size()));
    // Runs after the formatters, so their output is checked as well. The error gives the code as
    // four hex digits and the position counted from 1: a NUL in front is reported as 0000 at 1.
    for (qsizetype k = 0; k < text.size(); ++k) {
      const char16_t c = text[k].unicode();
      if (c == 0 || !rtl::IsAnsiChar(c))
        RaiseZynError(kSource, kValueNotAnsi, fName, field->Name(),
                      QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0')), int(k) + 1);
    }
    result += text;
    // The loop's own ++i follows, hence the minus 1. With the block at fields 2 to 3 and 3
    // repeats, i goes from 3 to 1 and on to 2, twice. The jump covers the whole range, so a field
    // between the two that is not in the block would be written again each time.
    if (var && i == lastVar && repeat + 1 < repeats) {
      ++repeat;
      i = firstVar - 1;
    }
  }
  return result;
}

// With a length of 10, "ABC" becomes ten characters when the exact length is asked for and stays
// "ABC" otherwise. A longer text is cut only in the exact case.
QString TZarelMessage::CheckInputParams(const QString& AParams, bool aExactLength) const {
  const int length = fInput->Length();
  QString result;
  if (aExactLength)
    result = AParams.left(length).leftJustified(length, QLatin1Char(' '));
  else
    result = AParams.isEmpty() ? QString(length, QLatin1Char(' ')) : AParams;
  // Tested on the trimmed result, so blanks of whatever length pass for a table that others refer
  // to.
  if (fRefererCount > 0 && !result.trimmed().isEmpty())
    RaiseZynError(QStringLiteral("TZarelMessage.CheckInputParams"), kRefererParams, fName);
  return result;
}

int32_t TZarelMessage::VisibleParamsLength(const table::TVyxParams* Params) const {
  if (Params == nullptr) return 0;
  int32_t length = 0;
  for (int i = 0; i < Params->Count(); ++i) {
    table::TVyxParam* param = Params->GetItem(i);
    // SECBOARD and SECCODE count even when their parameters are hidden. They are recognised by the
    // parameter's name, whereas the field below is found by its alias.
    const bool special = (fInput->SecBoard() && rtl::SameAsciiText(param->Name(), fInput->SecBoard()->Name())) ||
                         (fInput->SecCode() && rtl::SameAsciiText(param->Name(), fInput->SecCode()->Name()));
    if (!param->Visible() && !special) continue;
    // A parameter without a matching input field adds nothing. Visible parameters for fields of 4
    // and 12 characters give 16.
    if (TZarelField* field = fInput->FindField(param->Alias())) length += field->Size();
  }
  return length;
}

}  // namespace marketdata

namespace marketdata {

// The list holds plain pointers and does not own the tables, so they must outlive their use here.
// New tables go to the end, which is the order AffectedTables shows.
void TZarelMessage::AffectTable(TZarelMessage* aTable) {
  if (!fAffectedTables || aTable == nullptr) return;
  if (std::find(fAffectedTables->begin(), fAffectedTables->end(), aTable) == fAffectedTables->end())
    fAffectedTables->push_back(aTable);
}

// A table message has no list, so the answer is false for it whatever aTable is.
bool TZarelMessage::AffectsTable(const TZarelMessage* aTable) const {
  return fAffectedTables && std::find(fAffectedTables->begin(), fAffectedTables->end(), aTable) != fAffectedTables->end();
}

}  // namespace marketdata
