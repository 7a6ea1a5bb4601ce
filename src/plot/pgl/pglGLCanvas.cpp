#include "plot/pgl/pglGLCanvas.h"

#include <GL/gl.h>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <wx/dcclient.h>

#include "core/widgets/MouseEvents.h"
#include "core/widgets/OwnXWindow.h"
#include "core/widgets/PageWheel.h"
#include "core/widgets/WidgetEvents.h"
#include "plot/pgl/GlContextTracker.h"
#include "plot/pgl/pglMouseHandler.h"
#include "plot/plot2d/RightClickMenuHandler.h"

pgl_wxGLCanvas::pgl_wxGLCanvas(wxWindow* parent, const wxString& name, const int* attributes)
    : wxGLCanvas(parent, kWindowId, attributes, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER, name),
      context_(std::make_unique<wxGLContext>(this)),
      contextSerial_(jex::pgl::NewGlContextSerial()),
      viewport_(std::make_unique<pglViewport>()) {
  Reset();
  Bind(wxEVT_SIZE, &pgl_wxGLCanvas::OnSize, this);
  Bind(wxEVT_PAINT, &pgl_wxGLCanvas::OnPaint, this);
  Bind(wxEVT_ERASE_BACKGROUND, &pgl_wxGLCanvas::OnEraseBackground, this);
  jex::widgets::BindMouse(this, [this](wxMouseEvent& event) { OnMouse(event); });
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &pgl_wxGLCanvas::OnCaptureLost, this);
  Bind(wxEVT_IDLE, &pgl_wxGLCanvas::OnIdle, this);
  Bind(wxEVT_CONTEXT_MENU, &pgl_wxGLCanvas::OnContextMenu, this);
  // Its wheel is its mouse tools', even on a page that scrolls.
  jex::widgets::KeepOwnWheel(this);
  // The context draws into an X window of the canvas's own: made before the
  // first paint, so that a plot on a page that scrolls never shows outside
  // the page's view.
  jex::widgets::GiveOwnXWindowWhenRealised(this);
}

pgl_wxGLCanvas::~pgl_wxGLCanvas() {
  if (HasCapture()) ReleaseMouse();
  // The children belong to their owners; only the references go.
  viewport_->GetRootGroup()->Clear();
  jex::pgl::ForgetGlContext(contextSerial_);
}

void pgl_wxGLCanvas::Reset() {
  clearColour_ = pglColor(1, 1, 1, 1);
  redrawOnIdle_ = false;
  if (tool_) SetMouseHandler(nullptr);
  contextMenu_ = nullptr;
  needsSetUp_ = true;
  viewport_->SetCanvas(this);
  UpdatePixelRect();
}

bool pgl_wxGLCanvas::MakeCurrent() {
  if (!IsShownOnScreen() || !context_ || !context_->SetCurrent(*this)) return false;
  jex::pgl::SetCurrentGlContext(contextSerial_);
  return true;
}

void pgl_wxGLCanvas::InitGL() {
  glFrontFace(GL_CW);
  glClearColor(clearColour_.r, clearColour_.g, clearColour_.b, clearColour_.a);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  viewport_->GetTransform()->Rebuild();
  needsSetUp_ = false;
}

void pgl_wxGLCanvas::Render() {
  if (needsSetUp_) InitGL();
  glRenderMode(GL_RENDER);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  viewport_->Apply();
}

void pgl_wxGLCanvas::UpdatePixelRect() {
  // OpenGL counts physical pixels; on a scaled display the client size does not.
  const wxSize client = GetClientSize();
  const double scale = GetContentScaleFactor();
  viewport_->SetPixelRect(0, 0, static_cast<int>(client.x * scale), static_cast<int>(client.y * scale));
}

void pgl_wxGLCanvas::OnSize(wxSizeEvent& event) {
  windowSize_ = event.GetSize();
  UpdatePixelRect();
  Refresh(false);
}

void pgl_wxGLCanvas::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);  // GTK wants one, even for OpenGL
  if (!MakeCurrent()) return;
  Render();
  glFlush();
  SwapBuffers();
}

