/*
 * Rewrites a text in one pass with a three-state machine: plain text gets the full treatment,
 * while text inside double or single quotes is copied with only its ampersands doubled. Each
 * character is judged with its neighbours, and the blank added at the end gives even the last real
 * one a successor. BreakLongRuns then works on the finished text, so its lengths include the
 * characters added before.
 */
#include "forms/prettify_text.h"

namespace forms {

namespace {

constexpr char16_t kNoBreakSpace = 0x00A0;

bool IsWhite(char16_t c) {
  return c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == u' ' || c == kNoBreakSpace;
}

// After punctuation no blank is added before these.
bool KeepsPunctuationTight(char16_t c) {
  // The digits keep 3.14 and 10:30 whole.
  if (IsWhite(c) || c < 32 || (c >= u'0' && c <= u'9')) return true;
  switch (c) {
    case u'&': case u'\'': case u'!': case u'(': case u')': case u'*': case u'+': case u',': case u'.':
    case u'/': case u':': case u';': case u'<': case u'=': case u'>': case u'?': case u'[': case u'\\':
    case u']': case u'^': case u'_': case u'@':
      return true;
    default:
      return false;
  }
}

bool IsBreakChar(char16_t c) {
  if (c >= 14 && c <= 31) return true;
  switch (c) {
    case u' ': case u'!': case u'*': case u'+': case u',': case u'-': case u'.': case u'/': case u':':
    case u';': case u'[': case u'\\': case u']': case u'^': case u'_': case u'`':
      return true;
    default:
      return false;
  }
}

// Cuts every run of non-blank characters longer than Limit after its last
// break character within the first Limit characters, or after Limit.
QString BreakLongRuns(const QString& S, int Limit) {
  QString out;
  // Limit divides here and moves the loop below forward, so it must be above zero; PrettifyText
  // checks that before the call.
  out.reserve(S.size() + S.size() / Limit + 1);
  qsizetype i = 0;
  while (i < S.size()) {
    if (IsWhite(S.at(i).unicode())) {
      out += S.at(i++);
      continue;
    }
    qsizetype end = i;
    while (end < S.size() && !IsWhite(S.at(end).unicode())) ++end;
    // With Limit 10, abc/defghijkl (13 characters) has its last break character in reach at index
    // 3, so it becomes abc/ and, after a blank, defghijkl, whose 9 characters end the loop. The
    // cut lies past i each time, so the loop always moves on.
    while (end - i > Limit) {
      qsizetype cut = -1;
      for (qsizetype k = i + Limit - 1; k >= i; --k)
        if (IsBreakChar(S.at(k).unicode())) {
          cut = k + 1;
          break;
        }
      if (cut < 0) cut = i + Limit;
      out += QStringView(S).mid(i, cut - i);
      out += u' ';
      i = cut;
    }
    out += QStringView(S).mid(i, end - i);
    i = end;
  }
  return out;
}

}  // namespace

QString PrettifyText(const QString& Text, bool English, int LineLimit) {
  enum class State { Outside, Double, Single };
  const QString s = Text + u' ';  // the sentinel: every character has a next one but the last
  const qsizetype n = s.size();
  QString out;
  out.reserve(n + 8);
  State state = State::Outside;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = s.at(i).unicode();
    const bool hasNext = i + 1 < n;
    const char16_t next = hasNext ? s.at(i + 1).unicode() : 0;
    switch (state) {
      case State::Outside:
        if (c == u'"') {
          out += QChar(English ? 0x201C : 0x00AB);
          state = State::Double;
        } else if (c == u'&') {
          out += QStringLiteral("&&");
        } else if (c == u'\'') {
          out += QChar(c);
          // Only a quote at the start or after a blank opens a quotation; the apostrophe in don't
          // leaves the state alone.
          if (i == 0 || IsWhite(s.at(i - 1).unicode())) state = State::Single;
        } else if (c == u',' || c == u'.' || c == u':' || c == u';') {
          out += QChar(c);
          if (hasNext && !KeepsPunctuationTight(next)) out += u' ';
        } else if (c == u'-' && i > 0 && hasNext && IsWhite(s.at(i - 1).unicode()) && IsWhite(next)) {
          out += QChar(0x2014);
        } else if ((c == u'\t' || c == u' ' || c == kNoBreakSpace) && hasNext && IsWhite(next)) {
          // A run of blanks keeps only its last character.
        } else {
          out += QChar(c);
        }
        break;
      case State::Double:
        if (c == u'"') {
          out += QChar(English ? 0x201D : 0x00BB);
          state = State::Outside;
        } else if (c == u'&') {
          out += QStringLiteral("&&");
        } else {
          out += QChar(c);
        }
        break;
      case State::Single:
        if (c == u'&') {
          out += QStringLiteral("&&");
        } else {
          out += QChar(c);
          // The closing quote must stand before a blank, a break character or the end, so 'don't
          // go' closes only after go.
          if (c == u'\'' && (!hasNext || IsWhite(next) || IsBreakChar(next))) state = State::Outside;
        }
        break;
    }
  }
  // Outside quotes, spaces and tabs that end Text were dropped earlier, as each had a blank after
  // it.
  out.chop(1);  // the sentinel, which is always copied last
  if (LineLimit > 0 && out.size() > LineLimit) out = BreakLongRuns(out, LineLimit);
  return out;
}

}  // namespace forms
