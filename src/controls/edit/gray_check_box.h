// A check box with a third, grayed state that only the program sets: the
// user's clicks and keys go from grayed to checked and then between checked
// and unchecked. The grayed look is the style's "no change" indicator.
// Setting any state fires the change event exactly when the box changes
// (setting grayed always fires it once). User-interface thread only.
#pragma once

#include <QCheckBox>
#include <QString>
#include <cstdint>
#include <functional>

namespace controls {

enum TCheckBoxState : uint8_t { cbUnchecked, cbChecked, cbGrayed };

class TCustomCheckBoxGray : public QCheckBox {
public:
  using TNotifyEvent = std::function<void(TCustomCheckBoxGray* Sender)>;

  explicit TCustomCheckBoxGray(QWidget* Parent = nullptr);

  TCheckBoxState State() const { return fState; }
  void SetState(TCheckBoxState Value);
  // Style lookups of the unchecked and checked looks (empty: the ordinary
  // check box) and of the grayed look.
  const QString& StyleName() const { return fLookupStyle; }
  void SetStyleName(const QString& Value);
  const QString& StyleNameGray() const { return fLookupStyleGray; }
  void SetStyleNameGray(const QString& Value);
  // The look in force: StyleNameGray while grayed, else StyleName or the
  // ordinary check box style.
  QString StyleLookup() const;

  TNotifyEvent OnChange;

protected:
  void nextCheckState() override;
  void paintEvent(QPaintEvent* Event) override;

private:
  QString fLookupStyle;
  QString fLookupStyleGray;
  TCheckBoxState fState = cbUnchecked;
};

class TZarelCheckBox : public TCustomCheckBoxGray {
public:
  using TCustomCheckBoxGray::TCustomCheckBoxGray;
};

}  // namespace controls
