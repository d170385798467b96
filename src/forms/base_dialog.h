// The base of every dialog (TdlgBase) and its OK/Cancel variant. A dialog
// belongs to the active modal form or the main form, and a dialog that
// stores its position keeps its bounds in the "Dialogs" element of the user's
// desktop document: restored at its first show, saved when it is destroyed
// or when the desktop is saved. Placements that lie mostly off-screen or were
// saved while the main form was on another display are not used; a second
// dialog of the same placement key opens 24 pixels right of and below the
// first. User-interface thread only.
#pragma once

#include "forms/base_form.h"
#include "rtl/xml_document.h"

#include <QRect>
#include <optional>

class QPushButton;

namespace forms {

class TdlgBase : public TfmBase {
  Q_OBJECT

public:
  TdlgBase();
  ~TdlgBase() override;

  // Whether the dialog remembers its bounds; false here.
  virtual bool StoresPosition() const { return false; }
  // The name the bounds are stored under; the class name here.
  virtual QString PlacementKey() const;
  // Whether the dialog may be used in an offline session; false here.
  virtual bool CanWorkOffline() const { return false; }

  TFormPosition DesignedPosition() const { return fDesignedPosition; }
  bool AlreadyShown() const { return fAlreadyShown; }

  // Restores the stored placement; false when there is none to use.
  bool LoadPlacement();
  void SavePlacement();

  // Checks the Index-th radio button among the group's direct children;
  // with CheckEnabled disabled buttons are passed over. Focus follows when it
  // was inside the group.
  static void SetRadioGroupItemIndex(QWidget* RadioGroup, int Index, bool CheckEnabled);

protected:
  void AfterConstruction() override;
  void PrepareShow() override;

private:
  void SavePlacementAs(const QString& Key);

  TFormPosition fDesignedPosition = TFormPosition::Designed;
  bool fAlreadyShown = false;
  // What destruction needs of the virtual answers, taken once created.
  bool fStoresPositionCached = false;
  QString fPlacementKeyCached;
};

class TdlgBaseOkCancel : public TdlgBase {
  Q_OBJECT

public:
  TdlgBaseOkCancel();

  QPushButton* OkButton() const { return fOk; }
  QPushButton* CancelButtonControl() const { return fCancel; }

protected:
  void resizeEvent(QResizeEvent* Event) override;

private:
  QPushButton* fOk;
  QPushButton* fCancel;
};

// The stored placement of a dialog: Left, Top, Width, Height.
struct TDialogPlacement {
  int x, y, w, h;
};

// Takes a copy of Element's child "Dialogs" as the current placement store
// (none when absent); with a null element, clears the store.
void SetDialogsNode(const rtl::XmlNode& Element);
// Saves every open dialog that stores its position, then replaces Element's
// child "Dialogs" by a copy of the current store, when both exist.
void SaveDialogPlacements(const rtl::XmlNode& Element);
// The current "Dialogs" element; null when there is none.
rtl::XmlNode CurrentDialogsNode();
// The "Dialog" element of a placement key, where a dialog keeps its own
// settings beside its placement; created (with the store) when asked.
rtl::XmlNode DialogSettingsNode(const QString& Key, bool Create);

// The placement a dialog would take from the store or from an open dialog of
// the same key; nothing when there is none that may be used.
std::optional<TDialogPlacement> ReadPlacement(TdlgBase* Dialog);
// Cascades P past open dialogs of the same key and sets the bounds when
// more than a quarter of the dialog lands on a work area.
bool ApplyPlacement(TDialogPlacement P, TdlgBase* Dialog);
// Within a pixel of the centre of R.
bool IsCentredOn(const QWidget* Dialog, const QRect& R);

}  // namespace forms
