// The data a movie loads: XMLNode and XML (the node tree scripts build and walk, the lenient
// parser Flash uses for parseXML and load, and the text toString gives back) and LoadVars.
#include "avm1builtins.h"

#include "scriptmemory.h"
#include "swfplayer.h"

#include <QFile>

namespace velunar::swf::builtins {

namespace {

// Nodes nested deeper than this are read as text, so a hostile document cannot exhaust the
// stack of the recursive routines below (toString, cloneNode).
constexpr int maxXmlDepth = 256;

// XML document parse results as Flash reports them in `status`.
enum XmlStatus {
    // The codes that parse returns and that parseXml stores in the document's status property.
    // Zero means the whole text was read without a structural error.
    StatusOk = 0,
    CdataNotTerminated = -2,
    DeclNotTerminated = -3,
    DoctypeNotTerminated = -4,
    CommentNotTerminated = -5,
    MalformedElement = -6,
    AttributeNotTerminated = -8,
    MissingEndTag = -9,
    MissingStartTag = -10,
};

// Gives the tree node behind a script value. It returns null for non-objects and for plain objects
// that were never made into nodes, and every XMLNode method checks this before touching the tree.
XmlNode *nodeOf(const Avm1Value &v)
{
    return v.isObject() && v.object->xml ? v.object->xml.get() : nullptr;
}

// An empty pointer becomes script null, so parentNode of a node with no parent reads null rather
// than undefined.
Avm1Value nodeValue(const std::shared_ptr<ScriptObject> &o)
{
    return o ? Avm1Value::fromObject(o) : Avm1Value::null();
}

// Gives a script object the node it stands for (the constructors and createElement).
void makeNode(Avm1 &vm, const std::shared_ptr<ScriptObject> &o, int type, const Avm1Value &text)
{
    // A fresh node always gets its own attributes object and child array. Scripts hold those
    // objects directly, so they must exist before any accessor can hand them out.
    auto node = std::make_shared<XmlNode>();
    node->type = type;
    node->name = Avm1Value::null();
    node->value = Avm1Value::null();
    // The second constructor argument is the tag name for elements and the text for every other
    // type. For example, new XMLNode(1, "a") gives an element named a, and new XMLNode(3, "hi")
    // gives a text node with value hi.
    if (type == XmlNode::Element) {
        if (!text.isNullish())
            node->name = text;
    } else if (!text.isNullish()) {
        node->value = text;
    }
    node->attributes = vm.newObject();
    node->childArray = vm.newArray();
    vm.made(ScriptMemory::objectBytes);
    o->xml = node;
}

std::shared_ptr<ScriptObject> newNode(Avm1 &vm, int type, const Avm1Value &text)
{
    // The prototype is looked up on the global XMLNode every call. If it is not an object, the new
    // node gets no __proto__ and so none of the node accessors.
    auto o = vm.newObject();
    // The prototype the class has now: a script may have put its own in place.
    const Avm1Value proto =
        vm.get(vm.get(Avm1Value::fromObject(vm.global()), QStringLiteral("XMLNode")),
               QStringLiteral("prototype"));
    if (proto.isObject())
        vm.defineHidden(o, QStringLiteral("__proto__"), proto);
    makeNode(vm, o, type, text);
    return o;
}

// Rebuilds the script-visible childNodes array from the children vector. The array object itself
// is kept, so a reference a script already holds sees every later insert and removal.
void syncChildArray(XmlNode &n)
{
    n.childArray->elements.clear();
    for (const auto &c : n.children)
        n.childArray->elements.push_back(Avm1Value::fromObject(c));
}

void detach(const std::shared_ptr<ScriptObject> &child)
{
    // A node without a parent is left as it is, so detaching twice or detaching a root does
    // nothing.
    auto parent = child->xml->parent;
    if (!parent || !parent->xml)
        return;
    auto &list = parent->xml->children;
    list.erase(std::remove(list.begin(), list.end(), child), list.end());
    syncChildArray(*parent->xml);
    // The parent link is cleared last, after the old parent's list and array no longer mention the
    // child.
    child->xml->parent.reset();
}

// Whether `node` is `o` or one of its ancestors: putting it under `o` would make a loop.
bool isSelfOrAncestor(const std::shared_ptr<ScriptObject> &node,
                      const std::shared_ptr<ScriptObject> &o)
{
    // Walks up from o through parent links, counting steps so a broken chain cannot loop forever.
    // It stops at the first object without a node.
    int steps = 0;
    for (auto p = o; p && p->xml && steps < 100000; p = p->xml->parent, ++steps)
        if (p == node)
            return true;
    return false;
}

void insertChild(const std::shared_ptr<ScriptObject> &parent,
                 const std::shared_ptr<ScriptObject> &child, qsizetype at)
{
    // Detaching first means a node moved within the same parent is never listed twice, and a node
    // taken from another parent leaves that parent's childNodes.
    detach(child);
    auto &list = parent->xml->children;
    // The position is clamped, so any index past the end appends and any negative index inserts at
    // the front.
    at = qBound<qsizetype>(0, at, qsizetype(list.size()));
    list.insert(list.begin() + at, child);
    child->xml->parent = parent;
    syncChildArray(*parent->xml);
}

// ---- text ---------------------------------------------------------------------------------

QString escapeXml(const QString &s)
{
    // Only the five characters with named entities are replaced, and everything else is copied.
    // For example, a<b & "c" becomes a&lt;b &amp; &quot;c&quot;.
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&apos;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString unescapeXml(const QString &s)
{
    // Text with no ampersand is returned as it is, without building a copy.
    if (!s.contains(QLatin1Char('&')))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != QLatin1Char('&')) {
            out += s[i];
            continue;
        }
        // An entity must close with a semicolon within ten characters of its ampersand. Otherwise
        // the ampersand is kept literally and scanning resumes at the next character.
        const qsizetype semi = s.indexOf(QLatin1Char(';'), i);
        if (semi < 0 || semi - i > 10) {
            out += s[i];
            continue;
        }
        // The text between the ampersand and the semicolon, for example amp for &amp; or #x41 for
        // &#x41;.
        const QString entity = s.mid(i + 1, semi - i - 1);
        QString replacement;
        if (entity == QLatin1String("amp"))
            replacement = QStringLiteral("&");
        else if (entity == QLatin1String("lt"))
            replacement = QStringLiteral("<");
        else if (entity == QLatin1String("gt"))
            replacement = QStringLiteral(">");
        else if (entity == QLatin1String("quot"))
            replacement = QStringLiteral("\"");
        else if (entity == QLatin1String("apos"))
            replacement = QStringLiteral("'");
        else if (entity.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            // A leading #x reads the digits as hexadecimal, and a plain # reads them as decimal.
            const uint code = entity.startsWith(QLatin1String("#x"))
                                  ? entity.mid(2).toUInt(&ok, 16)
                                  : entity.mid(1).toUInt(&ok, 10);
            // A code of zero, a code above the last Unicode code point, or digits that fail to
            // parse leave the replacement empty, so the entity text is kept as written.
            if (ok && code > 0 && code <= 0x10FFFF)
                replacement = QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        }
        // Unknown names such as &nbsp; are kept literally, starting from the ampersand.
        if (replacement.isEmpty()) {
            out += s[i];
            continue;
        }
        out += replacement;
        // Scanning resumes after the semicolon, and the result is not rescanned. So &amp;lt;
        // becomes &lt;, not <.
        i = semi;
    }
    return out;
}

void writeNode(Avm1 &vm, const ScriptObject &o, QString &out, int depth)
{
    const XmlNode &n = *o.xml;
    // Past the depth limit, or once the script budget is spent, a node writes nothing. The output
    // is cut short instead of the recursion going on.
    if (depth > maxXmlDepth || vm.outOfBudget())
        return;
    // Each node charges a fixed cost, so a very large tree runs out of budget instead of stalling
    // the player.
    vm.work(64);
    // Text nodes write only their escaped value, and a null or undefined value writes nothing.
    // CDATA content is escaped here as well, so it comes back as ordinary text.
    if (n.type != XmlNode::Element) {
        if (!n.value.isNullish())
            out += escapeXml(vm.toString(n.value));
        return;
    }
    // An unnamed element is how a document is represented. It writes its children with no tags of
    // its own around them.
    const bool named = !n.name.isNullish();
    if (named) {
        out += QLatin1Char('<') + vm.toString(n.name);
        // In the order scripts enumerate them (newest first); parsing makes them last to first.
        QStringList attributes;
        n.attributes->properties.forEach([&](const PropertyMap::Entry &e) {
            // The __proto__ link and undefined values are not real attributes and are left out.
            if (e.key == QLatin1String("__proto__") || e.value.isUndefined())
                return;
            // Prepending reverses the order in which forEach visits the entries, which undoes the
            // last-to-first order the parser sets them in.
            attributes.prepend(QLatin1Char(' ') + e.key + QLatin1String("=\"") +
                               escapeXml(vm.toString(e.value)) + QLatin1Char('"'));
        });
        out += attributes.join(QString());
        // A childless named element closes itself. An element a with attribute x="1" gives <a
        // x="1" />.
        if (n.children.empty()) {
            out += QLatin1String(" />");
            return;
        }
        out += QLatin1Char('>');
    }
    for (const auto &c : n.children)
        writeNode(vm, *c, out, depth + 1);
    if (named)
        out += QLatin1String("</") + vm.toString(n.name) + QLatin1Char('>');
}

// ---- parsing ------------------------------------------------------------------------------

class XmlParser {
public:
    XmlParser(Avm1 &vm, const QString &text, bool ignoreWhite)
        : m_vm(vm), m_text(text), m_ignoreWhite(ignoreWhite)
    {
    }

