// The table snapshot: a table's rows, and optionally its structure, as one byte
// stream that a table of the same structure reads back (the connection's local
// table cache), with the compact integer and compact string encodings it uses.
#pragma once

#include "rtl/delegate.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace rtl { class TStream; }

namespace table {

class IProgressIndicator;
class TVyxRecord;
class TVyxTable;

// procedure (Sender: table; const Row; var Accept) of object.
using TVyxFilterRecordEvent = rtl::Delegate<void(TVyxTable*, const TVyxRecord*, bool&)>;

inline constexpr int kSnapshotVersion = 16;

// The compact forms as bytes (what the snapshot writes for them).
QByteArray EncodeCompactInteger(int32_t Value);
QByteArray EncodeCompactString(const QString& Text);

// The snapshot itself, which TVyxTable's members of the same names call; Progress and
// Filter may be empty. A damaged stream raises EVyxError "StreamReadError",
// leaves the table empty and the stream at position 0.
void SaveTableToStream(TVyxTable* Table, rtl::TStream* Stream, bool SaveStructure, IProgressIndicator* Progress);
void LoadTableFromStream(TVyxTable* Table, rtl::TStream* Stream, const TVyxFilterRecordEvent& Filter,
                         IProgressIndicator* Progress);
void SaveTableToFile(TVyxTable* Table, const QString& FileName, bool SaveStructure);

}  // namespace table
