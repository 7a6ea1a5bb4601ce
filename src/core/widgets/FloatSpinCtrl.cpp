#include "core/widgets/FloatSpinCtrl.h"

#include <cmath>

#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "core/widgets/GuiUtil.h"
#include "core/widgets/NativeSizes.h"
#include "core/widgets/WidgetEvents.h"

namespace {

constexpr int kTextId = 0;
constexpr int kSpinId = 1;
// The spin button's own position is never used, only its clicks: each step
// is refused (see Step), so the position stays in the middle of its range
// and the button never stops at an end.
constexpr int kSpinRange = 1000000;

}  // namespace

wxFloatSpinCtrl::wxFloatSpinCtrl(wxWindow* parent, wxWindowID id, double minimum, double maximum, double increment,
                                 const wxString& format, const wxString& name)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name),
      min_(minimum),
      max_(maximum),
      increment_(increment),
      format_(format) {
  text_ = new wxTextCtrl(this, kTextId, "0.000", wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxTE_PROCESS_ENTER,
                         wxDefaultValidator, "text");
  shown_ = jex::widgets::ShownText(text_, text_->GetValue());
  // The button at the toolkit's own size: given less than its theme needs,
  // GTK squeezes its parts below their minimum and complains.
  spin_ = new wxSpinButton(this, kSpinId, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS,
                           "wxSpinButton");
  // One stop for the keyboard: the text (Tab never stops on the arrows).
  spin_->DisableFocusFromKeyboard();
  spin_->SetRange(-kSpinRange, kSpinRange);
  spin_->SetValue(0);
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(text_, 0, wxEXPAND | wxALL, 1);
  sizer->Add(spin_, 0, wxEXPAND | wxALL, 1);
  SetSizer(sizer);
  text_->Bind(wxEVT_KILL_FOCUS, &wxFloatSpinCtrl::OnKillFocus, this);
  text_->Bind(wxEVT_CHAR_HOOK, &wxFloatSpinCtrl::OnCharHook, this);
  using jex::widgets::BindFrom;
  const auto onEnter = [this](wxCommandEvent& event) { OnTextEnter(event); };
  BindFrom(this, wxEVT_TEXT_ENTER, text_, onEnter);
  BindFrom(this, wxEVT_COMMAND_ENTER, text_, onEnter);
  BindFrom(this, wxEVT_TEXT, text_, [this](wxCommandEvent& event) { OnTextUpdated(event); });
  BindFrom(this, wxEVT_SPIN_UP, spin_, [this](wxSpinEvent& event) { OnSpinUp(event); });
  BindFrom(this, wxEVT_SPIN_DOWN, spin_, [this](wxSpinEvent& event) { OnSpinDown(event); });

  if (max_ <= 0.0)
    value_ = max_;
  else if (min_ > 0.0)
    value_ = min_;
  else
    value_ = 0.0;
  UpdateText();
  // Measured from the theme and the font, which the toolkit knows from the
  // start: the size is right before the field is first laid out or drawn,
  // and changes only with the font, the format or the limits.
  FitText();
}

bool wxFloatSpinCtrl::SetFont(const wxFont& font) {
  if (!wxPanel::SetFont(font)) return false;
  if (!text_) return true;  // still being made
  text_->SetFont(font);
  FitText();
  return true;
}

wxString wxFloatSpinCtrl::GetWidestText() const {
  wxString widest;
  for (double limit : {min_, max_}) {
    const wxString text = wxString::Format(format_, limit);
    if (text.length() > widest.length()) widest = text;
  }
  // Digits are as wide as one another: a limit too long to show is sized
  // for as many as the field ever shows.
  if (widest.length() > kWidestText) widest = wxString('8', kWidestText);
  return widest;
}

wxSize wxFloatSpinCtrl::MeasureWhole() {
  text_->SetMinSize(TextFieldSizeFor(text_, text_->GetTextExtent(GetWidestText()).x));
  spin_->InvalidateBestSize();
  InvalidateBestSize();
  return GetBestSize();
}

