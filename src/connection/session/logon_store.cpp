/*
 * Turns a successful connect job into a working session: CreateVyxStore drops the previous
 * description, LoadStructure parses the new one and settles the markets, and Bind ties it to the
 * client's tables and attaches the observers. After that, rows of the users and system-time tables
 * steer the session through those observers, while HandleLoadedTable and HandleCachedTable do the
 * follow-up for whole tables. These paths share the parsed description, fIface, and the host
 * object answers the description's name lookups from it. A principal client creates the store's
 * tables; another client binds to them through the principal's description.
 */
#include "connection/session/logon_store.h"

#include "connection/session/status_line.h"
#include "connection/session/client.h"
#include "connection/library/library_consts.h"
#include "foundation/rights/access_manager.h"
#include "foundation/application/posted_messages.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/text/translator.h"
#include "marketdata/decoding/data_decoding.h"
#include "marketdata/reference/accessors.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/interface_buffer.h"
#include "marketdata/description/market_types.h"
#include "marketdata/decoding/packet_framing.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/library/zyn_error.h"
#include "marketdata/library/zyn_texts.h"
#include "marketdata/store/store_builder.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace connection {

using marketdata::TZarelIface;
using marketdata::TZarelMessage;
using table::TVyxMarketType;
using table::TVyxMarketTypes;

// A listed letter wins over the flag: 'F' gives {mktFO} even when HasFOSecTypes is true. The flag
// only decides for a letter without a case, so 'X' gives futures and commodity markets with it,
// and equities, GKO and deposits without it.
table::TVyxMarketTypes MarketsOfSystem(char SystemID, bool HasFOSecTypes) {
  using enum table::TVyxMarketType;
  switch (SystemID) {
    case 'A': return {mktClearing};
    case 'C': return {mktCurrency, mktClearing};
    case 'F': return {mktFO};
    case 'P': return {mktEquities, mktGko, mktDeposits, mktClearing};
    case 'U': return {mktAuction};
    case 'Z': return {mktCommodity};
    default: break;
  }
  if (HasFOSecTypes) return {mktFO, mktCommodity};
  return {mktEquities, mktGko, mktDeposits};
}

// The description's host: a name finds the client's own table; "tag:name"
// of a session of the client's own group looks past the tag, as those
// sessions share the description in hand. A tag of another group (a session
// with a store of its own naming the trading session's "HB:BOARDS") finds
// the trading session's table.
class TLogonStore::Host : public rtl::RefCounted, public marketdata::IZarelIfaceHost {
public:
  // Not owned. LoadStructure points it at the description being read and FreeIface clears it
  // before that description is destroyed; while it is null, each lookup answers null.
  TZarelIface* Iface = nullptr;
  QStringList GroupIDs;
  TZarelMessage* FindTable(const QString& Name) override {
    if (!Iface) return nullptr;
    const qsizetype colon = Name.indexOf(u':');
    if (colon < 0) return Iface->Tables()->FindMessage(Name);
    // Tags compare without regard to case, so with GroupIDs {"S1"} the name "s1:BOARDS" finds this
    // description's BOARDS. A foreign tag is not an error: with no facade, or when the trading
    // description is this very one, the lookup falls through to the own table with the tag cut
    // off.
    if (!GroupIDs.contains(Name.left(colon), Qt::CaseInsensitive))
      if (marketdata::IIvraFacade* facade = marketdata::IvraFacade())
        if (TZarelIface* trading = facade->Market(); trading && trading != Iface)
          return trading->Tables()->FindMessage(Name.mid(colon + 1));
    return Iface->Tables()->FindMessage(Name.mid(colon + 1));
  }
};

// Follows the users table: the user-type copy, and the logged-on user's
// heartbeat and session identifier.
class TLogonStore::UsersObserver : public rtl::RefCounted, public marketdata::IMessageObserver {
public:
  UsersObserver(TLogonStore& Owner, TZynClient& Client) : fOwner(Owner), fClient(Client) {}

