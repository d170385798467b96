/*
 * Reads a text file into a store table and keeps the file name with the value set. LoadFromFile
 * looks up the tables and reads the bytes; LoadFromBytes then splits them into lines, empties the
 * target table and takes each line through column count, column mapping, reference checks and
 * insertion. A failed check is thrown and caught per line, so a bad line costs only itself. The
 * column layout is kept in two compatibility flags, which LoadFromBytes resets for each file.
 */
#include "marketdata/valuesets/external_value_set.h"

#include <QFile>
#include <QStringDecoder>

#include "foundation/text/message_catalogue.h"
#include "rtl/code_page.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"
#include "table/column.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"

namespace marketdata {
namespace {

constexpr int kMaxListedErrors = 10;
constexpr int kMaxClientCode = 12;
constexpr int kMaxReference = 14;
// A separate limit, tighter than the other two together (12 + 14 = 26): a code of 10 and a
// reference of 12 pass singly but fail here with 22.
constexpr int kMaxClientCodeAndReference = 19;

QString Text(const char* Key) { return ValueSetConsts().GetValue(QString::fromLatin1(Key)); }

// Being noreturn lets ColumnIndex end in a default branch without a return value. The arguments
// must fit the placeholders of the text in number and type, as set in ValueSetConsts.
template <class... A>
[[noreturn]] void Fail(const char* Key, const A&... Args) {
  throw rtl::Exception(rtl::Format(Text(Key), Args...));
}

QString Caption(table::TVyxTable* Table, int Column) {
  return Table->Columns()->GetItem(Column)->DisplayLabel();
}

// A table without a primary view counts as holding no such key, so the value is refused.
bool HasPrimaryKey(table::TVyxTable* Table, const rtl::Variant& Value) {
  table::TVyxView* primary = Table->PrimaryView();
  return primary != nullptr && primary->Find(table::TVyxRowValues{Value}) >= 0;
}

bool InDefaultView(table::TVyxStore* Store, const QString& TableName, const QString& Column,
                   const rtl::Variant& Value) {
  table::TVyxTable* table = Store->Tables()->GetTable(TableName);
  return table->DefaultView()->Find(table::TVyxRowValues{Value}, Column) >= 0;
}

table::TVyxStore* NeedStore(table::TVyxStore* Store) {
  if (Store == nullptr) throw rtl::Exception(QStringLiteral("No store to load the value set into"));
  return Store;
}

}  // namespace

foundation::TConsts& ValueSetConsts() {
  static foundation::TConsts* const consts = [] {
    static foundation::TConsts c(QStringLiteral("ValueSetConsts"));
    c.SetValue(QStringLiteral("NumOfColsMismatch"), QStringLiteral("Invalid number of columns (%d), must be %d"));
    c.SetValue(QStringLiteral("InvalidRef"), QStringLiteral("Invalid value of %s column: %s"));
    c.SetValue(QStringLiteral("InvalidLength"), QStringLiteral("Too large length of %s column (%d), max length %d"));
    c.SetValue(QStringLiteral("BadClientCodeQ"), QStringLiteral("Load invalid client code?"));
    c.SetValue(QStringLiteral("BadClientCodeM"),
               QStringLiteral("Error loading broker references file \"%s\", line %d: client code \"%s\" is not "
                              "defined in trading system."));
    c.SetValue(QStringLiteral("LineLoadError"), QStringLiteral("Line"));
    return &c;
  }();
  return *consts;
}

QStringList TextFileLines(const QByteArray& Bytes, QStringList* Breaks) {
  QString text;
  const auto* b = reinterpret_cast<const uint8_t*>(Bytes.constData());
  const qsizetype n = Bytes.size();
  auto decode = [&](QStringConverter::Encoding Encoding, qsizetype Skip) {
    QStringDecoder decoder(Encoding);
    text = decoder.decode(QByteArrayView(Bytes).sliced(Skip));
  };
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
    decode(QStringConverter::Utf8, 3);
  else if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE)
    decode(QStringConverter::Utf16LE, 2);
  else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF)
    decode(QStringConverter::Utf16BE, 2);
  else
    text = rtl::AnsiToUnicode(Bytes);
  QStringList lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
    lines.append(text.mid(start, i - start));
    const qsizetype breakStart = i;
    // CR LF is taken as one break; otherwise "a\r\nb" would yield an empty line between a and b
    // and shift the line numbers in error messages.
    if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
    if (Breaks) Breaks->append(text.mid(breakStart, i + 1 - breakStart));
    start = i + 1;
  }
  // Only text after the last break makes another line: "a\n" gives one line, "a\n\n" gives two,
  // the second empty.
  if (start < text.size()) {
    lines.append(text.mid(start));
    if (Breaks) Breaks->append(QString());
  }
  return lines;
}

// ---- TExternalValueSet ----

