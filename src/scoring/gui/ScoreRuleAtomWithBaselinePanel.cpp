/*
 * Places a condition editor above a plot of the condition's smoothed baseline values, with two
 * draggable threshold lines, a shaded band between them and a zero line. The condition is the
 * shared state: editor changes redraw the lines, a dragged line writes its level back through the
 * editor's setters, and the smoothing width is written into the condition under the editor's lock.
 * "View Band" analyses the baseline file for the chosen channel behind a progress dialog and
 * stores the result in the condition. SetAtom reloads the baseline copy, the smoothing width and
 * the lines from the condition; the constructor calls it before handing over the channel names.
 */
#include "scoring/gui/ScoreRuleAtomWithBaselinePanel.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/util/Utf8String.h"
#include "core/widgets/WidgetEvents.h"
#include "platform/modal/ModalSeam.h"
#include "plot/pgl/pglAxis.h"
#include "plot/pgl/pglGLCanvas.h"
#include "plot/pgl/pglMouseToolBar.h"
#include "plot/pgl/pglTimePlot.h"
#include "plot/widgets/cpHighTimeAxis.h"
#include "scoring/BaselineAnalysis.h"
#include "scoring/ScoreRuleAtom.h"
#include "scoring/gui/BaselineProgressDialog.h"
#include "scoring/gui/ScoreRuleAtomPanel.h"

namespace {

// Depths: the band behind the curve, the threshold lines in front.
constexpr float kLineDepth = 2.0f;
// The zero line lies between the band behind and the threshold lines in front.
constexpr float kZeroDepth = 0.5f;
constexpr double kBandDepth = -1.0;

// Red at a quarter opacity, so the curve stays visible through the band.
const pglColor kBandColour(1, 0, 0, 0.25f);

}  // namespace

