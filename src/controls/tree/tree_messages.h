// Both directions of the talk between the tree model and its view. Model to
// view: message objects (one class per kind of news) that the model hands to
// its OnSendMessage hook, and the message manager through which a view
// subscribes to them by class. View to model: the numbered input records and
// the routines that fill one and hand it to the model's dispatch.
// User-interface thread only; every message is delivered inside the call that sends it.
#pragma once

#include "controls/tree/tree_node.h"
#include "controls/tree/tree_types.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

namespace rtl { class TPersistent; }

namespace controls {

// ---- Messages from the model to the view -------------------------------------

class TMessageBase {
public:
  virtual ~TMessageBase() = default;
};

template <class T>
class TMessage : public TMessageBase {
public:
  explicit TMessage(const T& AValue) : fValue(AValue) {}
  const T& Value() const { return fValue; }

private:
  T fValue;
};

class TAddColumnMessage : public TMessageBase {};
// Value: index of the changed column.
class TUpdateColumnMessage : public TMessage<uint32_t> {
public:
  using TMessage::TMessage;
};
// Value: the display position the removed column had.
class TRemoveColumnMessage : public TMessage<uint32_t> {
public:
  using TMessage::TMessage;
};
class TClearColumnsMessage : public TMessageBase {};
class TUpdateHeaderMessage : public TMessageBase {};
class TUpdateGridTreeMessage : public TMessageBase {};
class TInvalidateTreeMessage : public TMessageBase {};
// Value: the rectangle to repaint, in client coordinates.
class TInvalidateTreeNodeRectMessage : public TMessage<TRect> {
public:
  using TMessage::TMessage;
};
class TUpdateRowHeigthMessage : public TMessageBase {};

// Sent without disposal: the sender reads Width back after the call.
class TGetTextWidthMessage : public TMessage<QString> {
public:
  explicit TGetTextWidthMessage(const QString& AValue) : TMessage(AValue) {}
  float Width() const { return fWidth; }
  void SetWidth(float Value) {
    if (fWidth != Value) fWidth = Value;
  }

private:
  float fWidth = 0;
};

class TStructureChangedMessage : public TMessageBase {
public:
  TStructureChangedMessage(PVirtualNode Node, TChangeReason Reason) : fNode(Node), fReason(Reason) {}
  PVirtualNode Node() const { return fNode; }
  TChangeReason Reason() const { return fReason; }

private:
  PVirtualNode fNode;
  TChangeReason fReason;
};

class TToggleMessage : public TMessageBase {
public:
  explicit TToggleMessage(PVirtualNode Node) : fNode(Node) {}
  PVirtualNode Node() const { return fNode; }

private:
  PVirtualNode fNode;
};

class TFocusChangedMessage : public TMessageBase {
public:
  TFocusChangedMessage(PVirtualNode Node, TColumnIndex Column) : fNode(Node), fColumn(Column) {}
  PVirtualNode Node() const { return fNode; }
  TColumnIndex Column() const { return fColumn; }

private:
  PVirtualNode fNode;
  TColumnIndex fColumn;
};

class TFocusChangingMessage : public TMessageBase {
public:
  TFocusChangingMessage(PVirtualNode OldNode, PVirtualNode NewNode, TColumnIndex OldColumn, TColumnIndex NewColumn)
      : fOldNode(OldNode), fNewNode(NewNode), fOldColumn(OldColumn), fNewColumn(NewColumn) {}
  PVirtualNode OldNode() const { return fOldNode; }
  PVirtualNode NewNode() const { return fNewNode; }
  TColumnIndex OldColumn() const { return fOldColumn; }
  TColumnIndex NewColumn() const { return fNewColumn; }

private:
  PVirtualNode fOldNode;
  PVirtualNode fNewNode;
  TColumnIndex fOldColumn;
  TColumnIndex fNewColumn;
};

// The model's hook for every message it sends. The message lives for the call
// only and the handler never frees it: Dispose is true when it ends with the
// call, false when the sender keeps it and reads the view's answer back.
using TSendMessageEvent = std::function<void(const rtl::TPersistent* Sender, TMessageBase& Message, bool Dispose)>;

// Delivers a message to the subscribers of its exact class, in order of
// subscription; a message handed over is freed after the call, also when a
// subscriber raises. A subscriber may unsubscribe itself or others while a
// message is delivered; those removed are not called any more.
class TMessageManager {
public:
  using TListener = std::function<void(const rtl::TPersistent* Sender, TMessageBase& Message)>;

