// The condition editor with its baseline view: the condition editor above a
// "View Band" button, a smoothing width and an OpenGL time plot. "View Band"
// analyses the baseline recording's channel of the condition's name in
// 2-second windows (BaselineAnalysis) and draws the condition's value over
// time, with a red line at each threshold and a translucent red band between
// them. Dragging a line sets that threshold.
//
// The values of the last analysis are kept in the condition, so showing it
// again redraws them with its own smoothing width.
#pragma once

#include <wx/panel.h>

#include "core/dsp/ComplexArray.h"
#include "plot/pgl/pglMouseTools.h"
#include "plot/pgl/pglPlotObjects.h"

class ScoreRuleAtom;
class ScoreRuleAtomPanel;
class cpMutex;
class pgl_wxTimePlot;
class wxButton;
class wxSpinCtrl;

class ScoreRuleAtomWithBaselinePanel : public wxPanel {
 public:
  enum ControlId {
    ID_VIEW_BAND = 0,
    ID_SMOOTHING = 2,
    ID_LOW_LINE = 6,
    ID_HIGH_LINE = 7,
  };
  static constexpr int kMaxSmoothingWidth = 10000;

  ScoreRuleAtomWithBaselinePanel(wxWindow* parent, ScoreRuleAtom* atom, const wxString* channelNames, int channelCount,
                                 const wxString& name = "ScoreRuleAtomWithBaselinePanel",
                                 const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ~ScoreRuleAtomWithBaselinePanel() override;

  // Shows a condition (not owned; null: none) with its stored baseline values.
  void SetAtom(ScoreRuleAtom* atom);
  ScoreRuleAtom* GetAtom() const;
  void SetBaselineFile(const wxString& path);
  // The lock the condition is changed under (see ScoreRuleAtomPanel).
  void SetEditLock(cpMutex* lock);

  // "View Band": analyses the baseline with a progress dialog. A baseline
  // that cannot be analysed is reported and changes nothing.
  void AnalyzeBaseline();
  // The lines and the band follow the condition's thresholds.
  void UpdateThresholdLines();
  // The condition's smoothing width becomes the control's; the curve is
  // rebuilt from the smoothed values and the view fitted.
  void ApplySmoothing();
  // Fits the view to the curve and the thresholds near it.
  void FitView();

  ScoreRuleAtomPanel* GetAtomPanel() const { return atomPanel_; }
  pgl_wxTimePlot* GetPlot() const { return plot_; }
  wxButton* GetViewBandButton() const { return viewBand_; }
  wxSpinCtrl* GetSmoothingCtrl() const { return smoothing_; }
  pglMovableConstantLine& GetLowLine() { return lowLine_; }
  pglMovableConstantLine& GetHighLine() { return highLine_; }
  pglHorizontalBand& GetBand() { return band_; }
  pglGradientLine& GetCurve() { return curve_; }
  const ComplexArray& GetBaselineValues() const { return baseline_; }
  const ComplexArray& GetSmoothedValues() const { return smoothed_; }

 private:
  void OnViewBand(wxCommandEvent& event);
  void OnLineMoved(pglMovableConstantLine& line);
  void OnSmoothing(wxCommandEvent& event);
  void Ignore(wxCommandEvent&) {}

  ScoreRuleAtomPanel* atomPanel_ = nullptr;
  ComplexArray baseline_;
  ComplexArray smoothed_;
  pglMovableConstantLine highLine_;
  pglMovableConstantLine lowLine_;
  pglHorizontalBand band_;
  pgl_wxTimePlot* plot_ = nullptr;
  pglGradientLine curve_;
  pglConstantLine zeroLine_;
  wxButton* viewBand_ = nullptr;
  wxSpinCtrl* smoothing_ = nullptr;
};
