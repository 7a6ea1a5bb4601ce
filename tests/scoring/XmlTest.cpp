/*
 * Tests the C XML library: the writer's exact output and per-node statuses, a save-and-parse round
 * trip and file errors. They also check the parser's status and root status on malformed and
 * cut-off input, its handling of values, text and comments, and the limits on depth and memory.
 * The pointer list under the tree is tested too. Parsed reads text held in memory, so each case
 * needs no file. The tree comes back through the document's root, and every parse, even a failed
 * one, leaves a root node to inspect.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocator replaces malloc's and answers this instead.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "scoring/xml_document.h"
#include "support/TestPaths.h"

namespace {

// Reads the whole file as raw bytes, so the writer's exact output can be compared.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Parses text given in memory; the document holds the result.
struct Parsed {
  explicit Parsed(const std::string& text) : document(xml_document_create("")) {
    FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    // Empty text is read from /dev/null instead, a stream with no bytes.
    if (text.empty()) stream = std::fopen("/dev/null", "r");
    status = xml_document_parse_stream(document, stream);
    std::fclose(stream);
  }
  ~Parsed() { xml_document_free(document); }
  // Copying is deleted so each document is freed exactly once.
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;
  xml_node_t* root() const { return document->root; }

  xml_document_t* document;
  int status;
};

xml_node_t* Element(const char* name) {
  xml_node_t* node = xml_node_create();
  node->name = name;
  return node;
}

// For text and comment nodes the name field holds the content, as the round trip below reads back.
xml_node_t* Leaf(const char* name, int kind) {
  xml_node_t* node = Element(name);
  node->kind = kind;
  return node;
}

TEST(XmlWriter, WritesDeclarationIndentationTextAndComments) {
  jex::test::TempDir dir;
  xml_document_t* document = xml_document_create(dir.File("out.xml").c_str());
  document->root->name = "Root";
  xml_node_set_attribute(document->root, "a", "1");
  xml_node_t* item = Element("Item");
  xml_node_set_attribute(item, "k", "v");
  xml_node_add_child(document->root, item);
  xml_node_t* note = Element("Note");
  xml_node_add_child(note, Leaf("some text", XML_TEXT));
  xml_node_add_child(document->root, note);
  xml_node_add_child(document->root, Leaf("a remark", XML_COMMENT));
  xml_node_t* nested = Element("Nested");
  xml_node_add_child(nested, Element("Deep"));
  xml_node_add_child(document->root, nested);
  ASSERT_EQ(xml_document_save(document), XML_OK);
  xml_document_free(document);

  // The declaration has doubled spaces, and attributes are followed by a space before the closing
  // bracket. An element with no attributes closes as "<Deep/>". The comment is written unindented
  // and followed by a blank line, and the file ends with an empty line.
  EXPECT_EQ(ReadFile(dir.File("out.xml")),
            "<?xml  version=\"1.0\"  encoding=\"UTF-8\" ?>\n"
            "<Root a=\"1\" >\n"
            "\t<Item k=\"v\" />\n"
            "\t<Note>some text</Note>\n"
            "<!-- a remark -->\n"
            "\n"
            "\t<Nested>\n"
            "\t\t<Deep/>\n"
            "\t</Nested>\n"
            "</Root>\n\n");
}

TEST(XmlWriter, StatusesOfTheNodeKinds) {
  FILE* sink = std::fopen("/dev/null", "w");
  xml_node_t* element = Element("e");
  xml_node_t* text = Leaf("t", XML_TEXT);
  xml_node_t* comment = Leaf("c", XML_COMMENT);
  // Each node kind returns its own status code, and a null node or a null stream gives
  // XML_ATTRIBUTE.
  EXPECT_EQ(xml_write_node(element, sink), XML_OK);
  EXPECT_EQ(xml_write_node(text, sink), XML_NODE_DONE);
  EXPECT_EQ(xml_write_node(comment, sink), XML_TAG_END);
  EXPECT_EQ(xml_write_node(nullptr, sink), XML_ATTRIBUTE);
  EXPECT_EQ(xml_write_node(element, nullptr), XML_ATTRIBUTE);
  xml_node_free(element);
  xml_node_free(text);
  xml_node_free(comment);
  std::fclose(sink);
}

TEST(XmlDocument, SaveAndParseRoundTrip) {
  jex::test::TempDir dir;
  std::string path = dir.File("round.xml");
  xml_document_t* document = xml_document_create(path.c_str());
  document->root->name = "Schedule";
  for (int i = 0; i < 3; ++i) {
    xml_node_t* entry = Element("ScheduleEntry");
    xml_node_set_attribute(entry, "StartTime", ("2024-03-0" + std::to_string(i + 1) + "T10:00:00").c_str());
    xml_node_set_attribute(entry, "Action", std::to_string(i).c_str());
    xml_node_add_child(document->root, entry);
  }
  xml_node_t* note = Element("Note");
  xml_node_add_child(note, Leaf("inline text", XML_TEXT));
  xml_node_add_child(document->root, note);
  ASSERT_EQ(xml_document_save(document), XML_OK);
  std::string written = ReadFile(path);
  xml_document_free(document);

  document = xml_document_create(path.c_str());
  ASSERT_EQ(xml_document_parse(document), XML_OK);
  // XML_NODE_DONE means the root's end tag was read.
  EXPECT_EQ(document->root_status, XML_NODE_DONE);
  xml_node_t* root = document->root;
  EXPECT_EQ(root->name, "Schedule");
  // Four children: the three entries plus Note.
  ASSERT_EQ(xml_node_child_count(root), 4u);
  for (uint32_t i = 0; i < 3; ++i) {
    xml_node_t* entry = xml_node_get_child(root, i);
    EXPECT_EQ(entry->name, "ScheduleEntry");
    ASSERT_EQ(xml_node_attribute_count(entry), 2u);
    EXPECT_EQ(xml_node_find_attribute(entry, "Action")->value, std::to_string(i));
  }
  xml_node_t* text = xml_node_get_child(xml_node_get_child(root, 3), 0);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->kind, XML_TEXT);
  EXPECT_EQ(text->name, "inline text");
  // Written again, the tree gives the same bytes.
  document->path = dir.File("again.xml");
  ASSERT_EQ(xml_document_save(document), XML_OK);
  EXPECT_EQ(ReadFile(dir.File("again.xml")), written);
  xml_document_free(document);
}

TEST(XmlDocument, FileErrors) {
  jex::test::TempDir dir;
  xml_document_t* document = xml_document_create(dir.File("missing.xml").c_str());
  EXPECT_EQ(xml_document_parse(document), XML_CANNOT_OPEN);
  // A failed open still leaves a root, with an empty name.
  EXPECT_EQ(document->root->name, "");
  document->path = dir.File("no/such/folder.xml");
  EXPECT_EQ(xml_document_save(document), XML_CANNOT_OPEN);
  xml_document_free(document);
  // A null document is reported as XML_NO_DOCUMENT.
  EXPECT_EQ(xml_document_parse(nullptr), XML_NO_DOCUMENT);
  // A full disk is a failed save, not a success.
  document = xml_document_create("/dev/full");
  EXPECT_EQ(xml_document_save(document), XML_CANNOT_OPEN);
  xml_document_free(document);
}

// Single spaces here, unlike the writer's doubled ones; the reader accepts both.
const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";

TEST(XmlReader, StatusesAndTrees) {
  struct Case {
    const char* what;
    std::string text;
    int status;
    // root_status tells how the root ended; a cut-off document gives XML_OK with root_status
    // XML_END_OF_FILE, so callers must check both.
    int root_status;
    const char* root_name;
    int root_kind;
    uint32_t children;
  } cases[] = {
      {"element with children", std::string(kDeclaration) + "<a><b /><c x=\"1\"/></a>", XML_OK, XML_NODE_DONE, "a",
       XML_ELEMENT, 2},
      {"\"/>\" after a blank closes", std::string(kDeclaration) + "<a />", XML_OK, XML_NODE_DONE, "a", XML_ELEMENT, 0},
      // "/" does not end a name: "<a/>" is an element "a/" waiting for children.
      {"<a/> reads as a/", std::string(kDeclaration) + "<a/>\n\n", XML_OK, XML_END_OF_FILE, "a/", XML_ELEMENT, 0},
      {"comment first becomes the root", std::string(kDeclaration) + "<!-- hi --><a/>", XML_OK, XML_NODE_DONE, " hi ",
       XML_COMMENT, 0},
      {"end tag mismatch", std::string(kDeclaration) + "<a><b></c></a>", XML_SYNTAX_ERROR, XML_SYNTAX_ERROR, "a",
       XML_ELEMENT, 0},
      {"slash not before >", std::string(kDeclaration) + "<a /x>", XML_SYNTAX_ERROR, XML_SYNTAX_ERROR, "a", XML_ELEMENT,
       0},
      {"end tag not closed by >", std::string(kDeclaration) + "<a></a x>", XML_SYNTAX_ERROR, XML_SYNTAX_ERROR, "a",
       XML_ELEMENT, 0},
      {"unclosed root", std::string(kDeclaration) + "<a><b />", XML_OK, XML_END_OF_FILE, "a", XML_ELEMENT, 1},
      {"unclosed child", std::string(kDeclaration) + "<a><b x=\"1\"", XML_OK, XML_END_OF_FILE, "a", XML_ELEMENT, 0},
      {"unclosed comment", std::string(kDeclaration) + "<!-- open", XML_OK, XML_END_OF_FILE, " open", XML_COMMENT, 0},
      {"nothing after the declaration", kDeclaration, XML_OK, XML_END_OF_FILE, "", XML_ELEMENT, 0},
      {"end tag where a node belongs", std::string(kDeclaration) + "</a>", XML_TAG_END, XML_TAG_END, "", XML_ELEMENT,
       0},
      {"no declaration end", "<?xml version=\"1.0\"", XML_END_OF_FILE, XML_NODE_DONE, "", XML_ELEMENT, 0},
      {"tag ends inside the declaration", "<?xml version=\"1.0\"><a/>", XML_SYNTAX_ERROR, XML_NODE_DONE, "",
       XML_ELEMENT, 0},
      {"empty file", "", XML_END_OF_FILE, XML_NODE_DONE, "", XML_ELEMENT, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Parsed parsed(c.text);
    EXPECT_EQ(parsed.status, c.status);
    EXPECT_EQ(parsed.document->root_status, c.root_status);
    // Every case leaves a root node, even syntax errors and empty input.
    ASSERT_NE(parsed.root(), nullptr);
    EXPECT_EQ(parsed.root()->name, c.root_name);
    EXPECT_EQ(parsed.root()->kind, c.root_kind);
    EXPECT_EQ(xml_node_child_count(parsed.root()), c.children);
  }
}

TEST(XmlReader, ValuesTextAndDeclaration) {
  Parsed parsed(
      "<?xml version=\"1.1\" encoding=\"latin1\" standalone=\"yes\" ?>"
      "<r q=\"say \\\"hi\\\"\" bare=plain flag u=\"\xC3\xA9t\xC3\xA9\">"
      "text with  blanks <!-- a - b -- c --->tail</r>");
  ASSERT_EQ(parsed.status, XML_OK);
  EXPECT_EQ(parsed.document->version->value, "1.1");
  EXPECT_EQ(parsed.document->encoding->value, "latin1");
  xml_node_t* root = parsed.root();
  // Backslashes are not escapes, so the embedded quotes end up in the value.
  EXPECT_EQ(xml_node_find_attribute(root, "q")->value, "say \\\"hi\\\"");  // the backslashes stay
  EXPECT_EQ(xml_node_find_attribute(root, "bare")->value, "plain");
  // An attribute with no value is stored with an empty value.
  EXPECT_EQ(xml_node_find_attribute(root, "flag")->value, "");
  EXPECT_EQ(xml_node_find_attribute(root, "u")->value, "\xC3\xA9t\xC3\xA9");  // quoted values keep UTF-8
  ASSERT_EQ(xml_node_child_count(root), 3u);
  EXPECT_EQ(xml_node_get_child(root, 0)->name, "text with  blanks ");
  EXPECT_EQ(xml_node_get_child(root, 1)->kind, XML_COMMENT);
  // The comment ends at the first "-->", so the trailing "-" of "--->" stays in its content.
  EXPECT_EQ(xml_node_get_child(root, 1)->name, " a - b -- c -");
  EXPECT_EQ(xml_node_get_child(root, 2)->name, "tail");

  // Bytes of 128 and more count as white space: a UTF-8 name is cut there.
  Parsed utf8(std::string(kDeclaration) + "<na\xC3\xAFve/>");
  EXPECT_EQ(utf8.root()->name, "na");
}

TEST(XmlReader, DeepNestingIsRefused) {
  std::string text = kDeclaration;
  // 100000 unclosed opens exceed the depth limit and are refused.
  for (int i = 0; i < 100000; ++i) text += "<a>";
  Parsed parsed(text);
  EXPECT_EQ(parsed.status, XML_SYNTAX_ERROR);

  std::string fine = kDeclaration;
  // Exactly xml_max_depth levels, each closed, still parse.
  for (int i = 0; i < xml_max_depth; ++i) fine += "<a>";
  for (int i = 0; i < xml_max_depth; ++i) fine += "</a>";
  EXPECT_EQ(Parsed(fine).status, XML_OK);
}

TEST(XmlReader, ManyChildrenAndHugeAttributes) {
  std::string text = std::string(kDeclaration) + "<r>";
  for (int i = 0; i < 5000; ++i) text += "<c i=\"" + std::to_string(i) + "\"/>";
  // A 1 MiB attribute value after 5000 children, checked whole below.
  text += "<big v=\"" + std::string(1 << 20, 'x') + "\"/></r>";
  Parsed parsed(text);
  ASSERT_EQ(parsed.status, XML_OK);
  ASSERT_EQ(xml_node_child_count(parsed.root()), 5001u);
  EXPECT_EQ(xml_node_find_attribute(xml_node_get_child(parsed.root(), 4999), "i")->value, "4999");
  EXPECT_EQ(xml_node_find_attribute(xml_node_get_child(parsed.root(), 5000), "v")->value.size(), 1u << 20);
}

// Cut anywhere, a valid document still ends with a status, quickly.
TEST(XmlReader, EveryPrefixEndsWithAStatus) {
  std::string text = std::string(kDeclaration) +
                     "<Schedule>\n\t<ScheduleEntry  StartTime=\"2024-03-01T10:00:00\"  Action=\"1\" />\n"
                     "<!-- note --><T>x</T>\n</Schedule>\n\n";
  auto started = std::chrono::steady_clock::now();
  size_t closed = text.rfind('>') + 1;  // the root's end tag is complete from here on
  for (size_t n = 0; n < closed; ++n) {
    Parsed parsed(text.substr(0, n));
    // A prefix counts as complete only with status XML_OK and root status XML_NODE_DONE.
    bool complete = parsed.status == XML_OK && parsed.document->root_status == XML_NODE_DONE;
    EXPECT_FALSE(complete) << "prefix of " << n << " bytes read as a whole document";
  }
  // All prefixes together must finish within 5 s, so no prefix may send the parser into a long
  // loop.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  Parsed whole(text);
  EXPECT_EQ(whole.status, XML_OK);
  EXPECT_EQ(whole.document->root_status, XML_NODE_DONE);
}

TEST(XmlPointerList, GrowsWithWhatItHoldsAndChecksIndexes) {
  pointer_list_t* list = pointer_list_create();
  ASSERT_NE(list, nullptr);
  // A new list has no slots; the first append allocates at most 8.
  EXPECT_EQ(list->capacity, 0u);
  static int values[3000];
  ASSERT_TRUE(pointer_list_append(list, &values[0]));
  EXPECT_LE(list->capacity, 8u);
  for (int i = 1; i < 3000; ++i) ASSERT_TRUE(pointer_list_append(list, &values[i]));
  EXPECT_EQ(list->count, 3000u);
  // After 3000 appends the capacity stays under twice the count.
  EXPECT_LT(list->capacity, 6000u);
  EXPECT_EQ(pointer_list_get(list, 0), &values[0]);
  EXPECT_EQ(pointer_list_get(list, 2999), &values[2999]);
  // Index 3000 is past the end, and a null list gives null too; append on null fails and free on
  // null is accepted.
  EXPECT_EQ(pointer_list_get(list, 3000), nullptr);
  EXPECT_EQ(pointer_list_get(nullptr, 0), nullptr);
  EXPECT_FALSE(pointer_list_append(nullptr, values));
  pointer_list_free(list);
  pointer_list_free(nullptr);
}

// Bytes the process has allocated and not freed.
size_t AllocatedBytes() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // Under the sanitizers their own counter is used; otherwise mallinfo2's in-use heap plus its
  // mmapped blocks.
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

TEST(XmlReader, MemoryFollowsWhatTheFileHolds) {
  // 20,000 empty elements (100 kB): a few MB at most, never a list of
  // spare slots per node.
  std::string text = std::string(kDeclaration) + "<r>";
  // Each "<a />" is 5 bytes, so 20000 of them make 100 kB; the bound is 16 MiB.
  for (int i = 0; i < 20000; ++i) text += "<a />";
  text += "</r>";
  const size_t before = AllocatedBytes();
  Parsed parsed(text);
  // Taking the smaller of before and now keeps the unsigned difference from wrapping if memory was
  // freed between the two readings.
  const size_t held = AllocatedBytes() - std::min(before, AllocatedBytes());
  ASSERT_EQ(parsed.status, XML_OK);
  EXPECT_EQ(xml_node_child_count(parsed.root()), 20000u);
  EXPECT_LT(held, 16u << 20) << "bytes held by a 100 kB document";
}

TEST(XmlReader, DocumentsBeyondTheMemoryBoundAreRefusedWhole) {
  struct Case {
    const char* what;
    std::string body;
  };
  const Case cases[] = {
      {"a megabyte of empty elements", "<r>" +
                                           [] {
                                             std::string many;
                                             // 200000 five-byte elements make a million bytes.
                                             for (int i = 0; i < 200000; ++i) many += "<a />";
                                             return many;
                                           }() +
                                           "</r>"},
      {"a text larger than the bound", "<r>" + std::string(xml_max_document_memory + 1, 'x') + "</r>"},
      {"an attribute larger than the bound", "<r v=\"" + std::string(xml_max_document_memory, 'x') + "\"/>"},
  };
  for (const Case& c : cases) {
    Parsed parsed(std::string(kDeclaration) + c.body);
    EXPECT_EQ(parsed.status, XML_NO_MEMORY) << c.what;
    // The refusal is whole: the root is left with no children.
    EXPECT_EQ(xml_node_child_count(parsed.root()), 0u) << c.what;
  }
}

}  // namespace
