// Drawable objects of the OpenGL plot. Each knows its bounds, colour,
// visibility, whether it can be picked, its own transform and an optional
// drag tool; groups nest drawables and give each child a selection name (its
// index); display-list objects compile their drawing once.
#pragma once

#include <memory>
#include <wx/cursor.h>
#include <wx/event.h>
#include <wx/object.h>

#include "core/util/DataStore.h"
#include "plot/pgl/pglTypes.h"

class pgl_wxMouseHandler;

// Render modes: bit 0 set is the selection (picking) pass.
inline constexpr int kPglSelectionPass = 1;

class pglRenderableObject : public pglType, public wxObject {
 public:
  explicit pglRenderableObject(const char* name);
  ~pglRenderableObject() override;
  pglRenderableObject(const pglRenderableObject&) = delete;
  pglRenderableObject& operator=(const pglRenderableObject&) = delete;

  // Renders with the last view box, in a normal pass.
  void Apply() override { RenderOwnBounds(); }
  virtual void RenderOwnBounds() { Render(lastViewBox_, 0); }
  // Emits the object's OpenGL commands for the view box; mode as above.
  virtual void Render(const pglBox& box, int mode) = 0;
  virtual bool IsVisible() const { return visible_; }
  virtual void SetVisible(bool visible) { visible_ = visible; }
  virtual void Show() { SetVisible(true); }
  virtual void Hide() { SetVisible(false); }
  virtual void SetColor(const pglColor& colour);
  virtual pglColor GetColor() const { return colour_; }

  // The one way a drawable is drawn: remembers the box (also when hidden),
  // then, when visible, draws it under its own transform and colour.
  static void Draw(pglRenderableObject* object, const pglBox& box, int mode);

  const char* GetName() const { return name_; }
  bool UsesOwnTransform() const { return useOwnTransform_; }
  void SetUseOwnTransform(bool on) { useOwnTransform_ = on; }
  bool HasBounds() const { return hasBounds_; }
  const pglBox& GetBounds() const { return bounds_; }
  const pglBox& GetLastViewBox() const { return lastViewBox_; }
  pglTransform& GetTransform() { return transform_; }
  bool IsSelectable() const { return selectable_; }
  void SetSelectable(bool on) { selectable_ = on; }
  bool HasOwnCursor() const { return hasOwnCursor_; }
  const wxCursor& GetCursor() const { return cursor_; }
  void SetCursor(const wxCursor& cursor) {
    cursor_ = cursor;
    hasOwnCursor_ = cursor.IsOk();
  }
  // The tool a picker hands a drag on this object to (not owned).
  pgl_wxMouseHandler* GetDragTool() const { return dragTool_; }
  void SetDragTool(pgl_wxMouseHandler* tool) { dragTool_ = tool; }
  int GetId() const { return id_; }
  void SetId(int id) { id_ = id; }
  // Receives the change notice (not owned; null: none).
  void SetNotifyHandler(wxEvtHandler* handler) { notifyHandler_ = handler; }
  wxEvtHandler* GetNotifyHandler() const { return notifyHandler_; }

  // Queues the change notice (wxEVT_COMMAND_VALUE_CHANGED, the object's id,
  // the object as event object) to the notify handler. Notices posted again
  // before the first arrived are one notice: the handler learns that the
  // object changed, once for every burst of changes.
  void PostChangeNotice();

 protected:
  void SetBounds(const pglBox& box, bool has) {
    bounds_ = box;
    hasBounds_ = has;
  }

 private:
  class NoticeRelay;
  void DeliverChangeNotice();

  const char* name_;
  bool useOwnTransform_ = true;
  bool hasBounds_ = false;
  pglBox bounds_;
  pglBox lastViewBox_;
  pglTransform transform_;
  bool visible_ = true;
  bool selectable_ = false;
  bool hasOwnCursor_ = false;
  wxCursor cursor_;
  pgl_wxMouseHandler* dragTool_ = nullptr;
  int reservedId_;
  int id_;
  wxEvtHandler* notifyHandler_ = nullptr;
  std::unique_ptr<NoticeRelay> relay_;
  pglColor colour_{1, 1, 1, 1};

  friend class pglRenderableGroup;
};

JEX_DATA_STORE_RECORD(pglRenderableObjectDatastore_base, pglRenderableObject*, "pglRenderableObjectPtr");
JEX_DATA_STORE_WRAPPER(pglRenderableObjectDatastore, pglRenderableObjectDatastore_base);

// Draws its children in order, each under the selection name of its index.
// The children are not owned.
class pglRenderableGroup : public pglRenderableObject {
 public:
  pglRenderableGroup();
  ~pglRenderableGroup() override;

  void Render(const pglBox& box, int mode) override;
  // Appends the child (null too); the group takes on its bounds and, when
  // the child can be picked, becomes pickable. Returns the child.
  pglRenderableObject* Add(pglRenderableObject* child);
  // Takes the child out (each time it occurs); false when it was not there.
  bool Remove(pglRenderableObject* child);
  // Children removed (not deleted); no bounds; not pickable.
  void Clear();
  // Bounds from the children that have any; none when no child has.
  void RecomputeBounds();

  pglRenderableObjectDatastore& GetChildren() { return children_; }
  uint32_t GetCount() const { return children_.GetCount(); }
  pglRenderableObject* GetChild(uint32_t index) const { return children_.Get(index); }

 private:
  pglRenderableObjectDatastore children_;
};

// A drawable whose drawing is compiled once into an OpenGL display list and
// replayed; BuildList emits what goes into the list. Anything that changes
// what BuildList would emit calls Invalidate.
class pglDisplayListObject : public pglRenderableObject {
 public:
  explicit pglDisplayListObject(const char* name) : pglRenderableObject(name) {}
  ~pglDisplayListObject() override;

  void Render(const pglBox& box, int mode) override;
  void SetColor(const pglColor& colour) override;
  virtual void BuildList(const pglBox& box) = 0;

  void Invalidate() { listValid_ = false; }
  bool IsListValid() const { return listValid_; }
  // How often the list was compiled.
  unsigned GetCompileCountForTesting() const { return compileCount_; }

 private:
  bool listValid_ = false;
  unsigned listId_ = 0;
  uint64_t listContext_ = 0;
  unsigned compileCount_ = 0;
};
