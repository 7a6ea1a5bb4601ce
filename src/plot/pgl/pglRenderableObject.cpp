/*
 * Implements the plot's drawables: the base object, groups of them and objects that draw through a
 * compiled display list. Every draw goes through the static Draw, which records the view box,
 * applies the object's transform and colour and calls its Render. A group's Render calls Draw for
 * each child under a selection name equal to the child's index. A display-list object compiles
 * BuildList's output into a list tied to the current GL context and then replays that list. Change
 * notices are posted through a lazily made relay that merges repeated posts into one delivery.
 */
#include "plot/pgl/pglRenderableObject.h"

#include <GL/gl.h>
#include <wx/window.h>

#include "core/widgets/WidgetEvents.h"
#include "plot/pgl/GlContextTracker.h"

JEX_DATA_STORE_INSTANTIATE(pglRenderableObjectDatastore_base);
JEX_DATA_STORE_WRAPPER_INSTANTIATE(pglRenderableObjectDatastore_base);

// Hands the queued notice on when the event loop comes round to it. Being an
// event handler of its own, it takes its queued call with it when the object
// goes first.
class pglRenderableObject::NoticeRelay : public wxEvtHandler {
 public:
  explicit NoticeRelay(pglRenderableObject* owner) : owner_(owner) {}
  void Post() {
    // Merges repeated posts: while one call is queued, later posts add nothing.
    if (pending_) return;
    pending_ = true;
    CallAfter(&NoticeRelay::Deliver);
  }

 private:
  void Deliver() {
    // Cleared before delivering, so a change made inside the handler queues a fresh notice.
    pending_ = false;
    owner_->DeliverChangeNotice();
  }
  pglRenderableObject* owner_;
  bool pending_ = false;
};

// Each object reserves its own control id; the reserved id is kept apart from id_ so SetId cannot
// change which id gets released.
pglRenderableObject::pglRenderableObject(const char* name)
    : pglType("pglRenderableObject"), name_(name), reservedId_(wxWindow::NewControlId()), id_(reservedId_) {}

// Releases the reserved id, not id_, which SetId may have replaced.
pglRenderableObject::~pglRenderableObject() { wxWindow::UnreserveControlId(reservedId_); }

void pglRenderableObject::SetColor(const pglColor& colour) {
  colour_.r = colour.r;
  colour_.g = colour.g;
  colour_.b = colour.b;
  colour_.a = colour.a;
}

void pglRenderableObject::Draw(pglRenderableObject* object, const pglBox& box, int mode) {
  if (!object) return;
  // Recorded before the visibility check, so a hidden object still knows the last view box for
  // Apply and RenderOwnBounds.
  object->lastViewBox_ = box;
  if (!object->visible_) return;
  glPushMatrix();
  if (object->useOwnTransform_) object->transform_.Apply();
  object->colour_.Apply();
  object->Render(object->lastViewBox_, mode);
  glPopMatrix();
}

void pglRenderableObject::PostChangeNotice() {
  if (!notifyHandler_) return;
  // The relay is made at the first notice and lives as long as the object.
  if (!relay_) relay_ = std::make_unique<NoticeRelay>(this);
  relay_->Post();
}

void pglRenderableObject::DeliverChangeNotice() {
  if (!notifyHandler_) return;
  wxCommandEvent notice(wxEVT_COMMAND_VALUE_CHANGED, id_);
  notice.SetEventObject(this);
  notifyHandler_->ProcessEvent(notice);
}

pglRenderableGroup::pglRenderableGroup() : pglRenderableObject("pglRenderableGroup") {}

pglRenderableGroup::~pglRenderableGroup() { children_.Clear(); }

void pglRenderableGroup::Render(const pglBox& box, int mode) {
  children_.MakeContiguous();
  const uint32_t count = children_.GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    pglRenderableObject* child = children_.Get(i);
    if (!child) continue;
    // The name is pushed even for children skipped in a selection pass, so a picked name is always
    // the child's index in children_.
    glPushName(i);
    if (!(mode & kPglSelectionPass) || child->IsSelectable()) Draw(child, box, mode);
    glPopName();
  }
}

pglRenderableObject* pglRenderableGroup::Add(pglRenderableObject* child) {
  children_.PushBack(child);
  if (!child) return nullptr;
  // A group that has no bounds yet copies the child's box instead of merging with its default box,
  // so that default box's corners never enter the bounds.
  if (child->HasBounds()) {
    if (HasBounds()) {
      pglBox box = GetBounds();
      box.Union(child->GetBounds());
      SetBounds(box, true);
    } else {
      SetBounds(child->GetBounds(), true);
    }
  }
  if (child->IsSelectable()) SetSelectable(true);
  return child;
}

bool pglRenderableGroup::Remove(pglRenderableObject* child) {
  bool removed = false;
  // Repeats the search until IndexOf returns a negative index, so every occurrence of a child
  // added more than once is removed.
  for (int index; (index = children_.IndexOf(child)) >= 0;) {
    children_.RemoveAt(static_cast<uint32_t>(index));
    removed = true;
  }
  return removed;
}

void pglRenderableGroup::Clear() {
  SetSelectable(false);
  SetBounds(pglBox(), false);
  children_.Clear();
}

void pglRenderableGroup::RecomputeBounds() {
  bool any = false;
  pglBox box;
  for (uint32_t i = 0; i < children_.GetCount(); ++i) {
    pglRenderableObject* child = children_.Get(i);
    if (!child || !child->HasBounds()) continue;
    // The first child with bounds starts the box, for the same reason as in Add.
    if (!any)
      box = child->GetBounds();
    else
      box.Union(child->GetBounds());
    any = true;
  }
  SetBounds(any ? box : pglBox(), any);
}

pglDisplayListObject::~pglDisplayListObject() {
  // A list lives in the context that compiled it: delete it only there.
  if (listId_ != 0 && listContext_ != 0 && listContext_ == jex::pgl::CurrentGlContext()) glDeleteLists(listId_, 1);
}

// Colour changes force a recompile, so anything BuildList bakes into the list is rebuilt with the
// new colour.
void pglDisplayListObject::SetColor(const pglColor& colour) {
  pglRenderableObject::SetColor(colour);
  listValid_ = false;
}

void pglDisplayListObject::Render(const pglBox& box, int mode) {
  // In a picking pass a non-pickable list object draws nothing.
  if ((mode & kPglSelectionPass) && !IsSelectable()) return;
  const uint64_t context = jex::pgl::CurrentGlContext();
  if (context == 0) return;  // no canvas made a context current
  if (listContext_ != context) {
    // First draw, or drawn in another canvas: the old list stays with its context.
    listId_ = 0;
    listValid_ = false;
    listContext_ = context;
  }
  if (!listValid_) {
    // The id is reused across recompiles in the same context; glGenLists returns 0 when it cannot
    // supply a list.
    if (listId_ == 0) listId_ = glGenLists(1);
    if (listId_ == 0) return;  // no list to be had: draw nothing rather than fail
    glNewList(listId_, GL_COMPILE);
    // The push and pop are compiled into the list, so any transform BuildList emits cannot leak
    // out of the replay.
    glPushMatrix();
    BuildList(box);
    listValid_ = true;
    glPopMatrix();
    glEndList();
    ++compileCount_;
  }
  glPushMatrix();
  glCallList(listId_);
  glPopMatrix();
}