  int64_t SubscribeToMessage(std::type_index MessageClass, TListener Listener);
  template <class M>
  int64_t SubscribeToMessage(TListener Listener) {
    return SubscribeToMessage(std::type_index(typeid(M)), std::move(Listener));
  }
  void Unsubscribe(std::type_index MessageClass, int64_t Id);
  template <class M>
  void Unsubscribe(int64_t Id) {
    Unsubscribe(std::type_index(typeid(M)), Id);
  }

  void SendMessage(const rtl::TPersistent* Sender, TMessageBase& Message);
  void SendMessage(const rtl::TPersistent* Sender, std::unique_ptr<TMessageBase> Message) {
    if (Message) SendMessage(Sender, *Message);
  }

private:
  struct TSubscription {
    int64_t Id;
    TListener Listener;
  };
  std::map<std::type_index, std::vector<TSubscription>> fSubscriptions;
  int64_t fLastId = 0;
};

// ---- Input records from the view to the model --------------------------------

inline constexpr uint32_t kMsgSize = 5;
inline constexpr uint32_t kMsgKeyDown = 256;
inline constexpr uint32_t kMsgHScroll = 276;
inline constexpr uint32_t kMsgVScroll = 277;
inline constexpr uint32_t kMsgLeftButtonDown = 516;
inline constexpr uint32_t kMsgMouseWheel = 45123;

inline constexpr int16_t kScrollThumbTrack = 5;
inline constexpr int16_t kScrollEndScroll = 8;

struct TWMMouseMessage {
  uint32_t Msg;
  TShiftState Shift;
  int32_t XPos;
  int32_t YPos;
  int64_t Result;
};

struct TWMScrollMessage {
  uint32_t Msg;
  int16_t ScrollCode;
  int16_t Pos;
  int64_t Result;
};

struct TWMKey {
  uint32_t Msg;
  TShiftState Shift;
  uint16_t Key;       // virtual key code
  char16_t KeyChar;
  int64_t Result;
};

struct TCMMouseWheel {
  uint32_t Msg;
  TShiftState Shift;
  int16_t WheelDelta;
  int64_t Result;
};

struct TWMSize {
  uint32_t Msg;
  uint16_t Width;
  uint16_t Height;
  int64_t Result;
};

// What receives input records: the tree model. Each Dispatch looks at Msg and
// runs the handler for that number; numbers it does not handle are ignored
// and leave Result as it came.
class TInputMessageTarget {
public:
  virtual ~TInputMessageTarget() = default;
  virtual void Dispatch(TWMMouseMessage& Message) {}
  virtual void Dispatch(TWMScrollMessage& Message) {}
  virtual void Dispatch(TWMKey& Message) {}
  virtual void Dispatch(TCMMouseWheel& Message) {}
  virtual void Dispatch(TWMSize& Message) {}
};

// The routines the view calls; each does nothing for a nil target and hands
// the record, with Result 0, to the target's dispatch.
// X and Y are rounded up to whole pixels.
void DispatchMouseMessage(TInputMessageTarget* Target, uint32_t Msg, TShiftState Shift, float X, float Y);
// Handled: the record's Result came back non-zero.
void DispatchWheelMessage(TInputMessageTarget* Target, uint32_t Msg, TShiftState Shift, int WheelDelta,
                          bool& Handled);
// Position is rounded to the nearest pixel, halves to even, and limited to the
// 16-bit range of the record. Any scroll code but thumb track (5) and end of
// scrolling (8) is followed by a second dispatch of the record with code 8.
void DispatchScrollMessage(TInputMessageTarget* Target, uint32_t Msg, int16_t ScrollCode, double Position);
void DispatchKeyMessage(TInputMessageTarget* Target, uint32_t Msg, TShiftState Shift, uint16_t Key, char16_t KeyChar);
void DispatchSizeMessage(TInputMessageTarget* Target, uint32_t Msg, uint16_t Width, uint16_t Height);

}  // namespace controls