  void Updated(TZarelMessage*, table::TVyxRecord* Row, marketdata::TUpdateReason, marketdata::TUpdateMoment Moment,
               uint32_t) override {
    // Before the row lands it is still open for the type copy; a row from
    // the cache is already in its table.
    if (Moment == marketdata::umBefore || Moment == marketdata::umCache) fOwner.UsersRowChanged(fClient, Row);
  }

  // Overwrites the incoming answer in both directions once a users table is known, and leaves it
  // as it was otherwise. The heartbeat reason counts for the principal only, the session
  // identifier for any client.
  void RefreshRequired(TZarelMessage*, intptr_t, bool& Required) override {
    marketdata::TUsersTable* users = fOwner.fIface ? fOwner.fIface->UsersTable() : nullptr;
    if (!users) return;
    Required = (fClient.IsPrincipal() && users->CodMonitorSupported()) || users->cSessionUID != nullptr;
  }

private:
  TLogonStore& fOwner;
  TZynClient& fClient;
};

// One host serves each description this store loads; LoadStructure repoints it instead of making a
// new one.
TLogonStore::TLogonStore(const TLogonStoreNeighbours& aNeighbours) : fNeighbours(aNeighbours), fHost(new Host) {}

TLogonStore::~TLogonStore() { FreeIface(); }

// The host lets go first, so a lookup made while the description is being destroyed gets null
// instead of a dying object. The description goes last, after this store's references to the
// observers that work on it. A repeated call finds nothing left to free.
void TLogonStore::FreeIface() {
  fHost->Iface = nullptr;
  fUsersObserver = nullptr;
  fSysTimeObserver = nullptr;
  fIface.reset();
}

void TLogonStore::DropIface(TZynClient& Client) {
  // The clock and the job queue hold the description too: they let go first.
  if (fIface) fNeighbours.Clock.ShareIface(Client, nullptr);
  // FreeIface has no client and so cannot tell the clock anything; a description that has been
  // shared has to leave through DropIface.
  FreeIface();
}

bool TLogonStore::MultiMarket() const {
  return fNeighbours.Program.MultiMarketEdition();
}