TExternalValueSet::TExternalValueSet(TValueSetType AId, QString AName, QString ATableName, const QString& AIdFields,
                                     const QString& ADisplayFields, const QString& AChoiceFields, QString aFilter,
                                     bool aHasDefaults)
    : TValueSet(AId, std::move(AName), std::move(ATableName), AIdFields, ADisplayFields, AChoiceFields,
                std::move(aFilter), aHasDefaults) {}

TExternalValueSet::~TExternalValueSet() = default;

void TExternalValueSet::SetFileName(const QString& Value) {
  if (Value == fFileName) return;
  fFileName = Value;
  fAutoLoad = !Value.isEmpty();
  ListChanged();
}

void TExternalValueSet::SetAutoLoad(bool Value) {
  if (Value == fAutoLoad) return;
  fAutoLoad = Value;
  ListChanged();
}

int TExternalValueSet::Cleanup() {
  Clear(false);
  return 0;
}

void TExternalValueSet::Load(const rtl::XmlNode& Node) {
  TValueSet::Load(Node);
  SetFileName(Node.Attribute(QStringLiteral("FileName")));
}

void TExternalValueSet::Save(const rtl::XmlNode& Node) const {
  TValueSet::Save(Node);
  // AutoLoad has no attribute of its own: a name with the flag off is left out, and on loading a
  // newly set name turns the flag on again.
  if (!fFileName.isEmpty() && fAutoLoad) Node.SetAttribute(QStringLiteral("FileName"), fFileName);
}

void TExternalValueSet::Assign(const TValueSet& Source) {
  TValueSet::Assign(Source);
  if (const auto* external = dynamic_cast<const TExternalValueSet*>(&Source)) {
    SetFileName(external->fFileName);
    // Must follow SetFileName, which sets the flag from the name: a source with a name but
    // AutoLoad off would otherwise end up with it on.
    SetAutoLoad(external->fAutoLoad);
  }
}

// Copies the definition but not the contents or file name, which Assign brings. A plain TValueSet
// here would make Refresh, which casts to TExternalValueSet, pass over the copy.
std::unique_ptr<TValueSet> TExternalValueSet::CreateLike() const {
  return std::make_unique<TExternalValueSet>(Id(), Name(), TableName(), IdFields().join(QLatin1Char(',')),
                                             DisplayFields().join(QLatin1Char(',')),
                                             ChoiceFields().join(QLatin1Char(',')), Filter(), HasDefaultsFlag());
}

// In the three-column layout the fields run backwards: field 0 goes to column 3, the reference,
// field 1 to column 2, the client code, and field 2 to column 1, the account. Column 0, the board,
// gets nothing. A fourth field raises the count error.
int TExternalValueSet::ColumnIndex(int AColumn) {
  if (Id() != vstBrokerRefs || !fQelCompatibility) return AColumn;
  switch (AColumn) {
    case 0: return 3;
    case 1: return 2;
    case 2: return 1;
    default: Fail("NumOfColsMismatch", 4, 3);
  }
}

// The first line that passes settles the layout. With a table of four columns, a three-field line
// sets fQelCompatibility while the allowance is open; if a four-field line passed first, later
// three-field lines are refused. Once the short layout is on, a four-field line passes here but
// fails in ColumnIndex at its last field.
void TExternalValueSet::CheckColumnCount(int TableColumns, int LineColumns) {
  if (LineColumns == TableColumns) {
  } else if (Id() == vstBrokerRefs && LineColumns == TableColumns - 1 &&
             (fQelCompatibility || fAllowQelCompatibility)) {
    fQelCompatibility = true;
  } else {
    Fail("NumOfColsMismatch", LineColumns, TableColumns);
  }
  // A refused line throws before this, so the allowance stays open for the next one.
  fAllowQelCompatibility = false;
}

int TExternalValueSet::LoadFromFile(const TValueSetQuestion& APopupParent, const QString& AFileName,
                                    table::TVyxStore* AStore, QString& Errors) {
  Errors.clear();
  // The tables first: a missing one ends the call before the file is opened.
  NeedStore(AStore)->Tables()->GetTable(TableName());
  AStore->Tables()->GetTable(QStringLiteral("BOARDS"));
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly))
    throw rtl::EFOpenError(rtl::Format("Cannot open file \"%s\". %s", AFileName, file.errorString()));
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw rtl::EFOpenError(rtl::Format("Cannot open file \"%s\". %s", AFileName, file.errorString()));
  return LoadFromBytes(APopupParent, bytes, AFileName, AStore, Errors);
}

