/*
 * Shows one scheme's styles as a list on the left and value rows on the right, and edits them in a
 * working copy. Init finds or makes the scheme's keeper and FillItems builds the list with
 * fEntries in the same order; lbItemsClick then loads the chosen row into the controls and the
 * sample. The click and change handlers write to the working copy, refresh the sample and end in
 * Edited, which counts the edit and notifies the listener. Save copies the changed keepers back to
 * their origins. Code that sets controls holds a Lock, so the signals it causes are not taken for
 * user edits.
 */
#include "controls/styles/style_scheme_frame.h"

#include "forms/color_box_frame.h"
#include "foundation/settings/settings_xml.h"
#include "foundation/style/color_schemes.h"
#include "foundation/text/translator.h"
#include "rtl/format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace controls {
namespace {

constexpr int kItemsWidth = 180;
constexpr int kPanelHeight = 26;
constexpr int kItemMargin = 4;

// Keeps the alpha byte, which QColor's plain QRgb constructor would drop: 0xFFFFFFFF becomes
// opaque white, while 0 becomes a valid but fully transparent colour, not an invalid one.
QColor ToColor(foundation::TAlphaColor Value) { return QColor::fromRgba(Value); }

// A label that runs a handler when clicked.
class TClickLabel final : public QLabel {
public:
  TClickLabel(const QString& Text, QWidget* Parent, std::function<void(QLabel*)> OnClick)
      : QLabel(Text, Parent), fOnClick(std::move(OnClick)) {}

protected:
  // The base class handles the press first; only the left button reaches the handler, which gets
  // the label itself so that one handler can serve several labels.
  void mousePressEvent(QMouseEvent* Event) override {
    QLabel::mousePressEvent(Event);
    if (Event->button() == Qt::LeftButton && fOnClick) fOnClick(this);
  }

private:
  std::function<void(QLabel*)> fOnClick;
};

// Makes one row of the value side. The horizontal layout installed here is what MakeCheck and
// MakeColorBox append to and what the constructor casts back to add its stretch, so a row must
// come from this function. The height of 26 leaves room for the color boxes, which are 22 high.
QWidget* MakePanel(QWidget* Parent, const char* Name) {
  auto* panel = new QWidget(Parent);  // owned by the parent
  panel->setObjectName(QString::fromLatin1(Name));
  panel->setFixedHeight(kPanelHeight);
  auto* layout = new QHBoxLayout(panel);  // owned by the panel
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  return panel;
}

// Appends to the panel's existing layout, so the order of the calls is the order from left to
// right.
QCheckBox* MakeCheck(QWidget* Panel, const char* Name, const QString& Text) {
  auto* box = new QCheckBox(Text, Panel);  // owned by the panel
  box->setObjectName(QString::fromLatin1(Name));
  Panel->layout()->addWidget(box);
  return box;
}

forms::TfrmColorBox* MakeColorBox(QWidget* Panel, const char* Name) {
  auto* box = new forms::TfrmColorBox(Panel);  // owned by the panel
  box->setObjectName(QString::fromLatin1(Name));
  box->setFixedSize(140, 22);
  Panel->layout()->addWidget(box);
  return box;
}

// Which of "Color" and "Font" the styles' class publishes, and the colour
// items it publishes as object properties, in declaration order.
struct Published {
  bool Color = false;
  bool Font = false;
  std::vector<foundation::TZarelCustomColors*> Items;
};

// Reads the published properties to decide which rows the editor offers. For TZarelGridStyles,
// which publishes Color, Title, Fixed, Focus and Current, the result is Color true, Font false and
// four items in that order. Styles that publish nothing give an empty result.
Published PublishedOf(foundation::TZarelCustomStyles* Styles) {
  Published result;
  auto* published = dynamic_cast<foundation::IPublishedObject*>(Styles);
  if (!published) return result;
  for (const foundation::TPublishedProperty& property : published->PublishedProperties()) {
    // A property that holds an object is never matched by name, and one whose object is not a
    // colour item is passed over.
    if (property.Object) {
      if (auto* item = dynamic_cast<foundation::TZarelCustomColors*>(property.Object)) result.Items.push_back(item);
    } else if (property.Name == QLatin1String("Color")) {
      result.Color = true;
    } else if (property.Name == QLatin1String("Font")) {
      result.Font = true;
    }
  }
  return result;
}

}  // namespace

