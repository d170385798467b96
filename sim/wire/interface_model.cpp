/*
 * Looks up fields, tables and transactions by name with a linear scan in description order. Both
 * kinds of lookup compare through SameName, so names match alike everywhere here, and of several
 * equal names the first one wins.
 */
#include "wire/interface_model.h"

#include "rtl/ascii.h"

namespace sim {
namespace {

int IndexIn(const std::vector<FieldDef>& Fields, const std::string& Name) {
  for (size_t i = 0; i < Fields.size(); ++i)
    if (SameName(Fields[i].Name, Name)) return int(i);
  return -1;
}

// The result points into List itself, so it stays valid only while that vector is neither changed
// nor destroyed.
const MessageDef* FindIn(const std::vector<MessageDef>& List, const std::string& Name) {
  for (const auto& m : List)
    if (SameName(m.Name, Name)) return &m;
  return nullptr;
}

}  // namespace

bool SameName(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (rtl::AsciiUpper(A[i]) != rtl::AsciiUpper(B[i])) return false;
  return true;
}

int MessageDef::OutputIndex(const std::string& FieldName) const { return IndexIn(Output, FieldName); }
int MessageDef::InputIndex(const std::string& FieldName) const { return IndexIn(Input, FieldName); }

const MessageDef* InterfaceDef::FindTable(const std::string& Name) const { return FindIn(Tables, Name); }
const MessageDef* InterfaceDef::FindTransaction(const std::string& Name) const {
  return FindIn(Transactions, Name);
}

}  // namespace sim
