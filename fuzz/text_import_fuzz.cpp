// Text imports read files the user picks from anywhere: any bytes must import
// into a table of every column type without a crash, and every row must reach
// the table whole (each of its bound columns processed) or not at all; the
// counts and the result must agree with the rows the table holds.
// With bit 64 of the control byte the bytes are a file of order validation
// rules, loaded into the simulated market's rules: a load from which no row
// comes must leave the rules as they were, and a row that comes is whole.
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include "marketdata/import/text_import.h"
#ifdef VYX_RULES_FUZZ
#include "table/record_helpers.h"
#include "transactions/validation_manager.h"
#include "transactions/validation_market.h"
#endif
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace {

using namespace marketdata;

// The value object of the CustomData column: the text it was made from.
class TextValue : public rtl::RefCounted {
public:
  explicit TextValue(QString T) : Text(std::move(T)) {}
  QString Text;
};

class TextHandler : public table::IVyxCustomData, public rtl::RefCounted {
public:
  rtl::Variant GetValue(table::TVyxColumn*, table::TVyxRecord*) override { return rtl::Variant::Null(); }
  rtl::Ref<rtl::IInterface> CreateComparable(table::TVyxColumn*, const rtl::Variant& Value) override {
    return rtl::Ref<rtl::IInterface>(new TextValue(Value.ToString()));
  }
  void WriteValue(table::TVyxColumn*, rtl::IInterface*, rtl::TStream*) override {}
  rtl::Ref<rtl::IInterface> ReadValue(table::TVyxColumn*, rtl::TStream*) override { return nullptr; }
  QString FormatValue(table::TVyxColumn*, table::TVyxRecord*, rtl::IInterface* Value) override {
    auto* v = dynamic_cast<TextValue*>(Value);
    return v ? v->Text : QString();
  }
  void Changed(table::TVyxColumn*) override {}
};

struct ColumnSpec {
  const char* Name;
  table::TVyxDataType Type;
  int Length;
  int Decimals;
};

const ColumnSpec kColumns[] = {
    {"B", table::dtBoolean, 0, -1},     {"I8", table::dtShort, 4, -1},       {"I16", table::dtSmall, 6, -1},
    {"I32", table::dtInteger, 11, -1},  {"I64", table::dtInt64, 20, -1},     {"U8", table::dtByte, 3, -1},
    {"U16", table::dtWord, 5, -1},      {"U32", table::dtCardinal, 10, -1},  {"U64", table::dtUInt64, 20, -1},
    {"CH", table::dtChar, 1, -1},       {"DBL", table::dtDouble, 12, 3},     {"CUR", table::dtCurrency, 15, 4},
    {"DT", table::dtDateTime, 0, -1},   {"D", table::dtDate, 0, -1},         {"T", table::dtTime, 0, -1},
    {"ANSI", table::dtAnsiString, 8, -1}, {"WIDE", table::dtWideString, 8, -1}, {"MEMO", table::dtMemoString, 0, -1},
    {"FIX", table::dtFixed, 10, 2},     {"OBJ", table::dtCustomData, 0, -1}, {"RD", table::dtDouble, 12, -1},
};

struct Market {
  table::TVyxStore* store = new table::TVyxStore(QStringLiteral("TextImportFuzz"));
  table::TVyxTable* target = nullptr;
  QString header;

  Market() {
    table::TVyxTable* firms = store->Tables()->Add(QStringLiteral("FIRMS"));
    firms->Columns()->Add(QStringLiteral("FIRMID"), table::dtAnsiString)->SetLength(4);
    firms->Columns()->Add(QStringLiteral("FIRMNAME"), table::dtAnsiString)->SetLength(12);
    firms->SetPrimaryKey(QStringLiteral("FIRMID"));
    firms->Insert({QStringLiteral("MC01"), QStringLiteral("Alpha")});
    firms->Insert({QStringLiteral(" "), QStringLiteral("None")});
    target = store->Tables()->Add(QStringLiteral("TARGET"));
    table::TVyxTableColumnList* c = target->Columns();
    for (const ColumnSpec& s : kColumns) {
      table::TVyxColumn* column = c->Add(QString::fromLatin1(s.Name), s.Type);
      if (s.Length > 0 && s.Type != table::dtFixed) column->SetLength(s.Length);
      column->SetDecimals(s.Decimals);
      if (s.Type == table::dtCustomData) column->SetCustomData(rtl::Ref<table::IVyxCustomData>(new TextHandler));
      header += QString::fromLatin1(s.Name) + u'\t';
    }
    // Takes its decimals from the row; an importer sets none here.
    table::TVyxColumn* rd = c->Find(QStringLiteral("RD"));
    table::TVyxAttributes a = rd->Attributes();
    a.Include(table::caRowDecimals);
    rd->SetAttributes(a);
    c->Add(QStringLiteral("FIRMID"), table::dtAnsiString)->SetLength(4);
    c->Add(QStringLiteral("FIRMNAME"), QStringLiteral("FIRMS"), QStringLiteral("FIRMID"), QStringLiteral("FIRMID"),
           QStringLiteral("FIRMNAME"));
    c->Add(QStringLiteral("ACCOUNT"), QStringLiteral("FIRMS"), QStringLiteral("FIRMID"));
    header += QStringLiteral("FIRMNAME\tACCOUNT");
  }
};

Market& TheMarket() {
  static Market* const market = new Market;
  return *market;
}

// Checks that a row is handed over only once every bound column of it was read.
class CheckingLoader : public IVyxTextImporterEx, public rtl::RefCounted {
public:
  int Bound = 0;
  int ReadInRow = 0;
  int Handed = 0;
  int Finished = 0;
  TVyxImportResult Result = irFailed;
  int Read = 0, Loaded = 0;

  void CheckImportColumns(const TImportHeader& Columns) override {
    for (const TImportHeaderEntry& e : Columns)
      if (e.Column) ++Bound;
  }
  void CheckImportSecurity(table::TVyxRecord*) override {}
  void CheckImportRecord(table::TVyxRecord*) override {
    if (ReadInRow != Bound) abort();
    ReadInRow = 0;
    ++Handed;
  }
  bool AllowNullReference(table::TVyxColumn*) override { return (Handed & 1) != 0; }
  void ImportFinished(TVyxImportMode, bool, TVyxImportResult R, int ReadCount, int LoadCount) override {
    ++Finished;
    Result = R;
    Read = ReadCount;
    Loaded = LoadCount;
  }
  void FieldRead(table::TVyxColumn*, rtl::Variant&, bool&) override { ++ReadInRow; }
};

// Answers the row questions from the answer byte's bits and starts the
// loader's count of read columns at each row.
class CheckingImporter : public TVyxTextImporter {
public:
  CheckingImporter(table::TVyxTable* T, uint8_t Answers, CheckingLoader* L)
      : TVyxTextImporter(T, nullptr), fAnswers(Answers), fChecks(L) {}
  int Questions = 0;

protected:
  void BeginImport(table::TVyxRecord*) override { fChecks->ReadInRow = 0; }
  TImportAnswer ConfirmContinue(const QString&) override {
    const int bits = (fAnswers >> ((Questions++ % 4) * 2)) & 3;
    return bits == 0 ? iaNo : bits == 1 ? iaYesToAll : iaYes;
  }

private:
  uint8_t fAnswers;
  CheckingLoader* fChecks;
};

#ifdef VYX_RULES_FUZZ
// The simulated market's store with two securities, one board and a rule.
struct RulesMarket {
  valtest::ValidationMarket market;
  std::unique_ptr<transactions::TValidationManager> manager;
  table::TVyxTable* rules = nullptr;

  RulesMarket() {
    market.AddBoard(QStringLiteral("SMST"), 0x3);
    for (const char* code : {"SIMA", "SIMB"}) market.AddSecurity(QStringLiteral("SMST"), QString::fromLatin1(code), 2);
    manager = std::make_unique<transactions::TValidationManager>(market.store.get());
    manager->SetMarket(market.iface.get());
    rules = market.Table("SYS_VALIDATION");
  }
  // The rules as text, one line each.
  QString Rules() const {
    QString text;
    for (int i = 0; i < rules->Records()->Count(); ++i) {
      table::TVyxRecord* row = rules->Records()->GetRecord(i);
      for (const char* name : {"SECBOARD", "SECCODE", "PARAMETER", "VALIDATION", "MAXIMUM", "PROHIBITBREACH"})
        text += (row->GetIsNullN(QString::fromLatin1(name)) ? QStringLiteral("-") : row->GetDataN(QString::fromLatin1(name)).ToString()) + u' ';
      text += u'\n';
    }
    return text;
  }
  void Reset() {
    rules->Clear();
    market.AddRule(QStringLiteral("SMST"), QStringLiteral("SIMA"), QStringLiteral("PRICE"), QStringLiteral("MAX"),
                   {{"MAXIMUM", 3.0}, {"PROHIBITBREACH", QStringLiteral("N")}});
  }
};

RulesMarket& TheRulesMarket() {
  static RulesMarket* const market = new RulesMarket;
  return *market;
}

void LoadRules(const QString& Path, TVyxImportOptions Options) {
  RulesMarket& market = TheRulesMarket();
  market.Reset();
  const QString before = market.Rules();
  const TVyxImportResult result = market.manager->LoadParams(nullptr, Path, imSilent, Options);
  const QString after = market.Rules();
  if (result == irFailed && after != before) abort();
  if (after == before) return;
  // Rules changed: each is a checked row with its defaults.
  for (int i = 0; i < market.rules->Records()->Count(); ++i) {
    table::TVyxRecord* row = market.rules->Records()->GetRecord(i);
    if (row->GetIsNullN(QStringLiteral("PROHIBITBREACH")) || !table::AsBoolean(row, QStringLiteral("SYS_USERSTATUS")))
      abort();
  }
  if (market.rules->Records()->Count() == 0) abort();
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t control = data[0];
  const uint8_t answers = data[1];
  QByteArray bytes(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
#ifdef VYX_RULES_FUZZ
  if (control & 64) {
    // Mostly behind a rules header, so that the rows' checks are reached.
    if (control & 1)
      bytes.prepend("SECBOARD\tSECCODE\tPARAMETER\tVALIDATION\tVALUE\tPERCENT\tMINIMUM\tMAXIMUM\tPROHIBITBREACH\r\n");
    static const QString rulesPath = QDir::tempPath() + QStringLiteral("/text_import_rules_fuzz_%1.txt").arg(getpid());
    {
      QFile file(rulesPath);
      if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
      file.write(bytes);
    }
    TVyxImportOptions rulesOptions;
    if (control & 2) rulesOptions.Include(ioIgnoreWrongColumns);
    LoadRules(rulesPath, rulesOptions);
    QFile::remove(rulesPath);
    return 0;
  }
#endif
  Market& market = TheMarket();
  // Mostly behind the table's own header, so that the rows are reached.
  if (control & 1) bytes.prepend(market.header.toLatin1() + "\r\n");
  static const QString path = QDir::tempPath() + QStringLiteral("/text_import_fuzz_%1.txt").arg(getpid());
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(bytes);
  }
  TVyxImportOptions options;
  if (control & 2) options.Include(ioIgnoreWrongColumns);
  if (control & 4) options.Include(ioIgnoreWrongContent);
  if (control & 8) options.Include(ioWrongTab);
  const TVyxImportMode mode = (control & 16) ? imSilent : (control & 32) ? imVerboose : imNormal;

  market.target->Clear();
  rtl::Ref<CheckingLoader> loader(new CheckingLoader);
  CheckingImporter importer(market.target, answers, loader.get());
  const TVyxImportResult result = importer.LoadFromFile(path, QStringLiteral("fuzz"), mode, options, loader);
  // The file is only the importer's way in: none is left behind, input after input.
  QFile::remove(path);

  const int rows = market.target->Records()->Count();
  if (loader->Finished != 1 || loader->Result != result) abort();
  if (importer.LoadCount() != rows || loader->Loaded != rows || loader->Read != importer.ReadCount()) abort();
  // No primary key: nothing refuses a row after the loader saw it whole.
  if (loader->Handed != rows) abort();
  if (result == irFailed ? (importer.ReadCount() != -1 || rows != 0)
                         : (importer.ReadCount() < rows || (result == irSuccess) != (importer.ReadCount() == rows)))
    abort();
  return 0;
}
