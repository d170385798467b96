// The XML of parameter sets and filters inside the settings documents: the
// "Param" element, the set container with its "Enabled" switch, the filter
// container with its "Active" switch, and a set kept as text under "Params".
// One value in the attributes of an element lives in xml_variant.h.
#pragma once

#include "rtl/variant.h"
#include "rtl/xml_document.h"
#include "table/params.h"

#include <QString>
#include <functional>

namespace table {

class TVyxFilter;

// Offered a parameter that the XML names but the set did not hold; Keep false frees it.
using TXmlUnknownParamEvent = std::function<void(TVyxParam* Param, bool& Keep)>;

// The stored code of a relation, which differs from the enumeration's order.
int RelationToXmlCode(TVyxRelation Relation);
// A code that is none of the known ones reads as prNN.
TVyxRelation XmlCodeToRelation(int Code);

// Every child node and every attribute.
void XmlClearNode(const rtl::XmlNode& Node);

// XmlReadVariant converted; any failure gives Default.
int XmlReadInteger(const rtl::XmlNode& Node, int Default);
bool XmlReadBoolean(const rtl::XmlNode& Node, bool Default);

void XmlWriteParam(const rtl::XmlNode& Element, const TVyxParam* Param);
// The parameter is frozen throughout, so it reports one change at most. A
// "Relate" that is not an integer raises the Variant conversion error.
void XmlReadParam(const rtl::XmlNode& Element, TVyxParam* Param);

// An empty Name makes Node itself the container (its attributes stay);
// otherwise the child Name, ensured and cleared. A missing or empty set
// leaves the XML as it was.
void XmlWriteParams(const rtl::XmlNode& Node, const QString& Name, const TVyxParams* Params);
// All false keeps a parameter the set did not hold only when OnUnknown says so.
// Parameters the XML does not mention keep their values.
void XmlReadParams(const rtl::XmlNode& Node, const QString& Name, TVyxParams* Params, bool All,
                   const TXmlUnknownParamEvent& OnUnknown = {});

// A document of its own, root element "Params".
QString ParamsToXmlText(const TVyxParams* Params);
// Any failure leaves the set empty; the cause is not passed on, but
// LastError (when given) receives it, so a caller can tell the user.
void ParamsFromXmlText(const QString& Text, TVyxParams* Params, QString* LastError = nullptr);

void XmlWriteFilter(const rtl::XmlNode& Node, const QString& Name, const TVyxFilter* Filter, bool WithActive);
// ForceActive switches the filter on whatever "Active" says.
void XmlReadFilter(const rtl::XmlNode& Node, const QString& Name, TVyxFilter* Filter, bool ForceActive);

}  // namespace table
