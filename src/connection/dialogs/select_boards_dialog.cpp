/*
 * Lets the user pick markets and then boards, and keeps the chosen board ids as a sorted list
 * without duplicates. Creating the form finds the tables and collects warnings; showing it builds
 * the market list, and each change of markets rebuilds the board list, puts the earlier choice
 * back and then derives the choice anew from the lines. Title lines mirror whether their whole
 * block is chosen and can be used to switch it. Code that changes selections itself sets
 * fUpdating, so that the lists' signals do not start the same work again.
 */
#include "connection/dialogs/select_boards_dialog.h"

#include "connection/library/jobs.h"
#include "connection/session/client.h"
#include "forms/displays.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/text_utils.h"
#include "rtl/collation.h"
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_storage.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace connection {
namespace {

// A board line holds its board's BOARDID, never its row: a refresh may delete
// the row while the dialog is open. A title holds nothing.
constexpr int kBoardIdRole = Qt::UserRole + 1;
constexpr int kItemMargin = 3;
constexpr int kWorkAreaMargin = 64;
constexpr int kWarningsHeight = 40;
constexpr int kButtonArea = 44;
constexpr double kUnixEpochDay = 25569.0;

// The module's copies of the certificates a certificate job fills; they stay
// valid for a job that finishes after its dialog is gone.
TZynConnCertificate gMyCert{};
TZynConnCertificate gServerCert{};

// An empty id still counts as a board, since a QVariant holding an empty string is valid; only a
// line with no data at all is a title.
bool IsBoard(const QListWidgetItem* Item) { return Item->data(kBoardIdRole).isValid(); }
QString BoardIdOf(const QListWidgetItem* Item) { return Item->data(kBoardIdRole).toString(); }

// Resetting the pointer lets the refill code and the destructor both call this without freeing a
// view twice.
void FreeView(table::TVyxView*& View) {
  if (View) table::TVyxItem::Free(View);
  View = nullptr;
}

// A table without the column reads as empty text, so callers need not check what Find returned.
QString Text(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  return Column ? table::AsString(Row, Column) : QString();
}

// Receives the certificate job's completion for a dialog that may be gone.
class TCertificateReceiver : public QObject {
public:
  TCertificateReceiver(QObject* Parent, std::function<void(const TZynConnCertificate&)> Done)
      : QObject(Parent), fDone(std::move(Done)) {}
  // A failed job is dropped silently. On success the data is read from the module's copy, which
  // the job was given to fill.
  void JobDone(QObject*, TZarelJob* Job) {
    if (Job->Success() && fDone) fDone(gMyCert);
  }

private:
  std::function<void(const TZynConnCertificate&)> fDone;
};

// Today is on or after the end of the key's validity or at most
// kKeyExpiryWarningDays days before it.
bool KeyExpiryWarningDue(double Today, double PrivateValidTo) {
  return Today >= PrivateValidTo - kKeyExpiryWarningDays;
}

}  // namespace

// Sorts the entries, then walks them once and puts a title in front wherever the market or group
// changes. Two boards of one market and one of the next give title, board, board, title, board.
// Titles carry a null row, which is how they are told apart later.
std::vector<TBoardLine> ArrangeBoards(std::vector<TBoardEntry> Entries, const TBoardGroupManager& Groups,
                                      const QString& OtherText, const QString& NotListedText) {
  const auto notListed = [&NotListedText](const TBoardEntry& E) {
    // contains() is true for an empty search text, so without the first test an empty marker would
    // match every name.
    return !NotListedText.isEmpty() && E.Name.contains(NotListedText);
  };
  // A stable sort keeps the order of making for entries that compare equal.
  std::stable_sort(Entries.begin(), Entries.end(), [&](const TBoardEntry& A, const TBoardEntry& B) {
    // Nameless boards go to the very end, ahead of any comparison by market. A market can
    // therefore get a second title there if other markets' boards lie in between.
    if (A.Name.isEmpty() != B.Name.isEmpty()) return B.Name.isEmpty();
    if (A.MarketPosition != B.MarketPosition) return A.MarketPosition < B.MarketPosition;
    if (A.GroupIndex != B.GroupIndex) return A.GroupIndex < B.GroupIndex;
    const bool a = notListed(A), b = notListed(B);
    // Within one market and group, names carrying the marker follow those without it; only then
    // does the alphabet decide.
    if (a != b) return b;
    return rtl::CollateText(A.Name, B.Name, false) < 0;
  });
  std::vector<TBoardLine> lines;
  // Each entry adds its own line and at most one title, so twice the count is enough.
  lines.reserve(Entries.size() * 2);
  bool first = true;
  int market = 0, group = 0;
  for (const TBoardEntry& e : Entries) {
    // Position 0 with group 0 is a real pair and equals the starting values; without the first
    // flag such an opening block would get no title.
    if (first || e.MarketPosition != market || e.GroupIndex != group) {
      QString title;
      // The title falls back step by step. Boards outside the listed markets share the "Other"
      // text; a board without a usable group gets the market's name, or "Other (Bonds)" if the
      // market Bonds has groups; a default group shows the market's name, and the remaining groups
      // show their caption.
      if (e.MarketPosition == kMarketNotListed) title = OtherText;
      else if (e.GroupIndex == kNoBoardGroup || e.GroupIndex >= Groups.Count())
        title = Groups.MarketHasGroups(e.MarketId) ? rtl::Format("%s (%s)", OtherText, e.MarketName) : e.MarketName;
      else if (Groups.Items(e.GroupIndex).fDefault) title = e.MarketName;
      else title = Groups.Items(e.GroupIndex).fCaption;
      lines.push_back({title, nullptr});
      first = false;
      market = e.MarketPosition;
      group = e.GroupIndex;
    }
    lines.push_back({e.Name, e.Row});
  }
  return lines;
}

TdlgSelectBoards::TdlgSelectBoards(QWidget* Owner, TSelectBoardsSession Session)
    : fSession(std::move(Session)), FStore(fSession.Store) {
  // setParent() without flags would turn the dialog into a plain child widget inside its owner;
  // passing the present flags keeps it a window.
  if (Owner) setParent(Owner, windowFlags());
  BuildContent();
}

TdlgSelectBoards::~TdlgSelectBoards() {
  // The board view's accept callback holds a bare pointer to fBoardsFilter. Members are destroyed
  // after this body, so the view goes first.
  FreeView(FBoards);
  FreeView(FMarkets);
}

void TdlgSelectBoards::BuildContent() {
  setObjectName(QStringLiteral("dlgSelectBoards"));
  SetCaption(QStringLiteral("Board Selection"));
  resize(496, 404);
  const auto label = [this](const char* Name, const QString& Text) {
    auto* l = new QLabel(Text, this);
    l->setObjectName(QString::fromLatin1(Name));
    return l;
  };
  // These labels are never laid out; they only store texts that other methods read with text().
  const auto hidden = [&label](const char* Name, const QString& Text) {
    QLabel* l = label(Name, Text);
    l->setVisible(false);
    return l;
  };
  fMarketsLabel = label("Markets", QStringLiteral("&Markets:"));
  fMarketList = new QListWidget(this);
  fMarketList->setObjectName(QStringLiteral("lbMarkets"));
  fMarketList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fMarketsLabel->setBuddy(fMarketList);
  fBoardsLabel = label("Boards", QStringLiteral("&Boards:"));
  fBoardList = new QListWidget(this);
  fBoardList->setObjectName(QStringLiteral("BoardList"));
  fBoardList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // A placeholder with no board id, so it cannot be counted as a board. The first FillBoards
  // clears it and enables the list.
  fBoardList->addItem(QStringLiteral("<Choose markets first>"));
  fBoardList->setEnabled(false);
  fBoardsLabel->setBuddy(fBoardList);
  fSummary = label("Summary", QStringLiteral("Boards selected: %d of %d"));
  fSelectionHint =
      label("SelectionHint",
            QStringLiteral("Select markets from the market list first. Then select boards from the board list."));
  fSelectionHint->setWordWrap(true);
  fSelectionHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  fOtherBoards = hidden("OtherBoards", QStringLiteral("Other"));
  fNotListed = hidden("NotListed", QStringLiteral("not listed"));

  fWarnings = new QWidget(this);
  fWarnings->setObjectName(QStringLiteral("pnWarnings"));
  fWarnings->setVisible(false);
  fWarningText = new QLabel(fWarnings);
  fWarningText->setObjectName(QStringLiteral("WarningText"));
  fWarningText->setWordWrap(true);
  fWarningTimer = new QTimer(this);
  fWarningTimer->setObjectName(QStringLiteral("WarningTimer"));
  fWarningTimer->setInterval(kWarningRotateMs);
  connect(fWarningTimer, &QTimer::timeout, this, [this] { WarningTimerTimer(); });
  fMultiConnectRequired = hidden(
      "MultiConnectRequired", QStringLiteral("This Trading System requires accompanying connection to the Clearing "
                                             "System.\r\nClearing information will be unavailable."));
  fPrivateKeyExpires = hidden("PrivateKeyExpires", QStringLiteral("Your certificate's key expires on %s\r\nYou must "
                                                                  "update the certificate before the expiration date."));
  fSecondaryNotConfigured = hidden(
      "SecondaryNotConfigured",
      QStringLiteral("This Trading System requires accompanying connection to the Clearing System.\r\nConfigure the "
                     "connection otherwise clearing information will be unavailable."));

  // Selection changes made by code arrive here too; the flag keeps them from rebuilding the board
  // list in the middle of an update.
  connect(fMarketList, &QListWidget::itemSelectionChanged, this, [this] {
    if (!fUpdating) lbMarketsClick();
  });
  connect(fBoardList, &QListWidget::itemSelectionChanged, this, [this] {
    if (!fUpdating) BoardListClick();
  });
  // Runs once more on OK, so that boards deleted while the dialog was open drop out of the result.
  connect(OkButton(), &QPushButton::clicked, this, [this] { RebuildSelection(); });
  fMarketList->installEventFilter(this);
  fBoardList->installEventFilter(this);
  fMarketsLabel->installEventFilter(this);
  setTabOrder(fMarketList, fBoardList);
  setTabOrder(fBoardList, OkButton());
  fMarketList->setFocus();
  Layout();
}

const TBoardGroupManager& TdlgSelectBoards::Groups() const {
  return fSession.Groups ? *fSession.Groups : BoardGroupManager();
}

void TdlgSelectBoards::Layout() {
  int top = 0;
  if (fConnInfo && !fConnInfo->isHidden()) {
    fConnInfo->setGeometry(0, 0, width(), fConnInfo->sizeHint().height());
    top += fConnInfo->height();
  }
  if (!fWarnings->isHidden()) {
    const int textHeight = std::max(fWarningText->heightForWidth(width() - 16), kWarningsHeight - 8);
    fWarnings->setGeometry(0, top, width(), textHeight + 8);
    fWarningText->setGeometry(8, 4, width() - 16, textHeight);
    top += fWarnings->height();
  }
  // The strips above take their room from the form, not from the lists.
  if (top != fTopHeight) {
    const int delta = top - fTopHeight;
    // Stored before resize(), whose resize event can call Layout again: the nested call then finds
    // no difference and does not enlarge the form a second time. A strip of 40 turns a height of
    // 404 into 444 and the board list keeps its size.
    fTopHeight = top;
    resize(width(), height() + delta);
  }
  // Without strips or growth the market list spans 24 to 314, the summary starts at 320 and the
  // hint at 340. At the initial 496 by 404 the board list is 292 wide and 404 - 44 - 24 = 336
  // high.
  const int marketsHeight = 290 + fMarketsGrowth;
  fMarketsLabel->setGeometry(8, top + 8, 180, 16);
  fMarketList->setGeometry(8, top + 24, 180, marketsHeight);
  fSummary->setGeometry(8, top + 24 + marketsHeight + 6, 180, 16);
  fSelectionHint->setGeometry(8, top + 24 + marketsHeight + 26, 180, 48);
  fBoardsLabel->setGeometry(196, top + 8, 292, 16);
  // The board list follows the form's bottom edge; the market list does not.
  fBoardList->setGeometry(196, top + 24, width() - 204, std::max(height() - kButtonArea - top - 24, 32));
}

void TdlgSelectBoards::resizeEvent(QResizeEvent* Event) {
  forms::TdlgBaseOkCancel::resizeEvent(Event);
  Layout();
}

bool TdlgSelectBoards::eventFilter(QObject* Watched, QEvent* Event) {
  // Clicking the label moves the focus and refills the boards; returning false lets the label
  // handle the event as well.
  if (Watched == fMarketsLabel && Event->type() == QEvent::MouseButtonRelease) {
    fMarketList->setFocus();
    lbMarketsClick();
    return false;
  }
  if ((Watched == fMarketList || Watched == fBoardList) && Event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(Event);
    // The key is consumed, because the list's own select-all would neither load the boards of all
    // markets nor bring titles and choice up to date.
    if (foundation::IsSelectAllKey(key->key(), key->modifiers())) {
      SelectAll(static_cast<QListWidget*>(Watched));
      return true;
    }
  }
  return forms::TdlgBaseOkCancel::eventFilter(Watched, Event);
}

void TdlgSelectBoards::FormCreate() {
  forms::TdlgBaseOkCancel::FormCreate();
  // Without a store both table pointers stay null, and the methods that use them check for that.
  if (FStore) {
    FMarketsTbl = FStore->Tables()->FindTable(QStringLiteral("MARKETS"));
    FBoardsTbl = FStore->Tables()->FindTable(QStringLiteral("BOARDS"));
  }
  // One line height serves both lists and the sizing in Grow. A text height of 13.2 is rounded up
  // to 14 and gives 17 with the margin.
  fItemHeight =
      int(std::ceil(QFontMetricsF(fMarketList->font()).boundingRect(QStringLiteral("Tg")).height())) + kItemMargin;
  QFont bold = fWarningText->font();
  bold.setBold(true);
  fWarningText->setFont(bold);
  QPalette palette = fWarningText->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(0xFF800000u));
  fWarningText->setPalette(palette);
  SetUpInformation();
}

