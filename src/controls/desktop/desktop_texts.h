// The fixed texts of the desktop: window captions, header button glyphs and
// the assertion messages of the window manager, kept together so that
// translation finds them. Used by the desktop files only.
#pragma once

namespace controls::detail {

inline constexpr const char* kAlwaysOnTopCaption = "[AlwaysOnTop]";
inline constexpr const char* kEmptyCaption = "<empty>";
inline constexpr const char* kCloseGlyph = "x";
inline constexpr const char16_t* kMaximizeGlyph = u"\u25A2";
inline constexpr const char* kMinimizeGlyph = "_";
inline constexpr const char* kEllipsis = "...";

inline constexpr const char* kNoChildFrame = "Why should I create a no-child frame?";
inline constexpr const char* kEmptyFrame = "Why do u think I should show an empty frame?";
inline constexpr const char* kParentFormUndefined = "Parent Form is undefined";
inline constexpr const char* kSubscriptionActive = "Subscription to messages is already Active";
inline constexpr const char* kSubscriptionNotActive = "Subscription to messages is not Active yet";
inline constexpr const char* kSubscriptionStillActive = "Subscription to messages is still Active";
inline constexpr const char* kUnexpectedSender = "Unexpected Sender class type";
inline constexpr const char* kParentChanging = "Use TXmObject.Parent (SetParent) for Parent Changing";

}  // namespace controls::detail
