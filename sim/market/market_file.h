// The market file: a line-oriented UTF-8 text that describes a whole simulated
// market: the interface (enumerations, tables, transactions with their fields),
// seed rows, users with their password verifiers, the seed firm's resting books
// and the server's identity. Lines, one item each ('#' starts a comment):
//   interface NAME [id=IFC] caption=".." [description=".."]
//       (a later interface line adds a second description, the clearing one for
//        instance, with its own tables and rows; a session whose Interface
//        parameter lists its id is given it, every other session the first)
//   server name=NAME connected=2 session=1 system=P
//   enum NAME size=1 kind=2 [caption=".."]        then   const ID "description" ["caption"]
//   table NAME flags=N [scope=firm] [caption=".."] then   in|out FIELD TYPE [k] [sc] [ks] [vb] [sharp]
//                                                        [enum=E] [default=".."] [caption=".."] [secret]
//                                                  and    row FIELD=value ...
//   transaction NAME [caption=".."]                then   in FIELD ...
//   user ID password=sha256:SALT:HEX firm=F ut=N ft=N role=R [lang=E] [exp=-1] [ms=0] [iface=I]
//   seeder user=ID account=ACC          (whose orders seed the books; a further
//                                        seeder line names another firm's trader
//                                        that only trades in the market's activity)
//   book BOARD CODE last=PRICE levels=N qty=N
// TYPE is C<n>, I<n>, X<n>.<d>, F<n>, D, T or FP<n>. Row values "@today" and
// "@now" stand for the market clock's date and time when the row is made. An
// output field's default is the value of every row that gives it none; input
// fields send theirs to the client with the description.
//
// Layers. The base file (zynsrl_market.txt) is followed by every *.txt in the
// markets/ folder beside it, in name order (no folder: no layers), so that each
// subject keeps its tables, rows and users in a file of its own. A layer reads
// as a base file does, starting in the principal interface (an interface line
// there adds a further one), and may besides continue what an earlier file began:
//   extend interface ID       the lines that follow go to that interface
//   extend enum NAME          then const lines: constants after its own
//   extend table NAME         then in|out lines: fields after its own (earlier
//                             rows take the field's default), and row lines
//   extend transaction NAME   then in lines: input fields after its own
// Every name is defined once in the whole market: an interface id; an
// enumeration, table or transaction within its interface; a constant within its
// enumeration; a field within its table; a user; a book; a seeder's user; the
// server line. A second definition, or a row whose key repeats an earlier row's, is
// an error that names the file and line, and the market does not load.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "wire/interface_model.h"

namespace sim {

struct UserDef {
  std::string Id;
  std::string PasswordVerifier;  // "sha256:SALT:HEX"
  std::string Firm;
  int32_t UserType = 0;
  int32_t FirmType = 0;
  std::string Role;
  std::string Language = "E";
  int32_t ExpiresIn = -1;
  int32_t MessageSet = 0;
  std::string IfaceId;
};

struct RowDef {
  size_t Interface = 0;  // 0: the principal interface, k: Extra[k - 1]
  std::string Table;
  std::vector<std::pair<std::string, std::string>> Values;  // Windows-1251, tokens unexpanded
  std::string Origin;  // the file that gave it, and its line there
  int Line = 0;
};

struct BookSeed {
  std::string Board;
  std::string Code;
  std::string Last;
  int32_t Levels = 5;
  int64_t Quantity = 10;
};

struct ServerDef {
  std::string Name = "SIMULATOR";
  int32_t ConnectedTo = 2;
  int32_t SessionId = 1;
  char SystemLetter = 'P';
};

// A further interface the market offers, chosen by the connect parameter Interface.
struct ExtraInterface {
  std::string Id;
  InterfaceDef Iface;
};

struct MarketFile {
  InterfaceDef Iface;
  std::string IfaceId;
  std::vector<ExtraInterface> Extra;
  // Tables whose rows a user sees only for its own firm: interface (as RowDef) and name.
  std::vector<std::pair<size_t, std::string>> FirmScoped;
  std::vector<RowDef> Rows;
  std::vector<UserDef> Users;
  std::string SeederUser;
  std::string SeederAccount;
  std::vector<std::pair<std::string, std::string>> Seeders;  // user, account of every seeder line
  std::vector<BookSeed> Books;
  ServerDef Server;
  // Where each name was defined ("FILE line N"), so that a later layer's second
  // definition names the first; keyed by kind, interface and upper-case name.
  std::map<std::string, std::string> DefinedAt;
};

// A base file alone. Throws std::runtime_error naming Origin and the line of
// the first fault.
MarketFile ParseMarketFile(const std::string& Utf8Text, const std::string& Origin = "market file");
// A layer read over what the earlier files gave. Throws as ParseMarketFile; the
// market is then left half-changed and must be dropped.
void ParseMarketLayer(MarketFile& Market, const std::string& Utf8Text, const std::string& Origin);
// The base file alone (for tests that want it without the layers).
MarketFile LoadMarketFile(const std::string& Path);
// The base file and then its layers: what the library serves.
MarketFile LoadLayeredMarket(const std::string& BasePath);
// The layer files of a base file: every *.txt in markets/ beside it, in name order.
std::vector<std::string> MarketLayerFiles(const std::string& BasePath);

// "sha256:SALT:HEX" of a password (Windows-1251 bytes) under a salt.
std::string PasswordVerifier(const std::string& Salt, const std::string& Password);
bool PasswordMatches(const std::string& Verifier, const std::string& Password);

}  // namespace sim
