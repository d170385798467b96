#include "market/market_file.h"

#include "rtl/code_page.h"

#include <QCryptographicHash>
#include <fstream>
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
  std::vector<std::string> words;
  std::string cur;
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

}  // namespace

MarketFile ParseMarketFile(const std::string& Utf8Text) {
  MarketFile m;
  std::istringstream in(Utf8Text);
  std::string line;
  int lineNo = 0;
  EnumDef* curEnum = nullptr;
  MessageDef* curMsg = nullptr;
  bool curIsTable = false;
  InterfaceDef* iface = &m.Iface;
  size_t ifaceIndex = 0;
  bool seenInterface = false;
  try {
    while (std::getline(in, line)) {
      ++lineNo;
      const auto w = Split(line);
      if (w.empty()) continue;
      const std::string& kind = w[0];
      auto attr = [&](const std::string& Key, const std::string& Default = {}) {
        for (size_t i = 1; i < w.size(); ++i) {
          const auto kv = SplitKey(w[i]);
          if (kv.HasValue && kv.Key == Key) return kv.Value;
        }
        return Default;
      };
      if (kind == "interface") {
        if (seenInterface) {
          const std::string id = Ansi(attr("id"));
          if (id.empty()) throw std::runtime_error("a further interface needs an id");
          m.Extra.push_back({id, {}});
          iface = &m.Extra.back().Iface;
          ifaceIndex = m.Extra.size();
        } else {
          m.IfaceId = Ansi(attr("id"));
        }
        seenInterface = true;
        curEnum = nullptr;
        curMsg = nullptr;
        iface->Name = Ansi(w.at(1));
        iface->Caption = Ansi(attr("caption"));
        iface->Description = Ansi(attr("description"));
      } else if (kind == "server") {
        m.Server.Name = Ansi(attr("name", "SIMULATOR"));
        m.Server.ConnectedTo = ToInt(attr("connected", "2"));
        m.Server.SessionId = ToInt(attr("session", "1"));
        m.Server.SystemLetter = attr("system", "P").at(0);
      } else if (kind == "enum") {
        iface->Enums.emplace_back();
        curEnum = &iface->Enums.back();
        curMsg = nullptr;
        curEnum->Name = Ansi(w.at(1));
        curEnum->Size = ToInt(attr("size", "1"));
        curEnum->Kind = ToInt(attr("kind", "2"));
        curEnum->Caption = Ansi(attr("caption"));
        curEnum->Description = Ansi(attr("description"));
      } else if (kind == "const") {
        if (!curEnum) throw std::runtime_error("const outside an enum");
        EnumConst c;
        c.Id = Ansi(w.at(1));
        c.Description = w.size() > 2 ? Ansi(w[2]) : std::string();
        c.Caption = w.size() > 3 ? Ansi(w[3]) : std::string();
        curEnum->Consts.push_back(std::move(c));
      } else if (kind == "table" || kind == "transaction") {
        curIsTable = kind == "table";
        auto& list = curIsTable ? iface->Tables : iface->Transactions;
        list.emplace_back();
        curMsg = &list.back();
        curEnum = nullptr;
        curMsg->IsTable = curIsTable;
        curMsg->Name = Ansi(w.at(1));
        curMsg->Caption = Ansi(attr("caption"));
        curMsg->Description = Ansi(attr("description"));
        curMsg->SystemIndex = ToInt(attr("system", "0"));
        if (curIsTable) curMsg->TableFlags = ToInt(attr("flags", "1"));
        if (attr("scope") == "firm") m.FirmScoped.emplace_back(ifaceIndex, curMsg->Name);
      } else if (kind == "in" || kind == "out") {
        if (!curMsg) throw std::runtime_error("field outside a table or transaction");
        if (kind == "out" && !curIsTable) throw std::runtime_error("a transaction has no output fields");
        (kind == "in" ? curMsg->Input : curMsg->Output).push_back(ParseField(w));
      } else if (kind == "row") {
        if (!curMsg || !curIsTable) throw std::runtime_error("row outside a table");
        RowDef r;
        r.Interface = ifaceIndex;
        r.Table = curMsg->Name;
        for (size_t i = 1; i < w.size(); ++i) {
          const auto kv = SplitKey(w[i]);
          if (!kv.HasValue) throw std::runtime_error("row value needs FIELD=value: " + w[i]);
          if (curMsg->OutputIndex(Ansi(kv.Key)) < 0) throw std::runtime_error("no field " + kv.Key);
          r.Values.emplace_back(Ansi(kv.Key), Ansi(kv.Value));
        }
        m.Rows.push_back(std::move(r));
      } else if (kind == "user") {
        UserDef u;
        u.Id = Ansi(w.at(1));
        u.PasswordVerifier = attr("password");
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
        m.Seeders.emplace_back(Ansi(attr("user")), Ansi(attr("account")));
        m.SeederUser = m.Seeders.front().first;
        m.SeederAccount = m.Seeders.front().second;
      } else if (kind == "book") {
        BookSeed b;
        b.Board = Ansi(w.at(1));
        b.Code = Ansi(w.at(2));
        b.Last = attr("last");
        b.Levels = ToInt(attr("levels", "5"));
        b.Quantity = ToInt(attr("qty", "10"));
        m.Books.push_back(std::move(b));
      } else {
        throw std::runtime_error("unknown item " + kind);
      }
    }
  } catch (const std::exception& e) {
    throw std::runtime_error("market file line " + std::to_string(lineNo) + ": " + e.what());
  }
  return m;
}

MarketFile LoadMarketFile(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read market file " + Path);
  std::stringstream s;
  s << f.rdbuf();
  return ParseMarketFile(s.str());
}

std::string PasswordVerifier(const std::string& Salt, const std::string& Password) {
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(QByteArrayView(Salt.data(), qsizetype(Salt.size())));
  h.addData(QByteArrayView(Password.data(), qsizetype(Password.size())));
  return "sha256:" + Salt + ":" + h.result().toHex().toStdString();
}

bool PasswordMatches(const std::string& Verifier, const std::string& Password) {
  const size_t a = Verifier.find(':');
  const size_t b = a == std::string::npos ? a : Verifier.find(':', a + 1);
  if (b == std::string::npos) return false;
  const std::string expect = PasswordVerifier(Verifier.substr(a + 1, b - a - 1), Password);
  // Compare every byte so the time taken does not tell how much matched.
  if (expect.size() != Verifier.size()) return false;
  unsigned diff = 0;
  for (size_t i = 0; i < expect.size(); ++i) diff |= unsigned(uint8_t(expect[i]) ^ uint8_t(Verifier[i]));
  return diff == 0;
}

}  // namespace sim