// Failures reach the caller in two ways. A refused connection and a session without a supported
// market fail the job and return normally, while a description that cannot be read or bound fails
// the job and also throws.
void TLogonStore::CreateVyxStore(TZynClient& Client, TZarelConnectJob& Job) {
  bool allow = true;
  if (Client.OnCanConnect) Client.OnCanConnect(&Client, allow);
  if (!allow) {
    // The refusal comes before anything is dropped, so the earlier description and the store's
    // contents stay as they were.
    Job.Failed(kZynConnectRejected, QStringLiteral("Connection rejected by the user"), QString(),
               QStringLiteral("OnCanConnectEvent"));
    return;
  }
  // Listeners hear of the reset while the old description and tables are still in place, which
  // lets them release what they hold in time.
  if (Client.OnStoreReset) Client.OnStoreReset(&Client, Client.Store());
  const auto status = [&](const QString& Text) { fNeighbours.Program.StatusText(Client, Text); };
  status(ZynConst(QStringLiteral("CreatingStore")));
  // The guard clears the status text on each way out, including the early return and an exception
  // below.
  rtl::ScopeGuard statusEnd([&] { status(QString()); });
  // The previous description is bound to the store's tables (its accessors
  // and observers): it goes before they do, never after.
  DropIface(Client);
  // Other sessions are bound to the tables the principal made, so only the principal may empty the
  // store.
  if (Client.IsPrincipal() && Client.Store()) Client.Store()->Reset();

  // A description the reader refuses (one that claims bytes past its block,
  // for one) is a bad interface like a failed binding: the job fails with -13
  // and the exception, its message led by the catalogue's explanation, passes on.
  const auto badIface = [&Job](const QString& Text, const QString& Source) {
    const QString message = rtl::Format("%s\n\n%s", ZynConst(QStringLiteral("BadIfaceDef")), Text);
    Job.Failed(kZynNoFirmId, QStringLiteral("CreateVyxStore() fatal error"), message, Source);
    return message;
  };
  // Runs a step and hands back its result, a bool from LoadStructure and nothing from Bind. A step
  // that throws "Bad size" leaves with the catalogue text, a blank line and "Bad size" as its
  // message. An rtl exception is changed in place and rethrown, which keeps its type; a plain
  // standard exception is replaced by an rtl one with an empty source.
  const auto guarded = [&](auto&& Step) {
    try {
      return Step();
    } catch (rtl::Exception& e) {
      const auto* zyn = dynamic_cast<const marketdata::EZynError*>(&e);
      e.SetMessage(badIface(e.Message(), zyn ? zyn->Source() : QString()));
      throw;
    } catch (const std::exception& e) {
      throw rtl::Exception(badIface(QString::fromUtf8(e.what()), QString()));
    }
  };
  // A false result means LoadStructure has already failed the job, so nothing more is reported
  // here.
  if (!guarded([&] { return LoadStructure(Client, Job); })) return;
  // The client's stalled and reconnecting texts are its catalogue's own from
  // its construction on.
  guarded([&] { Bind(Client, Job); });
  // The handler finds the tables bound, but runs before the enumerations and user types below are
  // filled in.
  if (Client.OnStoreCreate) Client.OnStoreCreate(&Client, Client.Store());

  if (Client.IsPrincipal()) {
    marketdata::TStoreBuilder::PopulateEnums(*fIface, Client.Store());
    if (Client.IsMainStore()) {
      // Comes after PopulateEnums so that the program's roles have the last word on rows with the
      // same name.
      FillUserTypes(Client);
      fNeighbours.Program.SwitchSettingsUser(Client.UserId());
      if (!MultiMarket()) fNeighbours.Program.RemoveMarketNameTitle();
    }
  }
  // A profile without a value leaves the current setting untouched; the same holds for the
  // slowdown check.
  if (const std::optional<double> interval = fNeighbours.Program.ProfileRefreshInterval())
    Client.SetRefreshInterval(*interval);
  if (const std::optional<bool> check = fNeighbours.Program.ProfileCheckGWSlowdown())
    fNeighbours.Clock.SetCheckGWSlowdown(*check);
  // The client takes the library version text itself when the connect completes.
}