// ---- TSchemeChanges ---------------------------------------------------------------------

TSchemeChanges::TSchemeChanges(foundation::TZarelCustomScheme* Scheme, foundation::TZarelCustomStyles* Origin)
    : fScheme(Scheme), fOrigin(Origin), fStyles(Origin->NewInstance(Origin->Owner())) {
  // The copy is filled before the handler is set, so filling it does not call Recompute; the
  // single call below then works out the colours of the finished copy.
  fStyles->Assign(Origin);
  fStyles->SetOnChange([this](foundation::TZarelCustomStyles*) { Recompute(); });
  Recompute();
}

// The handler captures this object, and fStyles is destroyed only after this body has run, so the
// handler is removed first to keep a late change from calling into a half-destroyed keeper.
TSchemeChanges::~TSchemeChanges() { fStyles->SetOnChange({}); }

foundation::TZarelCustomScheme* TSchemeChanges::Scheme() const { return fScheme.data(); }

// False as well once the scheme is destroyed, because the guarded pointer is then null.
bool TSchemeChanges::EditsScheme() const { return fScheme && fOrigin == fScheme->Styles(); }

// With Changes back at 0, Save passes over this keeper until the next edit.
void TSchemeChanges::Revert() {
  fStyles->Assign(fOrigin);
  Changes = 0;
}

// The condition groups as (EditsScheme() || !fScheme). A scheme's own styles have nothing beneath
// them to inherit from, and a destroyed scheme has no styles to offer, so both cases update
// against null; a window's styles update against the scheme's.
void TSchemeChanges::Recompute() { fStyles->Update(EditsScheme() || !fScheme ? nullptr : fScheme->Styles()); }

// ---- TStyleSample -----------------------------------------------------------------------

TStyleSample::TStyleSample(QWidget* Parent) : QWidget(Parent) {}

void TStyleSample::SetFill(const QColor& Value) {
  fFill = Value;
  update();
}

void TStyleSample::SetTextColor(const QColor& Value) {
  fTextColor = Value;
  update();
}

void TStyleSample::SetTextFont(const QFont& Value) {
  fTextFont = Value;
  update();
}

void TStyleSample::SetText(const QString& Value) {
  fText = Value;
  update();
}

// Paints the fill, then the frame, then the text, so that the later parts stay on top.
void TStyleSample::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // An outline drawn with a one-pixel pen covers one pixel more than its rectangle in each
  // direction: for a widget 100 wide the rectangle is 99 wide and the right edge still falls on
  // the last pixel.
  const QRect back = rect().adjusted(0, 0, -1, -1);
  if (fFill.isValid()) painter.fillRect(back, fFill);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(back);
  painter.setFont(fTextFont);
  // An invalid text colour means the palette's normal text colour; ShowStyles relies on this by
  // passing an empty QColor.
  painter.setPen(fTextColor.isValid() ? fTextColor : palette().color(QPalette::WindowText));
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, fText);
}

// ---- TfrStyleScheme ---------------------------------------------------------------------

class TfrStyleScheme::Lock {
public:
  explicit Lock(TfrStyleScheme* Frame) : fFrame(Frame) { ++fFrame->fLocked; }
  ~Lock() { --fFrame->fLocked; }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

private:
  TfrStyleScheme* fFrame;
};

