// Quietening the controls of a transaction dialog or frame that is being
// destroyed. Its lookups let go of their lists, its edits reformat on losing
// the focus and its frames finalise while the parts of the owner that set
// their handlers are already gone; the dialog and frame bases call this at
// the start of their own destruction, so that none of that reaches a handler.
// User-interface thread only.
#pragma once

class QWidget;

namespace transactions {

// Drops every event handler of our own edit controls inside Owner (lookups,
// number edits, grey check boxes) and disconnects every signal of a widget
// inside Owner from Owner itself. Controls inside child windows count too.
void QuietenChildren(QWidget* Owner);

}  // namespace transactions
