// The "Fonts and colors" editor (TfrStyleScheme): shows the styles of a colour
// scheme, or a window's own styles on top of one, item by item on a sample,
// and edits a working copy of them; nothing reaches the edited styles before
// Save. Edits of several schemes survive switching between them while the
// frame lives. The properties dialogs of the data windows and the options
// dialog embed it. User-interface thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "forms/base_form.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace forms {
class TfrmColorBox;
}  // namespace forms
namespace foundation {
class TZarelCustomColors;
class TZarelCustomScheme;
class TZarelCustomStyles;
}  // namespace foundation

namespace controls {

// The edits of one scheme while the frame lives: the styles being edited
// (Origin: a window's own styles, or the scheme's) and a working copy of them.
// The copy's effective colours are recomputed on each of its changes, against
// the scheme's styles unless it is the scheme's own styles it copies.
class TSchemeChanges {
public:
  TSchemeChanges(foundation::TZarelCustomScheme* Scheme, foundation::TZarelCustomStyles* Origin);
  ~TSchemeChanges();
  TSchemeChanges(const TSchemeChanges&) = delete;
  TSchemeChanges& operator=(const TSchemeChanges&) = delete;

  foundation::TZarelCustomScheme* Scheme() const;
  foundation::TZarelCustomStyles* Origin() const { return fOrigin; }
  foundation::TZarelCustomStyles* Styles() const { return fStyles.get(); }
  // Whether the origin is the scheme's own styles.
  bool EditsScheme() const;
  // The copy takes the origin again and the edits are forgotten.
  void Revert();

  // Edits since the copy was made.
  int Changes = 0;

private:
  void Recompute();

  QPointer<foundation::TZarelCustomScheme> fScheme;
  foundation::TZarelCustomStyles* fOrigin;
  std::unique_ptr<foundation::TZarelCustomStyles> fStyles;
};

// The sample under the editor: an optional fill and a text in a font and colour.
class TStyleSample : public QWidget {
  Q_OBJECT

public:
  explicit TStyleSample(QWidget* Parent = nullptr);

  // An invalid colour fills nothing.
  QColor Fill() const { return fFill; }
  void SetFill(const QColor& Value);
  QColor TextColor() const { return fTextColor; }
  void SetTextColor(const QColor& Value);
  QFont TextFont() const { return fTextFont; }
  void SetTextFont(const QFont& Value);
  QString Text() const { return fText; }
  void SetText(const QString& Value);

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  QColor fFill;
  QColor fTextColor;
  QFont fTextFont;
  QString fText;
};

class TfrStyleScheme : public forms::TfrBase {
  Q_OBJECT

public:
  using TNotifyEvent = std::function<void(TfrStyleScheme* Sender)>;

  explicit TfrStyleScheme(QWidget* Parent = nullptr);
  ~TfrStyleScheme() override;

  // Shows Styles of Scheme (the scheme's own styles, or a window's on top of
  // it). The scheme's keeper is made on first use and kept: a later Init
  // without Force shows its edits again, with Force they are thrown away.
  // The first item is selected.
  void Init(foundation::TZarelCustomScheme* Scheme, foundation::TZarelCustomStyles* Styles, bool Force);
  // Every changed working copy goes into its origin, which restyles what uses it.
  void Save();

  // The working copy of the scheme shown; none before Init.
  foundation::TZarelCustomStyles* Styles() const;
  // Edits since the last Save.
  int Changes() const { return fChanges; }
  // Whether any Save wrote an edit (set by the first edit too).
  bool Modified() const { return fModified; }
  void SetModified(bool Value) { fModified = Value; }
  // Set by a dialog whose preview follows every edit.
  bool Preview() const { return fPreview; }
  void SetPreview(bool Value) { fPreview = Value; }
  // After every edit.
  const TNotifyEvent& OnChange() const { return fOnChange; }
  void SetOnChange(TNotifyEvent Value) { fOnChange = std::move(Value); }

  // The selected item of the list (-1 for none), and selecting one; an index
  // out of range selects nothing new.
  int ItemIndex() const;
  void SetItemIndex(int Index);
  int ItemCount() const;
  QString ItemCaption(int Index) const;
  // The colour item the right side shows; none while the styles object is shown.
  foundation::TZarelCustomColors* TargetItem() const { return fTargetItem; }

  // ---- Handlers ----
  void lbItemsClick();
  void cbColorClick();
  void clColorChange();
  void cbFontClick();
  // The font itself is not chosen in this frame.
  void btFontClick() {}
  void BackColorClick();
  void ForeColorClick();
  void clBackColorChange();
  void clForeColorChange();
  // A label whose check box is enabled toggles it.
  void ItemColorClick(QLabel* Sender);

  // ---- Components ----
  QListWidget* lbItems() const { return flbItems; }
  QWidget* paColor() const { return fpaColor; }
  QWidget* paFont() const { return fpaFont; }
  QWidget* paBackColor() const { return fpaBackColor; }
  QWidget* paForeColor() const { return fpaForeColor; }
  QWidget* paSample() const { return fpaSample; }
  QLabel* ItemColor() const { return fItemColor; }
  QLabel* ItemFont() const { return fItemFont; }
  QCheckBox* cbColor() const { return fcbColor; }
  forms::TfrmColorBox* clColor() const { return fclColor; }
  QLabel* txFont() const { return ftxFont; }
  QCheckBox* cbFont() const { return fcbFont; }
  QPushButton* btFont() const { return fbtFont; }
  QCheckBox* BackColor() const { return fBackColor; }
  forms::TfrmColorBox* clBackColor() const { return fclBackColor; }
  QCheckBox* ForeColor() const { return fForeColor; }
  forms::TfrmColorBox* clForeColor() const { return fclForeColor; }
  TStyleSample* Sample() const { return fSample; }

  bool ForceDisplay = false;

private:
  class Lock;
  // One list entry: the styles object itself (no item) or one colour item.
  struct Entry {
    foundation::TZarelCustomColors* Item;
  };

  TSchemeChanges* FindKeeper(const foundation::TZarelCustomScheme* Scheme) const;
  void FillItems();
  void ShowStyles();
  void ShowItem(foundation::TZarelCustomColors* Item);
  void ShowFont();
  void ShowItemSample();
  // One edit counted, then OnChange.
  void Edited();
  bool Locked() const { return fLocked > 0; }

  std::vector<std::unique_ptr<TSchemeChanges>> fKeepers;
  TSchemeChanges* fCurrent = nullptr;
  std::vector<Entry> fEntries;
  foundation::TZarelCustomColors* fTargetItem = nullptr;
  int fLocked = 0;
  int fChanges = 0;
  bool fModified = false;
  bool fPreview = false;
  TNotifyEvent fOnChange;

  QWidget* fpaItems;
  QLabel* fItems;
  QListWidget* flbItems;
  QWidget* fpaValues;
  QWidget* fpaSpacing;
  QWidget* fpaColor;
  QLabel* fItemColor;
  QCheckBox* fcbColor;
  forms::TfrmColorBox* fclColor;
  QWidget* fpaFont;
  QLabel* fItemFont;
  QLabel* ftxFont;
  QCheckBox* fcbFont;
  QPushButton* fbtFont;
  QWidget* fpaBackColor;
  QCheckBox* fBackColor;
  forms::TfrmColorBox* fclBackColor;
  QWidget* fpaForeColor;
  QCheckBox* fForeColor;
  forms::TfrmColorBox* fclForeColor;
  QWidget* fpaSample;
  TStyleSample* fSample;
};

}  // namespace controls