int TExternalValueSet::LoadFromBytes(const TValueSetQuestion& APopupParent, const QByteArray& Bytes,
                                     const QString& AFileName, table::TVyxStore* AStore, QString& Errors) {
  Errors.clear();
  int errorCount = 0;
  QChar delimiter;
  bool delimiterKnown = false;
  fQelCompatibility = false;
  fAllowQelCompatibility = Id() == vstBrokerRefs;

  table::TVyxTable* target = NeedStore(AStore)->Tables()->GetTable(TableName());
  table::TVyxTable* boards = AStore->Tables()->GetTable(QStringLiteral("BOARDS"));
  const QStringList lines = TextFileLines(Bytes);
  const int tableColumns = target->Columns()->Count();
  // One buffer serves all lines. A line with the right count overwrites each column, except that
  // the three-column layout leaves column 0 as set below. The size is at least 1 so that element 0
  // exists.
  table::TVyxRowValues values(size_t(std::max(tableColumns, 1)));
  values[0] = QString(QLatin1String(""));
  // Emptied only after the lookups and the decoding, so an exception from those leaves the old
  // rows.
  target->Clear();

  int answered = 0;  // a Yes or No given with don't-ask-again ticked
  int count = 0;
  for (qsizetype n = 0; n < lines.size(); ++n) {
    const QString& line = lines[n];
    if (line.isEmpty()) continue;
    // Failed lines are counted too, while the line number also counts empty ones and so matches
    // the file.
    ++count;
    const int lineNo = int(n) + 1;
    try {
      if (!delimiterKnown) {
        // The first non-empty line decides the separator for the whole file: a tab if it has one,
        // otherwise the configured list separator.
        delimiter = line.contains(QLatin1Char('\t')) ? QChar(QLatin1Char('\t')) : rtl::FormatSettings().ListSeparator;
        delimiterKnown = true;
      }
      const QStringList fields = line.split(delimiter);
      CheckColumnCount(tableColumns, int(fields.size()));
      for (int j = 0; j < int(fields.size()); ++j) {
        const int column = ColumnIndex(j);
        if (column >= 0 && column < int(values.size())) values[size_t(column)] = fields[j];
      }
      const QString board = values[0].IsEmpty() || values[0].IsNull() ? QString() : values[0].ToString();
      if (!board.isEmpty() && !HasPrimaryKey(boards, board)) Fail("InvalidRef", Caption(target, 0), board);
      auto text = [&](int Column) {
        const rtl::Variant& v = values.at(size_t(Column));
        return v.IsEmpty() || v.IsNull() ? QString() : v.ToString();
      };
      // Types handled by neither branch get only the column count and board checks.
      if (Id() == vstBrokerRefs) {
        const QString account = text(1);
        const QString client = text(2);
        const QString reference = text(3);
        if (!InDefaultView(AStore, QStringLiteral("TRDACC"), QStringLiteral("TRDACCID"), account))
          Fail("InvalidRef", Caption(target, 1), account);
        if (client.size() > kMaxClientCode)
          Fail("InvalidLength", Caption(target, 2), int(client.size()), kMaxClientCode);
        if (reference.size() > kMaxReference)
          Fail("InvalidLength", Caption(target, 3), int(reference.size()), kMaxReference);
        if (client.size() + reference.size() > kMaxClientCodeAndReference)
          Fail("InvalidLength", Caption(target, 2) + QStringLiteral(" + ") + Caption(target, 3),
               int(client.size() + reference.size()), kMaxClientCodeAndReference);
        if (!InDefaultView(AStore, QStringLiteral("CLIENTCODES"), QStringLiteral("CLIENTCODE"), client)) {
          // A stored Yes or No spares later lines the question. Without a question callback the
          // answer is No. Yes lets the line through with its unknown code; any other answer
          // refuses it, and one that is neither Yes nor No is not remembered.
          int answer = answered;
          if (answer == 0) {
            bool dontAsk = false;
            answer = APopupParent ? APopupParent(Text("BadClientCodeQ"),
                                                 rtl::Format(Text("BadClientCodeM"), AFileName, lineNo, client), dontAsk)
                                  : kValueSetNo;
            if (dontAsk && (answer == kValueSetYes || answer == kValueSetNo)) answered = answer;
          }
          if (answer != kValueSetYes) Fail("InvalidRef", Caption(target, 2), client);
        }
      } else if (Id() == vstCpTrdAccs) {
        table::TVyxTable* firms = AStore->Tables()->GetTable(QStringLiteral("FIRMS"));
        if (!HasPrimaryKey(firms, text(1))) Fail("InvalidRef", Caption(target, 1), text(1));
      }
      target->Insert(values);
    } catch (const std::exception& error) {
      ++errorCount;
      // With 12 bad lines, ten are written out, the eleventh adds the dots and the twelfth adds
      // nothing.
      if (errorCount <= kMaxListedErrors)
        Errors += rtl::Format("%s %d: %s\r\n", Text("LineLoadError"), lineNo, rtl::ExceptionMessage(error));
      else if (errorCount == kMaxListedErrors + 1)
        Errors += QStringLiteral("...\r\n");
    }
  }
  target->SetModified(false);
  return count;
}

}  // namespace marketdata
