// The program's desktop manager over the generic window manager: one board
// per supported market type, each with its always-on-top sheet and ordinary
// sheets; the limits of sheets and windows with their messages; the reuse of
// an open window for the same context; the numbering of windows that show
// the same thing; and the layouts of windows closed on a sheet, kept so that
// the next window of that kind opens as the last one was left.
//
// The main window creates one TMDIManager with itself as owner and
// implements IMDIManagerHost for it. While the status is not regular (a
// desktop is being loaded or closed) no window is reused, no layout is
// borrowed, numbers and kept layouts are not maintained and the limits apply
// without a message. The main window answers windows::IDesktopHost's
// window-manager questions from here: Desktop is the manager, DesktopRegular
// its status, BoardMarket a TRKBoard's market, SwitchToMarket, SheetDeleted
// IsDeletedLayer, DeleteSheet DeleteLayer, PopulateMoveToSheet
// PopulateMoveToLayerMenu. User-interface thread only.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "controls/desktop/mdi_board.h"
#include "controls/desktop/mdi_frame.h"
#include "controls/desktop/mdi_layer.h"
#include "controls/desktop/mdi_system.h"
#include "rtl/exceptions.h"
#include "rtl/xml_document.h"
#include "table_actions/market_type.h"
#include "windows/base_child.h"

class QMenu;
class QToolBar;
class QToolButton;
class QWidget;

namespace controls {
class TCustomImageList;
class TVyxContextAction;
}  // namespace controls
namespace table {
class IVyxContext;
}  // namespace table

namespace shell {

VYX_DECLARE_EXCEPTION(EInvalidCast, rtl::Exception)

enum TMDIStatus : uint8_t { mdiRegular, mdiLoading, mdiClosing };
enum TMDILoadMode : uint8_t { mdiNormal, mdiSkipExisting, mdiReplaceExisting };
// Declared with the manager; nothing here depends on it.
enum TFrameOrder : uint8_t { foLastCreated, foLastVisited };

inline constexpr int kMaxLayersPerBoard = 101;
inline constexpr int kMaxFramesPerLayer = 200;
inline constexpr int kMaxFramesPerApp = 2000;

using TGetBoardVisibleEvent = std::function<void(table::TVyxMarketType Market, bool& Visible)>;
using TStoreOnFrameClose = std::function<void(const rtl::XmlNode& Layout, windows::TfrBaseChild* Child)>;
using TOnAfterChildCopy = std::function<void(windows::TfrBaseChild* Child)>;

// What the manager asks of the main window.
class IMDIManagerHost {
public:
  virtual ~IMDIManagerHost() = default;
  // The context action with that code, or none.
  virtual controls::TVyxContextAction* FindContextAction(QObject* Owner, const QString& Code) = 0;
  // The image list of sheet icons.
  virtual controls::TCustomImageList* PageImages() = 0;
  // The main window's "GoToWindow" action.
  virtual QAction* GoToWindowAction() = 0;
  // The image list of window icons.
  virtual controls::TCustomImageList* Images() = 0;
  // The position on the sheets toolbar of the first sheet button.
  virtual int FirstSheetButtonIndex() = 0;
  // The stock and custom sheet-icon numbering of the sheet dialog.
  virtual int PageImagesCount() = 0;
  virtual int IndexToIcon(int Index) = 0;
  virtual int IconToIndex(int Icon) = 0;
  // The form the application's windows are created with as owner.
  virtual QWidget* MainForm() = 0;
  // A window template of the layout name and code (the templates storage),
  // or a null node.
  virtual rtl::XmlNode FindTemplate(const QString& LayoutName, const QString& LayoutCode) = 0;
  // The profile option "ShowLayerCaptions": sheet buttons with icons show their text too.
  virtual bool ShowLayerCaptions() = 0;
  // A loaded desktop sets the option.
  virtual void SetShowLayerCaptions(bool Value) = 0;
};

class TMDIManager;

class TRKBoard : public controls::TMDIBoard {
public:
  explicit TRKBoard(controls::TMDIPanel* Panel);

  table::TVyxMarketType Market() const { return fMarket; }
  void SetMarket(table::TVyxMarketType Value) { fMarket = Value; }
  // The raw board section kept for a board that is not shown.
  rtl::XmlNode Layout() const { return fLayout.DocumentElement(); }
  // Keeps a copy of Section (attributes and children) as the raw board section.
  void KeepLayout(const rtl::XmlNode& Section);
  TGetBoardVisibleEvent OnGetVisible;

  // True while the board holds at most 100 sheets; else false, with the
  // sheet-limit message when Warn and the manager is regular.
  bool CanAdd(bool Warn) override;
  void Clear() override;
  // Appends the default sheet (icon 0, a generated identifier) and makes it active.
  void Empty();
  bool Visible() const;

private:
  table::TVyxMarketType fMarket = table::mktAnything;
  rtl::XmlDocument fLayout;
};

class TRKLayer : public controls::TMDILayer {
public:
  TRKLayer(controls::TMDIPanel* Panel, const QString& Caption, const QUuid& LayerID, bool AutoID, int Icon);

