/*
 * Reads and rewrites view sort texts, with the trimming, splitting and joining this rests on. A
 * spec is cut at commas, each part is reduced from its end to a column name and options, and the
 * parts are written back with their words in a fixed order. The functions keep no state between
 * calls, and empty parts vanish when joined.
 */
#include "table/sort_text.h"

namespace table {

QString TrimControls(const QString& Text) {
  qsizetype b = 0, e = Text.size();
  while (b < e && Text[b].unicode() <= u' ') ++b;
  while (e > b && Text[e - 1].unicode() <= u' ') --e;
  return Text.mid(b, e - b);
}

QString SortSpecText(const QString& Name, TVyxSortOptions Options) {
  QString s = table::TrimControls(Name);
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
  static const Word words[] = {
      {QLatin1String(" desc"), soDescending},
      {QLatin1String(" nocase"), soNoCase},
      {QLatin1String(" nolook"), soNoLookup},
  };
  Options = TVyxSortOptions();
  QString s = table::TrimControls(Text);
  bool found = true;
  // After a match the search starts over on the shortened text, so words are taken in any order
  // until a pass over the table finds none.
  while (found) {
    found = false;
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

void SplitText(const QString& Text, QStringList& List, const QString& Separator) {
  List.clear();
  if (Text.isEmpty()) return;
  qsizetype pos = 0;
  // "a,,b," gives "a", "" and "b": after the last comma pos equals the size, and the loop ends
  // without another piece.
  while (pos < Text.size()) {
    const qsizetype k = Text.indexOf(Separator, pos);
    if (k < 0) {
      List.append(Text.mid(pos));
      return;
    }
    List.append(Text.mid(pos, k - pos));
    pos = k + 1;
  }
}

QString JoinText(const QStringList& List, const QString& Separator) {
  QString out;
  for (const QString& s : List) {
    if (s.isEmpty()) continue;
    // Empty strings are skipped above, so a non-empty out means that a piece came before.
    if (!out.isEmpty()) out += Separator;
    out += s;
  }
  return out;
}

}  // namespace table
