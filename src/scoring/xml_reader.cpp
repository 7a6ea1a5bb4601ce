// Reads XML documents with a few characters of look-ahead over a C stream.
// Every loop stops at the end of the file, and nesting and memory are
// bounded, so no input can make the reader hang, overflow the stack or take
// more memory than a few times xml_max_document_memory.
#include <cstdio>

#include "scoring/xml_document.h"

namespace {

// What a node and an attribute cost besides their text: the records, their
// lists and the allocator's own share.
constexpr size_t kNodeCost = sizeof(xml_node_t) + 2 * sizeof(pointer_list_t) + 2 * sizeof(void*) + 48;
constexpr size_t kAttributeCost = sizeof(xml_attribute_t) + sizeof(void*) + 16;

// A stream with a small put-back stack ("<!--" needs three characters) that
// counts what the document costs. Once over the budget it reads as the end
// of the file, and the parse reports XML_NO_MEMORY.
class XmlInput {
 public:
  explicit XmlInput(FILE* stream) : stream_(stream) {}

  int Get() {
    if (pushed_ > 0) return back_[--pushed_];
    if (!Charge(1)) return EOF;
    return std::fgetc(stream_);
  }
  // Counts a cost; false (and from then on the end of the file) once the
  // document's budget is used up.
  bool Charge(size_t cost) {
    if (exhausted_) return false;
    used_ += cost;
    if (used_ > xml_max_document_memory) exhausted_ = true;
    return !exhausted_;
  }
  bool Exhausted() const { return exhausted_; }
  void PutBack(int c) {
    if (c != EOF && pushed_ < kDepth) back_[pushed_++] = c;
  }
  bool AtEnd() {
    int c = Get();
    if (c == EOF) return true;
    PutBack(c);
    return false;
  }

