// A button drawn from pictures: one at rest, one while the pointer is over it,
// one while it is held down and one while it is disabled. A click (press and
// release over the button) sends a menu command event (wxEVT_MENU) with the
// button's window id and the button as event object, handled before the click
// returns, so that a button and a menu item or tool of the same id can share
// one handler.
#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

class awxButton : public wxWindow {
 public:
  // What the button shows at a given moment.
  enum Look { LookUp, LookOver, LookDown, LookDisabled };

  // Missing pictures fall back on the one at rest (greyed when disabled); a
  // button without any picture is drawn as a plain push button with its label.
  awxButton(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
            const wxBitmap& up = wxNullBitmap, const wxBitmap& over = wxNullBitmap, const wxBitmap& down = wxNullBitmap,
            const wxBitmap& disabled = wxNullBitmap, long style = wxBORDER_NONE, const wxString& name = "awxButton");

  void SetBitmaps(const wxBitmap& up, const wxBitmap& over = wxNullBitmap, const wxBitmap& down = wxNullBitmap,
                  const wxBitmap& disabled = wxNullBitmap);
  // The label is drawn centred over the picture (or in the plain button).
  void SetLabel(const wxString& label) override;
  bool Enable(bool enable = true) override;

  Look GetLook() const;
  // The picture drawn for a look (after the fall-backs); invalid for a plain button.
  wxBitmap GetPicture(Look look) const;

  bool AcceptsFocus() const override { return false; }
  bool ShouldInheritColours() const override { return true; }

 protected:
  // Runs when a click is complete: sends the command event.
  virtual void OnClick();
  // The look while the button is neither pressed nor disabled.
  virtual Look RestingLook() const;
  wxSize DoGetBestClientSize() const override;
  void SendCommand(int value);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnMouse(wxMouseEvent& event);

  wxBitmap up_;
  wxBitmap over_;
  wxBitmap down_;
  wxBitmap disabled_;
  bool hover_ = false;
  // The left button went down over the button and is still held (the toolkit
  // keeps sending the pointer's events here until it is released).
  bool pressed_ = false;
};
