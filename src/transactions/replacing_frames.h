// What the price and quantity frames ask of the frames that can take the
// place of a typed price or quantity: an order value, a yield, the
// weighted-average price and the counterparty's price. The price and
// quantity frames find them on their dialog (FindFrame) through these
// interfaces, so that whichever frame class offers one is heard; a dialog
// without such a frame simply leaves the price and quantity to the user.
#pragma once

#include <QPointer>
#include <QWidget>

namespace transactions {

// An order value entered instead of a price, a quantity or both.
class IOrderValueFrame {
public:
  // Whether a value may be entered together with a typed price (quantity).
  virtual bool CompatibleWithPrice() const = 0;
  virtual bool CompatibleWithQty() const = 0;
  // Whether the frame's edit holds a valid value.
  virtual bool HoldsValidValue() const = 0;

protected:
  ~IOrderValueFrame() = default;
};

// A yield from which the price is computed.
class IYieldFrame {
public:
  virtual bool HoldsValidYield() const = 0;

protected:
  ~IYieldFrame() = default;
};

// The box that enters the order at the weighted-average price.
class IWaPriceFrame {
public:
  virtual bool PriceBoxChecked() const = 0;

protected:
  ~IWaPriceFrame() = default;
};

// The box that takes the counterparty's price.
class IByCpPriceFrame {
public:
  virtual bool PriceBoxChecked() const = 0;

protected:
  ~IByCpPriceFrame() = default;
};

// A frame found once on the dialog and held while it lives: a frame
// destroyed before the frame that links to it reads as absent.
template <class I>
class TFrameLink {
public:
  void Set(I* Frame) {
    fFrame = Frame;
    fWidget = dynamic_cast<QWidget*>(Frame);
  }
  void Reset() { Set(nullptr); }
  I* Get() const { return fWidget ? fFrame : nullptr; }
  explicit operator bool() const { return Get() != nullptr; }
  I* operator->() const { return Get(); }
  bool Is(const QObject* Frame) const { return Frame != nullptr && fWidget.data() == Frame; }

private:
  I* fFrame = nullptr;
  QPointer<QWidget> fWidget;
};

}  // namespace transactions
