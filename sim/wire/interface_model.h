// The interface description as the simulated trading system holds it: its
// enumeration types, tables and transactions with their fixed-width fields.
// Every text here is Windows-1251 bytes, exactly as it goes on the wire. The
// market file fills it (sim/market/market_file.h); the encoders read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Field types of the wire, by code; the trading system sends codes 0 to 6 only.
enum class FieldType : int32_t {
  Char = 0,
  Integer = 1,
  Fixed = 2,
  Float = 3,
  Date = 4,
  Time = 5,
  FloatPoint = 6,
};

// Field flags of the wire.
inline constexpr int32_t kFieldKey = 1;
inline constexpr int32_t kFieldSecCode = 2;
inline constexpr int32_t kFieldVarBlock = 8;
inline constexpr int32_t kFieldSharp = 128;

// Table flags of the wire.
inline constexpr int32_t kTableUpdateable = 1;
inline constexpr int32_t kTableClearOnUpdate = 2;
inline constexpr int32_t kTableOrderBook = 4;

struct FieldDef {
  std::string Name;
  std::string Caption;
  std::string Description;
  int32_t Size = 0;
  FieldType Type = FieldType::Char;
  int32_t Decimals = 0;  // ftFixed only
  int32_t Flags = 0;
  std::string EnumName;
  std::string DefaultValue;  // input fields only
  bool Secret = false;       // never written to the call log (passwords); not on the wire
};

struct EnumConst {
  std::string Id;
  std::string Description;
  std::string Caption;  // empty: the same as the description
};

struct EnumDef {
  std::string Name;
  std::string Caption;
  std::string Description;
  int32_t Size = 1;
  int32_t Kind = 2;  // 0 check, 1 group, 2 combo
  std::vector<EnumConst> Consts;
};

struct MessageDef {
  std::string Name;
  std::string Caption;
  std::string Description;
  int32_t SystemIndex = 0;
  int32_t TableFlags = 0;  // tables only
  bool IsTable = true;
  std::vector<FieldDef> Input;
  std::vector<FieldDef> Output;  // tables only

  // Index of the named output or input field, -1 when absent (ASCII case ignored).
  int OutputIndex(const std::string& FieldName) const;
  int InputIndex(const std::string& FieldName) const;
};

struct InterfaceDef {
  std::string Name;
  std::string Caption;
  std::string Description;
  std::vector<EnumDef> Enums;
  std::vector<MessageDef> Tables;
  std::vector<MessageDef> Transactions;

  const MessageDef* FindTable(const std::string& Name) const;
  const MessageDef* FindTransaction(const std::string& Name) const;
};

// ASCII case-insensitive equality of two names.
bool SameName(const std::string& A, const std::string& B);

}  // namespace sim