bool TLogonStore::LoadStructure(TZynClient& Client, TZarelConnectJob& Job) {
  // Does nothing when CreateVyxStore is the caller, as it has dropped the description already; a
  // direct call relies on it.
  DropIface(Client);
  // The principal lists the whole group, so the host accepts any member's tag as its own. A
  // further session knows only its own tag.
  const QStringList sessionIds =
      Client.IsPrincipal() ? fNeighbours.Group.SessionIDs(Client) : QStringList{Client.ID()};
  auto iface = std::make_unique<TZarelIface>(rtl::Ref<marketdata::IZarelIfaceHost>(fHost.get()),
                                             fNeighbours.Program.ValueSets(), fNeighbours.Group.SecProps(),
                                             sessionIds);
  // The host must know the description before the parsing starts, because fIface is set only after
  // the whole block was read.
  fHost->Iface = iface.get();
  fHost->GroupIDs = sessionIds;
  // Declared after the description so that it runs before it on unwinding: if the parsing throws,
  // the host's pointer is cleared first and the half-read description is destroyed after that.
  rtl::ScopeGuard forget([this] { fHost->Iface = nullptr; });
  TZynClient* client = &Client;
  // The description keeps this handler and with it a plain pointer to the client, so the client
  // has to live as long as the description can call back. The role is tested when the handler
  // runs, not when it is set.
  iface->SetOnFillTransaction([this, client](TZarelIface*) {
    if (client->IsPrincipal() && client->IsMainStore()) fNeighbours.Cache.LoadCachedTransactions(*client);
  });
  iface->SetOnTableOverflow([this](TZarelMessage* Table) { fNeighbours.Program.TableOverflow(Table); });

  const TZynMsg* data = Job.ZarelData();
  if (!data) throw marketdata::EZynError(QStringLiteral("No interface description"), QStringLiteral("ZynStructure"));
  // The reader is bounded by the buffer's own length, so a description that
  // claims more than the library returned fails here instead of reading on.
  marketdata::TZynBuf buf(data->Data, int64_t(data->DataLen));
  iface->LoadFromBuf(buf, Job.fVersion);
  // Leftover bytes are a failure too: if the reader uses 480 bytes of a 500-byte block, the
  // description was not understood as a whole and must not be used.
  if (buf.Offset() != int64_t(data->DataLen))
    rtl::RaiseAssertion("Core\\rkZyn", __LINE__, QString::fromLatin1(marketdata::kStructureParsedIncorrectly));
  // The move keeps the object's address, so the host's pointer stays valid; from here on FreeIface
  // is what clears it.
  forget.Cancel();
  fIface = std::move(iface);

  fNeighbours.Cache.TakeCacheMetadata(Client, Job);

  const TVyxMarketTypes markets =
      MarketsOfSystem(Client.SystemID(), fIface->Tables()->FindMessage(QStringLiteral("FOSECTYPES")) != nullptr);
  const TVyxMarketTypes supported = fNeighbours.Program.SupportedMarkets();
  // One common market is enough, and the session then keeps its full set. System 'C' has currency
  // and clearing; an edition with equities and clearing accepts it, and the client gets both
  // currency and clearing. On refusal the description stays in fIface until the next drop.
  if ((markets.Bits() & supported.Bits()) == 0) {
    Job.Failed(kZynTestToProduction, ZynConst(QStringLiteral("BadMarketTypeM")),
               rtl::Format(ZynConst(QStringLiteral("BadMarketTypeT")), MarketNames(supported),
                           connection::MarketTypeName(GetFirstMarket(markets))),
               QStringLiteral("JobConnected"));
    return false;
  }
  Client.SetMarketType(markets);
  fIface->SetMarketType(markets);
  return true;
}

void TLogonStore::Bind(TZynClient& Client, TZarelConnectJob& Job) {
  if (Client.IsPrincipal()) {
    // The role from the connect job serves until the users table arrives; UserTypeKnown then sets
    // it again from the user's own row.
    if (Client.IsMainStore())
      foundation::AccessManager().SetupUserRole(uint32_t(Job.fUserType), uint32_t(Job.fFirmType), Job.fUserRole);
    // A session with a store of its own (the auxiliary one) finds the main
    // store's tables through its lookups; for the trading session both are one.
    marketdata::TStoreBuilder::CreateVyxStore(*fIface, Client.Store(), Client.MainStore(), MultiMarket());
  } else {
    TZarelIface* principal = fNeighbours.Group.PrincipalIface();
    marketdata::TStoreBuilder::BindToVyxStore(*fIface, Client.Store(), Client.MainStore(), principal,
                                              Client.SystemIndex());
  }
  const marketdata::TSysTimeTable* sysTimeTable = fIface->SysTimeTable();
  // The call is made with false as well, so a reconnect to a system without the gateway time ends
  // an earlier watch.
  fNeighbours.Clock.WatchGatewaySlowdown(sysTimeTable && sysTimeTable->Exists() && sysTimeTable->cGWTime != nullptr);
  // Shared only after the tables are bound; if binding throws, the clock never receives this
  // description.
  fNeighbours.Clock.ShareIface(Client, fIface.get());
  SetupHeartbeatAndUsers(Client);
  // Every SYSTIME row reaches the clock, and through it the language.
  if (TZarelMessage* sysTime = fIface->Tables()->FindByType(marketdata::mttSysTime, Client.SystemIndex())) {
    TZynClient* client = &Client;
    fSysTimeObserver = rtl::Ref<marketdata::IMessageObserver>(new marketdata::TMessageObserver(
        [this, client](TZarelMessage*, table::TVyxRecord* Row, marketdata::TUpdateReason,
                       marketdata::TUpdateMoment Moment, uint32_t) {
          // The row is read once it has landed, since nothing is written to it here. The users
          // observer works before that moment because it still fills in a column.
          if (Moment != marketdata::umBefore) SysTimeRow(*client, Row);
        },
        false));
    sysTime->AppendObserver(fSysTimeObserver);
  }
  if (fNeighbours.Cache.OfflineMode()) fIface->MakeAllStorable();
}

