// What the XML form tests share: a document from text, an element written
// back as text, and the well-formedness check by an outside tool.
#pragma once

#include <QString>

#include "rtl/xml_document.h"

namespace xml_test {

rtl::XmlDocument Parse(const QString& Text);
// The document element as text, without the declaration.
QString ElementText(const rtl::XmlDocument& Doc);
// Well-formed for an outside checker too, when one is installed.
void ExpectWellFormed(const rtl::XmlDocument& Doc);

}  // namespace xml_test