    // Fills `document` (whose children were cleared) and says how it went.
    int parse(const std::shared_ptr<ScriptObject> &document)
    {
        // The stack of open elements, with the document at the bottom. Text and new elements
        // always go to the innermost one, and the document itself is never popped because of the
        // size check on end tags.
        std::vector<std::shared_ptr<ScriptObject>> open{document};
        int status = StatusOk;
        qsizetype i = 0;
        const qsizetype n = m_text.size();
        // When the budget runs out, the loop ends with whatever was read and falls through to the
        // check for unclosed elements.
        while (i < n && !m_vm.outOfBudget()) {
            m_vm.work(16);
            // A text run goes up to the next < or the end of the text, and entities in it are
            // decoded.
            if (m_text[i] != QLatin1Char('<')) {
                qsizetype end = m_text.indexOf(QLatin1Char('<'), i);
                if (end < 0)
                    end = n;
                addText(open.back(), unescapeXml(m_text.mid(i, end - i)));
                i = end;
                continue;
            }
            // CDATA and comments are tested before the generic <! case, which would otherwise take
            // them for a doctype.
            if (m_text.mid(i, 9) == QLatin1String("<![CDATA[")) {
                const qsizetype end = m_text.indexOf(QLatin1String("]]>"), i + 9);
                if (end < 0)
                    return CdataNotTerminated;
                // CDATA content is stored without decoding entities.
                addText(open.back(), m_text.mid(i + 9, end - i - 9), true);
                i = end + 3;
            } else if (m_text.mid(i, 4) == QLatin1String("<!--")) {
                const qsizetype end = m_text.indexOf(QLatin1String("-->"), i + 4);
                if (end < 0)
                    return CommentNotTerminated;
                i = end + 3;
            } else if (m_text.mid(i, 2) == QLatin1String("<?")) {
                const qsizetype end = m_text.indexOf(QLatin1String("?>"), i + 2);
                if (end < 0)
                    return DeclNotTerminated;
                // Each <?...?> is appended, so two declarations end up concatenated in xmlDecl.
                xmlDecl += m_text.mid(i, end + 2 - i);
                i = end + 2;
            } else if (m_text.mid(i, 2) == QLatin1String("<!")) {
                const qsizetype end = m_text.indexOf(QLatin1Char('>'), i + 2);
                if (end < 0)
                    return DoctypeNotTerminated;
                // Only the last <!...> declaration is kept.
                docTypeDecl = m_text.mid(i, end + 1 - i);
                i = end + 1;
            } else if (m_text.mid(i, 2) == QLatin1String("</")) {
                const qsizetype end = m_text.indexOf(QLatin1Char('>'), i + 2);
                if (end < 0)
                    return MalformedElement;
                // The name is trimmed, so </a > closes an element named a.
                const QString name = m_text.mid(i + 2, end - i - 2).trimmed();
                i = end + 1;
                // The end tag must name the innermost open element exactly. For example,
                // <a><b></a> stops with MissingStartTag, and the a and b nodes already built stay
                // in the tree.
                if (open.size() > 1 && m_vm.toString(open.back()->xml->name) == name) {
                    open.pop_back();
                } else {
                    // A stray end tag closes nothing; the document reads as broken.
                    return MissingStartTag;
                }
            } else {
                const int r = parseStartTag(open, i);
                if (r != StatusOk)
                    return r;
            }
        }
        // Elements still open at the end give MissingEndTag. The tree built so far is kept, and so
        // is the tree after any early error return.
        if (open.size() > 1)
            status = MissingEndTag;
        return status;
    }

