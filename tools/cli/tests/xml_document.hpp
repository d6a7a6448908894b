#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvex_cli::testing {

// One element of a parsed XML document, in document order.
struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;  // character data directly inside the element
  std::size_t depth = 0;

  std::string attribute(const std::string& key) const;
};

// A whole document read by a conforming XML parser (expat).
struct XmlDocument {
  std::vector<XmlElement> elements;

  // The first element whose "id" is `id`.
  const XmlElement* by_id(std::string_view id) const;
  // Every element named `name`.
  std::vector<const XmlElement*> named(std::string_view name) const;
  // Every element whose "class" is `css_class`.
  std::vector<const XmlElement*> with_class(std::string_view css_class) const;
};

// The document, or the parser's complaint with its line and column when the
// text is not well-formed XML.
struct XmlParse {
  std::optional<XmlDocument> document;
  std::string error;
};
XmlParse parse_xml(std::string_view text);

// The numbers of an SVG "points" attribute, as (x, y) pairs.
std::vector<std::pair<double, double>> svg_points(const std::string& points);

}  // namespace orvex_cli::testing
