// Our own small XML module: a document is a tree of element, text and comment
// nodes with attributes, written with tab indentation and read back by a
// parser with a few characters of look-ahead. It knows no entities, escapes
// nothing and has no namespaces or DTD: it only has to carry the files this
// system writes itself.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "scoring/xml_pointer_list.h"

// Status codes of the reading and writing functions.
enum xml_status_t : int {
  XML_OK = 0,
  XML_NODE_DONE = 1,  // a node was read completely (writer: a text node)
  XML_TAG_END = 2,    // "</" or "<?" where a node was expected; "/>" in an attribute list (writer: a comment)
  XML_ATTRIBUTE = 3,  // an attribute was read (writer: no node or no stream)
  XML_CHILDREN = 4,   // a start tag ended with ">"; children follow
  XML_END_OF_FILE = 5,
  XML_NO_MEMORY = 6,     // also: the document would take more than xml_max_document_memory
  XML_SYNTAX_ERROR = 7,  // also: nesting deeper than xml_max_depth
  XML_CANNOT_OPEN = 8,   // also: the file could not be written completely
  XML_NO_DOCUMENT = 9,
};

enum xml_node_kind_t : int32_t { XML_ELEMENT = 0, XML_TEXT = 1, XML_COMMENT = 2 };

// Elements nested deeper than this are refused with XML_SYNTAX_ERROR, so a
// hostile file cannot exhaust the stack.
constexpr int xml_max_depth = 256;

// What one document may take in memory, counted as the bytes read plus a
// fixed cost per node and attribute. A larger file is refused with
// XML_NO_MEMORY, so a hostile file cannot make the reader take more than
// about this much, however it is built.
constexpr size_t xml_max_document_memory = 8u << 20;

struct xml_attribute_t {
  std::string name;
  std::string value;
};

struct xml_node_t {
  std::string name;  // element name; a text node's text; a comment's body
  int32_t kind;
  pointer_list_t* children;    // xml_node_t*
  pointer_list_t* attributes;  // xml_attribute_t*
};

struct xml_document_t {
  std::string path;
  xml_node_t* root;
  xml_attribute_t* version;
  xml_attribute_t* encoding;
  // What reading the root gave: XML_NODE_DONE when it was closed properly,
  // XML_END_OF_FILE when the file ended inside it (a truncated file).
  int root_status;
};

xml_attribute_t* xml_attribute_create(const char* name, const char* value);
xml_attribute_t* xml_attribute_create_empty();
void xml_attribute_free(xml_attribute_t* attribute);

xml_node_t* xml_node_create();
void xml_node_free(xml_node_t* node);
bool xml_node_add_child(xml_node_t* node, xml_node_t* child);
bool xml_node_add_attribute(xml_node_t* node, xml_attribute_t* attribute);
// Appends a new attribute; one of the same name already there stays as well.
bool xml_node_set_attribute(xml_node_t* node, const char* name, const char* value);
xml_attribute_t* xml_node_find_attribute(const xml_node_t* node, const char* name);
uint32_t xml_node_child_count(const xml_node_t* node);
xml_node_t* xml_node_get_child(const xml_node_t* node, uint32_t index);
uint32_t xml_node_attribute_count(const xml_node_t* node);
xml_attribute_t* xml_node_get_attribute(const xml_node_t* node, uint32_t index);

// A document for the path with an empty root, version "1.0" and encoding "UTF-8".
xml_document_t* xml_document_create(const char* path);
void xml_document_free(xml_document_t* document);
// Creates and parses; the document comes back whatever the parse gave (null
// only when it cannot be created). Use xml_document_parse to see the status.
xml_document_t* xml_document_load(const char* path);
int xml_document_parse(xml_document_t* document);
// Reads the declaration and the root from an open stream (the document's
// path is not used); the stream stays open.
int xml_document_parse_stream(xml_document_t* document, FILE* stream);
int xml_document_save(const xml_document_t* document);

int xml_write_node(const xml_node_t* node, FILE* stream);
int xml_write_node_at(const xml_node_t* node, FILE* stream, int depth);
void xml_write_attribute(const xml_attribute_t* attribute, FILE* stream);
