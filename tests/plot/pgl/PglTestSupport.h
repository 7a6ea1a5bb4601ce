// A shown frame holding one OpenGL canvas of a known size, and a square that
// tests can draw and pick.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "plot/pgl/pglGLCanvas.h"
#include "support/GuiTest.h"

namespace jex::test {

// A filled rectangle at depth z (picked when selectable).
class TestQuad : public pglRenderableObject {
 public:
  TestQuad(float x1, float y1, float x2, float y2, float z, const pglColor& colour)
      : pglRenderableObject("TestQuad"), x1_(x1), y1_(y1), x2_(x2), y2_(y2), z_(z) {
    SetColor(colour);
  }
  void Render(const pglBox&, int) override {
    ++renders;
    glBegin(GL_QUADS);
    glVertex3f(x1_, y1_, z_);
    glVertex3f(x2_, y1_, z_);
    glVertex3f(x2_, y2_, z_);
    glVertex3f(x1_, y2_, z_);
    glEnd();
  }
  int renders = 0;

 private:
  float x1_, y1_, x2_, y2_, z_;
};

class CanvasFixture : public ::testing::Test {
 protected:
  void SetUp() override { MakeCanvas(wxSize(200, 100)); }
  void TearDown() override {
    // The test's objects are gone: nothing may draw them any more.
    canvas_->SetMouseHandler(nullptr);
    canvas_->GetRootGroup()->Clear();
    frame_->Destroy();
    PumpEvents();
  }
  void MakeCanvas(const wxSize& size) {
    frame_ = new wxFrame(nullptr, wxID_ANY, "canvas", wxPoint(0, 0), wxDefaultSize);
    canvas_ = new pgl_wxGLCanvas(frame_);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(canvas_, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    frame_->SetClientSize(size);
    frame_->Show();
    // The sunken border takes a few pixels: the view is the client area.
    ASSERT_TRUE(PumpUntil([&] {
      const wxSize client = canvas_->GetClientSize();
      return canvas_->IsShownOnScreen() && client.x > size.x / 2 && client.y > size.y / 2 &&
             canvas_->GetViewport()->GetWidth() == client.x && canvas_->GetViewport()->GetHeight() == client.y;
    })) << "the canvas was never laid out";
    width_ = canvas_->GetViewport()->GetWidth();
    height_ = canvas_->GetViewport()->GetHeight();
  }
  // The colour of the screenshot's pixel (top-down rows).
  static wxColour At(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
  }

  wxFrame* frame_ = nullptr;
  pgl_wxGLCanvas* canvas_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace jex::test