  // The kept layouts of windows closed on this sheet, one element each.
  rtl::XmlNode Storage() const { return fStorage.DocumentElement(); }
  void Clear() override;

private:
  rtl::XmlDocument fStorage;
};

class TRKFrame : public controls::TMDIFrame {
  Q_OBJECT

public:
  using controls::TMDIFrame::TMDIFrame;
  // While regular, brings the frame's board and (ordinary) sheet forward first.
  void SetFocus() override;
};

// Makes the program's board, sheet and frame classes in the window manager.
class TRKFactory : public controls::TMDIFactory {
public:
  std::unique_ptr<controls::TMDIBoard> CreateBoard(controls::TMDIPanel* Panel) override;
  std::unique_ptr<controls::TMDILayer> CreateLayer(controls::TMDIPanel* Panel, const QString& Caption,
                                                   const QUuid& ID, bool AutoID, int Icon) override;
  controls::TMDIFrame* CreateFrame(QWidget* Owner) override;
};

// The "SheetConsts" text of Key, Default untranslated.
QString SheetText(const char* Key, const char* Default);

// The child window a frame holds, or none (also for no frame).
windows::TfrBaseChild* ChildOfFrame(const controls::TMDIFrame* Frame);

// A window caption without a leading instance number: after any leading
// blanks, "*", "[" and "{", digits or no-break spaces followed by " - " go.
QString CaptionWithoutInstance(const QString& Caption);

class TMDIManager : public controls::TMDISystem {
  Q_OBJECT

public:
  // Host: the owner's host interface (the main window); Desktop: the control
  // the boards fill; Markets: the program's supported market types, one
  // board each in enumeration order. Raises "Owner MUST implement
  // IMDIManagerHost" without a host. Toolbar (none allowed) carries one
  // button per ordinary sheet of the current board.
  TMDIManager(QObject* aOwner, IMDIManagerHost* Host, QWidget* Desktop, table::TVyxMarketTypes Markets,
              QToolBar* Toolbar = nullptr);
  ~TMDIManager() override;

  TMDIStatus Status() const { return fStatus; }
  IMDIManagerHost* Host() const { return fHost; }
  // Every open (shown) window frame, in the order of opening.
  const QList<controls::TMDIFrame*>& Frames() const { return fFrames; }

  TGetBoardVisibleEvent OnGetBoardVisible;
  TStoreOnFrameClose StoreOnFrameClose;
  TOnAfterChildCopy OnAfterChildCopy;

  // Closes every window and every sheet of every board.
  void Clear();
  // Gives every board a default sheet and activates the first visible board.
  void Empty();
  // Sheets with a given identifier that were removed, as upper-case
  // "{GUID}" texts compared exactly; Clear empties the list.
  bool IsDeletedLayer(const QString& ID) const;
  const QStringList& DeletedLayers() const { return fDeletedLayers; }
  // Closes the sheet's windows and removes it; a board left with only its
  // always-on-top sheet gets a new default sheet.
  void DeleteLayer(controls::TMDILayer* Layer);
  void SwitchToMarket(table::TVyxMarketType Market);
  // Directions 0 next, 1 previous, 2 first, 3 last, 4 back.
  void ChooseLayer(int Direction);
  bool CanChooseLayer(int Direction);

  bool CanOpenChild(windows::TBaseChildClass Clazz, bool OnActiveLayer, controls::TMDILayer*& Layer);
  bool CanMoveChild(controls::TMDILayer* Layer);
  // Moves the frame to Layer (none: a new sheet from AppendLayer at the end
  // of the active board); true when it went onto the always-on-top or the
  // active sheet, and then has the focus.
  bool MoveToLayer(controls::TMDIFrame* Frame, controls::TMDILayer* Layer);
  // A new sheet from the sheet editor at Position of Board (the end for
  // Position below 0), or none when the board is full or the user cancels.
  virtual controls::TMDILayer* AppendLayer(controls::TMDIBoard* Board, int Position);
  // The window list for the active sheet; on OK the chosen window is activated.
  void SelectFrameClick();
  // The window's "Move To Sheet" menu: one radio entry per ordinary sheet of
  // the active board, a separator and the entry that moves it to a new sheet.
  void PopulateMoveToLayerMenu(QMenu* Menu, controls::TMDIFrame* Frame);
  // The window menu: the always-on-top windows, then those of the active
  // sheet, at most ten, then "other windows" or the main window's
  // "GoToWindow" action (both trigger that action).
  void PopulateLayerFramesMenu(QMenu* Menu);
  void SelectFrame(controls::TMDIFrame* Frame);
  // The new child window, or none when nothing new was opened (an open one
  // was activated, or there is no room). The caller shows it.
  windows::TfrBaseChild* AppendChild(windows::TBaseChildClass Clazz, table::IVyxContext* Context,
                                     const rtl::XmlNode& Layout, bool ForceNew);
  // Opens a copy of the active child window and shows it.
  windows::TfrBaseChild* CopyChild();
  // Closes every window showing that view, from the last opened to the first.
  void FailViews(int64_t ViewID);
  void UpdateChildren();
  void LowResources();
  // Rebuilds the sheet buttons of the current board.
  void UpdateLayers();
  // The button of a sheet of the current board; none for sheet 0.
  QToolButton* SheetButton(int Layer) const;
  // Alt+1 .. Alt+9: activates that sheet of the active board when it exists.
  bool DialogKey(int Key, Qt::KeyboardModifiers Shift);

