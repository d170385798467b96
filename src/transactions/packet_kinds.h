// Order packet kinds: a kind describes one list of prepared transactions (its
// page caption, packet table, transaction, columns and dialogs); the registry
// collects the kinds of the session in page order for one use and frees them
// afterwards. The packet file writer saves a packet table as delimited text
// without the rows kept for provision calculations. User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/export/text_exporter.h"

namespace table {
class TVyxStore;
class TVyxTable;
class TVyxView;
class TParamsFilter;
class IProgressIndicator;
}  // namespace table

namespace connection {
class TIvraManager;
}

namespace controls {
class TVyxContextAction;
}

namespace marketdata {
class TVyxIvraImporter;
class TZarelIface;
}  // namespace marketdata

namespace transactions {

class THBDialogClass;
class TdlgBaseHB;
class TfrmBaseOrderPacket;
class TOrderPacketManager;

// A kind's own importer of packet files (the third filter of the load dialog).
using TIvraImporterClass = std::function<std::unique_ptr<marketdata::TVyxIvraImporter>(
    table::TVyxTable* Table, marketdata::TZarelIface* Market, table::IProgressIndicator* Progress)>;

// A kind's page frame made for the packet dialog; empty gives the base frame.
using TOrderPacketFrameClass = std::function<TfrmBaseOrderPacket*(
    TdlgBaseHB* Parent, const THBDialogClass* DialogClass, const QString& TransName,
    const TIvraImporterClass& Importer)>;

enum TAcceptMode : uint8_t { amStoreOwn, amAccept };

// The entry status a row kept for provision calculations has: never entered
// and never written to a packet file.
inline constexpr char16_t kCalculationStatus = u'C';

class TOrderPacket {
public:
  TOrderPacket(const QString& aCaption, const QString& aTransName, const QString& aTableName,
               const THBDialogClass* aDialogClass, TIvraImporterClass aImporterClass,
               controls::TVyxContextAction* aAcceptAction, controls::TVyxContextAction* aStoreAction,
               const THBDialogClass* aAcceptClass, const THBDialogClass* aStoreClass, const QString& aColumns,
               TOrderPacketFrameClass aFrameClass = {});

  TOrderPacketManager* Owner() const { return fOwner; }
  const QString& Caption() const { return fCaption; }
  const QString& TableName() const { return fTableName; }
  const QString& TransName() const { return fTransName; }
  const QStringList& Columns() const { return fColumns; }
  const THBDialogClass* DialogClass() const { return fDialogClass; }
  const TIvraImporterClass& ImporterClass() const { return fImporterClass; }
  // Never empty: a kind given none makes the base frame.
  const TOrderPacketFrameClass& FrameClass() const { return fFrameClass; }
  int Position() const { return fPosition; }
  // The kind's place in its registry; -1 outside one.
  int Index() const;

  controls::TVyxContextAction* GetAction(TAcceptMode Mode) const;
  const THBDialogClass* GetAcceptClass(TAcceptMode Mode) const;

private:
  friend class TOrderPacketManager;

  TOrderPacketManager* fOwner = nullptr;
  QString fCaption;
  QString fTableName;
  QString fTransName;
  QStringList fColumns;
  const THBDialogClass* fDialogClass;
  TIvraImporterClass fImporterClass;
  TOrderPacketFrameClass fFrameClass;
  controls::TVyxContextAction* fAcceptAction;
  const THBDialogClass* fAcceptClass;
  controls::TVyxContextAction* fStoreAction;
  const THBDialogClass* fStoreClass;
  int fPosition = 0;
};

class TOrderPacketManager {
public:
  // Packet tables are looked up through the facade when one is given (it
  // resolves the tables of the auxiliary connection), else in the store.
  explicit TOrderPacketManager(table::TVyxStore* aMainStore, connection::TIvraManager* aManager = nullptr);
  ~TOrderPacketManager();
  TOrderPacketManager(const TOrderPacketManager&) = delete;
  TOrderPacketManager& operator=(const TOrderPacketManager&) = delete;

  // Takes the kind; one whose packet table is missing is freed at once.
  void Add(int aPosition, std::unique_ptr<TOrderPacket> aPacket);
  void Clear();
  int Count() const { return int(fItems.size()); }
  // The first kind of that transaction name, in any letter case.
  TOrderPacket* Find(const QString& aTransaction) const;
  TOrderPacket* GetPacket(int aIndex) const { return fItems.at(size_t(aIndex)).get(); }
  int IndexOf(const TOrderPacket* aPacket) const;
  table::TVyxStore* MainStore() const { return fMainStore; }

private:
  table::TVyxTable* FindTable(const QString& aTableName) const;

  std::vector<std::unique_ptr<TOrderPacket>> fItems;
  table::TVyxStore* fMainStore;
  connection::TIvraManager* fManager;
};

// The save dialog's filters: the locale's list separator, or a TAB.
enum TPacketFileFilter : int { pffCsv = 1, pffTab = 2, pffQel = 3 };

// Writes a packet view as delimited text: the line of field names ending with
// LF, then one CR LF line per row in view order, rows with entry status "C"
// left out.
class TPacketExporter : public foundation::TVyxTextExporter {
public:
  TPacketExporter(table::TVyxView* View, const QStringList& Columns, TPacketFileFilter Filter);
  ~TPacketExporter() override;

protected:
  bool AcceptRecord(int Row) override;
  // Texts keep their carriage returns, so that a message spanning lines is
  // read back as it was written.
  void WriteValue(int Index, table::TVyxColumn* Column, table::TVyxRecord* Row) override;

private:
  std::unique_ptr<table::TParamsFilter> fFilter;
};

}  // namespace transactions