TfrStyleScheme::TfrStyleScheme(QWidget* Parent) : forms::TfrBase(Parent) {
  setObjectName(QStringLiteral("frStyleScheme"));
  resize(440, 200);
  auto* layout = new QHBoxLayout(this);  // owned by the frame
  layout->setContentsMargins(0, 0, 0, 0);

  fpaItems = new QWidget(this);  // owned by the frame
  fpaItems->setObjectName(QStringLiteral("paItems"));
  fpaItems->setFixedWidth(kItemsWidth);
  auto* itemsLayout = new QVBoxLayout(fpaItems);  // owned by the panel
  itemsLayout->setContentsMargins(4, 4, 4, 4);
  fItems = new QLabel(tr("Items:"), fpaItems);  // owned by the panel
  fItems->setObjectName(QStringLiteral("Items"));
  itemsLayout->addWidget(fItems);
  flbItems = new QListWidget(fpaItems);  // owned by the panel
  flbItems->setObjectName(QStringLiteral("lbItems"));
  // Valid only because FillItems gives all rows the same height.
  flbItems->setUniformItemSizes(true);
  fItems->setBuddy(flbItems);
  itemsLayout->addWidget(flbItems);
  // A click on the row that is already current raises no currentRowChanged, so itemClicked is
  // needed to load it again. Keyboard moves come through currentRowChanged alone. A click on
  // another row raises both, and the second call merely reloads the same values.
  connect(flbItems, &QListWidget::itemClicked, this, [this] { lbItemsClick(); });
  connect(flbItems, &QListWidget::currentRowChanged, this, [this] {
    if (!Locked()) lbItemsClick();
  });
  layout->addWidget(fpaItems);

  fpaValues = new QWidget(this);  // owned by the frame
  fpaValues->setObjectName(QStringLiteral("paValues"));
  auto* values = new QVBoxLayout(fpaValues);  // owned by the panel
  values->setContentsMargins(4, 4, 4, 4);
  values->setSpacing(4);
  layout->addWidget(fpaValues, 1);

  // An empty strip as high as the "Items:" label, which brings the first value row roughly level
  // with the top of the list.
  fpaSpacing = new QWidget(fpaValues);  // owned by the panel
  fpaSpacing->setObjectName(QStringLiteral("paSpacing"));
  fpaSpacing->setFixedHeight(fItems->sizeHint().height());
  values->addWidget(fpaSpacing);

  fpaColor = MakePanel(fpaValues, "paColor");
  fcbColor = MakeCheck(fpaColor, "cbColor", QString());
  fItemColor = new TClickLabel(tr("Color:"), fpaColor, [this](QLabel* Label) { ItemColorClick(Label); });
  fItemColor->setObjectName(QStringLiteral("ItemColor"));
  // ItemColorClick finds the check box to toggle through this buddy link.
  fItemColor->setBuddy(fcbColor);
  fItemColor->setFixedWidth(60);
  fpaColor->layout()->addWidget(fItemColor);
  fclColor = MakeColorBox(fpaColor, "clColor");
  static_cast<QHBoxLayout*>(fpaColor->layout())->addStretch(1);
  values->addWidget(fpaColor);

  fpaFont = MakePanel(fpaValues, "paFont");
  fcbFont = MakeCheck(fpaFont, "cbFont", QString());
  fItemFont = new TClickLabel(tr("Font:"), fpaFont, [this](QLabel* Label) { ItemColorClick(Label); });
  fItemFont->setObjectName(QStringLiteral("ItemFont"));
  fItemFont->setBuddy(fcbFont);
  fItemFont->setFixedWidth(60);
  fpaFont->layout()->addWidget(fItemFont);
  ftxFont = new QLabel(fpaFont);  // owned by the panel
  ftxFont->setObjectName(QStringLiteral("txFont"));
  fpaFont->layout()->addWidget(ftxFont);
  fbtFont = new QPushButton(QStringLiteral("..."), fpaFont);  // owned by the panel
  fbtFont->setObjectName(QStringLiteral("btFont"));
  fbtFont->setFixedSize(24, 22);
  fpaFont->layout()->addWidget(fbtFont);
  static_cast<QHBoxLayout*>(fpaFont->layout())->addStretch(1);
  values->addWidget(fpaFont);

  fpaBackColor = MakePanel(fpaValues, "paBackColor");
  fBackColor = MakeCheck(fpaBackColor, "BackColor", tr("Back color:"));
  fBackColor->setFixedWidth(100);
  fclBackColor = MakeColorBox(fpaBackColor, "clBackColor");
  static_cast<QHBoxLayout*>(fpaBackColor->layout())->addStretch(1);
  values->addWidget(fpaBackColor);

  fpaForeColor = MakePanel(fpaValues, "paForeColor");
  fForeColor = MakeCheck(fpaForeColor, "ForeColor", tr("Fore color:"));
  fForeColor->setFixedWidth(100);
  fclForeColor = MakeColorBox(fpaForeColor, "clForeColor");
  static_cast<QHBoxLayout*>(fpaForeColor->layout())->addStretch(1);
  values->addWidget(fpaForeColor);

  fpaSample = new QWidget(fpaValues);  // owned by the panel
  fpaSample->setObjectName(QStringLiteral("paSample"));
  fpaSample->setFixedHeight(48);
  auto* sampleLayout = new QHBoxLayout(fpaSample);  // owned by the panel
  sampleLayout->setContentsMargins(0, 4, 0, 0);
  fSample = new TStyleSample(fpaSample);  // owned by the panel
  fSample->setObjectName(QStringLiteral("Sample"));
  fSample->SetText(tr("Sample text"));
  sampleLayout->addWidget(fSample);
  values->addWidget(fpaSample);
  values->addStretch(1);

  // The check boxes use clicked, which setChecked does not emit, so loading values never runs
  // these handlers. The combo boxes' currentIndexChanged also fires when code selects a colour,
  // and there the handlers depend on the Locked test.
  connect(fcbColor, &QCheckBox::clicked, this, [this] { cbColorClick(); });
  connect(fcbFont, &QCheckBox::clicked, this, [this] { cbFontClick(); });
  connect(fbtFont, &QPushButton::clicked, this, [this] { btFontClick(); });
  connect(fBackColor, &QCheckBox::clicked, this, [this] { BackColorClick(); });
  connect(fForeColor, &QCheckBox::clicked, this, [this] { ForeColorClick(); });
  connect(fclColor->Combo(), &QComboBox::currentIndexChanged, this, [this] { clColorChange(); });
  connect(fclBackColor->Combo(), &QComboBox::currentIndexChanged, this, [this] { clBackColorChange(); });
  connect(fclForeColor->Combo(), &QComboBox::currentIndexChanged, this, [this] { clForeColorChange(); });
}

