#pragma once
// A section of a construction file that nothing builds yet ("macrolist"):
// the element is kept as read, with its attributes, text and all its content, so that
// saving writes it back unchanged.
#include <memory>

#include "platform/XmlDom.h"

class TKeptXmlSection {
 public:
  TKeptXmlSection() = default;
  TKeptXmlSection(const TKeptXmlSection&) = delete;
  TKeptXmlSection& operator=(const TKeptXmlSection&) = delete;

  // Keeps a copy of the element in place of the one kept before. A null node, or an
  // element without child elements (it reads as an empty list, which is not written),
  // leaves nothing kept.
  void Keep(const plat::XmlNode& element);
  // A detached copy of the kept element for `document`, to be appended where the
  // section stands; null when nothing is kept.
  plat::XmlNode WriteXml(plat::XmlDocument& document) const;

 private:
  std::unique_ptr<plat::XmlDocument> kept_;
};
