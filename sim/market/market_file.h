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
// "@now" stand for the market clock's date and time when the market is built.
#pragma once

#include <cstdint>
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
};

// Throws std::runtime_error naming the line of the first fault.
MarketFile ParseMarketFile(const std::string& Utf8Text);
MarketFile LoadMarketFile(const std::string& Path);

// "sha256:SALT:HEX" of a password (Windows-1251 bytes) under a salt.
std::string PasswordVerifier(const std::string& Salt, const std::string& Password);
bool PasswordMatches(const std::string& Verifier, const std::string& Password);

}  // namespace sim
