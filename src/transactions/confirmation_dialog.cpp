/*
 * Builds and fills the form that shows a transaction's parameters and takes the user's answer. The
 * constructor creates the controls; the caller then sets their visibility and calls FillParameters
 * before running the dialog. FillParameters finds the transaction's description, turns the
 * parameters into lines through AddParameter and AddLine, fits the form's height to the list and
 * colours the top strip by the trade direction. FormShow comes last and settles the button row. An
 * installed factory can supply another dialog in place of the built-in one.
 */
#include "transactions/confirmation_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <algorithm>

#include "connection/session/executor.h"
#include "connection/session/facade.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/settings_manager.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/format.h"
#include "table/params.h"
#include "transactions/main_window.h"

namespace transactions {

namespace {

// Design geometry of the form (client 500 by 224).
constexpr int kDesignWidth = 500;
constexpr int kDesignHeight = 224;
constexpr int kIndicatorHeight = 64;
// At the design height the list gets 224 - 72 - 44 = 108 pixels.
constexpr int kListTop = 72;
// From the list's bottom to the form's bottom: the check boxes and buttons.
constexpr int kBelowList = 44;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 25;
// The button width of 80 plus a gap of 8.
constexpr int kButtonStep = 88;

// A function-local static is built on first use, so a factory can be installed even during static
// initialisation.
TConfirmationDialogFactory& ConfirmationFactory() {
  static TConfirmationDialogFactory factory;
  return factory;
}

// The caption on the left of a line, the value text on the right.
class CaptionValueDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QStyleOptionViewItem option = Option;
    initStyleOption(&option, Index);
    const QString detail = Index.data(TdlgTransConfirmation::kDetailRole).toString();
    // With the text cleared, the style draws only the background, selection and focus; caption and
    // value are painted by hand afterwards.
    option.text.clear();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &option, Painter, option.widget);
    const QRect area = option.rect.adjusted(4, 0, -4, 0);
    const bool selected = option.state & QStyle::State_Selected;
    Painter->save();
    Painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // A row 484 wide leaves an area of 476: 234 for the caption, a gap of 8 and 234 for the value.
    // Without a value the caption gets the whole area.
    const int captionWidth = detail.isEmpty() ? area.width() : area.width() / 2 - 4;
    Painter->drawText(QRect(area.left(), area.top(), captionWidth, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(Index.data().toString(), Qt::ElideRight, captionWidth));
    if (!detail.isEmpty()) {
      const int detailWidth = area.width() - captionWidth - 8;
      Painter->drawText(QRect(area.right() - detailWidth, area.top(), detailWidth, area.height()),
                        Qt::AlignRight | Qt::AlignVCenter,
                        option.fontMetrics.elidedText(detail, Qt::ElideRight, detailWidth));
    }
    Painter->restore();
  }
};

bool FirmIdsAsNames() {
  if (!foundation::OnGetSettings) return true;
  return foundation::HBSettings()->Profile()->NamesInsteadOfIds;
}

}  // namespace

// An empty Factory brings back the built-in dialog.
void SetConfirmationDialogClass(TConfirmationDialogFactory Factory) { ConfirmationFactory() = std::move(Factory); }

std::unique_ptr<TdlgTransConfirmation> CreateConfirmationDialog(QWidget* PopupParent) {
  if (ConfirmationFactory()) return ConfirmationFactory()(PopupParent);
  return forms::CreateForm<TdlgTransConfirmation>(PopupParent);
}

// When a session manager exists its answer is final, even a null one; the facade is asked only
// without a manager. Callers must expect null.
marketdata::TZarelMessage* FindTransactionDescription(const QString& TransName) {
  if (connection::TIvraManager* manager = connection::TIvraManager::Instance())
    return manager->FindTransaction(TransName);
  // Without a session the market of the installed facade answers.
  if (marketdata::IIvraFacade* facade = marketdata::IvraFacade())
    if (marketdata::TZarelIface* market = facade->Market()) return market->Transactions()->FindMessage(TransName);
  return nullptr;
}