TfrStyleScheme::~TfrStyleScheme() = default;

foundation::TZarelCustomStyles* TfrStyleScheme::Styles() const { return fCurrent ? fCurrent->Styles() : nullptr; }

// A keeper whose scheme was destroyed returns null from Scheme() and so matches no live scheme;
// Init turns a null Scheme away before it gets here.
TSchemeChanges* TfrStyleScheme::FindKeeper(const foundation::TZarelCustomScheme* Scheme) const {
  for (const auto& keeper : fKeepers)
    if (keeper->Scheme() == Scheme) return keeper.get();
  return nullptr;
}

// Keepers are found by scheme alone, so Styles matters only when the keeper is made. A null Styles
// means the scheme's own.
void TfrStyleScheme::Init(foundation::TZarelCustomScheme* Scheme, foundation::TZarelCustomStyles* Styles,
                          bool Force) {
  if (!Scheme) return;
  if (!Styles) Styles = Scheme->Styles();
  TSchemeChanges* keeper = FindKeeper(Scheme);
  if (!keeper) {
    // The vector holds pointers, so when it grows the keepers stay where they are and fCurrent
    // remains valid.
    fKeepers.push_back(std::make_unique<TSchemeChanges>(Scheme, Styles));
    keeper = fKeepers.back().get();
  } else if (Force) {
    Lock lock(this);
    keeper->Revert();
  }
  fCurrent = keeper;
  FillItems();
}

