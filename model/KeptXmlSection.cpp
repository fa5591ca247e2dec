/*
 * Carries an XML element over to a later save by importing it into a private document, then into
 * the target.
 */
#include "model/KeptXmlSection.h"

void TKeptXmlSection::Keep(const plat::XmlNode& element) {
  kept_.reset();
  if (!element || element.Type() != plat::XmlNodeType::Element || !element.FirstChildElement()) return;
  auto copy = std::make_unique<plat::XmlDocument>();
  // When appending fails, nothing stays kept: the earlier copy is already dropped.
  if (!copy->DocumentNode().AppendChild(copy->ImportNode(element))) return;
  kept_ = std::move(copy);
}

plat::XmlNode TKeptXmlSection::WriteXml(plat::XmlDocument& document) const {
  return kept_ ? document.ImportNode(kept_->DocumentElement()) : plat::XmlNode();
}