TdlgTransConfirmation::TdlgTransConfirmation(QWidget* PopupParent) {
  setObjectName(QStringLiteral("dlgTransConfirmation"));
  SetPopupParent(PopupParent);
  SetCaption(QStringLiteral("Confirmation"));
  SetBorderIcons(forms::biSystemMenu);
  resize(kDesignWidth, kDesignHeight);

  fDirectionIndicator = new QFrame(this);
  fDirectionIndicator->setObjectName(QStringLiteral("DirectionIndicator"));
  fDirectionIndicator->setFrameShape(QFrame::NoFrame);
  // Stays unfilled until FillParameters has a direction colour to show.
  fDirectionIndicator->setAutoFillBackground(false);
  fImg = new QLabel(fDirectionIndicator);
  fImg->setObjectName(QStringLiteral("Img"));
  fImg->setGeometry(8, 16, 32, 32);
  fSubject = new QTextEdit(fDirectionIndicator);
  fSubject->setObjectName(QStringLiteral("reSubject"));
  fSubject->setReadOnly(true);
  fSubject->setLineWrapMode(QTextEdit::WidgetWidth);
  fSubject->setFrameShape(QFrame::NoFrame);
  fSubject->setFocusPolicy(Qt::NoFocus);
  // The style sheet and the unfilled viewport let the strip's colour show through behind the text.
  fSubject->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
  fSubject->viewport()->setAutoFillBackground(false);

  fParamList = new QListWidget(this);
  fParamList->setObjectName(QStringLiteral("ParamList"));
  // A view does not take ownership of its delegate, so the list is made its parent to have it
  // freed.
  fParamList->setItemDelegate(new CaptionValueDelegate(fParamList));
  // Rows share one height, which FillParameters relies on when it measures row 0 for the whole
  // list.
  fParamList->setUniformItemSizes(true);

  fStop = new QPushButton(QStringLiteral("Abort"), this);
  fStop->setObjectName(QStringLiteral("Stop"));
  SetModalResult(fStop, forms::mrAbort);
  fStop->hide();
  fDontShow = new QCheckBox(QStringLiteral("Dont show again"), this);
  fDontShow->setObjectName(QStringLiteral("DontShow"));
  fDontShow->hide();
  fDoubleCheck = new QCheckBox(QStringLiteral("&I confirm the action"), this);
  fDoubleCheck->setObjectName(QStringLiteral("DoubleCheck"));
  connect(fDoubleCheck, &QCheckBox::toggled, this, [this] { DoubleCheckClick(); });

  QPushButton* ok = OkButton();
  ok->setText(QStringLiteral("Yes"));
  // Enter has to mean No: Yes gives up being the default button, and also being made default by
  // focus, before No takes that role.
  ok->setDefault(false);
  ok->setAutoDefault(false);
  SetModalResult(ok, forms::mrYes);
  QPushButton* cancel = CancelButtonControl();
  cancel->setText(QStringLiteral("No"));
  cancel->setDefault(true);
  SetModalResult(cancel, forms::mrNo);

  // Each call links onto the pair before it, so the sequence of calls is the tab order.
  setTabOrder(fParamList, fDoubleCheck);
  setTabOrder(fDoubleCheck, fDontShow);
  setTabOrder(fDontShow, ok);
  setTabOrder(ok, fStop);
  setTabOrder(fStop, cancel);
  PlaceButtons();
}

void TdlgTransConfirmation::resizeEvent(QResizeEvent* Event) {
  // The base's own placing of OK and Cancel is replaced by the three-button row.
  forms::TdlgBase::resizeEvent(Event);
  PlaceButtons();
}

void TdlgTransConfirmation::PlaceButtons() {
  const int w = width();
  const int h = height();
  fDirectionIndicator->setGeometry(0, 0, w, kIndicatorHeight);
  fSubject->setGeometry(48, 8, w - 56, kIndicatorHeight - 16);
  fParamList->setGeometry(8, kListTop, w - 16, std::max(0, h - kListTop - kBelowList));
  const int top = h - 36;
  // Left edge of a button place counted from the right. For a width of 500 the places 0, 1 and 2
  // start at 412, 324 and 236; without Abort, No moves to 412 and Yes to 324.
  auto slot = [&](int Index) { return w - 8 - kButtonWidth - Index * kButtonStep; };
  // From the right: Abort, No, Yes; without Abort the other two close up.
  const int shift = fClosedUp ? 1 : 0;
  fStop->setGeometry(slot(0), top, kButtonWidth, kButtonHeight);
  CancelButtonControl()->setGeometry(slot(1 - shift), top, kButtonWidth, kButtonHeight);
  OkButton()->setGeometry(slot(2 - shift), top, kButtonWidth, kButtonHeight);
  // Both boxes take the same rectangle, ending 8 pixels before Yes: at width 500 with Abort shown
  // it is 220 wide from 8 to 228, and Yes starts at 236.
  fDontShow->setGeometry(8, top + 4, std::max(0, slot(2 - shift) - 16), 20);
  fDoubleCheck->setGeometry(8, top + 4, std::max(0, slot(2 - shift) - 16), 20);
}

