#include "controls/tree/tree_messages.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace controls {

namespace {

// A value beyond the record's 16 bits is held at the nearest end rather than
// wrapped: a wrapped thumb position would throw the view to the other end.
int16_t ToInt16(double Value) {
  if (std::isnan(Value)) return 0;
  const double limited = std::clamp(Value, double(std::numeric_limits<int16_t>::min()),
                                    double(std::numeric_limits<int16_t>::max()));
  return static_cast<int16_t>(limited);
}

int32_t CeilToInt32(float Value) {
  if (std::isnan(Value)) return 0;
  const double up = std::ceil(double(Value));
  return static_cast<int32_t>(std::clamp(up, double(std::numeric_limits<int32_t>::min()),
                                         double(std::numeric_limits<int32_t>::max())));
}

}  // namespace

// ---- TMessageManager ----------------------------------------------------------

int64_t TMessageManager::SubscribeToMessage(std::type_index MessageClass, TListener Listener) {
  const int64_t id = ++fLastId;
  fSubscriptions[MessageClass].push_back(TSubscription{id, std::move(Listener)});
  return id;
}

void TMessageManager::Unsubscribe(std::type_index MessageClass, int64_t Id) {
  auto found = fSubscriptions.find(MessageClass);
  if (found == fSubscriptions.end()) return;
  auto& list = found->second;
  list.erase(std::remove_if(list.begin(), list.end(), [Id](const TSubscription& s) { return s.Id == Id; }),
             list.end());
}

void TMessageManager::SendMessage(const rtl::TPersistent* Sender, TMessageBase& Message) {
  const std::type_index messageClass(typeid(Message));
  auto found = fSubscriptions.find(messageClass);
  if (found == fSubscriptions.end()) return;
  // Listeners may subscribe or unsubscribe while we deliver: walk the ids
  // taken before the first call and look each one up again.
  std::vector<int64_t> ids;
  ids.reserve(found->second.size());
  for (const TSubscription& s : found->second) ids.push_back(s.Id);
  for (int64_t id : ids) {
    auto& list = fSubscriptions[messageClass];
    auto it = std::find_if(list.begin(), list.end(), [id](const TSubscription& s) { return s.Id == id; });
    if (it == list.end()) continue;
    TListener listener = it->Listener;  // a copy: the listener may remove itself
    listener(Sender, Message);
  }
}

// ---- Dispatch of input records -------------------------------------------------

void DispatchMouseMessage(TInputMessageTarget* Target, uint32_t Msg, TShiftState Shift, float X, float Y) {
  if (!Target) return;
  TWMMouseMessage message{Msg, Shift, CeilToInt32(X), CeilToInt32(Y), 0};
  Target->Dispatch(message);
}

void DispatchWheelMessage(TInputMessageTarget* Target, uint32_t Msg, TShiftState Shift, int WheelDelta,
                          bool& Handled) {
  if (!Target) return;
  TCMMouseWheel message{Msg, Shift, ToInt16(WheelDelta), 0};
  Target->Dispatch(message);
  Handled = message.Result != 0;
}

void DispatchScrollMessage(TInputMessageTarget* Target, uint32_t Msg, int16_t ScrollCode, double Position) {
  if (!Target) return;
  // nearbyint rounds halves to even in the default rounding mode.
  TWMScrollMessage message{Msg, ScrollCode, ToInt16(std::nearbyint(Position)), 0};
  Target->Dispatch(message);
  if (ScrollCode != kScrollThumbTrack && ScrollCode != kScrollEndScroll) {
    message.ScrollCode = kScrollEndScroll;
    Target->Dispatch(message);
  }
}

void DispatchKeyMessage(TInputMessageTarget* Target, uint32_t Msg, TShiftState Shift, uint16_t Key, char16_t KeyChar) {
  if (!Target) return;
  TWMKey message{Msg, Shift, Key, KeyChar, 0};
  Target->Dispatch(message);
}

void DispatchSizeMessage(TInputMessageTarget* Target, uint32_t Msg, uint16_t Width, uint16_t Height) {
  if (!Target) return;
  TWMSize message{Msg, Width, Height, 0};
  Target->Dispatch(message);
}

}  // namespace controls
