/*
 * Reads and writes parameter strings, in which a field is found only by adding up the sizes of the
 * fields before it. Both directions walk the input fields in description order and treat the
 * variable block as one unit, repeated as a whole at the place of its first field. The parser
 * derives the number of repetitions from the text length, the builder from the longest list of
 * items. VarBlockSpan gives both the same block, which keeps the two layouts in step.
 */
#include "wire/param_string.h"

#include "wire/bytes.h"
#include "wire/value_text.h"

namespace sim {
namespace {

struct Span {
  int First = -1;
  int Last = -1;
  size_t Width = 0;
};

// Fields between the first and last flagged one belong to the block even without the flag. With
// fields 1 and 3 flagged, Width is the sum of the sizes of 1, 2 and 3. First stays -1 without a
// flagged field, so the loops over the fields never meet a block.
Span VarBlockSpan(const std::vector<FieldDef>& Input) {
  Span s;
  for (int i = 0; i < int(Input.size()); ++i) {
    if (Input[i].Flags & kFieldVarBlock) {
      if (s.First < 0) s.First = i;
      s.Last = i;
    }
  }
  if (s.First >= 0)
    for (int i = s.First; i <= s.Last; ++i) s.Width += size_t(Input[i].Size);
  return s;
}

}  // namespace

std::string ParamValues::Text(int Field, int Repetition) const {
  if (Field < 0 || Field >= int(fValues.size())) return {};
  const auto& v = fValues[size_t(Field)];
  return Repetition >= 0 && Repetition < int(v.size()) ? v[size_t(Repetition)] : std::string();
}

ParamValues ParseParamString(const std::vector<FieldDef>& Input, std::string_view Text) {
  ParamValues out;
  out.fValues.resize(Input.size());
  const Span span = VarBlockSpan(Input);
  size_t total = 0;
  for (const auto& f : Input) total += size_t(f.Size);
  size_t pos = 0;
  // The position moves on by the full field size even past the end of the text, so the missing
  // fields of a short string come out empty.
  auto take = [&](const FieldDef& F) {
    std::string_view part;
    if (pos < Text.size()) part = Text.substr(pos, size_t(F.Size));
    pos += size_t(F.Size);
    return std::string(TrimWire(part));
  };
  if (span.First >= 0 && span.Width > 0) {
    const size_t fixed = total - span.Width;
    // With 30 bytes of fields in all and a block of 10, the fixed part is 20; a text of 45 bytes
    // gives (45 - 20) / 10 = 2 repetitions and 5 surplus bytes.
    out.fRepetitions = Text.size() > fixed ? int((Text.size() - fixed) / span.Width) : 0;
  }
  for (int i = 0; i < int(Input.size()); ++i) {
    if (i == span.First) {
      for (int r = 0; r < out.fRepetitions; ++r)
        for (int j = span.First; j <= span.Last; ++j) out.fValues[size_t(j)].push_back(take(Input[size_t(j)]));
      // The loop's own increment then steps to the first field after the block.
      i = span.Last;
      continue;
    }
    out.fValues[size_t(i)].push_back(take(Input[size_t(i)]));
  }
  return out;
}

std::string BuildParamString(const std::vector<FieldDef>& Input,
                             const std::vector<std::pair<std::string, std::string>>& Values, int RowDecimals) {
  // The first entry with a matching name is used. An entry with an empty value still gives a list
  // of one empty item, so the field is written as blanks and not as its default; only a missing
  // entry gives an empty list.
  auto items = [&](const FieldDef& F) -> std::vector<std::string> {
    for (const auto& [name, value] : Values) {
      if (!SameName(name, F.Name)) continue;
      std::vector<std::string> list;
      size_t start = 0;
      while (true) {
        const size_t sep = value.find('\x1f', start);
        list.push_back(value.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
        if (sep == std::string::npos) break;
        start = sep + 1;
      }
      return list;
    }
    return {};
  };
  auto text = [&](const FieldDef& F, const std::vector<std::string>& List, size_t Index) {
    Cell value;
    if (Index < List.size()) value = List[Index];
    else if (!F.DefaultValue.empty()) value = F.DefaultValue;
    return EncodeFieldValue(F, value, RowDecimals);
  };
  const Span span = VarBlockSpan(Input);
  size_t repetitions = 0;
  // The longest list among the block's fields decides, and shorter ones are filled up with
  // defaults or blanks: three items for one field and one for another give three repetitions. When
  // no block field is named, the block is left out entirely.
  if (span.First >= 0)
    for (int j = span.First; j <= span.Last; ++j) repetitions = std::max(repetitions, items(Input[size_t(j)]).size());
  std::string out;
  for (int i = 0; i < int(Input.size()); ++i) {
    if (i == span.First) {
      for (size_t r = 0; r < repetitions; ++r)
        for (int j = span.First; j <= span.Last; ++j) out += text(Input[size_t(j)], items(Input[size_t(j)]), r);
      i = span.Last;
      continue;
    }
    out += text(Input[size_t(i)], items(Input[size_t(i)]), 0);
  }
  return out;
}

}  // namespace sim
