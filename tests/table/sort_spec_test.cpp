/*
 * Checks that a sort text is taken apart into a column name and options, and that it is written
 * back in one normal form.
 */
#include "table/sort_spec.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

using namespace table;

TEST(SortSpec, ParsesTrailingWordsInAnyOrderAndCase) {
  struct Case { const char* text; const char* name; TVyxSortOptions options; };
  const Case cases[] = {
      {"Price nolook DESC", "Price", {soDescending, soNoLookup}},
      {"  Code  ", "Code", {}},
      {"Name nocase desc", "Name", {soNoCase, soDescending}},
      {"desc", "desc", {}},  // a word needs a blank before it
      {"A  Desc", "A", {soDescending}},
  };
  for (const auto& c : cases) {
    // The options start empty for each case, so a flag from the previous text cannot hide a miss.
    TVyxSortOptions options;
    EXPECT_EQ(ParseSortSpec(c.text, options), QString(c.name)) << c.text;
    EXPECT_TRUE(options == c.options) << c.text;
  }
  // The words come out in lower case and in a fixed order, nocase before desc here, although the
  // set was given the other way round.
  EXPECT_EQ(SortSpecText("Price", {soDescending, soNoCase}), "Price nocase desc");
  EXPECT_EQ(NormalizeSortSpec("Price  DESC,Code"), "Price desc,Code");
  EXPECT_EQ(NormalizeSortSpec(""), "");
}