void TdlgTransConfirmation::FormShow() {
  forms::TdlgBaseOkCancel::FormShow();
  // Read only now, because the caller decides about Abort after construction. isHidden tells an
  // explicit hide apart from a parent that is not yet on screen.
  fClosedUp = fStop->isHidden();
  PlaceButtons();
  // With the focus on No, the space bar refuses as well as Enter.
  CancelButtonControl()->setFocus();
}

// Yes follows the box in both directions, so clearing the tick disables it again.
void TdlgTransConfirmation::DoubleCheckClick() { OkButton()->setEnabled(fDoubleCheck->isChecked()); }

// Call it once on a fresh dialog, as lines are appended and the list is not cleared. fParams keeps
// the pointer, not a copy of the set.
void TdlgTransConfirmation::FillParameters(const QString& TransName, const table::TVyxParams* Params) {
  fParams = Params;
  fBuySellColor = 0;
  if (Params == nullptr || Params->Count() == 0) {
    // The form shrinks by the list's height, from 224 to 116 at the design size; the check keeps a
    // second call from shrinking it again.
    if (!fParamList->isHidden()) {
      const int listHeight = fParamList->height();
      fParamList->hide();
      resize(width(), height() - listHeight);
    }
    return;
  }
  fTransaction = FindTransactionDescription(TransName);
  // The direction as far as the transaction's name alone gives it; a BUYSELL parameter found below
  // replaces it.
  char16_t direction = EffectiveBuySell(fTransaction, nullptr, u'\0');

  if (fTransaction) {
    // Pass 0 lists the plain parameters and the first item of each repeated one, pass 1 the second
    // items, and so on. Repeated A and B with two items each come out as "A 1", "B 1", "A 2", "B
    // 2"; pass 2 then adds nothing and ends the loop.
    for (int pass = 0;; ++pass) {
      // Needed before any line is made, since FieldValueText passes it to the lookup.
      fDecimals = fTransaction->GetDecimalsForParams(Params);
      const int before = fParamList->count();
      bool full = false;
      for (int i = 0; i < Params->Count() && !full; ++i) {
        const table::TVyxParam* param = Params->GetItem(i);
        if (!param->Enabled() || !param->Visible()) continue;
        marketdata::TZarelField* field = fTransaction->Input()->FindField(param->Name());
        if (field == nullptr) {
          full = !AddUnknownParameter(param, pass);
          continue;
        }
        const bool repeated = field->Flags().Contains(marketdata::mffVarBlock);
        // Only a BUYSELL outside the variable block sets the direction. Its first character
        // counts; an empty value falls back to the transaction's name.
        if (!repeated && param->Name().compare(QLatin1String("BUYSELL"), Qt::CaseInsensitive) == 0) {
          const QString value = param->Value().ToString();
          direction = EffectiveBuySell(fTransaction, field, value.isEmpty() ? u'\0' : value.at(0).unicode());
        }
        const int values = param->Items()->Count();
        // Plain parameters appear in pass 0 only, and so does a repeated one without items, which
        // shows its own value.
        if (pass == 0 && (values == 0 || !repeated)) {
          full = !AddParameter(Params, param, field, FieldCaption(param->Name(), field), param->Value());
        } else if (values > 0 && repeated) {
          if (pass < values && param->Items()->GetItem(pass)->Visible())
            full = !AddParameter(Params, param, field,
                                 rtl::Format("%s %d", FieldCaption(param->Name(), field), pass + 1),
                                 param->Items()->GetItem(pass)->Value());
        }
      }
      // A pass stops at the "..." line; a full list without it goes on, so
      // that whatever a further pass would add is announced by "...".
      if (full || fParamList->count() == before) break;
    }
  }

  const int lines = fParamList->count();
  const int lineHeight =
      lines > 0 ? fParamList->sizeHintForRow(0) : fParamList->fontMetrics().size(0, QStringLiteral("Wg")).height();
  const int listHeight = std::min(lines, kVisibleLines) * (lineHeight + 1) + 17;
  // The form changes by the difference between the new and the current list height: 224 + 68 - 108
  // = 184. PlaceButtons then hands the list exactly that space.
  resize(width(), height() + listHeight - fParamList->height());

  // Colour 0 stands for none: without a direction or a main window the strip stays unfilled.
  if (direction != u'\0')
    if (ITransactionMainWindow* main = TransactionMainWindow()) fBuySellColor = main->GetEntryColor(direction, 0);
  if (fBuySellColor != 0) {
    QPalette palette = fDirectionIndicator->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(fBuySellColor));
    fDirectionIndicator->setPalette(palette);
    fDirectionIndicator->setAutoFillBackground(true);
  }
}