// Gathers what to show above the lists: the connection strip for a bridge client, at most one
// warning about the Clearing System, and a request for certificates whose answer may add a warning
// about the key.
void TdlgSelectBoards::SetUpInformation() {
  TZynClient* client = fSession.Client;
  const bool bridge = client && client->DllKind() == foundation::dllBridge;
  if (bridge && fSession.CreateConnectionInfo) {
    fConnInfo = fSession.CreateConnectionInfo(this, *client);
    if (fConnInfo) {
      fConnInfo->setObjectName(QStringLiteral("frmConnInfo"));
      fConnInfo->setVisible(true);
      Layout();
    }
  }
  if (fSession.MultiConnectRequired && fSession.MultiConnectRequired()) {
    // A missing callback counts as clearing being enabled, whereas below a missing
    // IsSecondaryConfigured counts as not configured. The two warnings exclude each other.
    const bool clearing = fSession.ClearingEnabled ? fSession.ClearingEnabled() : true;
    if (clearing && !(fSession.IsSecondaryConfigured && fSession.IsSecondaryConfigured()))
      AddWarning(fSecondaryNotConfigured->text());
    if (!clearing) AddWarning(fMultiConnectRequired->text());
  }
  if (!bridge) return;
  uint32_t properties = 0;
  bool read = false;
  if (fSession.ConnectionProperties) {
    read = fSession.ConnectionProperties(properties);
  } else {
    TZynConnStats stats{};
    read = client->GetConnectionStats(stats, false) == 0;
    properties = stats.Properties;
  }
  // Goes on only if at least one of the two bits is set: a value of 1 or 8 stops here, while 2, 4
  // or 6 continues.
  if (!read || (properties & (2u | 4u)) == 0) return;
  // The answer can arrive after the dialog is closed. The guarded pointer is null by then and the
  // callback does nothing.
  QPointer<TdlgSelectBoards> self(this);
  auto done = [self](const TZynConnCertificate& MyCert) {
    if (self) self->CertificatesReceived(MyCert);
  };
  // A session that supplies its own request replaces the job below; both report through the same
  // callback.
  if (fSession.RequestCertificates) {
    fSession.RequestCertificates(done);
    return;
  }
  auto* receiver = new TCertificateReceiver(this, done);
  auto job = std::make_unique<TZarelCertInfoJob>(&gMyCert, &gServerCert);
  job->SetOnDone(rtl::MakeDelegate(receiver, &TCertificateReceiver::JobDone), receiver);
  client->JobQueue().Add(std::move(job), jamDefault);
}