// Rebuilds the list and fEntries together; row i of the list must always stand for fEntries[i].
// The entries are bare pointers into the working copy, which is why Init calls this after every
// switch or revert.
void TfrStyleScheme::FillItems() {
  {
    Lock lock(this);
    fEntries.clear();
    flbItems->clear();
    foundation::TZarelCustomStyles* styles = fCurrent->Styles();
    const Published published = PublishedOf(styles);
    // The styles object gets the first row, with a null item, only when it has a Color or Font to
    // edit. Grid styles therefore give row 0 for the styles and rows 1 to 4 for Title, Fixed,
    // Focus and Current, followed by the members of Items().
    if (published.Color || published.Font) {
      const foundation::TZarelCustomScheme* scheme = fCurrent->Scheme();
      fEntries.push_back({nullptr});
      flbItems->addItem(foundation::Translator().Translate(
          QStringLiteral("BaseMain"), scheme->objectName() + QStringLiteral(".Description"), scheme->Caption()));
    }
    for (foundation::TZarelCustomColors* item : published.Items) {
      fEntries.push_back({item});
      flbItems->addItem(item->Caption());
    }
    for (int i = 0; i < styles->Items()->Count(); ++i) {
      foundation::TZarelCustomColors* item = styles->Items()->GetItem(i);
      fEntries.push_back({item});
      flbItems->addItem(item->Caption());
    }
    // Font height plus a margin: a font 16 high gives rows of 20.
    const int height = QFontMetrics(flbItems->font()).height() + kItemMargin;
    for (int i = 0; i < flbItems->count(); ++i) flbItems->item(i)->setSizeHint(QSize(0, height));
    flbItems->setCurrentRow(flbItems->count() > 0 ? 0 : -1);
  }
  // Selecting the row under the lock was silent, so the right side is loaded here explicitly,
  // after the lock has ended.
  lbItemsClick();
}

int TfrStyleScheme::ItemIndex() const { return flbItems->currentRow(); }

void TfrStyleScheme::SetItemIndex(int Index) {
  if (Index < 0 || Index >= flbItems->count()) return;
  {
    // The lock keeps the row change from loading the item through the signal. The call below loads
    // it exactly once, even when Index was already current and no signal would come.
    Lock lock(this);
    flbItems->setCurrentRow(Index);
  }
  lbItemsClick();
}

int TfrStyleScheme::ItemCount() const { return flbItems->count(); }

QString TfrStyleScheme::ItemCaption(int Index) const {
  return Index >= 0 && Index < flbItems->count() ? flbItems->item(Index)->text() : QString();
}

void TfrStyleScheme::lbItemsClick() {
  const int index = flbItems->currentRow();
  // Covers the time before Init and an empty list, where the current row is -1.
  if (!fCurrent || index < 0 || index >= static_cast<int>(fEntries.size())) return;
  Lock lock(this);
  // Set before ShowItem runs, because ShowItemSample reads fTargetItem and not a parameter. Null
  // selects the styles object and also decides which group of handlers responds.
  fTargetItem = fEntries[index].Item;
  if (fTargetItem)
    ShowItem(fTargetItem);
  else
    ShowStyles();
}

