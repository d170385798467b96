/*
 * Serializes a whole interface description into one byte string: names first, then the
 * enumerations, the tables and the transactions, each list led by its count. EncodeInterface and
 * the Writer append to the same string, so the order of the calls is the wire layout. The version
 * is reduced to one switch, and the enumeration, field and message methods branch on it where the
 * two layouts differ.
 */
#include "wire/interface_writer.h"

#include "wire/bytes.h"

namespace sim {
namespace {

class Writer {
public:
  // The writer keeps a reference to Out, which must outlive it.
  Writer(std::string& Out, int32_t Version) : fOut(Out), fV2(Version >= 2) {}

  // Caption and description: two texts from version 2 on, else one string
  // holding the caption, and a NUL and the description when there is one.
  void NameBlock(const std::string& Caption, const std::string& Description) {
    if (fV2) {
      AppendString(fOut, Caption);
      AppendString(fOut, Description);
    } else if (Description.empty()) {
      AppendString(fOut, Caption);
    } else {
      AppendString(fOut, Caption + std::string(1, '\0') + Description);
    }
  }

  void Enum(const EnumDef& E) {
    AppendString(fOut, E.Name);
    NameBlock(E.Caption, E.Description);
    AppendInt32(fOut, E.Size);
    AppendInt32(fOut, E.Kind);
    AppendInt32(fOut, int32_t(E.Consts.size()));
    for (const auto& c : E.Consts) {
      // A caption equal to the description counts as none, so the constant is written as if its
      // caption were empty.
      const bool ownCaption = !c.Caption.empty() && c.Caption != c.Description;
      // The reader cuts the identifier at the type's size in both versions,
      // so it is padded to the size in both.
      std::string id = c.Id;
      // An identifier "B" in a type of size 3 becomes "B" and two blanks. One already longer than
      // the size is written whole.
      if (id.size() < size_t(E.Size)) id.append(size_t(E.Size) - id.size(), ' ');
      if (fV2) {
        AppendString(fOut, id);
        AppendString(fOut, c.Description);
        AppendString(fOut, ownCaption ? c.Caption : std::string());
      } else {
        // Version 1 packs the constant into one string: the padded identifier, '=', the
        // description and, for an own caption, a NUL and the caption.
        std::string text = id;
        text += '=';
        text += c.Description;
        if (ownCaption) text += std::string(1, '\0') + c.Caption;
        AppendString(fOut, text);
      }
    }
  }

  void Field(const FieldDef& F, bool Input) {
    AppendString(fOut, F.Name);
    NameBlock(F.Caption, F.Description);
    AppendInt32(fOut, F.Size);
    AppendInt32(fOut, int32_t(F.Type));
    // Bits 16 and 32 are cleared in both versions, because version 1 uses them for decimals.
    // Without this, a stray bit in F.Flags would read there as a different number of decimals.
    int32_t flags = F.Flags & ~(16 | 32);
    if (fV2) {
      AppendInt32(fOut, F.Type == FieldType::Fixed ? F.Decimals : 0);
    } else if (F.Type == FieldType::Fixed) {
      // Version 1 carries a fixed field's decimals in two flag bits; two is the default.
      switch (F.Decimals) {
        case 1: flags |= 16; break;
        case 2: break;
        case 3: flags |= 32; break;
        case 4: flags |= 48; break;
        default: throw WireError("fixed field " + F.Name + " has decimals version 1 cannot express");
      }
    }
    AppendInt32(fOut, flags);
    AppendString(fOut, F.EnumName);
    if (Input) AppendString(fOut, F.DefaultValue);
  }

  void Fields(const std::vector<FieldDef>& List, bool Input) {
    AppendInt32(fOut, int32_t(List.size()));
    for (const auto& f : List) Field(f, Input);
  }

  void Message(const MessageDef& M, bool IsTable) {
    AppendString(fOut, M.Name);
    NameBlock(M.Caption, M.Description);
    // The system index goes between the name block and the table flags, and only from version 2
    // on; a transaction has neither table flags nor output fields.
    if (fV2) AppendInt32(fOut, M.SystemIndex);
    if (IsTable) AppendInt32(fOut, M.TableFlags);
    Fields(M.Input, true);
    if (IsTable) Fields(M.Output, false);
  }

private:
  std::string& fOut;
  bool fV2;
};

}  // namespace

std::string EncodeInterface(const InterfaceDef& Iface, int32_t Version) {
  std::string out;
  // Only the low byte of Version selects the layout, so 0x103 is written as version 3.
  Writer w(out, Version & 0xFF);
  AppendString(out, Iface.Name);
  w.NameBlock(Iface.Caption, Iface.Description);
  AppendInt32(out, int32_t(Iface.Enums.size()));
  for (const auto& e : Iface.Enums) w.Enum(e);
  AppendInt32(out, int32_t(Iface.Tables.size()));
  for (const auto& t : Iface.Tables) w.Message(t, true);
  AppendInt32(out, int32_t(Iface.Transactions.size()));
  for (const auto& t : Iface.Transactions) w.Message(t, false);
  return out;
}

}  // namespace sim
