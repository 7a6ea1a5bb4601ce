// Writes XML documents: a declaration, then the tree with tab indentation.
// Text goes out unchanged; nothing is escaped.
#include <cstdio>

#include "scoring/xml_document.h"

namespace {

void WriteText(const std::string& text, FILE* stream) { std::fwrite(text.data(), 1, text.size(), stream); }

void WriteLineAndTabs(int depth, FILE* stream) {
  std::fputc('\n', stream);
  for (int i = 0; i < depth; ++i) std::fputc('\t', stream);
}

}  // namespace

void xml_write_attribute(const xml_attribute_t* attribute, FILE* stream) {
  if (!attribute || !stream) return;
  std::fputc(' ', stream);
  WriteText(attribute->name, stream);
  std::fputs("=\"", stream);
  WriteText(attribute->value, stream);
  std::fputs("\" ", stream);
}

int xml_write_node_at(const xml_node_t* node, FILE* stream, int depth) {
  if (!node || !stream) return XML_ATTRIBUTE;
  switch (node->kind) {
    case XML_TEXT: WriteText(node->name, stream); return XML_NODE_DONE;
    case XML_COMMENT:
      std::fputs("\n<!-- ", stream);
      WriteText(node->name, stream);
      std::fputs(" -->\n", stream);
      return XML_TAG_END;
    case XML_ELEMENT: break;
    default: return XML_ATTRIBUTE;
  }
  WriteLineAndTabs(depth, stream);
  std::fputc('<', stream);
  WriteText(node->name, stream);
  for (uint32_t i = 0; i < xml_node_attribute_count(node); ++i)
    xml_write_attribute(xml_node_get_attribute(node, i), stream);
  uint32_t children = xml_node_child_count(node);
  if (children == 0) {
    std::fputs("/>", stream);
    return XML_OK;
  }
  std::fputc('>', stream);
  int last = XML_OK;
  for (uint32_t i = 0; i < children; ++i) last = xml_write_node_at(xml_node_get_child(node, i), stream, depth + 1);
  // Text is never indented, so an element ending in text closes on its line.
  if (last != XML_NODE_DONE) WriteLineAndTabs(depth, stream);
  std::fputs("</", stream);
  WriteText(node->name, stream);
  std::fputc('>', stream);
  return XML_OK;
}

int xml_write_node(const xml_node_t* node, FILE* stream) { return xml_write_node_at(node, stream, 0); }

int xml_document_save(const xml_document_t* document) {
  if (!document) return XML_NO_DOCUMENT;
  FILE* stream = std::fopen(document->path.c_str(), "w");
  if (!stream) return XML_CANNOT_OPEN;
  std::fputs("<?xml ", stream);
  xml_write_attribute(document->version, stream);
  xml_write_attribute(document->encoding, stream);
  std::fputs("?>", stream);
  xml_write_node(document->root, stream);
  std::fputs("\n\n", stream);
  // A full disk shows only here: a file that was not written whole is a failure.
  bool failed = std::ferror(stream) != 0;
  if (std::fclose(stream) != 0) failed = true;
  return failed ? XML_CANNOT_OPEN : XML_OK;
}