void TLogonStore::SetupHeartbeatAndUsers(TZynClient& Client) {
  marketdata::TUsersTable* users = fIface->UsersTable();
  if (Client.IsPrincipal() && users && users->Exists() && users->CodMonitorSupported()) {
    const QString heartbeat = QStringLiteral("USER_HEARTBEAT");
    // Monitoring without a transaction to report through counts as a broken description. The
    // exception passes through the guard in CreateVyxStore and fails the connect job.
    if (!fIface->Transactions()->FindMessage(heartbeat))
      throw marketdata::EZynError(rtl::Format("No %s transaction", heartbeat), QStringLiteral("CreateVyxStore"));
    // On from the start; when the user's own row arrives, UsersRowChanged sets it to what that row
    // says.
    if (Client.Thread()) Client.Thread()->SetHeartbeatNeeded(true);
  }
  // Further sessions are attached too, as each client follows its own session identifier.
  if (TZarelMessage* usersMessage = fIface->Tables()->FindMessage(QStringLiteral("USERS"))) {
    fUsersObserver = rtl::Ref<marketdata::IMessageObserver>(new UsersObserver(*this, Client));
    usersMessage->AppendObserver(fUsersObserver);
  }
}

// Brings the table in line with the program's roles by name: a known name is updated in place, a
// new one inserted, and rows without a matching role are kept.
void TLogonStore::FillUserTypes(TZynClient& Client) {
  table::TVyxTable* table = Client.Store()->Tables()->FindTable(QStringLiteral("ENUM_USERTYPE"));
  if (!table) return;
  const foundation::TUserRoles& roles = foundation::AccessManager().Roles();
  table::TVyxView* key = table->PrimaryView();
  // Four is the number of values built per role, in the table's column order. On an update, a
  // table with three columns takes name, caption and description without the index, and columns
  // past the fourth are not touched.
  const int columns = std::min(table->Columns()->Count(), 4);
  for (int i = 0; i < roles.Count(); ++i) {
    const foundation::TUserRole* role = roles.GetItem(i);
    const table::TVyxRowValues values{role->Name(), role->Caption(), role->Description(), role->Index()};
    // Without a primary view nothing can be found, so each role is inserted; a found row therefore
    // implies that key is not null.
    const int found = key ? key->Find(table::TVyxRowValues{role->Name()}) : -1;
    if (found < 0) {
      table->Insert(values);
      continue;
    }
    table::TVyxRecord* row = key->Records()->GetItem(found);
    row->Edit();
    // If setting a value or posting throws, the edit is cancelled and the row does not stay open.
    // Only a completed Post disarms this.
    rtl::ScopeGuard refused([row] { row->Cancel(); });
    for (int c = 0; c < columns; ++c) row->SetDataC(table->Columns()->GetItem(c), values[c]);
    row->Post();
    refused.Cancel();
  }
}

// The bookkeeping runs even for a reply without data. The follow-up by table kind comes last
// because it works on the decoded rows.
void TLogonStore::HandleLoadedTable(TZynClient& Client, TZarelLoadTableJob& Job) {
  TZarelMessage* message = Job.ZarelMsg();
  if (!message || !Job.Success()) return;
  fNeighbours.Group.LoadedTableBookkeeping(Client, Job);
  if (const TZynMsg* data = Job.ZarelData()) {
    // The bracket closes with this block, so the follow-up below runs with the parsing ended.
    marketdata::TParsingBracket parsing(fIface.get(), Client.Thread());
    // The span starts at the message itself, not at its Data as in LoadStructure, so the four
    // bytes in front are added: a DataLen of 100 gives 104.
    const marketdata::TBlockSpan block =
        marketdata::TableReplyBlock(reinterpret_cast<const char*>(data), int64_t(data->DataLen) + 4);
    const char* at = block.Begin;
    marketdata::TDataDecoder::ParseData(message, at, block.End, Job.UserRef());
  }
  switch (message->TableType()) {
    case marketdata::mttBoards:
      message->FindOutSingleBoardMarket();
      break;
    case marketdata::mttUsers:
      if (fIface && fIface->UsersTable() && fIface->UsersTable()->Exists()) UserTypeKnown(Client, *fIface->UsersTable());
      break;
    default:
      break;
  }
}

