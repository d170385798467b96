/*
 * Converts sort parts between text and a column name with an option set; parsing strips known
 * words off the end and writing appends them in a fixed order, so parsing and then writing settles
 * the order, case and spacing of the option words.
 */
#include "rtl/ascii.h"
#include "table/sort_spec.h"

#include "table/separated_text.h"

#include <QStringList>

namespace table {

QString SortSpecText(const QString& Name, TVyxSortOptions Options) {
  QString s = rtl::TrimControls(Name);
  if (Options.Contains(soNoCase)) s += QStringLiteral(" nocase");
  if (Options.Contains(soDescending)) s += QStringLiteral(" desc");
  if (Options.Contains(soNoLookup)) s += QStringLiteral(" nolook");
  return s;
}

QString ParseSortSpec(const QString& Text, TVyxSortOptions& Options) {
  struct Word {
    QLatin1String text;
    TVyxSortOption option;
  };
  // The leading blank keeps a column whose whole name is "desc" from being read as an option.
  static const Word words[] = {
      {QLatin1String(" desc"), soDescending},
      {QLatin1String(" nocase"), soNoCase},
      {QLatin1String(" nolook"), soNoLookup},
  };
  Options = TVyxSortOptions();
  QString s = rtl::TrimControls(Text);
  bool found = true;
  while (found) {
    found = false;
    // "Price NOLOOK Desc" loses " Desc", then " NOLOOK", and SortSpecText writes it back as "Price
    // desc nolook".
    for (const Word& w : words) {
      if (s.endsWith(w.text, Qt::CaseInsensitive)) {
        Options.Include(w.option);
        s.chop(w.text.size());
        while (!s.isEmpty() && s.back().unicode() <= u' ') s.chop(1);
        found = true;
        break;
      }
    }
  }
  return s;
}

QString NormalizeSortSpec(const QString& Spec) {
  QStringList parts;
  SplitText(Spec, parts, QStringLiteral(","));
  for (QString& part : parts) {
    TVyxSortOptions options;
    const QString name = ParseSortSpec(part, options);
    part = SortSpecText(name, options);
  }
  return JoinText(parts, QStringLiteral(","));
}

}  // namespace table
