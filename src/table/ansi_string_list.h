// The 8-bit string list: Windows-1251 strings, each with an optional object,
// kept in one contiguous item array (the byte collation tables and the value
// lists of the row filters read that array directly), optionally sorted by the
// locale's collation, with name=value pairs, line, delimited and comma text,
// streams and files, and change notifications.
#pragma once

#include "rtl/collection.h"
#include "rtl/duplicates.h"

#include <QByteArray>
#include <QStringConverter>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QObject;

namespace rtl {
class TStream;
}

namespace table {

// Which of the five text settings of a list have been given a value.
enum TStringsDefinedItem : uint8_t { sdDelimiter, sdQuoteChar, sdNameValueSeparator, sdLineBreak, sdStrictDelimiter };

// One item of the array: the string first, then its object. Other parts of
// the library bisect the array through this layout.
struct TAnsiStringItem {
  QByteArray FAnsiString;
  QObject* FObject = nullptr;
};
using TAnsiStringItemList = TAnsiStringItem[];
using PAnsiStringItemList = TAnsiStringItem*;

class TAnsiStrings;
class TAnsiStringList;

class TAnsiStringsEnumerator {
public:
  explicit TAnsiStringsEnumerator(const TAnsiStrings& AnsiStrings) : FAnsiStrings(&AnsiStrings) {}
  bool MoveNext();
  QByteArray GetCurrent() const;
  QByteArray Current() const { return GetCurrent(); }

private:
  int FIndex = -1;
  const TAnsiStrings* FAnsiStrings;
};

// The order CustomSort sorts by: negative, zero or positive for the items at Index1 and Index2.
using TAnsiStringListSortCompare = int (*)(TAnsiStringList* List, int Index1, int Index2);

// Every operation written in terms of Get, GetCount, Clear, Delete and Insert.
class TAnsiStrings : public rtl::TPersistent {
public:
  // Another 8-bit list is copied; any other source goes through the assign
  // protocol, which raises the conversion error for what it cannot copy.
  void Assign(const rtl::TPersistent* Source) override;
  virtual void Assign(const TAnsiStrings& Source);
  // From the Unicode list: the strings in the code page, every setting taken
  // as given (the defaults), objects none.
  virtual void Assign(const QStringList& Source);

  virtual QByteArray Get(int Index) const = 0;
  virtual int GetCapacity() const { return GetCount(); }
  virtual int GetCount() const = 0;
  virtual QObject* GetObject(int Index) const { return nullptr; }
  virtual QByteArray GetTextStr() const;
  virtual void Put(int Index, const QByteArray& S);
  virtual void PutObject(int Index, QObject* AObject) {}
  virtual void SetCapacity(int NewCapacity) {}
  virtual void SetTextStr(const QByteArray& Value);
  virtual void SetUpdateState(bool Updating) {}
  virtual int CompareStrings(const QByteArray& S1, const QByteArray& S2) const;
  virtual int Add(const QByteArray& S);
  virtual int AddObject(const QByteArray& S, QObject* AObject);
  virtual void AddStrings(const TAnsiStrings& Strings);
  virtual void AddStrings(const QStringList& Strings);
  virtual void Clear() = 0;
  virtual void Delete(int Index) = 0;
  virtual void Exchange(int Index1, int Index2);
  // A zero-terminated copy of Text, owned by the caller.
  virtual std::unique_ptr<char[]> GetText() const;
  virtual int IndexOf(const QByteArray& S) const;
  virtual int IndexOfName(const QByteArray& Name) const;
  virtual int IndexOfObject(const QObject* AObject) const;
  virtual void Insert(int Index, const QByteArray& S) = 0;
  virtual void InsertObject(int Index, const QByteArray& S, QObject* AObject);
  virtual void LoadFromFile(const QString& FileName);
  virtual void LoadFromFile(const QString& FileName, QStringConverter::Encoding Encoding);
  // With ATestFileExists a missing file (after following links) leaves the list as it is.
  virtual void LoadFromFile(const QString& FileName, bool ATestFileExists);
  virtual void LoadFromStream(rtl::TStream& Stream);
  virtual void LoadFromStream(rtl::TStream& Stream, QStringConverter::Encoding Encoding);
  virtual void Move(int CurIndex, int NewIndex);
  virtual void SaveToFile(const QString& FileName);
  virtual void SaveToFile(const QString& FileName, QStringConverter::Encoding Encoding);
  virtual void SaveToStream(rtl::TStream& Stream);
  virtual void SaveToStream(rtl::TStream& Stream, QStringConverter::Encoding Encoding);
  // Text up to the first zero byte.
  virtual void SetText(const char* Text);

  void Append(const QByteArray& S) { Add(S); }
  void BeginUpdate();
  void EndUpdate();
  bool Equals(const TAnsiStrings& Strings) const;
  TAnsiStringsEnumerator GetEnumerator() const { return TAnsiStringsEnumerator(*this); }
  QByteArray GetRandom(const QByteArray& ADefault) const;
  // Shuffles the pairs after re-seeding the shared generator from the clock.
  TAnsiStrings& Mix();

  QByteArray GetName(int Index) const;
  QByteArray GetValue(const QByteArray& Name) const;
  void SetValue(const QByteArray& Name, const QByteArray& Value);
  QByteArray GetValueFromIndex(int Index) const;
  void SetValueFromIndex(int Index, const QByteArray& Value);