    // Side results of parse, read by parseXml once parse has returned.
    QString xmlDecl, docTypeDecl;
    // Pairs of id value and element, in document order.
    std::vector<std::pair<QString, std::shared_ptr<ScriptObject>>> ids;

private:
    void addText(const std::shared_ptr<ScriptObject> &parent, const QString &text,
                 bool cdata = false)
    {
        // Empty runs, such as the text between two adjacent tags, never make a node.
        if (text.isEmpty())
            return;
        // With ignoreWhite, a whitespace-only run is dropped, but a CDATA section that holds only
        // whitespace still becomes a text node.
        if (m_ignoreWhite && !cdata && text.trimmed().isEmpty())
            return;
        auto node = newNode(m_vm, XmlNode::Text, m_vm.madeString(text));
        insertChild(parent, node, qsizetype(parent->xml->children.size()));
    }

    int parseStartTag(std::vector<std::shared_ptr<ScriptObject>> &open, qsizetype &i)
    {
        const qsizetype n = m_text.size();
        // p starts just after the <. The tag name runs until whitespace, >, or /.
        qsizetype p = i + 1;
        const qsizetype nameStart = p;
        while (p < n && !m_text[p].isSpace() && m_text[p] != QLatin1Char('>') &&
               m_text[p] != QLatin1Char('/'))
            ++p;
        const QString name = m_text.mid(nameStart, p - nameStart);
        // Input like <> or < a> has no name and stops the whole parse.
        if (name.isEmpty())
            return MalformedElement;
        // The node is built here but inserted only after the whole tag has been read, so a
        // malformed tag adds nothing to the tree.
        auto node = newNode(m_vm, XmlNode::Element, Avm1Value::fromString(name));
        QStringList attributes, values;
        bool selfClosing = false;
        for (;;) {
            while (p < n && m_text[p].isSpace())
                ++p;
            // Text that ends inside a tag is malformed.
            if (p >= n)
                return MalformedElement;
            if (m_text[p] == QLatin1Char('>')) {
                ++p;
                break;
            }
            if (m_text[p] == QLatin1Char('/')) {
                // A / inside a tag must be followed directly by >. For example, <a/> is
                // self-closing and <a/ > is malformed.
                if (p + 1 >= n || m_text[p + 1] != QLatin1Char('>'))
                    return MalformedElement;
                p += 2;
                selfClosing = true;
                break;
            }
            const qsizetype keyStart = p;
            while (p < n && m_text[p] != QLatin1Char('=') && !m_text[p].isSpace() &&
                   m_text[p] != QLatin1Char('>') && m_text[p] != QLatin1Char('/'))
                ++p;
            const QString key = m_text.mid(keyStart, p - keyStart);
            while (p < n && m_text[p].isSpace())
                ++p;
            // An attribute with no value, as in <a checked>, is malformed.
            if (key.isEmpty() || p >= n || m_text[p] != QLatin1Char('='))
                return MalformedElement;
            ++p;
            while (p < n && m_text[p].isSpace())
                ++p;
            // Values must be quoted, with either quote character. The value ends at the next
            // matching quote, so x='say "hi"' keeps the inner double quotes.
            if (p >= n || (m_text[p] != QLatin1Char('"') && m_text[p] != QLatin1Char('\'')))
                return MalformedElement;
            const QChar quote = m_text[p];
            const qsizetype end = m_text.indexOf(quote, p + 1);
            if (end < 0)
                return AttributeNotTerminated;
            // The first of twice the same attribute counts.
            if (!attributes.contains(key)) {
                attributes.append(key);
                // Attribute values are decoded like text. For example, x="&lt;" stores <.
                values.append(unescapeXml(m_text.mid(p + 1, end - p - 1)));
            }
            p = end + 1;
        }
        // Attributes are set from last to first. writeNode reverses the order it visits them in
        // when writing them back.
        for (qsizetype a = attributes.size() - 1; a >= 0; --a)
            m_vm.set(Avm1Value::fromObject(node->xml->attributes), attributes[a],
                     Avm1Value::fromString(values[a]));
        // The new element becomes the last child of the innermost open element. Its id is noted
        // only after its attributes are set.
        insertChild(open.back(), node, qsizetype(open.back()->xml->children.size()));
        noteId(node);
        i = p;
        // Self-closing elements are never opened. Once the open stack reaches the depth limit, new
        // elements are still added but not opened, so what follows them lands in the current
        // innermost element.
        if (!selfClosing && open.size() < size_t(maxXmlDepth))
            open.push_back(node);
        return StatusOk;
    }

