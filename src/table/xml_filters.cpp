/*
 * Converts parameters, parameter sets and filters to XML elements and back. A filter delegates to
 * the set routines, these call the single-parameter routines for each storable parameter, and
 * values go through XmlWriteVariant and XmlReadVariant. Several switches are written only when
 * they differ from the usual state, so the readers must give a meaning to a missing attribute.
 * Readers hold the target frozen or bracketed while they change it, and the guard objects release
 * it even when a conversion throws.
 */
#include "table/xml_filters.h"

#include "table/view_filter.h"
#include "table/xml_variant.h"

namespace table {

namespace {

// Indexed by TVyxRelation: prNS was added after the codes 7..10 were in use.
constexpr int kRelationCodes[kRelationCount] = {0, 1, 2, 3, 4, 5, 6, 11, 7, 8, 9, 10};

struct OptionAttribute {
  TVyxParamOption option;
  const char* name;
};
// Options stored as boolean attributes; XmlWriteParam and XmlReadParam both walk this table, so
// one new row covers both directions. poStorable is not among them: it decides whether a set
// writes or reads a parameter at all.
constexpr OptionAttribute kOptionAttributes[] = {
    {poNoLookup, "NoLookup"}, {poFirmId, "FirmId"}, {poPartial, "Partial"}, {poAuxiliary, "Auxiliary"}};

QString S(const char* Text) { return QString::fromLatin1(Text); }

// Keeps a parameter frozen, or a set or filter inside its bracket, on every way out.
class ParamFreeze {
public:
  explicit ParamFreeze(TVyxParam* P) : fP(P) { fP->Freeze(); }
  ~ParamFreeze() { fP->Unlock(); }
  ParamFreeze(const ParamFreeze&) = delete;
  ParamFreeze& operator=(const ParamFreeze&) = delete;

private:
  TVyxParam* fP;
};

class UpdateBracket {
public:
  explicit UpdateBracket(TVyxParams* P) : fP(P) { fP->BeginUpdate(); }
  ~UpdateBracket() { fP->EndUpdate(); }
  UpdateBracket(const UpdateBracket&) = delete;
  UpdateBracket& operator=(const UpdateBracket&) = delete;

private:
  TVyxParams* fP;
};

class ChangeBracket {
public:
  explicit ChangeBracket(TVyxFilter* F) : fF(F) { fF->EnterChanges(); }
  ~ChangeBracket() { fF->LeaveChanges(); }
  ChangeBracket(const ChangeBracket&) = delete;
  ChangeBracket& operator=(const ChangeBracket&) = delete;

private:
  TVyxFilter* fF;
};

// The container a writer fills: the child Name ensured and cleared, or Node
// itself with its children removed and its attributes kept.
rtl::XmlNode WriteContainer(const rtl::XmlNode& Node, const QString& Name) {
  if (Name.isEmpty()) {
    // Attributes survive, which XmlWriteFilter needs: it sets "Active" before XmlWriteParams comes
    // here with an empty name for the same element.
    Node.RemoveChildren();
    return Node;
  }
  rtl::XmlNode container = Node.EnsureElement(Name);
  // EnsureElement can hand back an existing child; an old "Enabled" of false left on it would
  // stay, since true is never written.
  XmlClearNode(container);
  return container;
}

rtl::XmlNode ReadContainer(const rtl::XmlNode& Node, const QString& Name) {
  return Name.isEmpty() ? Node : Node.FirstChild(Name);
}

}  // namespace

int RelationToXmlCode(TVyxRelation Relation) {
  const int index = static_cast<int>(Relation);
  // The range is checked before the table is indexed. Index 7 gives 11 and index 8 gives 7; a
  // value outside the table gets the code of prNN.
  return index >= 0 && index < kRelationCount ? kRelationCodes[index] : kRelationCodes[prNN];
}

// Searches the same table from code to index, so the two directions cannot drift apart: 11 gives
// index 7, 7 gives index 8.
TVyxRelation XmlCodeToRelation(int Code) {
  for (int r = 0; r < kRelationCount; ++r)
    if (kRelationCodes[r] == Code) return static_cast<TVyxRelation>(r);
  return prNN;
}

void XmlClearNode(const rtl::XmlNode& Node) { Node.Clear(); }

int XmlReadInteger(const rtl::XmlNode& Node, int Default) {
  try {
    return XmlReadVariant(Node, rtl::Variant(Default)).ToInteger();
  } catch (const rtl::Exception&) {
    return Default;
  }
}

bool XmlReadBoolean(const rtl::XmlNode& Node, bool Default) {
  try {
    return XmlReadVariant(Node, rtl::Variant(Default)).ToBoolean();
  } catch (const rtl::Exception&) {
    return Default;
  }
}

// Element should be fresh or cleared: child elements are appended, and attributes from an earlier
// write are not removed.
void XmlWriteParam(const rtl::XmlNode& Element, const TVyxParam* Param) {
  if (!Element || !Param) return;
  Element.SetAttribute(S("Name"), Param->Name());
  if (Param->Alias() != Param->Name()) Element.AppendElement(S("Alias")).SetText(Param->Alias());
  if (Param->Relation() != prEQ)
    Element.AppendElement(S("Relate")).SetValue(rtl::Variant(int32_t(RelationToXmlCode(Param->Relation()))));
  const TVyxValues* items = Param->Items();
  // With items present the list alone carries the values; the single value and the addon are not
  // written.
  if (items->Count() == 0) {
    XmlWriteVariant(Element, Param->Value());
    if (Param->Relation() == prBW) XmlWriteVariant(Element.EnsureElement(S("Addon")), Param->Addon());
  } else {
    const rtl::XmlNode list = Element.AppendElement(S("Items"));
    for (int i = 0; i < items->Count(); ++i) {
      const TVyxValue* value = items->GetItem(i);
      const rtl::XmlNode item = list.AppendElement(S("Item"));
      XmlWriteVariant(item, value->Value());
      if (!value->Visible()) item.SetBoolAttribute(S("visible"), false);
    }
  }
  if (!Param->Enabled()) Element.SetBoolAttribute(S("Enabled"), false);
  if (!Param->Visible()) Element.SetBoolAttribute(S("Visible"), false);
  for (const OptionAttribute& o : kOptionAttributes)
    if (Param->Options().Contains(o.option)) Element.SetBoolAttribute(S(o.name), true);
}

void XmlReadParam(const rtl::XmlNode& Element, TVyxParam* Param) {
  if (!Element || !Param) return;
  ParamFreeze frozen(Param);
  Param->Clear();
  Param->SetName(Element.Attribute(S("Name")));
  if (const rtl::XmlNode alias = Element.FirstChild(S("Alias"))) Param->SetAlias(alias.Text());
  // Must come before the values: the test for prBW below uses the relation just read to decide
  // whether "Addon" counts.
  if (const rtl::XmlNode relate = Element.FirstChild(S("Relate")))
    Param->SetRelation(XmlCodeToRelation(relate.Value().ToInteger()));
  if (const rtl::XmlNode list = Element.FirstChild(S("Items"))) {
    for (const rtl::XmlNode& item : list.Elements(S("Item"))) {
      TVyxValue* value = Param->Items()->Add();
      value->SetValue(XmlReadVariant(item));
      value->SetVisible(item.BoolAttribute(S("visible"), true));
    }
  } else {
    // XmlWriteParam puts the value on Element itself; a "Value" child is accepted too and takes
    // precedence.
    const rtl::XmlNode valueNode = Element.FirstChild(S("Value"));
    Param->SetValue(XmlReadVariant(valueNode ? valueNode : Element));
    if (Param->Relation() == prBW) Param->SetAddon(XmlReadVariant(Element.FirstChild(S("Addon"))));
  }
  Param->SetEnabled(Element.BoolAttribute(S("Enabled"), Param->Enabled()));
  Param->SetVisible(Element.BoolAttribute(S("Visible"), Param->Visible()));
  // Starts from the current options so that those outside the table, such as poStorable, are kept;
  // a table option whose attribute is missing is switched off.
  TVyxParamOptions options = Param->Options();
  for (const OptionAttribute& o : kOptionAttributes) {
    if (Element.BoolAttribute(S(o.name), false))
      options.Include(o.option);
    else
      options.Exclude(o.option);
  }
  Param->SetOptions(options);
}

void XmlWriteParams(const rtl::XmlNode& Node, const QString& Name, const TVyxParams* Params) {
  if (!Node || !Params || Params->Count() == 0) return;
  const rtl::XmlNode container = WriteContainer(Node, Name);
  if (!Params->Enabled()) container.SetBoolAttribute(S("Enabled"), false);
  for (int i = 0; i < Params->Count(); ++i) {
    const TVyxParam* p = Params->GetItem(i);
    if (p->Options().Contains(poStorable)) XmlWriteParam(container.AppendElement(S("Param")), p);
  }
}

void XmlReadParams(const rtl::XmlNode& Node, const QString& Name, TVyxParams* Params, bool All,
                   const TXmlUnknownParamEvent& OnUnknown) {
  if (!Node || !Params) return;
  UpdateBracket bracket(Params);
  const rtl::XmlNode container = ReadContainer(Node, Name);
  if (!container) return;
  const QList<rtl::XmlNode> elements = container.Elements(S("Param"));
  for (const rtl::XmlNode& element : elements) {
    const QString name = element.Attribute(S("Name"));
    if (name.isEmpty()) continue;
    // Asked before Need, which adds a missing parameter and would make Find succeed for it.
    bool keep = All || Params->Find(name) != nullptr;
    TVyxParam* p = Params->Need(name);
    if (p->Options().Contains(poStorable)) XmlReadParam(element, p);
    if (!keep) {
      // A storable parameter has been read by now, so the handler can judge by its values. Without
      // a handler keep stays false and the parameter is deleted.
      if (OnUnknown) OnUnknown(p, keep);
      if (!keep) static_cast<rtl::TCollection*>(Params)->Delete(p->Index());
    }
  }
  // Only false is ever written, so a missing attribute means enabled; a container without "Param"
  // elements leaves the switch alone.
  if (!elements.isEmpty()) Params->SetEnabled(container.BoolAttribute(S("Enabled"), true));
}

QString ParamsToXmlText(const TVyxParams* Params) {
  rtl::XmlDocument doc(S("Params"));
  // The set goes into a child "Params" below the root of the same name, which is where
  // ParamsFromXmlText looks.
  XmlWriteParams(doc.Root(), S("Params"), Params);
  return doc.Text();
}

void ParamsFromXmlText(const QString& Text, TVyxParams* Params, QString* LastError) {
  if (!Params) return;
  if (LastError) LastError->clear();
  try {
    rtl::XmlDocument doc;
    doc.LoadFromText(Text);
    XmlReadParams(doc.Root(), S("Params"), Params, true);
  } catch (const rtl::Exception& e) {
    // The failure may come midway, with some parameters already read; clearing avoids a
    // half-loaded set.
    Params->Clear();
    if (LastError) *LastError = e.Message();
  }
}

void XmlWriteFilter(const rtl::XmlNode& Node, const QString& Name, const TVyxFilter* Filter, bool WithActive) {
  if (!Node || !Filter || Filter->Params()->Count() == 0) return;
  const rtl::XmlNode container = WriteContainer(Node, Name);
  if (WithActive) container.SetBoolAttribute(S("Active"), Filter->Active());
  XmlWriteParams(container, QString(), Filter->Params());
}

void XmlReadFilter(const rtl::XmlNode& Node, const QString& Name, TVyxFilter* Filter, bool ForceActive) {
  if (!Node || !Filter) return;
  const rtl::XmlNode container = ReadContainer(Node, Name);
  if (!container) return;
  // Opened only once the container is known to exist, so a missing one leaves the filter
  // untouched.
  ChangeBracket bracket(Filter);
  // XmlReadParams keeps parameters the XML does not mention, so the old ones are dropped first.
  Filter->Params()->Clear();
  XmlReadParams(container, QString(), Filter->Params(), true);
  Filter->SetActive(ForceActive || container.BoolAttribute(S("Active"), true));
}

}  // namespace table