void TfrStyleScheme::ShowStyles() {
  foundation::TZarelCustomStyles* styles = fCurrent->Styles();
  const Published published = PublishedOf(styles);
  // A scheme's own styles have no layer beneath them, so the choice between an own and an
  // inherited value is offered only for a window's styles.
  const bool own = !fCurrent->EditsScheme();
  fpaColor->setVisible(published.Color);
  fpaFont->setVisible(published.Font);
  fcbColor->setVisible(own);
  fcbFont->setVisible(own);
  fcbColor->setChecked(styles->HasColor());
  fclColor->SetSelected(styles->Color());
  fclColor->setEnabled(fcbColor->isChecked());
  fcbFont->setChecked(styles->HasFont());
  ShowFont();
  fpaBackColor->setVisible(false);
  fpaForeColor->setVisible(false);
  fSample->SetFill(ToColor(styles->Color()));
  fSample->SetTextColor(QColor());
  fSample->SetTextFont(styles->Font());
}

void TfrStyleScheme::ShowFont() {
  const QFont& font = fCurrent->Styles()->Font();
  // pointSizeF is -1 for a font set in pixels, so the pixel size is shown instead: a 12-pixel font
  // reads as its family followed by ", 12".
  const double size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
  ftxFont->setFont(font);
  ftxFont->setText(rtl::Format(QStringLiteral("%s, %.0f"), font.family(), size));
  fbtFont->setEnabled(fcbFont->isChecked());
}

void TfrStyleScheme::ShowItem(foundation::TZarelCustomColors* Item) {
  fpaColor->setVisible(false);
  fpaFont->setVisible(false);
  // Only the values the item offers can be switched. The grid's Title offers just the fore colour,
  // so its back check box and colour list stay disabled.
  fBackColor->setEnabled(Item->Available().Contains(foundation::zcvBackColor));
  fForeColor->setEnabled(Item->Available().Contains(foundation::zcvForeColor));
  fBackColor->setChecked(Item->HasBackColor());
  fForeColor->setChecked(Item->HasForeColor());
  fclBackColor->SetSelected(Item->BackColor());
  fclForeColor->SetSelected(Item->ForeColor());
  // Reads the check boxes, so they must have been set above first.
  fclBackColor->setEnabled(fBackColor->isEnabled() && fBackColor->isChecked());
  fclForeColor->setEnabled(fForeColor->isEnabled() && fForeColor->isChecked());
  fpaBackColor->setVisible(true);
  fpaForeColor->setVisible(true);
  ShowItemSample();
}

// The sample shows ActualBack and ActualFore, whereas the colour lists show BackColor and
// ForeColor. The font always comes from the styles object.
void TfrStyleScheme::ShowItemSample() {
  fSample->SetTextFont(fCurrent->Styles()->Font());
  fSample->SetFill(ToColor(fTargetItem->ActualBack()));
  fSample->SetTextColor(ToColor(fTargetItem->ActualFore()));
}

// Must be called after the handler's Lock has ended, or the edit would be dropped; this is why the
// handlers keep their lock in an inner block. The counters move before the listener is called, so
// it already sees the new values.
void TfrStyleScheme::Edited() {
  if (Locked() || !fCurrent) return;
  ++fCurrent->Changes;
  ++fChanges;
  fModified = true;
  if (fOnChange) fOnChange(this);
}

void TfrStyleScheme::cbColorClick() {
  // The Color and Font handlers work only while the styles object is shown; those for the back and
  // fore colours need a target item.
  if (Locked() || !fCurrent || fTargetItem) return;
  {
    Lock lock(this);
    foundation::TZarelCustomStyles* styles = fCurrent->Styles();
    foundation::TZarelStyleValues owns = styles->Owns();
    if (fcbColor->isChecked())
      owns.Include(foundation::zsvColor);
    else
      owns.Exclude(foundation::zsvColor);
    styles->SetOwns(owns);
    fclColor->setEnabled(fcbColor->isChecked());
    // Owning or giving up the colour can change what Color() returns, so the list and the sample
    // are read again. The lock stops this selection from coming back through clColorChange as a
    // second edit.
    fclColor->SetSelected(styles->Color());
    fSample->SetFill(ToColor(styles->Color()));
  }
  Edited();
}

