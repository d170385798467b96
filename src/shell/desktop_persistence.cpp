// TMDIManager's half of the desktop document: where the boards, sheets and
// window nodes stand in the section, in which order, and what a load does
// around them. Each window writes and reads its own node.
#include <QLocale>
#include <QRegularExpression>
#include <QWidget>
#include <algorithm>

#include "controls/actions/context_action.h"
#include "foundation/rights/access_manager.h"
#include "foundation/text/translator.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "shell/desktop_manager.h"
#include "shell/desktop_persistence.h"
#include "shell/sheet_icons.h"
#include "table_actions/context.h"

namespace shell {

namespace {

const QString kBoard = QStringLiteral("Board");
const QString kSheets = QStringLiteral("Sheets");
const QString kSheet = QStringLiteral("Sheet");
const QString kTopOne = QStringLiteral("TopOne");
const QString kGlobal = QStringLiteral("Global");
const QString kActive = QStringLiteral("Active");
const QString kDeletedLayers = QStringLiteral("DeletedLayers");

// Progress caps: what one list, one board and the sheets of one board may
// announce, whatever a document claims.
constexpr int kProgressPerList = 200;
constexpr int kProgressPerBoard = 2000;

QString PersistedDefaultSheetName() {
  return foundation::Translator().Translate(QStringLiteral("Consts"), QStringLiteral("DefaultSheetName"),
                                            QStringLiteral("Default"));
}

// Sheet identifiers are written and listed as upper-case braced GUID text;
// QUuid prints lower case.
QString PersistedGuidText(const QUuid& ID) { return ID.toString(QUuid::WithBraces).toUpper(); }

QString MarketText(table::TVyxMarketType Market) {
  QString name = table::MarketTypeName(Market);
  if (name.startsWith(QLatin1String("mkt"))) name.remove(0, 3);
  return name;
}

table::TVyxMarketType ReadMarket(const rtl::XmlNode& Section) {
  const QString text = Section.Attribute(QStringLiteral("Market"));
  table::TVyxMarketType market = table::mktAnything;
  if (text.isEmpty() || !table::MarketTypeFromName(QStringLiteral("mkt") + text, market)) return table::mktAnything;
  return market;
}

int CappedCount(const rtl::XmlNode& Element) { return Element ? std::min(Element.ElementCount(), kProgressPerList) : 0; }

int SectionFrameCount(const rtl::XmlNode& Section) {
  int total = CappedCount(Section.FirstChild(kTopOne)) + CappedCount(Section.FirstChild(kGlobal));
  int sheets = 0;
  for (const rtl::XmlNode& sheet : Section.FirstChild(kSheets).Elements(kSheet)) {
    if (++sheets > kMaxLayersPerBoard) break;
    total += CappedCount(sheet);
  }
  return std::min(total, kProgressPerBoard);
}

bool IsAsciiName(const QString& Name) {
  return std::all_of(Name.cbegin(), Name.cend(), [](QChar C) { return C.unicode() < 0x80; });
}

// Parts of a document kept as they came (the layouts of closed windows, the
// section of a hidden board) are written back into files whose encoding may
// have no character for a name the outside document used, and one such name
// would fail the whole desktop's save. Every name we write is ASCII, so a copy
// keeps elements and attributes of ASCII names, their texts, and nothing else.
void AppendWritableCopy(const rtl::XmlNode& Parent, const rtl::XmlNode& Source) {
  if (!IsAsciiName(Source.Name())) return;
  const rtl::XmlNode copy = Parent.AppendElement(Source.Name());
  for (const QString& name : Source.AttributeNames())
    if (IsAsciiName(name)) copy.SetAttribute(name, Source.Attribute(name));
  for (const rtl::XmlNode& child : Source.ChildNodes()) {
    switch (child.Kind()) {
      case rtl::XmlNodeKind::Element: AppendWritableCopy(copy, child); break;
      case rtl::XmlNodeKind::Text: copy.AppendText(child.Text()); break;
      case rtl::XmlNodeKind::CData: copy.AppendCData(child.Text()); break;
      default: break;
    }
  }
}

bool IsSingleBoardForm(const rtl::XmlNode& Source) {
  return Source.FirstChild(kGlobal) || Source.FirstChild(kSheets) || !Source.FirstChild(kBoard);
}

}  // namespace

QString SheetNameKey(const QString& Caption) {
  static const QRegularExpression runs(QStringLiteral("[ \\x{00A0}]+"));
  QString key = Caption;
  key.replace(runs, QStringLiteral(" "));
  return QLocale().toLower(key);
}

QString UniqueSheetName(const TRKBoard& Board, const QString& Name) {
  const auto taken = [&Board](const QString& Caption) {
    const QString key = SheetNameKey(Caption);
    for (int i = 0; i < Board.Count(); ++i)
      if (SheetNameKey(Board.GetItem(i)->Caption()) == key) return true;
    return false;
  };
  if (!taken(Name)) return Name;
  for (int n = 1;; ++n) {
    const QString candidate = rtl::Format("%s (%d)", Name, n);
    if (!taken(candidate)) return candidate;
  }
}

void TRKBoard::KeepLayout(const rtl::XmlNode& Section) {
  fLayout = rtl::XmlDocument(QStringLiteral("Board"));
  const rtl::XmlNode root = fLayout.DocumentElement();
  for (const QString& name : Section.AttributeNames())
    if (IsAsciiName(name)) root.SetAttribute(name, Section.Attribute(name));
  for (const rtl::XmlNode& child : Section.Elements()) AppendWritableCopy(root, child);
}

// ---- Saving ---------------------------------------------------------------------------

void TMDIManager::Save(const rtl::XmlNode& Target) {
  for (int i = 0; i < Count(); ++i) SaveBoard(static_cast<TRKBoard*>(GetItem(i)), Target.AppendElement(kBoard));
  Target.SetIntAttribute(kBoard, Active());
  while (Target.RemoveChild(kDeletedLayers)) {
  }
  if (fDeletedLayers.isEmpty()) return;
  const rtl::XmlNode deleted = Target.AppendElement(kDeletedLayers);
  for (const QString& id : fDeletedLayers) deleted.AppendElement(QStringLiteral("ID")).SetText(id);
}

void TMDIManager::SaveBoard(TRKBoard* Board, const rtl::XmlNode& Element) {
  // The market names the board only where there is more than one to choose.
  if (Count() > 1 && Board->Market() != table::mktAnything)
    Element.SetAttribute(QStringLiteral("Market"), MarketText(Board->Market()));
  if (!Board->Visible()) {
    const rtl::XmlNode kept = Board->Layout();
    if (!kept) return;
    for (const rtl::XmlNode& child : kept.ChildNodes()) Element.AppendCopy(child);
    if (kept.HasAttribute(kActive)) Element.SetAttribute(kActive, kept.Attribute(kActive));
    return;
  }
  const rtl::XmlNode sheets = Element.EnsureElement(kSheets);
  sheets.SetBoolAttribute(QStringLiteral("ShowLayerCaptions"), fHost->ShowLayerCaptions());
  for (int i = 1; i < Board->Count(); ++i) {
    auto* layer = static_cast<TRKLayer*>(Board->GetItem(i));
    const rtl::XmlNode sheet = sheets.AppendElement(kSheet);
    sheet.SetAttribute(QStringLiteral("Name"), layer->Caption());
    if (!layer->AutoID()) sheet.SetAttribute(QStringLiteral("ID"), PersistedGuidText(layer->LayerID()));
    if (layer->FileName().isEmpty()) sheet.SetIntAttribute(QStringLiteral("Icon"), layer->Icon());
    else sheet.SetAttribute(QStringLiteral("FileName"), layer->FileName());
    SaveFrames(layer, sheet);
  }
  SaveFrames(static_cast<TRKLayer*>(Board->GetItem(0)), Element.EnsureElement(kTopOne));
  Element.SetIntAttribute(kActive, Board->Active() - 1);
}

void TMDIManager::SaveFrames(TRKLayer* Layer, const rtl::XmlNode& Element) {
  // Least recently used first: loaded in document order, the most recently
  // used window ends up on top again.
  for (int i = Layer->Count() - 1; i >= 0; --i) {
    TfrBaseChild* child = ChildOfFrame(Layer->GetMRU(i));
    if (child == nullptr) continue;
    const QString name = child->ChildClass()->LayoutName();
    if (name.isEmpty()) continue;
    child->SaveLayout(Element.AppendElement(name), windows::lmComplete);
  }
  for (const rtl::XmlNode& kept : Layer->Storage().Elements()) Element.AppendCopy(kept);
}

// ---- Loading --------------------------------------------------------------------------

void TMDIManager::Load(const rtl::XmlNode& Source, TMDILoadMode Mode) {
  if (!Source) return;
  bool proceed = true;
  const bool snapping = Snapping().Switch(false);
  const bool keepInside = Snapping().KeepInside();
  Snapping().SetKeepInside(false);
  const bool single = IsSingleBoardForm(Source);
  fLoadPosition = 0;
  fLoadTotal = 0;
  if (single) {
    fLoadTotal = SectionFrameCount(Source);
  } else {
    for (const rtl::XmlNode& section : Source.Elements(kBoard)) fLoadTotal += SectionFrameCount(section);
  }
  BeginCurtain(mdiLoading);
  {
    const rtl::ScopeGuard restore([this, snapping, keepInside] {
      EndCurtain();
      Snapping().SetKeepInside(keepInside);
      Snapping().Switch(snapping);
    });
    SetActive(-1);

    if (Mode == mdiNormal) {
      fDeletedLayers.clear();
      for (const rtl::XmlNode& id : Source.FirstChild(kDeletedLayers).Elements(QStringLiteral("ID"))) {
        const QString text = id.Text().trimmed().toUpper();
        const auto it = std::lower_bound(fDeletedLayers.begin(), fDeletedLayers.end(), text);
        if (!text.isEmpty() && (it == fDeletedLayers.end() || *it != text)) fDeletedLayers.insert(it, text);
      }
    }
    for (int i = 0; i < Count(); ++i) {
      auto* board = static_cast<TRKBoard*>(GetItem(i));
      if (QWidget* panel = board->Panel()) panel->hide();
      if (const rtl::XmlNode kept = board->Layout()) kept.Clear();
    }

    if (single) {
      // The older form: the element itself is one board's section.
      int target = 0;
      for (int i = 0; i < Count(); ++i)
        if (static_cast<TRKBoard*>(GetItem(i))->Visible()) {
          target = i;
          break;
        }
      if (Count() > 0) LoadBoard(target, Source, Mode, proceed);
      if (Mode == mdiNormal)
        for (int i = 0; i < Count(); ++i) {
          auto* board = static_cast<TRKBoard*>(GetItem(i));
          if (board->Count() < 2) board->Empty();
        }
    } else {
      for (const rtl::XmlNode& section : Source.Elements(kBoard)) {
        if (!proceed) break;
        const table::TVyxMarketType market = ReadMarket(section);
        int target = -1;
        if (Count() == 1 || market == table::mktAnything) {
          target = Count() > 0 ? 0 : -1;
        } else {
          for (int i = 0; i < Count() && target < 0; ++i)
            if (static_cast<TRKBoard*>(GetItem(i))->Market() == market) target = i;
        }
        if (target < 0) continue;
        LoadBoard(target, section, Mode, proceed);
      }
      // A whole desktop that names fewer boards than there are leaves none
      // without an ordinary sheet: windows would have nowhere to open.
      if (Mode == mdiNormal)
        for (int i = 0; i < Count(); ++i) {
          auto* board = static_cast<TRKBoard*>(GetItem(i));
          if (board->Visible() && board->Count() < 2) board->Empty();
        }
    }
  }
  ActivateBoard(Source.IntAttribute(kBoard, -1));
}

void TMDIManager::LoadBoard(int Index, const rtl::XmlNode& Section, TMDILoadMode Mode, bool& Continue) {
  auto* board = static_cast<TRKBoard*>(GetItem(Index));
  QWidget* panel = board->Panel();
  if (panel) panel->show();
  const rtl::ScopeGuard hide([panel] {
    if (panel) panel->hide();
  });
  if (!board->Visible()) {
    board->KeepLayout(Section);
    return;
  }
  board->SetActive(0);
  SetLoadingIndexes(Index, 0);
  rtl::XmlNode top = Section.FirstChild(kTopOne);
  if (!top) top = Section.FirstChild(kGlobal);
  if (top) LoadFrames(static_cast<TRKLayer*>(board->GetItem(0)), top, Continue);

  int active = board->Count() - 1;
  if (const rtl::XmlNode sheets = Section.FirstChild(kSheets)) {
    if (Mode == mdiNormal)
      fHost->SetShowLayerCaptions(sheets.BoolAttribute(QStringLiteral("ShowLayerCaptions"), fHost->ShowLayerCaptions()));
    for (const rtl::XmlNode& element : sheets.Elements(kSheet)) {
      if (!Continue || !board->CanAdd(false)) break;
      QString name = element.Attribute(QStringLiteral("Name"));
      if (name.trimmed().isEmpty()) name = PersistedDefaultSheetName();
      QString fileName = element.Attribute(QStringLiteral("FileName"));
      int icon = -1;
      if (!fileName.isEmpty()) {
        try {
          icon = LoadSheetIcon(fHost, fileName);
        } catch (const std::exception&) {
          // An unreadable icon costs the sheet its icon, not its windows.
          icon = -1;
          fileName.clear();
        }
      } else {
        icon = element.IntAttribute(QStringLiteral("Icon"), -1);
      }
      const QString id = element.Attribute(QStringLiteral("ID"));
      const int found = id.isEmpty() ? -1 : board->IndexOfLayerId(id);
      if (found > 0) active = found - 1;
      TRKLayer* layer = nullptr;
      if (Mode == mdiNormal || found <= 0) {
        layer = static_cast<TRKLayer*>(board->Append(UniqueSheetName(*board, name), icon, id));
        layer->SetFileName(fileName);
      } else if (Mode == mdiReplaceExisting) {
        layer = static_cast<TRKLayer*>(board->GetItem(found));
        // The sheet's windows leave the list of open windows before they go:
        // a sheet cleared with its windows reports none of them closed.
        QList<controls::TMDIFrame*> own;
        for (controls::TMDIFrame* frame : fFrames)
          if (frame->Layer() == layer) own << frame;
        fFrames.removeIf([layer](controls::TMDIFrame* Frame) { return Frame->Layer() == layer; });
        qDeleteAll(own);
        layer->Clear();
      } else {
        continue;
      }
      QWidget* sheetPanel = layer->Panel();
      if (sheetPanel) sheetPanel->show();
      const rtl::ScopeGuard hideSheet([sheetPanel] {
        if (sheetPanel) sheetPanel->hide();
      });
      SetLoadingIndexes(Index, board->IndexOf(layer));
      LoadFrames(layer, element, Continue);
    }
  }
  if (board->Count() < 2) board->Append(PersistedDefaultSheetName(), 0, QString());

  int value = active;
  if (const rtl::XmlNode child = Section.FirstChild(kActive)) {
    bool ok = false;
    const int read = child.Text().trimmed().toInt(&ok);
    if (ok) value = read;
  } else {
    value = Section.IntAttribute(kActive, active);
  }
  if (value < 0 || value >= board->Count() - 1) value = 0;
  board->SetActive(value + 1);
  controls::TMDILayer* shown = board->GetItem(value + 1);
  controls::TMDILayer* topLayer = board->GetItem(0);
  if (shown->Count() == 0 && topLayer->Count() > 0) topLayer->GetItem(0)->SetFocus();
}

void TMDIManager::LoadFrames(TRKLayer* Layer, const rtl::XmlNode& Element, bool& Continue) {
  auto* board = static_cast<TRKBoard*>(Layer->Owner());
  for (const rtl::XmlNode& node : Element.Elements()) {
    if (!Continue) break;
    ++fLoadPosition;
    LoadFrame(board, Layer, node, Continue);
  }
}

void TMDIManager::LoadFrame(TRKBoard* Board, TRKLayer* Layer, const rtl::XmlNode& Node, bool& Continue) {
  if (Node.Attribute(QStringLiteral("Closed")) == QLatin1String("1")) {
    AppendWritableCopy(Layer->Storage(), Node);
    return;
  }
  const windows::TChildFactory factory = TfrBaseChild::GetChildFactory(Node.Name());
  if (factory == nullptr) return;
  TfrBaseChild* child = nullptr;
  try {
    const QString code = Node.Attribute(QStringLiteral("Code"));
    rtl::Ref<table::IVyxContext> context;
    if (!code.isEmpty()) {
      controls::TVyxContextAction* action = fHost->FindContextAction(fHost->MainForm(), code);
      if (action == nullptr) return;
      table::TVyxMarketTypes markets;
      if (Board->Market() <= 16) markets.Include(Board->Market());
      // A saved window comes back when the user's rights allow its action on
      // the board's market; order methods take no part in it, so the action's
      // own are passed (an order book window's action carries its book's).
      if (!foundation::AccessManager().Accessible(action, markets, action->OrderMethods())) return;
      context = action->Prepare();
    }
    const windows::TBaseChildClass clazz = factory->GetChildClass(code);
    if (clazz == nullptr) return;
    if (!context && clazz->Behaviour().Contains(windows::cbContextRequired)) return;
    child = AppendChild(clazz, context.get(), Node, true);
    if (child) child->Display();
  } catch (const rtl::EAbort&) {
    if (child) delete child->Frame();
    Continue = false;
  } catch (const std::exception&) {
    // One window that cannot be restored costs that window only; the rest
    // of the desktop still loads.
    if (child) delete child->Frame();
  }
}

}  // namespace shell
