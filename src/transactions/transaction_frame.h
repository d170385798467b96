// The base of every element frame of a transaction dialog
// (TfrmBaseTransaction): its answers to the dialog's notifications, which
// descendants override, the way it finds its dialog, the passing of its
// enabled state to its controls, and closing the gap it leaves when it is
// hidden or shrinks (ArrangeFrames, with the top and bottom anchors that our
// forms keep as a property of each control). User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>

#include "forms/base_form.h"
#include "transactions/transaction_dialog.h"

namespace transactions {

enum TRequireValue : uint8_t { rvAny, rvNotNull, rvNotNullOrZero };

// Anchors of a control within its container: a control anchored to the
// bottom keeps its distance to the container's bottom. Without a stored
// value a control is anchored to the top only.
enum TAnchorKind : uint8_t { akTop = 1, akBottom = 2 };
void SetControlAnchors(QWidget* Control, unsigned Anchors);
unsigned ControlAnchors(const QWidget* Control);
// Alignment of a control: ArrangeFrames moves only controls aligned to
// nothing or to the top. Without a stored value a control is aligned to nothing.
enum TControlAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
void SetControlAlign(QWidget* Control, TControlAlign Align);
TControlAlign ControlAlign(const QWidget* Control);

// Moves up the visible controls below C within C's container and returns the
// distance: the space to the next control below (CheckHorizontal: only
// controls overlapping C horizontally count), or Shift when above 0, never
// closer than 12 units to the lowest control above the first moved one.
int ArrangeFrames(QWidget* C, bool CheckHorizontal, int Shift);

class TfrmBaseTransaction : public forms::TfrBase {
  Q_OBJECT

public:
  explicit TfrmBaseTransaction(QWidget* Parent = nullptr);
  ~TfrmBaseTransaction() override;

  // The transaction dialog that holds the frame. Raises "Transaction Element
  // frame (%s: %s) is only allowed on TdlgBaseTransaction class descendants"
  // when there is none.
  TdlgBaseTransaction* Dialog() const;
  // The same without raising: nullptr when there is none.
  TdlgBaseTransaction* FindDialog() const;

  TRequireValue RequireValue() const { return fRequireValue; }
  void SetRequireValue(TRequireValue Value) { fRequireValue = Value; }
  bool FrameEnabled() const { return fFrameEnabled; }
  void SetFrameEnabled(bool Value);
  bool ClearDisabled() const { return fClearDisabled; }
  void SetClearDisabled(bool Value);
  bool IsActionClient() const { return fIsActionClient; }
  void SetIsActionClient(bool Value) { fIsActionClient = Value; }
  // True between InitializeControls and FinalizeControls of an action client.
  bool RegisteredAsActionClient() const { return fRegisteredAsActionClient; }

  // Enables or disables the frame and, unless its dialog is executing a
  // transaction, every control inside it (read-only plain edits excepted).
  void SetEnabled(bool Value);

  // Hides the frame and moves the frames below into its place.
  void HideAndAdjustRest();
  // Closes the gap of a frame that shrank by Shift (or, with Shift 0 or
  // below, of a frame about to be hidden) in every container up to the form
  // or StopAtParent.
  void ResizeAndAdjustRest(int Shift, QWidget* StopAtParent);

  // ---- Protocol steps, with the code that calls each
  virtual void InitializeColors() {}
  virtual void UpdateEnabledState(bool) {}
  virtual QWidget* LayoutParent() const { return parentWidget(); }
  virtual void BeforeDisplayParams() {}                          // 12
  virtual void DisplayParams(table::TVyxParams*) {}              // 4
  virtual void AfterDisplayParams() {}                           // 6
  virtual void FinalizeControls();                               // 2
  virtual void GatherParams(table::TVyxParams*) {}               // 3
  virtual void InitializeControls();                             // 1
  virtual void FrameChanged(TfrmBaseTransaction*, QObject*) {}   // 5
  virtual void SettingsChanged() { InitializeColors(); }         // 10
  virtual void SetupFocus() {}                                   // 11
  virtual bool InputAccepted() { return true; }                  // 7
  virtual bool Validate(table::TVyxParams*) { return true; }     // 8
  virtual bool CanShow() { return true; }                        // 9
  // The dialog's idle step, for frames that are action clients.
  virtual void InitiateAction() {}

private:
  TRequireValue fRequireValue = rvAny;
  bool fFrameEnabled = true;
  bool fClearDisabled = true;
  bool fIsActionClient = false;
  bool fRegisteredAsActionClient = false;
};

}  // namespace transactions