void TfrStyleScheme::clColorChange() {
  if (Locked() || !fCurrent || fTargetItem) return;
  {
    Lock lock(this);
    foundation::TZarelCustomStyles* styles = fCurrent->Styles();
    styles->SetColor(fclColor->Selected());
    fSample->SetFill(ToColor(styles->Color()));
  }
  Edited();
}

void TfrStyleScheme::cbFontClick() {
  if (Locked() || !fCurrent || fTargetItem) return;
  {
    Lock lock(this);
    foundation::TZarelCustomStyles* styles = fCurrent->Styles();
    foundation::TZarelStyleValues owns = styles->Owns();
    if (fcbFont->isChecked())
      owns.Include(foundation::zsvFont);
    else
      owns.Exclude(foundation::zsvFont);
    styles->SetOwns(owns);
    ShowFont();
    fSample->SetTextFont(styles->Font());
  }
  Edited();
}

void TfrStyleScheme::BackColorClick() {
  if (Locked() || !fTargetItem) return;
  {
    Lock lock(this);
    foundation::TZarelColorValues specified = fTargetItem->Specified();
    if (fBackColor->isChecked())
      specified.Include(foundation::zcvBackColor);
    else
      specified.Exclude(foundation::zcvBackColor);
    fTargetItem->SetSpecified(specified);
    // Follows the item's answer after the change, not the check box, so the list is enabled only
    // if the item really has the colour.
    fclBackColor->setEnabled(fTargetItem->HasBackColor());
    fclBackColor->SetSelected(fTargetItem->BackColor());
    ShowItemSample();
  }
  Edited();
}

void TfrStyleScheme::ForeColorClick() {
  if (Locked() || !fTargetItem) return;
  {
    Lock lock(this);
    foundation::TZarelColorValues specified = fTargetItem->Specified();
    if (fForeColor->isChecked())
      specified.Include(foundation::zcvForeColor);
    else
      specified.Exclude(foundation::zcvForeColor);
    fTargetItem->SetSpecified(specified);
    fclForeColor->setEnabled(fTargetItem->HasForeColor());
    fclForeColor->SetSelected(fTargetItem->ForeColor());
    ShowItemSample();
  }
  Edited();
}

void TfrStyleScheme::clBackColorChange() {
  if (Locked() || !fTargetItem) return;
  {
    Lock lock(this);
    fTargetItem->SetBackColor(fclBackColor->Selected());
    ShowItemSample();
  }
  Edited();
}

void TfrStyleScheme::clForeColorChange() {
  if (Locked() || !fTargetItem) return;
  {
    Lock lock(this);
    fTargetItem->SetForeColor(fclForeColor->Selected());
    ShowItemSample();
  }
  Edited();
}

void TfrStyleScheme::ItemColorClick(QLabel* Sender) {
  auto* box = qobject_cast<QCheckBox*>(Sender ? Sender->buddy() : nullptr);
  // isHidden is true only for a box that was hidden explicitly, so the label still works before
  // the frame is on screen. When a scheme's own styles are shown the Color and Font boxes are
  // hidden, and their labels do nothing.
  if (!box || !box->isEnabled() || box->isHidden()) return;
  // click() emits clicked just as the mouse does, so the edit takes the normal path through the
  // box's handler.
  box->click();
}

void TfrStyleScheme::Save() {
  for (const auto& keeper : fKeepers) {
    // Untouched origins are not assigned, so whatever uses them is not restyled for nothing.
    if (keeper->Changes <= 0) continue;
    keeper->Origin()->Assign(keeper->Styles());
    // Cleared only after Assign has returned; if it throws, the edits still count and a later Save
    // tries again.
    keeper->Changes = 0;
  }
  // Sets the flag again if the caller cleared it after an edit. After three edits and a Save,
  // fChanges is 0 and fModified is true.
  fModified = fModified || fChanges > 0;
  fChanges = 0;
}

}  // namespace controls