void wxFloatSpinCtrl::FitText() {
  // Never smaller than the field needs, in a sizer or placed by hand.
  const wxSize before = GetMinSize();
  const wxSize whole = MeasureWhole();
  SetMinSize(whole);
  wxSize size = GetSize();
  size.IncTo(whole);
  if (size != GetSize()) SetSize(size);
  Layout();
  // A new size (a new font, format or range) moves what is placed around the
  // field; a field being made is placed by its maker.
  if (whole != before && before != wxDefaultSize) RelayoutAncestorsSoon(this);
}

double wxFloatSpinCtrl::Clamp(double value) const {
  if (value >= max_) return max_;
  if (value < min_) return min_;
  return value;
}

double wxFloatSpinCtrl::GetValue() {
  double parsed = 0.0;
  // Whole text only, in the C locale: "12abc" and "nan" are no numbers.
  if (text_->GetValue().Strip(wxString::both).ToCDouble(&parsed) && !std::isnan(parsed)) value_ = Clamp(parsed);
  return value_;
}

bool wxFloatSpinCtrl::SetValue(double value) {
  bool inside = false;
  if (std::isnan(value)) {
    // no number: the value stays
  } else if (value >= max_) {
    value_ = max_;
  } else if (value < min_) {
    value_ = min_;
  } else {
    value_ = value;
    inside = true;
  }
  if (!IsBeingEdited()) UpdateText();
  return inside;
}

bool wxFloatSpinCtrl::IsBeingEdited() const { return shown_.IsEdited(text_->GetValue()); }

void wxFloatSpinCtrl::SetFormat(const wxString& format) {
  format_ = format;
  if (!IsBeingEdited()) UpdateText();
  FitText();
}

void wxFloatSpinCtrl::SetRange(double minimum, double maximum) {
  min_ = minimum;
  max_ = maximum;
  FitText();
}

void wxFloatSpinCtrl::SetIncrement(double increment) { increment_ = increment; }

void wxFloatSpinCtrl::UpdateText() {
  const wxString text = wxString::Format(format_, value_);
  text_->ChangeValue(text);
  shown_.Wrote(text);
}

void wxFloatSpinCtrl::Commit() {
  double typed = 0.0;
  if (keepInvalid_ && !(text_->GetValue().Strip(wxString::both).ToCDouble(&typed) && typed >= min_ && typed <= max_))
    return;  // left for the owner to refuse
  value_ = Clamp(GetValue());
  UpdateText();
  jex::widgets::PostChange(this, wxEVT_COMMAND_FLOATSPIN_UPDATED);
}

void wxFloatSpinCtrl::OnTextEnter(wxCommandEvent&) { Commit(); }

void wxFloatSpinCtrl::OnTextUpdated(wxCommandEvent& event) { event.Skip(); }

void wxFloatSpinCtrl::OnKillFocus(wxFocusEvent& event) {
  event.Skip();  // the field must still see its own focus change
  if (!IsBeingDeleted()) Commit();
}

void wxFloatSpinCtrl::OnCharHook(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_ESCAPE) {
    UpdateText();  // drop what was typed; the key goes no further
    return;
  }
  event.Skip();
}

void wxFloatSpinCtrl::Step(wxSpinEvent& event, double delta) {
  value_ = Clamp(GetValue() + delta);
  UpdateText();

  wxSpinEvent forwarded(event);
  forwarded.SetEventType(wxEVT_COMMAND_FLOATSPIN_UPDATED);
  forwarded.SetId(GetId());
  forwarded.SetEventObject(this);
  GetEventHandler()->ProcessEvent(forwarded);
  jex::widgets::PostChange(this, wxEVT_COMMAND_FLOATSPIN_UPDATED);
  // The button's new position is refused: the toolkit puts back the one it
  // had and reports nothing for that. Setting the position from here instead
  // comes back from GTK, once this change is done, as a step the other way.
  event.Veto();
}

void wxFloatSpinCtrl::OnSpinUp(wxSpinEvent& event) { Step(event, increment_); }

void wxFloatSpinCtrl::OnSpinDown(wxSpinEvent& event) { Step(event, -increment_); }