// The rows are already in the table, so nothing is decoded. Securities and validation tables get a
// step of their own on this path only.
void TLogonStore::HandleCachedTable(TZynClient& Client, TZarelMessage* Message) {
  if (!Message) return;
  switch (Message->TableType()) {
    case marketdata::mttSecs:
      Message->OnCachedSecsLoaded();
      break;
    case marketdata::mttBoards:
      Message->FindOutSingleBoardMarket();
      break;
    case marketdata::mttUsers:
      if (fIface && fIface->UsersTable() && fIface->UsersTable()->Exists()) UserTypeKnown(Client, *fIface->UsersTable());
      break;
    case marketdata::mttValidation:
      fNeighbours.Program.UpdateValidationFlags(Message);
      break;
    default:
      break;
  }
  if (Message->Storable() == marketdata::sttSession) fNeighbours.Group.MarkRefreshPending(Client);
}

// When the user has no row the name stays as it is, but the role is still set, with zero types and
// an empty name, and the window is still told.
void TLogonStore::UserTypeKnown(TZynClient& Client, marketdata::TUsersTable& Users) {
  table::TVyxRecord* row = Users.FindUser(Client.UserId());
  if (row) Client.SetUserName(table::AsString(row, Users.cUserName));
  if (Client.IsPrincipal() && Client.IsMainStore()) {
    // A missing row, a missing column and a null cell all count as 0.
    const auto number = [row](table::TVyxColumn* Column) {
      return row && Column && !row->GetIsNullC(Column) ? uint32_t(table::AsInteger(row, Column)) : 0u;
    };
    const QString role = row && Users.cUserRole ? table::AsString(row, Users.cUserRole) : QString();
    foundation::TAccessManager& access = foundation::AccessManager();
    access.SetupUserRole(number(Users.cUserType), number(Users.cFirmType), role);
    // Asked after SetupUserRole, so it reflects the role just set. The visibility is written for
    // both answers, which takes the special view away again when an ordinary user follows an
    // administrator.
    const bool admin = access.MemberOf(QStringLiteral("Admins"));
    if (admin && fIface && fIface->MarketType().Contains(table::mktEquities))
      marketdata::TStoreBuilder::HideNotAdminRenderers(*fIface);
    if (Client.Store()) Client.Store()->SetVisibility(admin ? table::viSpecial : table::viRegular);
  }
  if (fIface) fIface->UserTypeKnown();
  // Posted, not sent, and last: the window handles it later, when name, role and visibility are in
  // place.
  foundation::PostMessage(Client.Window(), kZynMsgUserTypeKnown, 0, 0);
}

void TLogonStore::UsersRowChanged(TZynClient& Client, table::TVyxRecord* Row) {
  marketdata::TUsersTable* users = fIface ? fIface->UsersTable() : nullptr;
  if (!users || !Row) return;
  // Done for each user's row, before the filter on the logged-on user: a colleague's row gets its
  // type copied and is then left alone.
  if (users->cUserType && users->cUserType32) Row->SetDataC(users->cUserType, Row->GetDataC(users->cUserType32));
  if (table::AsString(Row, users->cUserID) != Client.UserId()) return;
  if (Client.IsPrincipal() && users->CodMonitorSupported() && Client.Thread())
    Client.Thread()->SetHeartbeatNeeded(users->CodMonitorActivated(Row));
  if (users->cSessionUID) SetSessionUID(Client, table::AsString(Row, users->cSessionUID));
}