void TdlgSelectBoards::CertificatesReceived(const TZynConnCertificate& MyCert) {
  // Zero is taken as no end date, so it gives no warning instead of one about 1970.
  if (MyCert.PrivateValidTo == 0) return;
  // The certificate's time is in UTC seconds; it is turned into local time because it is compared
  // with the local date and shown to the user.
  const QDateTime utc = QDateTime::fromSecsSinceEpoch(MyCert.PrivateValidTo, Qt::UTC);
  const double validTo = rtl::FromQDateTime(utc.toLocalTime());
  if (!KeyExpiryWarningDue(rtl::Date(), validTo)) return;
  AddWarning(rtl::Format(fPrivateKeyExpires->text(), rtl::FormatDateTime(QStringLiteral("dddddd"), validTo)));
}

void TdlgSelectBoards::ShowWarning(const QString& Text) {
  // The texts break lines the way the trading system's messages do.
  fWarningText->setText(QString(Text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
  // The new text may wrap to a different number of lines, so the strip and the form are measured
  // again at each change.
  Layout();
}

void TdlgSelectBoards::AddWarning(const QString& Text) {
  fWarningList << Text;
  // Only the first warning opens the strip and starts the timer; later ones just join the list and
  // wait for their turn.
  if (fWarningList.size() > 1) return;
  ShowWarning(Text);
  fWarnings->setVisible(true);
  // The property holds the index of the next text to show. Text 0 is on screen now, so the next is
  // 1.
  fWarningTimer->setProperty("Tag", 1);
  fWarningTimer->start();
  // The layout inside ShowWarning ran while the strip was still hidden and gave it no room, hence
  // a second one.
  Layout();
}

void TdlgSelectBoards::WarningTimerTimer() {
  if (fWarningList.isEmpty()) return;
  int next = fWarningTimer->property("Tag").toInt();
  // With two warnings the ticks show 1, 0, 1 and so on; with a single one the index wraps to 0 and
  // the same text is set again.
  if (next >= fWarningList.size()) next = 0;
  ShowWarning(fWarningList[next]);
  fWarningTimer->setProperty("Tag", next + 1);
}

void TdlgSelectBoards::FormShow() {
  forms::TdlgBaseOkCancel::FormShow();
  // The label's text is the pattern with its two %d places. It has to be saved before
  // UpdateActions below writes figures over it.
  FInfoStr = fSummary->text();
  FreeView(FMarkets);
  if (FMarketsTbl) {
    // Collected in one pass over the boards, so that the market filter needs only a lookup per
    // row.
    QSet<QString> withBoards;
    table::TVyxColumn* boardMarket = FBoardsTbl ? FBoardsTbl->Columns()->Find(QStringLiteral("MARKETID")) : nullptr;
    if (boardMarket)
      for (int i = 0; i < FBoardsTbl->Records()->Count(); ++i) {
        table::TVyxRecord* row = FBoardsTbl->Records()->GetRecord(i);
        if (!row->GetIsNullC(boardMarket)) withBoards.insert(table::AsString(row, boardMarket));
      }
    table::TVyxColumn* status = FMarketsTbl->Columns()->Find(QStringLiteral("STATUS"));
    table::TVyxColumn* marketId = FMarketsTbl->Columns()->Find(QStringLiteral("MARKETID"));
    // The callback captures its columns and the set by value, so it does not depend on this
    // method's locals. The set reflects the boards present when the form is shown.
    FMarkets = FMarketsTbl->SelectA(
        QStringLiteral("MARKETNAME"), QString(),
        [status, marketId, withBoards](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
          // A market is listed if its status is "A", its id is not null and at least one board
          // refers to it. Without a STATUS column the text is empty and no market passes.
          Accept = Text(Row, status) == QLatin1String("A") && marketId && !Row->GetIsNullC(marketId) &&
                   withBoards.contains(table::AsString(Row, marketId));
        });
  }
  FillMarkets();
  UpdateActions();
}

// Fills the list together with fMarketIds and fMarketNames, then restores an earlier choice or
// preselects a lone market. The three run in parallel: row i of the list belongs to element i of
// both, and other methods index them that way.
void TdlgSelectBoards::FillMarkets() {
  fUpdating = true;
  fMarketList->clear();
  fMarketIds.clear();
  fMarketNames.clear();
  if (FMarkets) {
    table::TVyxViewRecords* rows = FMarkets->Records();
    for (int i = 0; i < rows->Count(); ++i) {
      table::TVyxRecord* row = rows->GetItem(i);
      const QString name = table::AsString(row, QStringLiteral("MARKETNAME"));
      auto* item = new QListWidgetItem(name, fMarketList);
      item->setSizeHint(QSize(0, fItemHeight));
      fMarketIds.push_back(row->GetDataN(QStringLiteral("MARKETID")));
      // A market without a name uses its id in the board titles.
      fMarketNames << (row->GetIsNullN(QStringLiteral("MARKETNAME")) ? fMarketIds.back().ToString() : name);
    }
  }
  fUpdating = false;
  // Only board ids are remembered, so the markets to select are worked out from the boards' rows.
  // Ids no longer in the table are passed over.
  if (!fSelectedBoards.isEmpty()) {
    QSet<QString> markets;
    table::TVyxView* boardKey = FBoardsTbl ? FBoardsTbl->DefaultView() : nullptr;
    table::TVyxColumn* boardMarket = FBoardsTbl ? FBoardsTbl->Columns()->Find(QStringLiteral("MARKETID")) : nullptr;
    if (boardKey && boardMarket)
      for (const QString& id : std::as_const(fSelectedBoards)) {
        const int index = boardKey->Find(table::TVyxRowValues{rtl::Variant(id)});
        if (index < 0) continue;
        table::TVyxRecord* board = boardKey->Records()->GetItem(index);
        if (!board->GetIsNullC(boardMarket)) markets.insert(table::AsString(board, boardMarket));
      }
    if (markets.isEmpty()) {
      // None of the boards exists any more: the choice is empty.
      RebuildSelection();
      return;
    }
    // Selecting the markets one by one must not refill the boards each time; FillBoards runs once
    // afterwards.
    fUpdating = true;
    for (int i = 0; i < fMarketList->count(); ++i)
      fMarketList->item(i)->setSelected(markets.contains(fMarketIds[size_t(i)].ToString()));
    fUpdating = false;
    FillBoards();
  } else if (fMarketList->count() == 1) {
    // With a single market there is nothing to pick, so it is chosen together with its boards.
    fUpdating = true;
    fMarketList->item(0)->setSelected(true);
    fUpdating = false;
    FillBoards();
    SelectAll(fBoardList);
  }
}

// Gives the market's row in the list, which also serves as its sort position. A market that exists
// in the table but was filtered out of the list, for example for its status, gives
// kMarketNotListed just like an unknown or null id.
int TdlgSelectBoards::MarketPosition(const rtl::Variant& MarketId) const {
  table::TVyxView* key = FMarketsTbl ? FMarketsTbl->DefaultView() : nullptr;
  if (!key || MarketId.IsNull()) return kMarketNotListed;
  const int index = key->Find(table::TVyxRowValues{MarketId});
  if (index < 0) return kMarketNotListed;
  // The listed market with the key's own spelling of the id.
  const QString id = key->Records()->GetItem(index)->GetDataN(QStringLiteral("MARKETID")).ToString();
  for (size_t i = 0; i < fMarketIds.size(); ++i)
    if (fMarketIds[i].ToString() == id) return int(i);
  return kMarketNotListed;
}

void TdlgSelectBoards::lbMarketsClick() { FillBoards(); }

// Rebuilds the board list for the selected markets: a filtered view gives the rows, ArrangeBoards
// orders them and adds titles, and the earlier choice is marked again. fSelectedBoards is read
// before RebuildSelection replaces it at the end.
void TdlgSelectBoards::FillBoards() {
  fUpdating = true;
  // Clears the flag on the early return for a missing table too.
  rtl::ScopeGuard done([this] { fUpdating = false; });
  fBoardList->clear();
  fTitleStates.clear();
  // The old view goes before its filter, because the view's callback points at that filter.
  FreeView(FBoards);
  fBoardsFilter.reset();
  if (!FBoardsTbl) return;
  // The chosen markets' ids go into the filter as values: whatever they hold,
  // they are compared, never read as part of an expression.
  table::TVyxParams params;
  table::TVyxParam* ids = params.Add(QStringLiteral("MARKETID"), rtl::Variant());
  bool any = false;
  for (int i = 0; i < fMarketList->count(); ++i) {
    if (!fMarketList->item(i)->isSelected()) continue;
    ids->Items()->Add()->SetValue(fMarketIds[size_t(i)]);
    any = true;
  }
  // With no market selected the filter stays null, and the callback below then accepts no row, so
  // the list ends up empty.
  if (any) {
    fBoardsFilter = std::make_unique<table::TParamsFilter>(FBoardsTbl);
    fBoardsFilter->Setup(&params);
  }
  table::TParamsFilter* filter = fBoardsFilter.get();
  FBoards = FBoardsTbl->SelectA(QString(), QString(), [filter](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
    Accept = filter && filter->Match(Row);
  });

  table::TVyxColumn* nameColumn = FBoardsTbl->Columns()->Find(QStringLiteral("BOARDNAME"));
  table::TVyxColumn* marketColumn = FBoardsTbl->Columns()->Find(QStringLiteral("MARKETID"));
  std::vector<TBoardEntry> entries;
  table::TVyxViewRecords* rows = FBoards->Records();
  entries.reserve(size_t(rows->Count()));
  for (int i = 0; i < rows->Count(); ++i) {
    table::TVyxRecord* row = rows->GetItem(i);
    TBoardEntry e;
    e.Name = Text(row, nameColumn);
    e.Row = row;
    const rtl::Variant market = marketColumn ? row->GetDataC(marketColumn) : rtl::Variant();
    e.MarketId = market.IsNull() || market.IsEmpty() ? QString() : market.ToString();
    e.MarketPosition = MarketPosition(market);
    e.GroupIndex = Groups().GroupIndexOf(e.MarketId, e.Name);
    // The position is an index into fMarketNames only for a listed market, so it is tested first.
    if (e.MarketPosition != kMarketNotListed) e.MarketName = fMarketNames[e.MarketPosition];
    entries.push_back(std::move(e));
  }
  const std::vector<TBoardLine> lines =
      ArrangeBoards(std::move(entries), Groups(), fOtherBoards->text(), fNotListed->text());
  table::TVyxColumn* idColumn = FBoardsTbl->Columns()->Find(QStringLiteral("BOARDID"));
  QFont bold = fBoardList->font();
  bold.setBold(true);
  for (const TBoardLine& line : lines) {
    auto* item = new QListWidgetItem(line.Text, fBoardList);
    if (!line.IsTitle()) item->setData(kBoardIdRole, Text(line.Row, idColumn));
    item->setSizeHint(QSize(0, fItemHeight));
    if (line.IsTitle()) {
      item->setFont(bold);
      item->setBackground(fBoardList->palette().alternateBase());
    }
  }
  fBoardList->setEnabled(true);

  // Boards of markets that are still selected get their mark back. Those of a deselected market
  // have no line any more and leave the choice in RebuildSelection below.
  for (int i = fBoardList->count(); i-- > 0;) {
    QListWidgetItem* item = fBoardList->item(i);
    if (IsBoard(item)) item->setSelected(fSelectedBoards.contains(BoardIdOf(item)));
  }
  SyncTitles();
  RebuildSelection();
}

// Callers set fUpdating first, since selecting a title raises the same signal as a click.
void TdlgSelectBoards::SyncTitles() {
  // Each title shows whether all its boards are chosen; the states are kept
  // so that a change the user makes to a title can be told from one to a board.
  fTitleStates.assign(size_t(fBoardList->count()), false);
  bool allSelected = true;
  // Going upwards, a title is reached after all its boards. For title, a (chosen), b (not chosen),
  // title, c (chosen), the lower title is selected because of c, and the upper one is not because
  // of b.
  for (int i = fBoardList->count(); i-- > 0;) {
    QListWidgetItem* item = fBoardList->item(i);
    if (IsBoard(item)) {
      allSelected = allSelected && item->isSelected();
      continue;
    }
    item->setSelected(allSelected);
    fTitleStates[size_t(i)] = allSelected;
    // Starts afresh for the block above.
    allSelected = true;
  }
}

void TdlgSelectBoards::BoardListClick() {
  fUpdating = true;
  rtl::ScopeGuard done([this] { fUpdating = false; });
  // A title the user selected or deselected takes its block's boards along.
  for (int i = 0; i < fBoardList->count() && size_t(i) < fTitleStates.size(); ++i) {
    QListWidgetItem* title = fBoardList->item(i);
    // A title that differs from its saved state was changed by the user and passes its state down
    // to the next title. If a single board is toggled with Ctrl, its title still matches, so the
    // other boards stay as they are and SyncTitles corrects the title.
    if (IsBoard(title) || title->isSelected() == fTitleStates[size_t(i)]) continue;
    for (int j = i + 1; j < fBoardList->count() && IsBoard(fBoardList->item(j)); ++j)
      fBoardList->item(j)->setSelected(title->isSelected());
  }
  SyncTitles();
  RebuildSelection();
}

void TdlgSelectBoards::RebuildSelection() {
  fSelectedBoards.clear();
  if (!FBoardsTbl) return;
  // A board that a refresh deleted since the list was made is no longer chosen.
  table::TVyxView* boardKey = FBoardsTbl->PrimaryView();
  for (int i = 0; i < fBoardList->count(); ++i) {
    QListWidgetItem* item = fBoardList->item(i);
    if (!IsBoard(item) || !item->isSelected()) continue;
    const QString id = BoardIdOf(item);
    // Without a primary view the check is skipped and the marked boards are kept.
    if (boardKey && boardKey->Find(table::TVyxRowValues{rtl::Variant(id)}) < 0) continue;
    // The list is kept sorted so that the binary search works: ids B, A, B end up as A, B.
    const auto at = std::lower_bound(fSelectedBoards.begin(), fSelectedBoards.end(), id);
    if (at == fSelectedBoards.end() || *at != id) fSelectedBoards.insert(at, id);
  }
}

// Marks the lines of one list and then brings the dependent state up to date. For the market list
// it fills the boards and calls itself once for the board list, where it ends.
void TdlgSelectBoards::SelectAll(QListWidget* List) {
  {
    // The flag is a plain bool and not a counter. This block ends before FillBoards, which sets
    // and clears the flag itself.
    fUpdating = true;
    rtl::ScopeGuard done([this] { fUpdating = false; });
    // Blank lines are skipped, so a nameless board is not chosen this way and its title stays
    // unselected.
    for (int i = 0; i < List->count(); ++i)
      if (!List->item(i)->text().trimmed().isEmpty()) List->item(i)->setSelected(true);
  }
  if (List == fMarketList) {
    FillBoards();
    SelectAll(fBoardList);
    return;
  }
  fUpdating = true;
  rtl::ScopeGuard done([this] { fUpdating = false; });
  SyncTitles();
  RebuildSelection();
}

void TdlgSelectBoards::UpdateActions() {
  forms::TdlgBaseOkCancel::UpdateActions();
  int count = 0;
  // Selected titles do not count as boards; with none chosen OK is disabled.
  for (int i = 0; i < fBoardList->count(); ++i)
    if (IsBoard(fBoardList->item(i)) && fBoardList->item(i)->isSelected()) ++count;
  OkButton()->setEnabled(count > 0);
  // The total covers the whole table, not just the boards of the selected markets.
  const int total = FBoardsTbl ? FBoardsTbl->Records()->Count() : 0;
  if (!FInfoStr.isEmpty()) fSummary->setText(rtl::Format(foundation::Pluralize(FInfoStr, count), count, total));
}

void TdlgSelectBoards::FormShowingChanged(bool Showing) {
  // The size is settled before the base class handles the showing.
  if (Showing) Grow();
  forms::TdlgBaseOkCancel::FormShowingChanged(Showing);
}

void TdlgSelectBoards::Grow() {
  if (!FBoardsTbl) return;
  const int boards = FBoardsTbl->Records()->Count();
  QSet<QString> markets;
  if (table::TVyxColumn* m = FBoardsTbl->Columns()->Find(QStringLiteral("MARKETID")))
    for (int i = 0; i < boards; ++i) {
      table::TVyxRecord* row = FBoardsTbl->Records()->GetRecord(i);
      if (!row->GetIsNullC(m)) markets.insert(table::AsString(row, m));
    }
  // Estimates the room for the boards plus a title for each group and each market. 40 boards, 3
  // groups and 2 markets at 17 per line need 45 * 17 = 765.
  const int need = (boards + Groups().Count() + int(markets.size())) * fItemHeight;
  // The lists' client heights from their own geometry: before the first show
  // their viewports are not laid out yet.
  const auto clientHeight = [](const QListWidget* List) { return List->height() - 2 * List->frameWidth(); };
  const int has = clientHeight(fBoardList);
  if (need <= has) return;
  // The limit is for the whole form, its frame included.
  const QRect bounds = forms::FormBounds(this);
  const QRect work = forms::WorkAreaOf(bounds);
  // Leaves a margin above and below and takes off the window frame: a work area of 1080 and a
  // frame of 30 allow 1080 - 128 - 30 = 922. With no known work area the wish itself is the limit.
  const int limit = work.isEmpty() ? height() + need - has
                                   : work.height() - 2 * kWorkAreaMargin - (bounds.height() - height());
  // The form is never made smaller here. At a height of 404, with 765 needed and 334 there, the
  // target is 835, which lies under a limit of 922, and the growth is 431.
  const int target = std::max(height(), std::min(height() + need - has, limit));
  const int growth = target - height();
  if (growth <= 0) return;
  const int marketsNeed = (FMarketsTbl ? FMarketsTbl->Records()->Count() : 0) * fItemHeight;
  const int marketsHas = clientHeight(fMarketList);
  // The market list grows by what it lacks, but by no more than the form does. 20 lines of 17 in a
  // client height of 288 lack 52.
  if (marketsNeed > marketsHas) fMarketsGrowth += std::min(marketsNeed - marketsHas, growth);
  // Before the first show Qt holds the resize event back, so Layout is called directly as well.
  resize(width(), target);
  Layout();
}

}  // namespace connection