void pgl_wxGLCanvas::RenderNow() {
  if (!MakeCurrent()) return;
  Render();
  glFlush();
  SwapBuffers();
}

void pgl_wxGLCanvas::SetClearColor(const pglColor& colour) {
  clearColour_ = colour;
  if (!needsSetUp_ && MakeCurrent()) glClearColor(colour.r, colour.g, colour.b, colour.a);
  Refresh(false);
}

void pgl_wxGLCanvas::AutoScale() {
  viewport_->AutoScale();
  PostChangeEvent();
}

void pgl_wxGLCanvas::PostChangeEvent() {
  auto* event = new wxCommandEvent(wxEVT_COMMAND_VALUE_CHANGED, GetId());
  event->SetEventObject(this);
  wxQueueEvent(GetEventHandler(), event);
}

wxImage pgl_wxGLCanvas::GetScreenshot() {
  if (!MakeCurrent()) return wxImage();
  // Draw afresh: what the back buffer held after the last swap is undefined.
  Render();
  glFinish();
  const int w = viewport_->GetWidth();
  const int h = viewport_->GetHeight();
  const size_t rowBytes = static_cast<size_t>(w) * 3;
  std::vector<unsigned char> read;
  auto* data = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(h), rowBytes));
  if (!data) return wxImage();
  try {
    read.resize(rowBytes * static_cast<size_t>(h));
  } catch (const std::bad_alloc&) {
    std::free(data);
    return wxImage();
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, read.data());
  for (int i = 0; i < h; ++i)
    std::memcpy(data + static_cast<size_t>(h - 1 - i) * rowBytes, read.data() + static_cast<size_t>(i) * rowBytes,
                rowBytes);
  return wxImage(w, h, data);  // takes the malloc'ed pixels
}

void pgl_wxGLCanvas::SetMouseHandler(pgl_wxMouseHandler* tool) {
  pglRenderableGroup* root = viewport_->GetRootGroup();
  if (tool_) {
    root->Remove(tool_);
    root->RecomputeBounds();
    SetCursor(wxNullCursor);
  }
  tool_ = tool;
  if (!tool) return;
  tool->SetTarget(viewport_.get());
  root->Add(tool);
  PostChangeEvent();
  SetCursor(tool->GetToolCursor());
}

void pgl_wxGLCanvas::OnMouse(wxMouseEvent& event) {
  if (showXInToolTip_ || showYInToolTip_) {
    double x = viewport_->PixelToWorldX(event.GetX()), y = viewport_->PixelToWorldY(event.GetY());
    if (showXInToolTip_ && showYInToolTip_)
      SetToolTip(wxString::Format("%0.3f, %0.3f", x, y));
    else
      SetToolTip(wxString::Format("%0.3f", showXInToolTip_ ? x : y));
  }
  if (!tool_) {
    event.Skip();
    return;
  }
  if (event.ButtonDown()) {
    if (!HasCapture()) CaptureMouse();
  } else if (event.ButtonUp()) {
    if (HasCapture()) ReleaseMouse();
  }
  // Tools work in the pixels of the view, physical ones on a scaled display.
  const double scale = GetContentScaleFactor();
  wxMouseEvent forTool(event);
  if (scale != 1.0)
    forTool.SetPosition(wxPoint(static_cast<int>(event.GetX() * scale), static_cast<int>(event.GetY() * scale)));
  forTool.SetEventObject(this);
  // What the tool skips stays skipped here, so that the toolkit goes on
  // with it (a right click then still opens the context menu).
  if (!tool_->ProcessEventLocally(forTool)) event.Skip();
  PostChangeEvent();
}

void pgl_wxGLCanvas::OnCaptureLost(wxMouseCaptureLostEvent&) {}

void pgl_wxGLCanvas::OnIdle(wxIdleEvent& event) {
  if (redrawOnIdle_) Refresh(false);
  event.Skip();
}

void pgl_wxGLCanvas::OnContextMenu(wxContextMenuEvent&) {
  if (contextMenu_) wxRightClickMenuHandler::ShowPopupMenu(this, contextMenu_, wxDefaultPosition);
}
