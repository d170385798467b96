/*
 * Splits text into a list and joins lists back; joining drops empty pieces, so a round trip can
 * lose them.
 */
#include "table/separated_text.h"

namespace table {

void SplitText(const QString& Text, QStringList& List, const QString& Separator) {
  List.clear();
  if (Text.isEmpty()) return;
  qsizetype pos = 0;
  while (pos < Text.size()) {
    const qsizetype k = Text.indexOf(Separator, pos);
    if (k < 0) {
      List.append(Text.mid(pos));
      return;
    }
    List.append(Text.mid(pos, k - pos));
    // Skips one character, so Separator must be one long; for "a;" pos becomes 2, ending the loop.
    pos = k + 1;
  }
}

QString JoinText(const QStringList& List, const QString& Separator) {
  QString out;
  for (const QString& s : List) {
    if (s.isEmpty()) continue;
    if (!out.isEmpty()) out += Separator;
    out += s;
  }
  return out;
}

}  // namespace table