ScoreRuleAtomWithBaselinePanel::ScoreRuleAtomWithBaselinePanel(wxWindow* parent, ScoreRuleAtom* atom,
                                                               const wxString* channelNames, int channelCount,
                                                               const wxString& name, const wxPoint& position,
                                                               const wxSize& size)
    : wxPanel(parent, wxID_ANY, position, size, wxTAB_TRAVERSAL, name),
      highLine_(pglPoint(0, 0, kLineDepth, 0)),
      lowLine_(pglPoint(0, 0, kLineDepth, 0)),
      band_(0.0, 0.0, kBandDepth),
      zeroLine_(pglPoint(0, 0, kZeroDepth, 0)) {
  zeroLine_.SetAxis(0);
  // Both threshold lines share one style; their ids tell them apart and this panel receives their
  // notices.
  for (auto [line, id] : {std::pair{&highLine_, ID_HIGH_LINE}, std::pair{&lowLine_, ID_LOW_LINE}}) {
    line->SetColor(pglColor::Red);
    line->SetId(id);
    line->SetAxis(0);
    line->SetLineWidth(2.0);
    line->SetNotifyHandler(this);
  }
  curve_.SetColor(pglColor::Black);
  zeroLine_.SetColor(pglColor::Black);
  band_.SetColor(kBandColour);
  // Only the threshold lines are picked: a picking pass over a day's curve
  // on every mouse move would cost more than it is worth.
  curve_.SetSelectable(false);
  zeroLine_.SetSelectable(false);

  plot_ = new pgl_wxTimePlot(this, "pgl_wxTimePlot");
  plot_->GetToolBar()->SetHandlersColor(pglColor(0, 0, 0, 0.5f));
  pgl_wxGLCanvas* canvas = plot_->GetCanvas();
  canvas->SetClearColor(pglColor::White);
  plot_->GetTimeAxis()->SetMode(0);
  plot_->GetValueAxis()->ShowUnits(false);
  plot_->GetValueAxis()->Refresh();
  // The zoom tools, autoscaling and "Save JPG" stay on the canvas's menu.
  plot_->GetToolBar()->Hide();
  plot_->Layout();
  plot_->SetYLabel("Value");
  for (pglRenderableObject* object :
       std::initializer_list<pglRenderableObject*>{&highLine_, &lowLine_, &zeroLine_, &curve_, &band_}) {
    // The drawables are members added by address, so the root group must let go of them before
    // they are destroyed.
    canvas->GetRootGroup()->Add(object);
    canvas->PostChangeEvent();
  }

  atomPanel_ = new ScoreRuleAtomPanel(this, "ScoreRuleAtomPanel");
  viewBand_ =
      new wxButton(this, ID_VIEW_BAND, "View Band", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
  // The width runs from 1 to kMaxSmoothingWidth and starts at 1.
  smoothing_ = new wxSpinCtrl(this, ID_SMOOTHING, "1", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                              kMaxSmoothingWidth, 1, "wxSpinCtrl");
  auto* controls = new wxBoxSizer(wxHORIZONTAL);
  controls->Add(viewBand_, 0, 0, 0);
  controls->Add(new wxStaticText(this, wxID_ANY, "Filter:", wxDefaultPosition, wxDefaultSize, 0, "staticText"), 0,
                wxALL | wxALIGN_CENTER_VERTICAL, 2);
  controls->Add(smoothing_, 0, 0, 0);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(atomPanel_, 0, wxEXPAND | wxALL, 0);
  column->Add(controls, 0, 0, 0);
  column->Add(plot_, 1, wxEXPAND, 0);
  plot_->SetMinSize(wxSize(-1, 160));
  SetSizer(column);
  // Tab reads the condition from the top: its fields, then the plot below.
  plot_->MoveAfterInTabOrder(smoothing_);

  viewBand_->Bind(wxEVT_BUTTON, &ScoreRuleAtomWithBaselinePanel::OnViewBand, this);
  // Any edit in the condition editor, a threshold or otherwise, moves the lines and band to the
  // condition's values.
  jex::widgets::BindFrom(this, wxEVT_COMMAND_VALUE_CHANGED, atomPanel_,
                         [this](wxCommandEvent&) { UpdateThresholdLines(); });
  for (pglMovableConstantLine* line : {&lowLine_, &highLine_})
    jex::widgets::BindFrom(this, wxEVT_COMMAND_VALUE_CHANGED, line, [this, line](wxCommandEvent&) { OnLineMoved(*line); });
  // The plot's own notices stop here.
  Bind(wxEVT_COMMAND_VALUE_CHANGED, &ScoreRuleAtomWithBaselinePanel::Ignore, this, pgl_wxTimePlot::kWindowId);
  smoothing_->Bind(wxEVT_SPINCTRL, &ScoreRuleAtomWithBaselinePanel::OnSmoothing, this);

  // The names come after the condition, and SetChannelNames re-shows its channel, so the channel
  // choice is right once both are set.
  SetAtom(atom);
  atomPanel_->SetChannelNames(channelNames, channelCount);
}

ScoreRuleAtomWithBaselinePanel::~ScoreRuleAtomWithBaselinePanel() {
  // The plot's canvas and mouse tools refer to the drawables, which are
  // members: they go first.
  plot_->GetCanvas()->GetRootGroup()->Clear();
  // Runs after the root group is cleared, so the canvas no longer refers to the member drawables.
  DestroyChildren();
}

void ScoreRuleAtomWithBaselinePanel::SetAtom(ScoreRuleAtom* atom) {
  atomPanel_->SetAtom(atom);
  if (atom) {
    baseline_ = atom->GetBaselineValues();
    // A stored width outside 1 to the maximum is shown at the nearest bound, and ApplySmoothing
    // then writes that bound back: a width of 0 becomes 1.
    smoothing_->SetValue(std::clamp(atom->GetSmoothingWidth(), 1, kMaxSmoothingWidth));
  } else {
    // With no condition the curve is empty, and FitView shows 0 to 1.
    baseline_.Clear();
  }
  viewBand_->Enable(atom != nullptr);
  ApplySmoothing();
  UpdateThresholdLines();
}

ScoreRuleAtom* ScoreRuleAtomWithBaselinePanel::GetAtom() const { return atomPanel_->GetAtom(); }

void ScoreRuleAtomWithBaselinePanel::SetBaselineFile(const wxString& path) { atomPanel_->SetBaselineFile(path); }

void ScoreRuleAtomWithBaselinePanel::SetEditLock(cpMutex* lock) { atomPanel_->SetEditLock(lock); }

void ScoreRuleAtomWithBaselinePanel::UpdateThresholdLines() {
  const ScoreRuleAtom* atom = GetAtom();
  // Without a condition both lines and the band sit at 0.
  const double low = atom ? atom->GetLowThreshold() : 0.0;
  const double high = atom ? atom->GetHighThreshold() : 0.0;
  // Placed without a notice: only the user's drags report.
  highLine_.SetPositionPoint(pglPoint(0, static_cast<float>(high), kLineDepth, 0));
  lowLine_.SetPositionPoint(pglPoint(0, static_cast<float>(low), kLineDepth, 0));
  band_.SetRange(low, high);
  plot_->GetCanvas()->Refresh(false);
}

void ScoreRuleAtomWithBaselinePanel::ApplySmoothing() {
  const int width = smoothing_->GetValue();
  ScoreRuleAtom* atom = GetAtom();
  // The condition is written, under the lock, only when the width differs, so showing a condition
  // leaves its stored width as it is.
  if (atom && atom->GetSmoothingWidth() != width) {
    cpMutexLocker locker(atomPanel_->GetEditLock());
    atom->SetSmoothingWidth(width);
  }
  smoothed_ = SmoothBaselineValues(baseline_, width);
  // Each sample is placed kBaselineWindowSeconds after the one before it.
  curve_.SetData(smoothed_, kBaselineWindowSeconds);
  FitView();
}

void ScoreRuleAtomWithBaselinePanel::FitView() {
  const uint32_t n = smoothed_.GetCount();
  double lo = 0.0, hi = 0.0;  // the zero line is always in view
  for (uint32_t i = 0; i < n; ++i) {
    const double v = smoothed_.Get(i).re;
    // Non-finite samples are left out of the range.
    if (!std::isfinite(v)) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // Thresholds near the values are shown too; far ones would flatten the curve.
  double reach = std::max(hi - lo, 1.0);
  if (const ScoreRuleAtom* atom = GetAtom()) {
    for (double t : {static_cast<double>(atom->GetLowThreshold()), static_cast<double>(atom->GetHighThreshold())}) {
      if (std::isfinite(t) && t >= lo - 2 * reach && t <= hi + 2 * reach) {
        lo = std::min(lo, t);
        hi = std::max(hi, t);
      }
    }
  }
  // A flat range, such as all-zero values with no threshold in reach, becomes 0 to 1.
  if (hi - lo < 1e-9) hi = lo + 1.0;
  // Ten percent of the span on each side: 0 to 1 is shown as -0.1 to 1.1.
  const double margin = 0.1 * (hi - lo);
  // The x range ends at the last sample; fewer than two samples still give one window's width, so
  // the range is never empty.
  const double last = kBaselineWindowSeconds * static_cast<double>(std::max<uint32_t>(n, 2) - 1);
  pgl_wxGLCanvas* canvas = plot_->GetCanvas();
  canvas->GetViewport()->SetRange(0.0, last, lo - margin, hi + margin);
  // The axes follow at once: the change notice waits for the window to be
  // idle, which a window busy painting may not be for long.
  plot_->UpdateAxes();
  canvas->PostChangeEvent();
  canvas->Refresh(false);
}

void ScoreRuleAtomWithBaselinePanel::AnalyzeBaseline() {
  ScoreRuleAtom* atom = GetAtom();
  if (!atom) return;
  BaselineAnalysis result;
  std::string error;
  bool analysed = false, cancelled = false;
  {
    // The progress dialog is scoped to this block, so it is gone before any message box opens.
    BaselineProgressDialog progress(this);
    analysed = ::AnalyzeBaseline(jex::utf8::FromWx(atomPanel_->GetBaselineFile()),
                                 jex::utf8::FromWx(atomPanel_->GetChannelName()), *atom, &result, &error,
                                 [&](int64_t elapsed, int64_t total) { return progress.Report(elapsed, total); });
    cancelled = progress.Cancelled();
  }
  if (cancelled) return;  // the condition and its view stay as they were
  if (!analysed) {
    jex::modal::MessageBox(jex::utf8::ToWx(error), "View Band", wxOK | wxICON_EXCLAMATION, this);
    return;
  }
  // The new values replace the panel's copy, are stored in the condition under the edit lock, and
  // are then smoothed and redrawn.
  baseline_ = std::move(result.values);
  atomPanel_->SetBaselineValues(baseline_);
  ApplySmoothing();
  UpdateThresholdLines();
}

void ScoreRuleAtomWithBaselinePanel::OnViewBand(wxCommandEvent&) { AnalyzeBaseline(); }

void ScoreRuleAtomWithBaselinePanel::OnLineMoved(pglMovableConstantLine& line) {
  // The level is the line's y position.
  const double level = line.GetPosition().y;
  if (&line == &lowLine_)
    atomPanel_->SetThreshLow(level);
  else
    atomPanel_->SetThreshHigh(level);
  // The lines snap to what the condition now holds, and the band follows.
  UpdateThresholdLines();
}

void ScoreRuleAtomWithBaselinePanel::OnSmoothing(wxCommandEvent&) { ApplySmoothing(); }
