// The XML module's records: attributes, nodes and documents.
#include "scoring/xml_document.h"

#include <new>

// A null name or value leaves that string empty. The result is null only when allocation fails,
// since nothrow new returns null instead of throwing.
xml_attribute_t* xml_attribute_create(const char* name, const char* value) {
  auto* attribute = new (std::nothrow) xml_attribute_t;
  if (!attribute) return nullptr;
  if (name) attribute->name = name;
  if (value) attribute->value = value;
  return attribute;
}

xml_attribute_t* xml_attribute_create_empty() { return new (std::nothrow) xml_attribute_t; }

void xml_attribute_free(xml_attribute_t* attribute) { delete attribute; }

// A new node is an element with two empty lists. If either list cannot be made, everything made so
// far is released and null is returned, so the caller gets either a whole node or nothing.
xml_node_t* xml_node_create() {
  auto* node = new (std::nothrow) xml_node_t;
  if (!node) return nullptr;
  node->kind = XML_ELEMENT;
  node->children = pointer_list_create();
  node->attributes = pointer_list_create();
  if (!node->children || !node->attributes) {
    pointer_list_free(node->children);
    pointer_list_free(node->attributes);
    delete node;
    return nullptr;
  }
  return node;
}

// Frees depth first: the attributes and each child subtree, then the lists that held them, then
// the node itself. Everything added to a node therefore belongs to it from then on; a null node is
// ignored.
void xml_node_free(xml_node_t* node) {
  if (!node) return;
  pointer_list_for_each(node->attributes, [](void* a) { xml_attribute_free(static_cast<xml_attribute_t*>(a)); });
  pointer_list_for_each(node->children, [](void* c) { xml_node_free(static_cast<xml_node_t*>(c)); });
  pointer_list_free(node->attributes);
  pointer_list_free(node->children);
  delete node;
}

// Returns false for a null node or list, or when the append fails; the caller then still owns the
// child.
bool xml_node_add_child(xml_node_t* node, xml_node_t* child) {
  return node && node->children && pointer_list_append(node->children, child);
}

bool xml_node_add_attribute(xml_node_t* node, xml_attribute_t* attribute) {
  return node && node->attributes && pointer_list_append(node->attributes, attribute);
}

// If the add fails, the new attribute is freed here and the node is left as it was.
bool xml_node_set_attribute(xml_node_t* node, const char* name, const char* value) {
  if (!node) return false;
  xml_attribute_t* attribute = xml_attribute_create(name, value);
  if (!attribute) return false;
  if (!xml_node_add_attribute(node, attribute)) {
    xml_attribute_free(attribute);
    return false;
  }
  return true;
}

// This is a linear scan for an exact name match; when duplicates exist, the first one added is
// found.
xml_attribute_t* xml_node_find_attribute(const xml_node_t* node, const char* name) {
  if (!node || !name) return nullptr;
  for (uint32_t i = 0; i < xml_node_attribute_count(node); ++i) {
    xml_attribute_t* attribute = xml_node_get_attribute(node, i);
    if (attribute && attribute->name == name) return attribute;
  }
  return nullptr;
}

uint32_t xml_node_child_count(const xml_node_t* node) { return node && node->children ? node->children->count : 0; }

xml_node_t* xml_node_get_child(const xml_node_t* node, uint32_t index) {
  return node ? static_cast<xml_node_t*>(pointer_list_get(node->children, index)) : nullptr;
}

uint32_t xml_node_attribute_count(const xml_node_t* node) {
  return node && node->attributes ? node->attributes->count : 0;
}

xml_attribute_t* xml_node_get_attribute(const xml_node_t* node, uint32_t index) {
  return node ? static_cast<xml_attribute_t*>(pointer_list_get(node->attributes, index)) : nullptr;
}

// root_status starts as XML_NODE_DONE, so a new document counts as complete until a parse sets it.
// If any part cannot be made, xml_document_free releases the parts that were made.
xml_document_t* xml_document_create(const char* path) {
  auto* document = new (std::nothrow) xml_document_t;
  if (!document) return nullptr;
  if (path) document->path = path;
  document->root = xml_node_create();
  document->version = xml_attribute_create("version", "1.0");
  document->encoding = xml_attribute_create("encoding", "UTF-8");
  document->root_status = XML_NODE_DONE;
  if (!document->root || !document->version || !document->encoding) {
    xml_document_free(document);
    return nullptr;
  }
  return document;
}

void xml_document_free(xml_document_t* document) {
  if (!document) return;
  xml_attribute_free(document->version);
  xml_attribute_free(document->encoding);
  xml_node_free(document->root);
  delete document;
}

xml_document_t* xml_document_load(const char* path) {
  xml_document_t* document = xml_document_create(path);
  if (document) xml_document_parse(document);
  return document;
}