  // The status for the whole of a load or close; no curtain panel is shown here.
  void BeginCurtain(TMDIStatus Status);
  void EndCurtain();

  // While loading, the board and sheet being filled.
  TRKBoard* ActiveBoard() const;
  TRKLayer* ActiveLayer() const;
  void SetLoadingIndexes(int Board, int Layer) {
    fLoadingBoard = Board;
    fLoadingLayer = Layer;
  }
  // The child window whose frame is its sheet's active one on the active sheet.
  windows::TfrBaseChild* ActiveChild() const;
  controls::TAlphaColor Color() const;
  void SetColor(controls::TAlphaColor Value);

  void HandleEvent(const controls::TMDIEvent& Event) override;

  // Writes every board, sheet and window into Target: one "Board" element
  // per board, the "Board" attribute and "DeletedLayers".
  void Save(const rtl::XmlNode& Target);
  // Rebuilds boards, sheets and windows from Source. mdiNormal takes Source
  // as the whole desktop (the caller cleared the desktop before); the other
  // modes add its sheets to the current desktop, a sheet whose identifier is
  // already there being skipped or emptied and refilled. A window that fails
  // to restore is dropped; rtl::EAbort ends the load. Snapping and its
  // KeepInside option are off while loading and restored on every exit.
  void Load(const rtl::XmlNode& Source, TMDILoadMode Mode);
  // The windows the running load announced and how many it has gone through.
  int LoadTotal() const { return fLoadTotal; }
  int LoadPosition() const { return fLoadPosition; }

protected:
  // The information message of a limit, with one Close button.
  virtual void ShowLimitMessage(const QString& Text, const QString& Details);

  friend class TRKBoard;

private:
  void ActivateBoard(int Index);
  void FrameOpenedOrClosed(const controls::TMDIEvent& Event, bool Opened);
  void RenumberInstances(windows::TfrBaseChild* Child, bool Opened);
  rtl::XmlNode FindKept(const TRKLayer* Layer, const QString& Name, const QString& Code) const;
  // Writes the layout of a twin window (same name and code) on Layer into Target.
  bool BorrowTwinLayout(const controls::TMDILayer* Layer, const windows::TfrBaseChild* Except,
                        const QString& Name, const QString& Code, const rtl::XmlNode& Target);
  // The last-used layout for a new window on Layer, or a null node.
  rtl::XmlNode SeekLayout(TRKLayer* Layer, windows::TfrBaseChild* Child, rtl::XmlDocument& Scratch);
  windows::TfrBaseChild* FindOpenChild(windows::TBaseChildClass Clazz, table::IVyxContext* Context) const;
  bool LayerHasRoom(const controls::TMDILayer* Layer) const;
  void SwitchButtons(int Board);
  void AddButton(int Layer);
  void RemoveButton(int Layer);
  void RenewButton(int Layer);
  void RenewHints();
  // Persistence helpers.
  void SaveBoard(TRKBoard* Board, const rtl::XmlNode& Element);
  void SaveFrames(TRKLayer* Layer, const rtl::XmlNode& Element);
  void LoadBoard(int Board, const rtl::XmlNode& Section, TMDILoadMode Mode, bool& Continue);
  void LoadFrames(TRKLayer* Layer, const rtl::XmlNode& Element, bool& Continue);
  void LoadFrame(TRKBoard* Board, TRKLayer* Layer, const rtl::XmlNode& Node, bool& Continue);

  TMDIStatus fStatus = mdiRegular;
  IMDIManagerHost* fHost = nullptr;
  QPointer<QWidget> fDesktop;
  QPointer<QToolBar> fToolbar;
  // The toolbar action of each sheet's button, by sheet index (slot 0 empty).
  QList<QPointer<QAction>> fButtons;
  QList<controls::TMDIFrame*> fFrames;
  bool fIsChildCopying = false;
  bool fCurtainUp = false;
  QStringList fDeletedLayers;  // sorted, case-sensitive
  int fCurrentBoard = -1;
  int fLoadingBoard = 0;
  int fLoadingLayer = 0;
  int fLoadTotal = 0;
  int fLoadPosition = 0;
};

}  // namespace shell
