// A text label of the forms: word wrapping on request, and text that does
// not fit cut off by character with an ellipsis. End, path and word ellipsis
// all cut the same way. User-interface thread only.
#pragma once

#include <QLabel>
#include <cstdint>

namespace controls {

enum TStaticTextEllipsis : uint8_t { ssNone, ssEndEllipsis, ssPathEllipsis, ssWordEllipsis };

class TZarelStaticText : public QLabel {
public:
  explicit TZarelStaticText(QWidget* Parent = nullptr);

  TStaticTextEllipsis Ellipsis() const { return fEllipsis; }
  void SetEllipsis(TStaticTextEllipsis Value);
  bool WordWrap() const { return wordWrap(); }
  void SetWordWrap(bool Value) { setWordWrap(Value); }
  // Whether text that does not fit is cut by character (every value but ssNone).
  bool Trimming() const { return fEllipsis != ssNone; }
  // The lines the label shows in its current size.
  QStringList VisibleLines() const;

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  TStaticTextEllipsis fEllipsis = ssNone;
};

}  // namespace controls