 private:
  static constexpr int kDepth = 8;
  FILE* stream_;
  int back_[kDepth] = {};
  int pushed_ = 0;
  size_t used_ = 0;
  bool exhausted_ = false;
};

// Taken as a signed char: control characters, blanks, DEL and every byte of
// 128 or more count as white space.
bool xml_is_space(int c) {
  auto s = static_cast<signed char>(c);
  return s < 33 || s == 127;
}

void xml_skip_space(XmlInput& in) {
  int c;
  while ((c = in.Get()) != EOF) {
    if (!xml_is_space(c)) {
      in.PutBack(c);
      return;
    }
  }
}

void xml_read_name(XmlInput& in, std::string& name) {
  int c;
  while ((c = in.Get()) != EOF) {
    if (xml_is_space(c) || c == '=' || c == '>') {
      in.PutBack(c);
      return;
    }
    name.push_back(static_cast<char>(c));
  }
}

void xml_read_value(XmlInput& in, std::string& value) {
  xml_skip_space(in);
  int c = in.Get();
  if (c == EOF) return;
  if (c == '"') {
    while ((c = in.Get()) != EOF && c != '"') {
      value.push_back(static_cast<char>(c));
      // A backslash keeps the character after it (and stays in the value).
      if (c == '\\') {
        if ((c = in.Get()) == EOF) return;
        value.push_back(static_cast<char>(c));
      }
    }
    return;
  }
  in.PutBack(c);
  while ((c = in.Get()) != EOF) {
    if (xml_is_space(c)) {
      in.PutBack(c);
      return;
    }
    value.push_back(static_cast<char>(c));
  }
}

void xml_read_text(XmlInput& in, std::string& text) {
  int c;
  while ((c = in.Get()) != EOF) {
    if (c == '<') {
      in.PutBack(c);
      return;
    }
    text.push_back(static_cast<char>(c));
  }
}

int xml_parse_attribute(XmlInput& in, xml_attribute_t** out) {
  *out = nullptr;
  xml_skip_space(in);
  int c = in.Get();
  if (c == EOF) return XML_END_OF_FILE;
  if (c == '/') {
    int next = in.Get();
    if (next == '>') return XML_TAG_END;
    return next == EOF ? XML_END_OF_FILE : XML_SYNTAX_ERROR;
  }
  if (c == '>') return XML_CHILDREN;
  in.PutBack(c);
  if (!in.Charge(kAttributeCost)) return XML_NO_MEMORY;
  xml_attribute_t* attribute = xml_attribute_create_empty();
  if (!attribute) return XML_NO_MEMORY;
  xml_read_name(in, attribute->name);
  xml_skip_space(in);
  c = in.Get();
  if (c == '=') {
    xml_skip_space(in);
    xml_read_value(in, attribute->value);
  } else {
    in.PutBack(c);
  }
  *out = attribute;
  return XML_ATTRIBUTE;
}

int xml_parse_comment(XmlInput& in, xml_node_t** out) {
  if (!in.Charge(kNodeCost)) return XML_NO_MEMORY;
  xml_node_t* node = xml_node_create();
  if (!node) return XML_NO_MEMORY;
  node->kind = XML_COMMENT;
  *out = node;
  int c;
  while ((c = in.Get()) != EOF) {
    if (c == '-') {
      int c2 = in.Get();
      int c3 = c2 == '-' ? in.Get() : EOF;
      if (c2 == '-' && c3 == '>') return XML_NODE_DONE;
      // A "-" not followed by "->" belongs to the body; look at the rest again.
      in.PutBack(c3);
      in.PutBack(c2);
    }
    node->name.push_back(static_cast<char>(c));
  }
  return XML_END_OF_FILE;
}

int xml_parse_node(XmlInput& in, xml_node_t** out, int depth);

// Reads children after a start tag's ">" up to the matching end tag.
int xml_parse_children(XmlInput& in, xml_node_t* node, int depth) {
  if (depth >= xml_max_depth) return XML_SYNTAX_ERROR;
  int status;
  for (;;) {
    xml_node_t* child = nullptr;
    status = xml_parse_node(in, &child, depth + 1);
    if (status != XML_NODE_DONE) {
      xml_node_free(child);
      break;
    }
    if (!xml_node_add_child(node, child)) {
      xml_node_free(child);
      return XML_NO_MEMORY;
    }
  }
  if (status != XML_TAG_END) {
    return status == XML_END_OF_FILE || status == XML_NO_MEMORY || status == XML_SYNTAX_ERROR ? status
                                                                                              : XML_SYNTAX_ERROR;
  }
  std::string end_name;
  xml_read_name(in, end_name);
  xml_skip_space(in);
  int c = in.Get();
  if (c == EOF) return XML_END_OF_FILE;
  if (c != '>') return XML_SYNTAX_ERROR;
  return end_name == node->name ? XML_NODE_DONE : XML_SYNTAX_ERROR;
}

int xml_parse_element(XmlInput& in, xml_node_t** out, int depth) {
  xml_skip_space(in);
  if (!in.Charge(kNodeCost)) return XML_NO_MEMORY;
  xml_node_t* node = xml_node_create();
  if (!node) return XML_NO_MEMORY;
  *out = node;
  xml_read_name(in, node->name);
  int status;
  for (;;) {
    xml_attribute_t* attribute = nullptr;
    status = xml_parse_attribute(in, &attribute);
    if (status != XML_ATTRIBUTE) break;
    if (!xml_node_add_attribute(node, attribute)) {
      xml_attribute_free(attribute);
      return XML_NO_MEMORY;
    }
  }
  switch (status) {
    case XML_TAG_END: return XML_NODE_DONE;
    case XML_CHILDREN: return xml_parse_children(in, node, depth);
    case XML_END_OF_FILE:
    case XML_NO_MEMORY:
    case XML_SYNTAX_ERROR: return status;
    default: return XML_SYNTAX_ERROR;
  }
}

int xml_parse_node(XmlInput& in, xml_node_t** out, int depth) {
  *out = nullptr;
  xml_skip_space(in);
  int c = in.Get();
  if (c == EOF) return XML_END_OF_FILE;
  if (c == '<') {
    int c2 = in.Get();
    if (c2 == '/' || c2 == '?') return XML_TAG_END;
    if (c2 == '!') {
      int c3 = in.Get();
      int c4 = c3 == '-' ? in.Get() : EOF;
      if (c3 == '-' && c4 == '-') return xml_parse_comment(in, out);
      in.PutBack(c4);
      in.PutBack(c3);
    }
    in.PutBack(c2);
    return xml_parse_element(in, out, depth);
  }
  if (!in.Charge(kNodeCost)) return XML_NO_MEMORY;
  xml_node_t* node = xml_node_create();
  if (!node) return XML_NO_MEMORY;
  node->kind = XML_TEXT;
  *out = node;
  node->name.push_back(static_cast<char>(c));
  xml_read_text(in, node->name);
  return in.AtEnd() ? XML_END_OF_FILE : XML_NODE_DONE;
}

int xml_read_declaration(XmlInput& in, xml_document_t* document) {
  if (!document) return XML_NO_DOCUMENT;
  xml_skip_space(in);
  for (int i = 0; i < 5; ++i) {  // "<?xml"
    if (in.Get() == EOF) return XML_END_OF_FILE;
  }
  for (;;) {
    xml_skip_space(in);
    xml_attribute_t* attribute = nullptr;
    int status = xml_parse_attribute(in, &attribute);
    if (status != XML_ATTRIBUTE) {
      // The file or the tag ended before the closing "?>".
      return status == XML_END_OF_FILE || status == XML_NO_MEMORY ? status : XML_SYNTAX_ERROR;
    }
    if (attribute->name == "version") {
      xml_attribute_free(document->version);
      document->version = attribute;
    } else if (attribute->name == "encoding") {
      xml_attribute_free(document->encoding);
      document->encoding = attribute;
    } else if (attribute->name == "?") {
      xml_attribute_free(attribute);
      int c = in.Get();
      if (c == EOF) return XML_END_OF_FILE;
      return c == '>' ? XML_OK : XML_SYNTAX_ERROR;
    } else {
      xml_attribute_free(attribute);
    }
  }
}

}  // namespace

int xml_document_parse_stream(xml_document_t* document, FILE* stream) {
  if (!document) return XML_NO_DOCUMENT;
  if (!stream) return XML_CANNOT_OPEN;
  XmlInput in(stream);
  int status = xml_read_declaration(in, document);
  if (in.Exhausted()) return XML_NO_MEMORY;
  if (status != XML_OK) return status;
  xml_node_t* node = nullptr;
  status = xml_parse_node(in, &node, 0);
  if (in.Exhausted()) {
    // Too large: nothing of it is kept.
    xml_node_free(node);
    node = nullptr;
    status = XML_NO_MEMORY;
  }
  xml_node_free(document->root);
  // With nothing read the root is an empty element again, never null.
  document->root = node ? node : xml_node_create();
  document->root_status = status;
  return status == XML_NODE_DONE || status == XML_END_OF_FILE ? XML_OK : status;
}

int xml_document_parse(xml_document_t* document) {
  if (!document) return XML_NO_DOCUMENT;
  FILE* stream = std::fopen(document->path.c_str(), "r");
  if (!stream) return XML_CANNOT_OPEN;
  int status = xml_document_parse_stream(document, stream);
  std::fclose(stream);
  return status;
}