// The first source that applies gives the text: the mask for a password, the main window's own
// wording, the looked-up value, the raw value. The result is that of AddLine, where false makes
// FillParameters stop.
bool TdlgTransConfirmation::AddParameter(const table::TVyxParams* Params, const table::TVyxParam* Param,
                                         marketdata::TZarelField* FieldDef, const QString& Caption,
                                         const rtl::Variant& Value) {
  QString text;
  ITransactionMainWindow* main = TransactionMainWindow();
  if (connection::IsPasswordParam(Param->Name())) {
    // Whatever the transaction: a secret never reaches the screen.
    text = connection::kMaskedSecret;
  } else if (main && fTransaction && main->FormatParamValue(fTransaction->Name(), Params, Param->Name(), text)) {
    // The main window's own text.
  } else {
    const QString name = FieldDef ? FieldDef->Name() : Param->Name();
    const bool firmField = name.compare(QLatin1String("FIRMID"), Qt::CaseInsensitive) == 0 ||
                           name.compare(QLatin1String("CPFIRMID"), Qt::CaseInsensitive) == 0;
    // The raw value is shown when the parameter carries poNoLookup, or for the two firm fields
    // when the profile prefers ids to names.
    const bool lookup = !Param->Options().Contains(table::poNoLookup) && !(firmField && !FirmIdsAsNames());
    text = lookup ? FieldValueText(Param->Name(), FieldDef, Value) : Value.ToString();
  }
  return AddLine(Caption, text);
}

// Adds no line, yet answers true so that FillParameters goes on with the next parameter; false
// would end the filling as a full list does.
bool TdlgTransConfirmation::AddUnknownParameter(const table::TVyxParam*, int) { return true; }

QString TdlgTransConfirmation::FieldCaption(const QString& Name, marketdata::TZarelField* FieldDef) {
  return FieldDef && !FieldDef->Caption().isEmpty() ? FieldDef->Caption() : Name;
}

// Uses fDecimals as FillParameters last set it. Without a field there is nothing to look up, and
// the value is shown as it is.
QString TdlgTransConfirmation::FieldValueText(const QString&, marketdata::TZarelField* FieldDef,
                                              const rtl::Variant& Value) {
  return FieldDef ? FieldDef->LookupValue(Value, fDecimals).ToString() : Value.ToString();
}

// A value that is already known wins; the transaction's name is consulted only when there is none.
char16_t TdlgTransConfirmation::EffectiveBuySell(marketdata::TZarelMessage* Transaction, marketdata::TZarelField*,
                                                 char16_t Value) {
  if (Value != u'\0' || Transaction == nullptr) return Value;
  if (Transaction->Name().endsWith(QLatin1String("COMPLEX_NEGDEAL"), Qt::CaseInsensitive)) return u'S';
  return u'\0';
}

bool TdlgTransConfirmation::AddLine(const QString& Caption, const QString& Text) {
  // Constructing the item with the list as parent already inserts it, so count() - 1 is the number
  // of lines before it. Once kMaxLines lines are present, the next one becomes "..." and false
  // reports the list as full.
  auto* item = new QListWidgetItem(fParamList);
  if (fParamList->count() - 1 < kMaxLines) {
    QString detail = Text;
    // The pair goes first, so that it becomes one space and not two; a value has to fit on a
    // single row.
    detail.replace(QLatin1String("\r\n"), QLatin1String(" "));
    detail.replace(u'\r', u' ').replace(u'\n', u' ');
    item->setText(Caption);
    item->setData(kDetailRole, detail);
    return true;
  }
  item->setText(QStringLiteral("..."));
  return false;
}

}  // namespace transactions
