// Parameter strings of table requests and transactions: every input field's
// fixed-width text in description order, without separators; the span from the
// first to the last variable-block field repeats once per item and carries no
// count, so the count follows from the string's length. A short string reads as
// blank-padded; surplus bytes that make no whole repetition are ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "wire/interface_model.h"

namespace sim {

class ParamValues {
public:
  // The field's text with trailing blanks and control characters cut; for a
  // variable-block field the text of one repetition ("" beyond the last).
  std::string Text(int Field, int Repetition = 0) const;
  // Number of repetitions of the variable block (0 without one).
  int Repetitions() const { return fRepetitions; }

private:
  friend ParamValues ParseParamString(const std::vector<FieldDef>&, std::string_view);
  std::vector<std::vector<std::string>> fValues;
  int fRepetitions = 0;
};

ParamValues ParseParamString(const std::vector<FieldDef>& Input, std::string_view Text);

// The parameter string of named values (names as the fields', ASCII case
// ignored; a variable-block field takes a list of items separated by '\x1f').
// Absent values give the field's default value or blanks; numbers are written
// as the market's canonical texts say (see value_text.h). WireError when a
// value does not fit.
std::string BuildParamString(const std::vector<FieldDef>& Input,
                             const std::vector<std::pair<std::string, std::string>>& Values, int RowDecimals);

}  // namespace sim
