/*
 * Parses the market text line by line into a MarketFile. Split cuts a line into words, and Reader
 * acts on the first word, adding the item to the interface, enumeration or message that earlier
 * lines opened. A base file and its layers each get a fresh Reader over the same MarketFile, so
 * the names in DefinedAt and the rows of earlier files take part in the duplicate checks. Faults
 * travel as exceptions, to which Read adds the file and line. The password functions at the end
 * build and check the verifiers that user lines carry.
 */
#include "market/market_file.h"

#include "rtl/code_page.h"

#include <QCryptographicHash>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace sim {
namespace {

std::string Ansi(const std::string& Utf8) {
  const QByteArray b = rtl::UnicodeToAnsi(QString::fromUtf8(Utf8.data(), qsizetype(Utf8.size())));
  return std::string(b.constData(), size_t(b.size()));
}

// Words of a line; a double-quoted part (backslash escapes the next character)
// belongs to its word, so key="a b" is one word.
std::vector<std::string> Split(const std::string& Line) {
  // For example, row A="x y" B="" # note gives three words: row, A=x y and B= with nothing after
  // it. The quotes are gone by then, so later steps cannot tell a quoted value from a bare one.
  std::vector<std::string> words;
  std::string cur;
  // any says that a word has begun even while cur is still empty, so a lone "" yields an empty
  // word.
  bool quoted = false, any = false;
  for (size_t i = 0; i < Line.size(); ++i) {
    const char c = Line[i];
    if (quoted) {
      if (c == '\\' && i + 1 < Line.size()) cur += Line[++i];
      else if (c == '"') quoted = false;
      else cur += c;
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      if (any) words.push_back(cur);
      cur.clear();
      any = false;
    } else if (c == '#' && !any) {
      // A # starts a comment only where a word would start, so A=1#2 keeps its #.
      break;
    } else {
      cur += c;
      any = true;
    }
  }
  if (quoted) throw std::runtime_error("unterminated quote");
  if (any) words.push_back(cur);
  return words;
}

// HasValue tells key= (an empty value) from a bare key.
struct KeyValue {
  std::string Key, Value;
  bool HasValue = false;
};

KeyValue SplitKey(const std::string& Word) {
  const size_t eq = Word.find('=');
  if (eq == std::string::npos) return {Word, {}, false};
  return {Word.substr(0, eq), Word.substr(eq + 1), true};
}

int32_t ToInt(const std::string& Text) {
  size_t used = 0;
  // Base 0 lets the prefix choose the number system: 0x10 is 16, 010 is 8 and 10 is ten. stoll
  // itself throws on text without a number; the check on used rejects a tail, as in 5x.
  const long long v = std::stoll(Text, &used, 0);
  if (used != Text.size()) throw std::runtime_error("not a number: " + Text);
  return int32_t(v);
}

FieldDef ParseField(const std::vector<std::string>& W) {
  if (W.size() < 3) throw std::runtime_error("field needs a name and a type");
  FieldDef f;
  f.Name = Ansi(W[1]);
  const std::string& t = W[2];
  auto size = [&](size_t From) { return ToInt(t.substr(From)); };
  // D and T match only as whole words and have a fixed size. FP has to be tried before F, because
  // FP8 also starts with F and would then fail on the size P8.
  if (t == "D") f.Type = FieldType::Date, f.Size = 8;
  else if (t == "T") f.Type = FieldType::Time, f.Size = 6;
  else if (t.rfind("FP", 0) == 0) f.Type = FieldType::FloatPoint, f.Size = size(2);
  else if (t[0] == 'C') f.Type = FieldType::Char, f.Size = size(1);
  else if (t[0] == 'I') f.Type = FieldType::Integer, f.Size = size(1);
  else if (t[0] == 'F') f.Type = FieldType::Float, f.Size = size(1);
  else if (t[0] == 'X') {
    const size_t dot = t.find('.');
    if (dot == std::string::npos) throw std::runtime_error("fixed type needs decimals: " + t);
    f.Type = FieldType::Fixed;
    f.Size = ToInt(t.substr(1, dot - 1));
    f.Decimals = ToInt(t.substr(dot + 1));
    if (f.Decimals < 1) throw std::runtime_error("fixed field needs at least one decimal: " + t);
  } else {
    throw std::runtime_error("unknown field type " + t);
  }
  if (f.Size <= 0) throw std::runtime_error("bad field size " + t);
  for (size_t i = 3; i < W.size(); ++i) {
    const auto kv = SplitKey(W[i]);
    if (kv.Key == "k") f.Flags |= kFieldKey;
    else if (kv.Key == "sc") f.Flags |= kFieldSecCode;
    else if (kv.Key == "ks") f.Flags |= kFieldKey | kFieldSecCode;
    else if (kv.Key == "vb") f.Flags |= kFieldVarBlock;
    else if (kv.Key == "sharp") f.Flags |= kFieldSharp;
    else if (kv.Key == "secret") f.Secret = true;
    else if (kv.Key == "enum") f.EnumName = Ansi(kv.Value);
    else if (kv.Key == "default") f.DefaultValue = Ansi(kv.Value);
    else if (kv.Key == "caption") f.Caption = Ansi(kv.Value);
    else if (kv.Key == "description") f.Description = Ansi(kv.Value);
    else throw std::runtime_error("unknown field attribute " + W[i]);
  }
  return f;
}

std::string Upper(std::string Text) {
  for (char& c : Text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return Text;
}

std::string At(const std::string& Origin, int Line) { return Origin + " line " + std::to_string(Line); }

// Reads one file's lines into the market that the earlier files built.
class Reader {
public:
  Reader(MarketFile& Market, const std::string& Origin) : m(Market), fOrigin(Origin) {}

  // CheckKeys runs after the last line because out lines may follow row lines, and a further key
  // field changes the key of rows already read. It stays outside the try because it names the
  // lines of the rows themselves.
  void Read(const std::string& Utf8Text) {
    std::istringstream in(Utf8Text);
    std::string line;
    try {
      while (std::getline(in, line)) {
        // Counted before Split, so a fault found while splitting names the right line; blank and
        // comment lines count too.
        ++fLine;
        const auto w = Split(line);
        if (!w.empty()) Item(w);
      }
    } catch (const std::exception& e) {
      throw std::runtime_error(At(fOrigin, fLine) + ": " + e.what());
    }
    CheckKeys();
  }

private:
  // Records where a name was first defined; a second definition is an error.
  void Define(const std::string& Kind, const std::string& Scope, const std::string& Name) {
    // The separator byte keeps the parts from running together. Constants keep their case, so two
    // may differ in case alone; other names clash whatever the case of a to z. An output field
    // PRICE of ORDERS in the principal interface becomes field, 0 table out, ORDERS.PRICE.
    const std::string key = Kind + '\x1f' + Scope + '\x1f' + (Kind == "const" ? Name : Upper(Name));
    const auto [it, fresh] = m.DefinedAt.emplace(key, At(fOrigin, fLine));
    if (!fresh)
      throw std::runtime_error(Kind + (Name.empty() ? "" : " " + Name) + " is already defined at " + it->second);
  }
  std::string Scope() const { return std::to_string(fIfaceIndex); }

  void SelectInterface(size_t Index) {
    fIfaceIndex = Index;
    // Taken anew from the index, since a push to Extra may move its elements and leave an older
    // pointer dangling. The open enumeration and message belong to the interface being left, so
    // both are closed.
    fIface = Index == 0 ? &m.Iface : &m.Extra.at(Index - 1).Iface;
    fEnum = nullptr;
    fMsg = nullptr;
  }

  void Item(const std::vector<std::string>& w) {
    const std::string& kind = w[0];
    // The first word with that key wins, and the default serves only when there is none: size=
    // with nothing after it gives an empty text, which ToInt then rejects.
    auto attr = [&](const std::string& Key, const std::string& Default = {}) {
      for (size_t i = 1; i < w.size(); ++i) {
        const auto kv = SplitKey(w[i]);
        if (kv.HasValue && kv.Key == Key) return kv.Value;
      }
      return Default;
    };
    if (kind == "interface") {
      const std::string id = Ansi(attr("id"));
      if (!m.Iface.Name.empty()) {
        if (id.empty()) throw std::runtime_error("a further interface needs an id");
        m.Extra.push_back({id, {}});
        // After the push the size is the new interface's number: the first entry of Extra is
        // interface 1.
        SelectInterface(m.Extra.size());
      } else {
        m.IfaceId = id;
        SelectInterface(0);
      }
      if (!id.empty()) Define("interface", {}, id);
      fIface->Name = Ansi(w.at(1));
      fIface->Caption = Ansi(attr("caption"));
      fIface->Description = Ansi(attr("description"));
    } else if (kind == "extend") {
      if (w.size() != 3) throw std::runtime_error("extend names what it extends and its name");
      Extend(w[1], Ansi(w[2]));
    } else if (kind == "server") {
      Define("server", {}, {});
      m.Server.Name = Ansi(attr("name", "SIMULATOR"));
      m.Server.ConnectedTo = ToInt(attr("connected", "2"));
      m.Server.SessionId = ToInt(attr("session", "1"));
      m.Server.SystemLetter = attr("system", "P").at(0);
    } else if (kind == "enum") {
      Define("enum", Scope(), Ansi(w.at(1)));
      fIface->Enums.emplace_back();
      // The pointer is taken after emplace_back, which may move the earlier enumerations. Clearing
      // fMsg makes a stray field or row after an enum line an error.
      fEnum = &fIface->Enums.back();
      fMsg = nullptr;
      fEnum->Name = Ansi(w.at(1));
      fEnum->Size = ToInt(attr("size", "1"));
      fEnum->Kind = ToInt(attr("kind", "2"));
      fEnum->Caption = Ansi(attr("caption"));
      fEnum->Description = Ansi(attr("description"));
    } else if (kind == "const") {
      if (!fEnum) throw std::runtime_error("const outside an enum");
      EnumConst c;
      c.Id = Ansi(w.at(1));
      Define("const", Scope(), fEnum->Name + "." + c.Id);
      c.Description = w.size() > 2 ? Ansi(w[2]) : std::string();
      c.Caption = w.size() > 3 ? Ansi(w[3]) : std::string();
      fEnum->Consts.push_back(std::move(c));
    } else if (kind == "table" || kind == "transaction") {
      fIsTable = kind == "table";
      Define(kind, Scope(), Ansi(w.at(1)));
      auto& list = fIsTable ? fIface->Tables : fIface->Transactions;
      list.emplace_back();
      fMsg = &list.back();
      fEnum = nullptr;
      fMsg->IsTable = fIsTable;
      fMsg->Name = Ansi(w.at(1));
      fMsg->Caption = Ansi(attr("caption"));
      fMsg->Description = Ansi(attr("description"));
      fMsg->SystemIndex = ToInt(attr("system", "0"));
      if (fIsTable) fMsg->TableFlags = ToInt(attr("flags", "1"));
      if (attr("scope") == "firm") m.FirmScoped.emplace_back(fIfaceIndex, fMsg->Name);
    } else if (kind == "in" || kind == "out") {
      if (!fMsg) throw std::runtime_error("field outside a table or transaction");
      if (kind == "out" && !fIsTable) throw std::runtime_error("a transaction has no output fields");
      FieldDef f = ParseField(w);
      // in or out is part of the scope, so a table may use one name for both an input and an
      // output field.
      Define("field", Scope() + (fIsTable ? " table " : " transaction ") + kind, fMsg->Name + "." + f.Name);
      (kind == "in" ? fMsg->Input : fMsg->Output).push_back(std::move(f));
    } else if (kind == "row") {
      if (!fMsg || !fIsTable) throw std::runtime_error("row outside a table");
      RowDef r;
      r.Interface = fIfaceIndex;
      r.Table = fMsg->Name;
      r.Origin = fOrigin;
      r.Line = fLine;
      for (size_t i = 1; i < w.size(); ++i) {
        const auto kv = SplitKey(w[i]);
        if (!kv.HasValue) throw std::runtime_error("row value needs FIELD=value: " + w[i]);
        // An out line for the field must come before the row that uses it. Tokens such as @today
        // stay as written here.
        if (fMsg->OutputIndex(Ansi(kv.Key)) < 0) throw std::runtime_error("no field " + kv.Key);
        r.Values.emplace_back(Ansi(kv.Key), Ansi(kv.Value));
      }
      m.Rows.push_back(std::move(r));
    } else if (kind == "user") {
      UserDef u;
      u.Id = Ansi(w.at(1));
      Define("user", {}, u.Id);
      u.PasswordVerifier = attr("password");
      // Only the prefix is checked here. With the second colon missing, PasswordMatches returns
      // false for every password.
      if (u.PasswordVerifier.rfind("sha256:", 0) != 0)
        throw std::runtime_error("a user's password is given as sha256:SALT:HEX");
      u.Firm = Ansi(attr("firm"));
      u.UserType = ToInt(attr("ut", "0"));
      u.FirmType = ToInt(attr("ft", "0"));
      u.Role = Ansi(attr("role"));
      u.Language = Ansi(attr("lang", "E"));
      u.ExpiresIn = ToInt(attr("exp", "-1"));
      u.MessageSet = ToInt(attr("ms", "0"));
      u.IfaceId = Ansi(attr("iface"));
      m.Users.push_back(std::move(u));
    } else if (kind == "seeder") {
      // Several seeded firms may trade; the first one seeds the books.
      Define("seeder", {}, Ansi(attr("user")));
      m.Seeders.emplace_back(Ansi(attr("user")), Ansi(attr("account")));
      m.SeederUser = m.Seeders.front().first;
      m.SeederAccount = m.Seeders.front().second;
    } else if (kind == "book") {
      BookSeed b;
      b.Board = Ansi(w.at(1));
      b.Code = Ansi(w.at(2));
      Define("book", {}, b.Board + " " + b.Code);
      b.Last = attr("last");
      b.Levels = ToInt(attr("levels", "5"));
      b.Quantity = ToInt(attr("qty", "10"));
      m.Books.push_back(std::move(b));
    } else {
      throw std::runtime_error("unknown item " + kind);
    }
  }

  // Enumerations, tables and transactions are looked up in the current interface alone, so one of
  // a further interface needs an extend interface line before it.
  void Extend(const std::string& What, const std::string& Name) {
    if (What == "interface") {
      if (SameName(m.IfaceId, Name)) return SelectInterface(0);
      for (size_t i = 0; i < m.Extra.size(); ++i)
        if (SameName(m.Extra[i].Id, Name)) return SelectInterface(i + 1);
      throw std::runtime_error("no interface " + Name + " to extend");
    }
    fEnum = nullptr;
    fMsg = nullptr;
    if (What == "enum") {
      for (auto& e : fIface->Enums)
        if (SameName(e.Name, Name)) fEnum = &e;
      if (!fEnum) throw std::runtime_error("no enum " + Name + " to extend");
    } else if (What == "table") {
      for (auto& t : fIface->Tables)
        if (SameName(t.Name, Name)) fMsg = &t;
      if (!fMsg) throw std::runtime_error("no table " + Name + " to extend");
      fIsTable = true;
    } else if (What == "transaction") {
      for (auto& t : fIface->Transactions)
        if (SameName(t.Name, Name)) fMsg = &t;
      if (!fMsg) throw std::runtime_error("no transaction " + Name + " to extend");
      fIsTable = false;
    } else {
      throw std::runtime_error("only an interface, enum, table or transaction can be extended: " + What);
    }
  }

  // Every keyed table's rows, from all files so far: the first row of a key
  // stands, a later one is named. Earlier files passed this already, and a key
  // field a layer appends gives their rows one default, so only this file's
  // rows can clash.
  void CheckKeys() const {
    // The key is the text of the key fields in output order, each ended by a separator, so AB with
    // C and A with BC stay apart. Texts are compared as written: 1 and 01 are different keys here.
    std::map<std::pair<size_t, std::string>, std::map<std::string, const RowDef*>> seen;
    for (const RowDef& r : m.Rows) {
      const InterfaceDef& iface = r.Interface == 0 ? m.Iface : m.Extra.at(r.Interface - 1).Iface;
      const MessageDef* def = iface.FindTable(r.Table);
      std::string key;
      bool keyed = false;
      for (const FieldDef& f : def->Output) {
        if (!(f.Flags & kFieldKey)) continue;
        keyed = true;
        // The default stands in for a key field the row leaves out, so a row without it clashes
        // with one that spells the default out.
        std::string value = f.DefaultValue;
        for (const auto& [name, given] : r.Values)
          if (SameName(name, f.Name)) value = given;
        key += value + '\x1f';
      }
      if (!keyed) continue;
      const auto [it, fresh] = seen[{r.Interface, Upper(r.Table)}].emplace(key, &r);
      if (!fresh)
        throw std::runtime_error(At(r.Origin, r.Line) + ": a row of " + r.Table + " repeats the key of the row at " +
                                 At(it->second->Origin, it->second->Line));
    }
  }

  MarketFile& m;
  const std::string fOrigin;
  int fLine = 0;
  InterfaceDef* fIface = &m.Iface;
  size_t fIfaceIndex = 0;
  // At most one of fEnum and fMsg is set, since opening either closes the other. Both point into
  // lists of the current interface and are taken again whenever such a list grows.
  EnumDef* fEnum = nullptr;
  MessageDef* fMsg = nullptr;
  bool fIsTable = false;
};

std::string ReadText(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read market file " + Path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

MarketFile ParseMarketFile(const std::string& Utf8Text, const std::string& Origin) {
  MarketFile m;
  Reader(m, Origin).Read(Utf8Text);
  return m;
}

void ParseMarketLayer(MarketFile& Market, const std::string& Utf8Text, const std::string& Origin) {
  Reader(Market, Origin).Read(Utf8Text);
}

MarketFile LoadMarketFile(const std::string& Path) { return ParseMarketFile(ReadText(Path), Path); }

std::vector<std::string> MarketLayerFiles(const std::string& BasePath) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(BasePath).parent_path() / "markets";
  std::error_code error;
  if (!fs::is_directory(folder, error)) return {};
  std::vector<std::string> names;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->path().extension() == ".txt" && it->is_regular_file(error)) names.push_back(it->path().filename().string());
  if (error) throw std::runtime_error("cannot read the market layers in " + folder.string() + ": " + error.message());
  // Directory order is unspecified, and the order decides what an extend line can find. The names
  // sort as text, so 10.txt comes before 2.txt.
  std::sort(names.begin(), names.end());
  std::vector<std::string> paths;
  for (const auto& n : names) paths.push_back((folder / n).string());
  return paths;
}

MarketFile LoadLayeredMarket(const std::string& BasePath) {
  MarketFile m = LoadMarketFile(BasePath);
  // A layer that throws takes m with it, so no half-read market leaves this function.
  for (const auto& path : MarketLayerFiles(BasePath)) ParseMarketLayer(m, ReadText(path), path);
  return m;
}

// Hashes the salt's bytes followed by the password's. The hex digits come out in lower case and
// PasswordMatches compares them as text, so a stored verifier needs lower case as well.
std::string PasswordVerifier(const std::string& Salt, const std::string& Password) {
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(QByteArrayView(Salt.data(), qsizetype(Salt.size())));
  h.addData(QByteArrayView(Password.data(), qsizetype(Password.size())));
  return "sha256:" + Salt + ":" + h.result().toHex().toStdString();
}

bool PasswordMatches(const std::string& Verifier, const std::string& Password) {
  const size_t a = Verifier.find(':');
  // For sha256:ab:HEX, a is 6 and b is 9, so the salt is the two characters from index 7. A
  // missing first or second colon leaves b at npos.
  const size_t b = a == std::string::npos ? a : Verifier.find(':', a + 1);
  if (b == std::string::npos) return false;
  // The whole text is rebuilt and compared, so a verifier with another prefix than sha256 matches
  // nothing.
  const std::string expect = PasswordVerifier(Verifier.substr(a + 1, b - a - 1), Password);
  // Compare every byte so the time taken does not tell how much matched.
  if (expect.size() != Verifier.size()) return false;
  unsigned diff = 0;
  for (size_t i = 0; i < expect.size(); ++i) diff |= unsigned(uint8_t(expect[i]) ^ uint8_t(Verifier[i]));
  return diff == 0;
}

}  // namespace sim
