// The position and holding previews (TReportPreviews) as the panel of the
// report entry dialog. InstallReportPreviews makes every report entry dialog
// built afterwards host them in its extended layout; the dialog's registration
// calls it when the reports module is created. Tests may put a panel of their
// own in its place.
// User-interface thread only.
#pragma once

#include <QLabel>
#include <QString>
#include <memory>

#include "admin/report_entry.h"
#include "admin/report_previews.h"
#include "rtl/format.h"

namespace admin {

class TReportPreviewPanel : public IReportPreviewPanel {
public:
  TReportPreviewPanel(IReportPreviewHost& Host, QWidget* pnAddons) : fPreviews(Host, pnAddons) {}

  void Build() override { fPreviews.Build(); }
  void Refresh() override { fPreviews.Refresh(); }
  bool Built() const override { return fPreviews.Built(); }
  void UpdatePreviews() override { fPreviews.UpdatePreviews(); }
  void RefreshSumViews() override { fPreviews.RefreshSumViews(); }
  void AdjustPanelWidths() override { fPreviews.AdjustPanelWidths(); }
  void SetCaptions(const QString& Positions, const QString& Holdings) override {
    if (fPreviews.lbPositions()) fPreviews.lbPositions()->setText(Positions);
    if (fPreviews.lbHoldings()) fPreviews.lbHoldings()->setText(Holdings);
  }
  void FormatAddonsText(int Limit) override {
    QLabel* text = fPreviews.AddonsText();
    if (text && text->text().contains(QStringLiteral("%d"))) text->setText(rtl::Format(text->text(), Limit));
  }

  TReportPreviews& Previews() { return fPreviews; }

private:
  TReportPreviews fPreviews;
};

inline void InstallReportPreviews() {
  ReportPreviewPanelFactory() = [](IReportPreviewHost& Host,
                                   QWidget* pnAddons) -> std::unique_ptr<IReportPreviewPanel> {
    return std::make_unique<TReportPreviewPanel>(Host, pnAddons);
  };
}

}  // namespace admin
