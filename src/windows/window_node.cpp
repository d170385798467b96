/*
 * Moves a window's placement between a TWindowPlacement and the child elements of its XML node.
 * Both directions use the layout mode to decide how much is handled, the size being common to all
 * modes. The writer leaves out a value that equals the default and the reader lays what it finds
 * over the placement it is given, so an omitted value mostly means "keep the caller's", not "reset
 * to the default".
 */
#include "windows/window_node.h"

#include "foundation/settings/settings_xml_forms.h"
#include "rtl/xml_document.h"
#include "table/xml_filters.h"

namespace windows {

int LayoutShiftX = 0;
int LayoutShiftY = 0;

namespace {

const QString kWnPositionNode = QStringLiteral("Position");
const QString kWnInstanceNode = QStringLiteral("Instance");
const QString kWnAlignAttr = QStringLiteral("align");
const QString kWnHeaderAttr = QStringLiteral("header");
const QString kWnTinyAttr = QStringLiteral("tiny");
const QString kWnMinimizedAttr = QStringLiteral("minimized");
const QString kWnMaximizedAttr = QStringLiteral("maximized");
const QString kWnLeftValue = QStringLiteral("left");
const QString kWnHideValue = QStringLiteral("hide");

}  // namespace

TWindowPlacement ReadWindowPlacement(const rtl::XmlNode& Window, TLayoutMode Mode, const TWindowPlacement& Present,
                                     const QRect* Container) {
  TWindowPlacement result = Present;
  const rtl::XmlNode position = Window.FirstChild(kWnPositionNode);
  // Leaves before the instance number is looked at, so "Instance" without "Position" has no effect
  // even in lmComplete.
  if (!position) return result;
  const bool full = Mode == lmComplete || Mode == lmLastUsed;
  if (full) {
    if (position.Attribute(kWnAlignAttr) == kWnLeftValue) result.HeaderLeft = true;
    if (position.Attribute(kWnHeaderAttr) == kWnHideValue) result.HeaderVisible = false;
    // Overwrites Present even when the attribute is absent, unlike alignment and visibility, which
    // change only when their marked value is found.
    result.HeaderTiny = position.BoolAttribute(kWnTinyAttr, false);
  }
  foundation::XmlReadBounds(position, result.Bounds, full, Container);
  // With neither attribute the state of Present stays; with both, minimized is tested first and
  // gives psNormal.
  if (full) {
    // A window saved minimized comes back restored: a desktop never opens
    // with windows the user has to find in their collapsed state.
    if (position.BoolAttribute(kWnMinimizedAttr, false))
      result.State = psNormal;
    else if (position.BoolAttribute(kWnMaximizedAttr, false))
      result.State = psMaximized;
  }
  if (Mode == lmComplete)
    result.InstanceIndex = table::XmlReadInteger(Window.FirstChild(kWnInstanceNode), result.InstanceIndex);
  return result;
}

void WriteWindowPlacement(const rtl::XmlNode& Window, TLayoutMode Mode, const TWindowPlacement& Placement) {
  const bool full = Mode == lmComplete || Mode == lmLastUsed;
  const rtl::XmlNode position = Window.AppendElement(kWnPositionNode);
  foundation::XmlWriteBounds(position, Placement.Bounds, full);
  if (full) {
    if (Placement.State == psMinimized)
      position.SetBoolAttribute(kWnMinimizedAttr, true);
    else if (Placement.State == psMaximized)
      position.SetBoolAttribute(kWnMaximizedAttr, true);
    if (!Placement.HeaderVisible) position.SetAttribute(kWnHeaderAttr, kWnHideValue);
    if (Placement.HeaderLeft) position.SetAttribute(kWnAlignAttr, kWnLeftValue);
    if (Placement.HeaderTiny) position.SetBoolAttribute(kWnTinyAttr, true);
  }
  // Zero is the default number and is not written; reading such a node keeps the number in
  // Present.
  if (Mode == lmComplete && Placement.InstanceIndex != 0)
    Window.AppendElement(kWnInstanceNode).SetText(QString::number(Placement.InstanceIndex));
}

}  // namespace windows