    void noteId(const std::shared_ptr<ScriptObject> &node)
    {
        // Reads the id property straight from the attributes object, without going through a
        // prototype chain.
        const Avm1Value id = node->xml->attributes->properties.value(QStringLiteral("id"));
        if (!id.isUndefined())
            ids.emplace_back(m_vm.toString(id), node);
    }

    Avm1 &m_vm;
    const QString &m_text;
    bool m_ignoreWhite;
};

// ---- XMLNode ------------------------------------------------------------------------------

Avm1Value xmlNodeConstructor(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    // Type 3 makes a text node, and any other number makes an element. A call without a script
    // object as this does nothing.
    if (self.isObject())
        makeNode(vm, self.object, vm.toNumber(arg(args, 0)) == 3 ? XmlNode::Text : XmlNode::Element,
                 arg(args, 1));
    return {};
}

Avm1Value getNodeType(Avm1 &, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    const XmlNode *n = nodeOf(self);
    // The getters below return undefined when this is not a node at all, and null or a value when
    // it is.
    return n ? Avm1Value::fromNumber(n->type) : Avm1Value();
}

Avm1Value getNodeName(Avm1 &, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    const XmlNode *n = nodeOf(self);
    return n ? n->name : Avm1Value();
}

Avm1Value setNodeName(Avm1 &, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    // Only elements can be renamed. Setting nodeName on a text node is ignored.
    if (XmlNode *n = nodeOf(self); n && n->type == XmlNode::Element)
        n->name = arg(args, 0);
    return {};
}

Avm1Value getNodeValue(Avm1 &, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    const XmlNode *n = nodeOf(self);
    return n ? n->value : Avm1Value();
}

Avm1Value setNodeValue(Avm1 &, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    // Any node accepts a value, including elements, but writeNode prints the value only for
    // non-elements.
    if (XmlNode *n = nodeOf(self))
        n->value = arg(args, 0);
    return {};
}

Avm1Value getAttributes(Avm1 &, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    const XmlNode *n = nodeOf(self);
    return n ? Avm1Value::fromObject(n->attributes) : Avm1Value();
}

Avm1Value getChildNodes(Avm1 &, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    const XmlNode *n = nodeOf(self);
    return n ? Avm1Value::fromObject(n->childArray) : Avm1Value();
}

Avm1Value getParentNode(Avm1 &, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    const XmlNode *n = nodeOf(self);
    return n ? nodeValue(n->parent) : Avm1Value();
}

Avm1Value getFirstChild(Avm1 &, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    const XmlNode *n = nodeOf(self);
    if (!n)
        return {};
    // A node with no children gives null, not undefined.
    return n->children.empty() ? Avm1Value::null() : nodeValue(n->children.front());
}

Avm1Value getLastChild(Avm1 &, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    const XmlNode *n = nodeOf(self);
    if (!n)
        return {};
    return n->children.empty() ? Avm1Value::null() : nodeValue(n->children.back());
}

Avm1Value sibling(const Avm1Value &self, int step)
{
    const XmlNode *n = nodeOf(self);
    if (!n)
        return {};
    if (!n->parent || !n->parent->xml)
        return Avm1Value::null();
    const auto &list = n->parent->xml->children;
    // The node's place is found by searching its parent's list. For example, with children [a, b,
    // c], b with step 1 gives c, and c with step 1 reaches index 3 and gives null.
    const auto it = std::find(list.begin(), list.end(), self.object);
    if (it == list.end())
        return Avm1Value::null();
    const qsizetype at = qsizetype(it - list.begin()) + step;
    return at < 0 || at >= qsizetype(list.size()) ? Avm1Value::null() : nodeValue(list[size_t(at)]);
}

Avm1Value getNextSibling(Avm1 &, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    return sibling(self, 1);
}

Avm1Value getPreviousSibling(Avm1 &, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    return sibling(self, -1);
}

QString nameOf(Avm1 &vm, const Avm1Value &self)
{
    const XmlNode *n = nodeOf(self);
    // Unnamed nodes give an empty string here.
    return n && !n->name.isNullish() ? vm.toString(n->name) : QString();
}

Avm1Value getPrefix(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    const XmlNode *n = nodeOf(self);
    // Unnamed nodes, such as text nodes and documents, give null for prefix, localName and
    // namespaceURI.
    if (!n || n->name.isNullish())
        return n ? Avm1Value::null() : Avm1Value();
    const QString name = nameOf(vm, self);
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    // For svg:rect the prefix is svg, and for rect it is an empty string.
    return Avm1Value::fromString(colon < 0 ? QString() : name.left(colon));
}

Avm1Value getLocalName(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    const XmlNode *n = nodeOf(self);
    if (!n || n->name.isNullish())
        return n ? Avm1Value::null() : Avm1Value();
    const QString name = nameOf(vm, self);
    // Without a colon, indexOf gives -1, so mid starts at 0 and returns the whole name. For
    // svg:rect it gives rect.
    return Avm1Value::fromString(name.mid(name.indexOf(QLatin1Char(':')) + 1));
}

// The namespace a prefix stands for: the nearest xmlns attribute up the tree.
Avm1Value namespaceFor(Avm1 &vm, const std::shared_ptr<ScriptObject> &start, const QString &prefix)
{
    // The empty prefix looks up the plain xmlns attribute. Any other prefix looks up xmlns:
    // followed by the prefix.
    const QString key =
        prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix;
    int steps = 0;
    // The search starts at the node itself and stops at the first node up the tree that has the
    // attribute. The value is converted to a string.
    for (auto p = start; p && p->xml && steps < 100000; p = p->xml->parent, ++steps) {
        const Avm1Value v = p->xml->attributes->properties.value(key);
        if (!v.isUndefined())
            return Avm1Value::fromString(vm.toString(v));
    }
    return Avm1Value::null();
}

Avm1Value getNamespaceUri(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    const XmlNode *n = nodeOf(self);
    if (!n || n->name.isNullish())
        return n ? Avm1Value::null() : Avm1Value();
    const QString name = nameOf(vm, self);
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    const Avm1Value ns = namespaceFor(vm, self.object, colon < 0 ? QString() : name.left(colon));
    // A name whose namespace is never declared gives an empty string, where getNamespaceForPrefix
    // gives null.
    return ns.isNullish() ? Avm1Value::fromString(QString()) : ns;
}

Avm1Value getNamespaceForPrefix(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    if (!nodeOf(self))
        return {};
    const Avm1Value ns = namespaceFor(vm, self.object, vm.toString(arg(args, 0)));
    return ns.isNullish() ? Avm1Value::null() : ns;
}

Avm1Value getPrefixForNamespace(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    if (!nodeOf(self))
        return {};
    const QString uri = vm.toString(arg(args, 0));
    int steps = 0;
    // At each node from this one upward, the first xmlns attribute that forEach visits with the
    // given value wins. The plain xmlns attribute yields an empty prefix, and xmlns:foo yields
    // foo.
    for (auto p = self.object; p && p->xml && steps < 100000; p = p->xml->parent, ++steps) {
        QString found;
        bool hit = false;
        p->xml->attributes->properties.forEach([&](const PropertyMap::Entry &e) {
            // Keys that start with xmlns but are neither xmlns nor xmlns: plus a prefix never set
            // hit, so the search goes on.
            if (hit || !e.key.startsWith(QLatin1String("xmlns")))
                return;
            if (vm.toString(e.value) != uri)
                return;
            if (e.key == QLatin1String("xmlns")) {
                hit = true;
            } else if (e.key.startsWith(QLatin1String("xmlns:"))) {
                found = e.key.mid(6);
                hit = true;
            }
        });
        if (hit)
            return Avm1Value::fromString(found);
    }
    return Avm1Value::null();
}

Avm1Value appendChild(Avm1 &, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    const Avm1Value child = arg(args, 0);
    // Anything that is not a node is ignored. So is appending a node to itself or to one of its
    // own descendants, which would make a loop.
    if (!nodeOf(self) || !nodeOf(child) || isSelfOrAncestor(child.object, self.object))
        return {};
    insertChild(self.object, child.object, qsizetype(self.object->xml->children.size()));
    return {};
}

Avm1Value insertBefore(Avm1 &, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    const Avm1Value child = arg(args, 0);
    const Avm1Value before = arg(args, 1);
    if (!nodeOf(self) || !nodeOf(child) || !nodeOf(before) ||
        isSelfOrAncestor(child.object, self.object) || child.object == before.object)
        return {};
    const auto &list = self.object->xml->children;
    if (std::find(list.begin(), list.end(), before.object) == list.end())
        return {};
    // Detaching can shift the reference node's index when the child was an earlier sibling, so the
    // index is found again afterwards.
    detach(child.object);
    const auto &after = self.object->xml->children;
    const qsizetype at =
        qsizetype(std::find(after.begin(), after.end(), before.object) - after.begin());
    // insertChild detaches once more, which does nothing here because the parent link is already
    // cleared.
    insertChild(self.object, child.object, at);
    return {};
}

Avm1Value removeNode(Avm1 &, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    // The removed node keeps its own subtree and can be inserted again elsewhere.
    if (nodeOf(self))
        detach(self.object);
    return {};
}

Avm1Value hasChildNodes(Avm1 &, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    const XmlNode *n = nodeOf(self);
    return n ? Avm1Value::fromBool(!n->children.empty()) : Avm1Value();
}

std::shared_ptr<ScriptObject> cloneOf(Avm1 &vm, const ScriptObject &o, bool deep, int depth)
{
    const XmlNode &n = *o.xml;
    // Elements are copied with their name and other nodes with their value. The copy gets the
    // current XMLNode prototype and no parent.
    auto copy = newNode(vm, n.type, n.type == XmlNode::Element ? n.name : n.value);
    // Attributes go straight into the copy's own attributes object, leaving out the __proto__
    // link.
    n.attributes->properties.forEach([&](const PropertyMap::Entry &e) {
        if (e.key != QLatin1String("__proto__"))
            copy->xml->attributes->properties.insert(e.key, e.value);
    });
    // A shallow copy has no children. A deep copy stops adding children past the depth limit or
    // once the budget is spent, so those subtrees are left out.
    if (deep && depth < maxXmlDepth && !vm.outOfBudget())
        for (const auto &c : n.children)
            insertChild(copy, cloneOf(vm, *c, true, depth + 1),
                        qsizetype(copy->xml->children.size()));
    return copy;
}

Avm1Value cloneNode(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    if (!nodeOf(self))
        return {};
    return Avm1Value::fromObject(cloneOf(vm, *self.object, vm.toBool(arg(args, 0)), 0));
}

Avm1Value nodeToString(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    // Objects that are not nodes fall back to the generic object text.
    if (!nodeOf(self))
        return Avm1Value::fromString(QStringLiteral("[object Object]"));
    QString out;
    // The document writes its declarations first.
    if (self.object->xml->name.isNullish() && self.object->xml->type == XmlNode::Element) {
        // A document is an unnamed element. Its xmlDecl and docTypeDecl properties, set by
        // parseXml, are written before the tree, and undefined or null ones are skipped.
        for (const char *key : {"xmlDecl", "docTypeDecl"}) {
            const Avm1Value v = vm.get(self, QLatin1String(key));
            if (!v.isNullish())
                out += vm.toString(v);
        }
    }
    writeNode(vm, *self.object, out, 0);
    return vm.madeString(out);
}

// ---- XML ----------------------------------------------------------------------------------

Avm1Value parseXml(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    XmlNode *n = nodeOf(self);
    if (!n)
        return {};
    const QString text = vm.toString(arg(args, 0));
    // The whole text is charged to the budget before parsing starts, and the parser also charges
    // per step.
    vm.work(text.size());
    // Old children lose their parent link first, so nodes a script still holds from the previous
    // tree read parentNode as null.
    for (const auto &c : n->children)
        c->xml->parent.reset();
    n->children.clear();
    syncChildArray(*n);
    // ignoreWhite is read through vm.get, so a value set on the instance overrides the false
    // default on the prototype.
    XmlParser parser(vm, text, vm.toBool(vm.get(self, QStringLiteral("ignoreWhite"))));
    const int status = parser.parse(self.object);
    // The status is stored even when parsing stopped early, next to the partial tree.
    vm.set(self, QStringLiteral("status"), Avm1Value::fromNumber(status));
    // A missing declaration stores undefined, which clears one left over from an earlier parse.
    vm.set(self, QStringLiteral("xmlDecl"),
           parser.xmlDecl.isEmpty() ? Avm1Value() : Avm1Value::fromString(parser.xmlDecl));
    vm.set(self, QStringLiteral("docTypeDecl"),
           parser.docTypeDecl.isEmpty() ? Avm1Value() : Avm1Value::fromString(parser.docTypeDecl));
    // The idMap is reused when it is an object. Entries from an earlier parse stay unless the same
    // id is set again, and a later duplicate id in the document replaces an earlier one.
    Avm1Value idMap = vm.get(self, QStringLiteral("idMap"));
    if (!idMap.isObject()) {
        idMap = Avm1Value::fromObject(vm.newObject());
        vm.set(self, QStringLiteral("idMap"), idMap);
    }
    for (const auto &[id, node] : parser.ids)
        vm.set(idMap, id, Avm1Value::fromObject(node));
    return {};
}

Avm1Value xmlConstructor(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    if (!self.isObject())
        return {};
    // A document is an element with no name, which is what nodeToString and writeNode treat as the
    // document.
    makeNode(vm, self.object, XmlNode::Element, Avm1Value::null());
    vm.defineHidden(self.object, QStringLiteral("idMap"), Avm1Value::fromObject(vm.newObject()));
    // Any defined argument is converted to a string and parsed at once.
    if (!arg(args, 0).isUndefined())
        parseXml(vm, self, {arg(args, 0)});
    return {};
}

Avm1Value createElement(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    return Avm1Value::fromObject(newNode(vm, XmlNode::Element, arg(args, 0)));
}

Avm1Value createTextNode(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    return Avm1Value::fromObject(newNode(vm, XmlNode::Text, arg(args, 0)));
}

// The text of a file next to the movie, or undefined when there is none (the load failed).
Avm1Value readLocal(Avm1 &vm, const QString &url, qint64 *bytes)
{
    // A file that cannot be resolved or opened yields undefined, which onData later reports to
    // onLoad as a failure.
    const QString path = vm.player().resolveLocalFile(url);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    // Reading stops at limits::maxLoadedBytes. The bytes are decoded as UTF-8, and the count
    // reported is the number of bytes read, not characters.
    const QByteArray data = file.read(limits::maxLoadedBytes);
    vm.work(data.size());
    *bytes = data.size();
    return vm.madeString(QString::fromUtf8(data));
}

// A loaded file arrives: its size is known from now on, and onData gets its text.
Avm1Value arrive(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    const Avm1Value text = arg(args, 0);
    // The byte counts are updated only when text arrived, so after a failed load getBytesTotal
    // stays undefined.
    if (!text.isUndefined()) {
        vm.set(self, QStringLiteral("_bytesLoaded"), arg(args, 1));
        vm.set(self, QStringLiteral("_bytesTotal"), arg(args, 1));
    }
    // onData is looked up on the object at delivery time, so a script's own onData receives the
    // raw text instead of the built-in parse.
    vm.callMethod(self, QStringLiteral("onData"), {text});
    return {};
}

// load(url) of XML and LoadVars: the file arrives on a later frame, through onData.
Avm1Value loadLocal(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    // The result is false only when there is no object or no URL. A missing file still returns
    // true, and the failure arrives later through onData.
    if (!self.isObject() || args.empty())
        return Avm1Value::fromBool(false);
    qint64 bytes = 0;
    const Avm1Value text = readLocal(vm, vm.toString(args[0]), &bytes);
    // The load state is reset at once, so getBytesLoaded reads 0 and getBytesTotal reads undefined
    // until the deferred call arrives.
    vm.set(self, QStringLiteral("loaded"), Avm1Value::fromBool(false));
    vm.defineHidden(self.object, QStringLiteral("_bytesLoaded"), Avm1Value::fromNumber(0));
    vm.defineHidden(self.object, QStringLiteral("_bytesTotal"), Avm1Value());
    // The file is read now, but its text and byte count are handed to arrive only at the end of
    // the current tick.
    vm.deliverAtTickEnd(self, Avm1Value::fromObject(vm.newFunction(arrive)),
                        {text, Avm1Value::fromNumber(double(bytes))});
    return Avm1Value::fromBool(true);
}

Avm1Value bytesLoaded(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    // Reads whatever loadLocal or arrive last stored, through vm.get.
    return vm.get(self, QStringLiteral("_bytesLoaded"));
}

Avm1Value bytesTotal(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    return vm.get(self, QStringLiteral("_bytesTotal"));
}

// What arrives from load: parsed, then onLoad says whether it came.
Avm1Value xmlOnData(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    const Avm1Value text = arg(args, 0);
    // An undefined value means the load failed. onLoad(false) is called and nothing is parsed.
    if (text.isUndefined()) {
        vm.callMethod(self, QStringLiteral("onLoad"), {Avm1Value::fromBool(false)});
        return {};
    }
    parseXml(vm, self, {text});
    // loaded becomes true before onLoad runs, so the handler already sees it set.
    vm.set(self, QStringLiteral("loaded"), Avm1Value::fromBool(true));
    vm.callMethod(self, QStringLiteral("onLoad"), {Avm1Value::fromBool(true)});
    return {};
}

Avm1Value sendAndLoad(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    // Nothing is sent: the player has no network. A local file still loads into the target.
    const Avm1Value target = arg(args, 1);
    // The URL is the first argument and the target the second. The object the method is called on
    // plays no part.
    if (!target.isObject() || args.empty())
        return Avm1Value::fromBool(false);
    return loadLocal(vm, target, {args[0]});
}

// ---- LoadVars -----------------------------------------------------------------------------

Avm1Value loadVarsDecode(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    if (!self.isObject())
        return {};
    const QString text = vm.toString(arg(args, 0));
    vm.work(text.size());
    // Each name and value pair decoded from the text becomes a property. When a name occurs twice,
    // the later value replaces the earlier one because they are set in order.
    for (const auto &[name, value] : decodeUrlVariables(text)) {
        vm.set(self, name, vm.madeString(value));
        // The budget is checked after each pair, so pairs set before the budget ran out stay set.
        if (vm.outOfBudget())
            break;
    }
    return {};
}

Avm1Value loadVarsOnData(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    const Avm1Value text = arg(args, 0);
    if (text.isUndefined()) {
        vm.callMethod(self, QStringLiteral("onLoad"), {Avm1Value::fromBool(false)});
        return {};
    }
    loadVarsDecode(vm, self, {text});
    vm.set(self, QStringLiteral("loaded"), Avm1Value::fromBool(true));
    vm.callMethod(self, QStringLiteral("onLoad"), {Avm1Value::fromBool(true)});
    return {};
}

Avm1Value loadVarsToString(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    if (!self.isObject())
        return {};
    // escape is fetched from the global object on each call, so a script that replaces it changes
    // the output.
    const Avm1Value global = Avm1Value::fromObject(vm.global());
    QStringList pairs;
    QStringList names = vm.enumerate(self);
    // Reverses the order vm.enumerate returns.
    std::reverse(names.begin(), names.end()); // newest first, as for-in visits them
    for (const QString &name : names) {
        const Avm1Value value = vm.get(self, name);
        // An undefined property is written as the word undefined, not left empty.
        const QString text = value.isUndefined() ? QStringLiteral("undefined") : vm.toString(value);
        // An exhausted budget makes the whole result undefined, not a partial string.
        if (vm.outOfBudget())
            return {};
        pairs.append(vm.toString(vm.callMethod(global, QStringLiteral("escape"),
                                               {Avm1Value::fromString(name)})) +
                     QLatin1Char('=') +
                     vm.toString(vm.callMethod(global, QStringLiteral("escape"),
                                               {Avm1Value::fromString(text)})));
    }
    return vm.madeString(pairs.join(QLatin1Char('&')));
}

// Serves as the default onLoad, as addRequestHeader, and as the LoadVars constructor.
Avm1Value noop(Avm1 &, const Avm1Value &, const std::vector<Avm1Value> &)
{
    return {};
}

// send always reports failure.
Avm1Value returnFalse(Avm1 &, const Avm1Value &, const std::vector<Avm1Value> &)
{
    return Avm1Value::fromBool(false);
}

void defineAccessor(Avm1 &vm, const std::shared_ptr<ScriptObject> &proto, const char *name,
                    NativeFunction getter, NativeFunction setter = nullptr)
{
    // The accessor goes onto the prototype as an entry with a getter function. Without a setter,
    // only the getter is installed.
    PropertyMap::Entry &e = proto->properties.insert(QLatin1String(name), {});
    e.getter = Avm1Value::fromObject(vm.newFunction(getter));
    if (setter)
        e.setter = Avm1Value::fromObject(vm.newFunction(setter));
    // DontEnum keeps the accessors out of for-in, and DontDelete keeps scripts from deleting them.
    e.flags = DontEnum | DontDelete;
}

} // namespace

