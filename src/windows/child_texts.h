// The fixed texts of the desktop windows' base: the caption menu's items, the
// caption's instance number and the registry's errors, kept together so that
// translation finds them. Used by base_child.cpp only.
#pragma once

namespace windows::detail {

inline constexpr const char* kNewWindowText = "&New Window";
inline constexpr const char* kMoveToSheetText = "Move To Sheet";
inline constexpr const char* kAlwaysOnTopText = "On &Top of All Sheets";
inline constexpr const char* kWindowHeaderText = "Window Header";
inline constexpr const char* kCaptionTopText = "Top";
inline constexpr const char* kCaptionLeftText = "Left";
inline constexpr const char* kCaptionHideText = "Hide";
inline constexpr const char* kCaptionTinyText = "Tiny";
inline constexpr const char* kCloseWindowText = "&Close";

inline constexpr const char* kInstanceCaption = "%s: %d";
inline constexpr const char* kFactoryNotFound = "Factory for %s not found";
inline constexpr const char* kFactoryCodeNotFound = "Factory info with code %s not found";

}  // namespace windows::detail
