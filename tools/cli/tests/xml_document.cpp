/*
 * Parses XML text with expat into a flat list of elements in document order. Each element records
 * its depth, attributes and direct character data, and simple linear-scan queries find elements by
 * id, tag name or class. Builder's static callbacks fill the document while XML_Parse runs, and
 * parse_xml hands the document back only if the whole text parsed.
 */
#include "xml_document.hpp"

#include <expat.h>

#include <sstream>

namespace orvex_cli::testing {
namespace {

// Holds the state that the expat callbacks share through the user-data pointer.
struct Builder {
  XmlDocument document;
  // Indices are stored, not pointers, because push_back on elements can reallocate the vector.
  std::vector<std::size_t> open;  // indices of the open elements

  static void start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& self = *static_cast<Builder*>(data);
    // The depth is the number of elements still open, so the root is at depth 0 and its children
    // at depth 1.
    XmlElement element{name, {}, {}, self.open.size()};
    // Expat passes attributes as a null-terminated array of alternating names and values.
    for (std::size_t i = 0; attributes[i] != nullptr; i += 2)
      element.attributes[attributes[i]] = attributes[i + 1];
    // The index pushed is the one this element takes in the push_back below.
    self.open.push_back(self.document.elements.size());
    self.document.elements.push_back(std::move(element));
  }
  static void end(void* data, const XML_Char*) { static_cast<Builder*>(data)->open.pop_back(); }
  // Text always goes to the innermost open element. Expat may split character data across several
  // calls, so it is appended. Text after a child closes joins the parent's text.
  static void text(void* data, const XML_Char* characters, int length) {
    auto& self = *static_cast<Builder*>(data);
    // Character data outside the root element is ignored.
    if (self.open.empty()) return;
    self.document.elements[self.open.back()].text.append(characters, static_cast<std::size_t>(length));
  }
};

}  // namespace

// A missing attribute and an empty one both give an empty string. So querying for "" also matches
// elements that have no such attribute.
std::string XmlElement::attribute(const std::string& key) const {
  const auto found = attributes.find(key);
  return found == attributes.end() ? std::string() : found->second;
}

const XmlElement* XmlDocument::by_id(std::string_view id) const {
  for (const XmlElement& element : elements) {
    if (element.attribute("id") == id) return &element;
  }
  return nullptr;
}

std::vector<const XmlElement*> XmlDocument::named(std::string_view name) const {
  std::vector<const XmlElement*> found;
  for (const XmlElement& element : elements) {
    if (element.name == name) found.push_back(&element);
  }
  return found;
}

std::vector<const XmlElement*> XmlDocument::with_class(std::string_view css_class) const {
  std::vector<const XmlElement*> found;
  for (const XmlElement& element : elements) {
    // The whole class attribute is compared, so an element whose class lists several names does
    // not match any one of them alone.
    if (element.attribute("class") == css_class) found.push_back(&element);
  }
  return found;
}

XmlParse parse_xml(std::string_view text) {
  Builder builder;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &builder);
  XML_SetElementHandler(parser, &Builder::start, &Builder::end);
  XML_SetCharacterDataHandler(parser, &Builder::text);
  XmlParse result;
  // The whole text goes to expat in one call marked as final, so an unclosed element is reported
  // as an error here.
  if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_ERROR) {
    std::ostringstream error;
    error << XML_ErrorString(XML_GetErrorCode(parser)) << " at line " << XML_GetCurrentLineNumber(parser)
          << ", column " << XML_GetCurrentColumnNumber(parser);
    result.error = error.str();
  } else {
    // On failure the document is left empty and only the error is set.
    result.document = std::move(builder.document);
  }
  XML_ParserFree(parser);
  return result;
}

// Reads "x,y x,y …": the >> into a char takes any single non-space separator between x and y.
// Reading stops at the first pair that does not parse, and a trailing lone number is dropped.
std::vector<std::pair<double, double>> svg_points(const std::string& points) {
  std::vector<std::pair<double, double>> pairs;
  std::istringstream in(points);
  double x = 0.0;
  double y = 0.0;
  char comma = 0;
  while (in >> x >> comma >> y) pairs.emplace_back(x, y);
  return pairs;
}

}  // namespace orvex_cli::testing