void TLogonStore::SetSessionUID(TZynClient& Client, const QString& Value) {
  VYX_ASSERT(!Value.isEmpty(), "Empty session identifier");
  // An update of the user's row brings the identifier along even when it is the same; only a
  // change is stored and announced.
  if (Value == Client.SessionUID()) return;
  Client.SetSessionUID(Value);
  foundation::PostMessage(Client.Window(), kZynMsgSessionUID, 0, 0);
}

char16_t TLogonStore::DesiredHBLanguage() const {
  return fNeighbours.Program.DesiredHBLanguage();
}

void TLogonStore::ChangeLanguage(TZynClient& Client, char16_t Letter) {
  // Recorded before the transaction is looked up, so SysTimeRow sees the languages as equal from
  // the next row on. Going from 'E' to 'R' sends "LANGUAGEID=R" once, and a system without the
  // transaction is not searched again with each row.
  Client.SetHBLanguage(Letter);
  TZarelMessage* transaction = fIface ? fIface->Transactions()->FindMessage(QStringLiteral("CHANGE_LANGUAGE")) : nullptr;
  if (!transaction) return;
  const QStringList params{QStringLiteral("LANGUAGEID=") + QChar(Letter)};
  fNeighbours.Group.ExecuteTransaction(Client, transaction, params);
}

void TLogonStore::SysTimeRow(TZynClient& Client, table::TVyxRecord* Row) {
  // The conversion cuts the fraction off: an interval of 2.5 seconds is passed on as 2.
  const int seconds = int(Client.RefreshInterval());
  const bool hasTime = fNeighbours.Clock.UpdateClockFromRow(Client, Row, seconds);
  // No language request goes out until the clock has a trading-system time. After that the wanted
  // letter is asked for with each row, so a change in the terminal takes effect with the next one.
  if (!hasTime) return;
  const char16_t desired = DesiredHBLanguage();
  if (desired != Client.HBLanguage()) ChangeLanguage(Client, desired);
}

// ---------------------------------------------------------------- null bases

QStringList TNullLogonGroup::SessionIDs(TZynClient& Client) { return {Client.ID()}; }

// Each line is split at its first '=': "A=B=C" gives the name A with the value "B=C", and "A="
// gives an empty value. A line without '=' or with nothing before it is dropped. The transaction
// must not be null.
void TNullLogonGroup::ExecuteTransaction(TZynClient& Client, TZarelMessage* Transaction, const QStringList& Params) {
  table::TVyxParams values;
  for (const QString& line : Params) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq > 0) values.Add(line.left(eq), line.mid(eq + 1));
  }
  auto job = std::make_unique<TZarelExecuteJob>(Transaction, Transaction->ConstructParamString(&values, false), 0,
                                                &values, TZarelJobFlags{});
  Client.JobQueue().Add(std::move(job), jamDefault);
}

void TNullLogonProgram::StatusText(TZynClient& Client, const QString& Text) {
  if (Client.Indicator()) Client.Indicator()->SetStatusText(Text);
}

bool TNullLogonProgram::MultiMarketEdition() { return marketdata::SupportedMarketCount() > 1; }

void TNullLogonProgram::SwitchSettingsUser(const QString& UserID) {
  // Without an installed settings hook the manager is not asked for at all.
  if (foundation::OnGetSettings) foundation::SettingsManager()->SetUserID(UserID);
}

TVyxMarketTypes TNullLogonProgram::SupportedMarkets() { return GetSupportedMarketTypes(); }

char16_t TNullLogonProgram::DesiredHBLanguage() {
  foundation::TZarelTranslator& translator = foundation::Translator();
  const QString text =
      translator.Translate(QStringLiteral("ZynConsts"), QStringLiteral("HBLanguage"), translator.Language().left(1));
  // Only the first character counts and its case is kept: "RU" gives 'R', and the language "en"
  // without a catalogue entry gives 'e'. An empty text gives 0.
  return text.isEmpty() ? char16_t(0) : text.at(0).unicode();
}

}  // namespace connection
