// Collections of 64-bit bit masks matched against a flag word: the transaction
// dialogs use them to decide, from a board's order-method word, whether a
// board or a field applies. A collection matches when every mask matches.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace foundation {

enum TMaskMode : uint8_t { mmAnyBitSet, mmAllBitsSet, mmNoneBitSet };

class TMasks;

class TMask {
public:
  explicit TMask(TMasks* Collection) : fCollection(Collection) {}

  int64_t Flags() const { return fFlags; }
  void SetFlags(int64_t Value);
  TMaskMode Mode() const { return fMode; }
  void SetMode(TMaskMode Value);

  bool Match(int64_t Value) const;

private:
  TMasks* fCollection;
  int64_t fFlags = 0;
  TMaskMode fMode = mmAnyBitSet;
};

// A change made outside BeginUpdate/EndUpdate is announced at once; changes
// inside a bracket are announced once, when the outermost bracket closes.
// Every announcement raises OnUpdate after the collection's own handling.
class TMasks {
public:
  using TNotifyEvent = std::function<void(TMasks& Sender)>;

  TMasks() = default;
  TMasks(const TMasks&) = delete;
  TMasks& operator=(const TMasks&) = delete;

  TMask* Add(int64_t Flags, TMaskMode Mode);
  // Only a non-empty collection whose every mask matches.
  bool Match(int64_t Value) const;

  int Count() const { return static_cast<int>(fItems.size()); }
  TMask* GetItem(int Index) const;
  void Delete(int Index);
  void Clear();

  void BeginUpdate() { ++fUpdateCount; }
  void EndUpdate();

  TNotifyEvent OnUpdate;

protected:
  // Item is the mask that changed, or none when the whole collection did.
  virtual void Update(TMask* Item);

private:
  friend class TMask;
  void Changed(TMask* Item);

  std::vector<std::unique_ptr<TMask>> fItems;
  int fUpdateCount = 0;
};

}  // namespace foundation