  int Count() const { return GetCount(); }
  int Capacity() const { return GetCapacity(); }
  QByteArray Strings(int Index) const { return Get(Index); }
  QObject* Objects(int Index) const { return GetObject(Index); }
  QByteArray Text() const { return GetTextStr(); }
  QByteArray CommaText() const;
  void SetCommaText(const QByteArray& Value);
  QByteArray DelimitedText() const;
  void SetDelimitedText(const QByteArray& Value);

  char Delimiter() const;
  void SetDelimiter(char Value);
  QByteArray LineBreak() const;
  void SetLineBreak(const QByteArray& Value);
  char QuoteChar() const;
  void SetQuoteChar(char Value);
  char NameValueSeparator() const;
  void SetNameValueSeparator(char Value);
  bool StrictDelimiter() const;
  void SetStrictDelimiter(bool Value);
  bool IsDefined(TStringsDefinedItem Item) const { return (FDefined & (1u << Item)) != 0; }

protected:
  TAnsiStrings() = default;
  int UpdateCount() const { return FUpdateCount; }

private:
  void Define(TStringsDefinedItem Item) const { FDefined |= uint8_t(1u << Item); }

  // A setting not yet given reads as its default and is given it by the read.
  mutable uint8_t FDefined = 0;
  mutable char FDelimiter = ',';
  mutable QByteArray FLineBreak = QByteArray(1, '\n');
  mutable char FQuoteChar = '"';
  mutable char FNameValueSeparator = '=';
  mutable bool FStrictDelimiter = false;
  int FUpdateCount = 0;
};

class TAnsiStringList : public TAnsiStrings {
public:
  using TNotifyEvent = std::function<void(TAnsiStrings* Sender)>;

  TAnsiStringList() = default;
  explicit TAnsiStringList(bool OwnsObjects) : FOwnsObject(OwnsObjects) {}
  ~TAnsiStringList() override;

  QByteArray Get(int Index) const override;
  int GetCapacity() const override { return FCapacity; }
  int GetCount() const override { return FCount; }
  QObject* GetObject(int Index) const override;
  void Put(int Index, const QByteArray& S) override;
  void PutObject(int Index, QObject* AObject) override;
  void SetCapacity(int NewCapacity) override;
  void SetUpdateState(bool Updating) override;
  int CompareStrings(const QByteArray& S1, const QByteArray& S2) const override;
  int Add(const QByteArray& S) override;
  int AddObject(const QByteArray& S, QObject* AObject) override;
  void Clear() override;
  void Delete(int Index) override;
  void Exchange(int Index1, int Index2) override;
  int IndexOf(const QByteArray& S) const override;
  void Insert(int Index, const QByteArray& S) override;
  void InsertObject(int Index, const QByteArray& S, QObject* AObject) override;
  void Move(int CurIndex, int NewIndex) override;

  // Bisection over the whole list (the caller keeps it sorted). True when an
  // equal string was met; Index is then that string (the first of the equal
  // ones with rtl::dupAccept), else the insertion point.
  virtual bool Find(const QByteArray& S, int& Index) const;
  virtual void Sort();
  virtual void CustomSort(TAnsiStringListSortCompare Compare);

  PAnsiStringItemList List() const { return FList.get(); }

  rtl::TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(rtl::TDuplicates Value) { FDuplicates = Value; }
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);
  bool OwnsObjects() const { return FOwnsObject; }
  void SetOwnsObjects(bool Value) { FOwnsObject = Value; }
  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
  const TNotifyEvent& OnChanging() const { return FOnChanging; }
  void SetOnChanging(TNotifyEvent Value) { FOnChanging = std::move(Value); }

protected:
  virtual void Changed();
  virtual void Changing();
  virtual void InsertItem(int Index, const QByteArray& S, QObject* AObject);

private:
  void Grow();
  void CheckIndex(int Index) const;
  void QuickSort(int L, int R, TAnsiStringListSortCompare Compare);
  void ExchangeItems(int Index1, int Index2);

  std::unique_ptr<TAnsiStringItem[]> FList;
  int FCount = 0;
  int FCapacity = 0;
  bool FSorted = false;
  rtl::TDuplicates FDuplicates = rtl::dupIgnore;
  bool FCaseSensitive = false;
  TNotifyEvent FOnChange;
  TNotifyEvent FOnChanging;
  bool FOwnsObject = false;
};

// The locale's collation of two Windows-1251 strings: negative, zero or
// positive. The user's locale decides; the C locale means the neutral order.
int AnsiCompareStr(const char* S1, int Len1, const char* S2, int Len2);
// The same, ignoring case.
int AnsiCompareText(const char* S1, int Len1, const char* S2, int Len2);

inline int AnsiCompareStr(const QByteArray& S1, const QByteArray& S2) {
  return AnsiCompareStr(S1.constData(), int(S1.size()), S2.constData(), int(S2.size()));
}
inline int AnsiCompareText(const QByteArray& S1, const QByteArray& S2) {
  return AnsiCompareText(S1.constData(), int(S1.size()), S2.constData(), int(S2.size()));
}

}  // namespace table