void installXml(Avm1 &vm)
{
    auto objectProto = vm.prototypeOf(QStringLiteral("Object"));
    // XMLNode comes first, because both newNode and the XML class depend on its prototype.
    vm.defineClass(QStringLiteral("XMLNode"), xmlNodeConstructor, objectProto);
    auto node = vm.prototypeOf(QStringLiteral("XMLNode"));
    defineAccessor(vm, node, "nodeType", getNodeType);
    defineAccessor(vm, node, "nodeName", getNodeName, setNodeName);
    defineAccessor(vm, node, "nodeValue", getNodeValue, setNodeValue);
    defineAccessor(vm, node, "attributes", getAttributes);
    defineAccessor(vm, node, "childNodes", getChildNodes);
    defineAccessor(vm, node, "parentNode", getParentNode);
    defineAccessor(vm, node, "firstChild", getFirstChild);
    defineAccessor(vm, node, "lastChild", getLastChild);
    defineAccessor(vm, node, "nextSibling", getNextSibling);
    defineAccessor(vm, node, "previousSibling", getPreviousSibling);
    defineAccessor(vm, node, "prefix", getPrefix);
    defineAccessor(vm, node, "localName", getLocalName);
    defineAccessor(vm, node, "namespaceURI", getNamespaceUri);
    vm.defineMethod(node, QStringLiteral("appendChild"), appendChild);
    vm.defineMethod(node, QStringLiteral("insertBefore"), insertBefore);
    vm.defineMethod(node, QStringLiteral("removeNode"), removeNode);
    vm.defineMethod(node, QStringLiteral("cloneNode"), cloneNode);
    vm.defineMethod(node, QStringLiteral("hasChildNodes"), hasChildNodes);
    vm.defineMethod(node, QStringLiteral("toString"), nodeToString);
    vm.defineMethod(node, QStringLiteral("getNamespaceForPrefix"), getNamespaceForPrefix);
    vm.defineMethod(node, QStringLiteral("getPrefixForNamespace"), getPrefixForNamespace);

    // The XML prototype chains to XMLNode's prototype, so documents get every node accessor and
    // method. The XML constructor builds its node itself through makeNode.
    vm.defineClass(QStringLiteral("XML"), xmlConstructor, node);
    auto xml = vm.prototypeOf(QStringLiteral("XML"));
    vm.defineMethod(xml, QStringLiteral("parseXML"), parseXml);
    vm.defineMethod(xml, QStringLiteral("createElement"), createElement);
    vm.defineMethod(xml, QStringLiteral("createTextNode"), createTextNode);
    vm.defineMethod(xml, QStringLiteral("load"), loadLocal);
    vm.defineMethod(xml, QStringLiteral("onData"), xmlOnData);
    vm.defineMethod(xml, QStringLiteral("onLoad"), noop);
    vm.defineMethod(xml, QStringLiteral("getBytesLoaded"), bytesLoaded);
    vm.defineMethod(xml, QStringLiteral("getBytesTotal"), bytesTotal);
    vm.defineMethod(xml, QStringLiteral("addRequestHeader"), noop);
    // Nothing is sent anywhere: the player has no network.
    vm.defineMethod(xml, QStringLiteral("send"), returnFalse);
    vm.defineMethod(xml, QStringLiteral("sendAndLoad"), sendAndLoad);
    // These defaults live on the prototype as hidden properties. Instances override them by
    // assignment, as parseXml does for status and loaded.
    vm.defineHidden(xml, QStringLiteral("ignoreWhite"), Avm1Value::fromBool(false));
    vm.defineHidden(xml, QStringLiteral("contentType"),
                    Avm1Value::fromString(QStringLiteral("application/x-www-form-urlencoded")));
    vm.defineHidden(xml, QStringLiteral("loaded"), Avm1Value());
    vm.defineHidden(xml, QStringLiteral("status"), Avm1Value::fromNumber(0));

    // LoadVars gets no node: its loaded variables are plain properties of the object itself.
    vm.defineClass(QStringLiteral("LoadVars"), noop, objectProto);
    auto vars = vm.prototypeOf(QStringLiteral("LoadVars"));
    vm.defineMethod(vars, QStringLiteral("load"), loadLocal);
    vm.defineMethod(vars, QStringLiteral("sendAndLoad"), sendAndLoad);
    vm.defineMethod(vars, QStringLiteral("send"), returnFalse);
    vm.defineMethod(vars, QStringLiteral("decode"), loadVarsDecode);
    vm.defineMethod(vars, QStringLiteral("onData"), loadVarsOnData);
    vm.defineMethod(vars, QStringLiteral("onLoad"), noop);
    vm.defineMethod(vars, QStringLiteral("toString"), loadVarsToString);
    vm.defineMethod(vars, QStringLiteral("getBytesLoaded"), bytesLoaded);
    vm.defineMethod(vars, QStringLiteral("getBytesTotal"), bytesTotal);
    vm.defineMethod(vars, QStringLiteral("addRequestHeader"), noop);
    vm.defineHidden(vars, QStringLiteral("contentType"),
                    Avm1Value::fromString(QStringLiteral("application/x-www-form-urlencoded")));
}

} // namespace velunar::swf::builtins
