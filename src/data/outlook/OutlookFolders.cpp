/*
 * Reads and writes a small in-memory XML tree and stores folder lists in it. ReadXmlFile streams a
 * file through QXmlStreamReader into nested XmlElement values, refusing document types and entity
 * references. WriteXmlFile walks the tree out through writeElement into a buffer that is saved
 * atomically. ReadOutlookFolders and WriteOutlookFolders turn each TRecOutlookFolder into one
 * Folder element with five named children, and back, through XmlElement's typed child accessors
 * and adders.
 */
#include "data/outlook/OutlookFolders.h"

#include "frame/MyLogFile.h"
#include "frame/MyUtilsFiles.h"
#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace qs {

// ---- XmlElement ------------------------------------------------------------------------

const XmlElement* XmlElement::Child(const QString& AName) const
{
    // A linear scan over the children; when names repeat, only the first is ever found.
    for (const XmlElement& c : Children)
        if (c.Name == AName)
            return &c;
    return nullptr;
}

QString XmlElement::ChildText(const QString& AName, const QString& ADefault) const
{
    const XmlElement* c = Child(AName);
    return c ? c->Text : ADefault;
}

bool XmlElement::ChildBool(const QString& AName, bool ADefault) const
{
    const XmlElement* c = Child(AName);
    if (!c)
        return ADefault;
    // Only the first non-blank character decides, so " yes", "True" and "t" all read as true,
    // while "2" or an empty text falls to ADefault.
    const QString t = c->Text.trimmed().left(1).toUpper();
    // "1" and "0" too: lists converted from comma files keep those texts.
    if (t == u"T" || t == u"Y" || t == u"1")
        return true;
    if (t == u"F" || t == u"N" || t == u"0")
        return false;
    return ADefault;
}

int XmlElement::ChildInt(const QString& AName, int ADefault) const
{
    const XmlElement* c = Child(AName);
    if (!c)
        return ADefault;
    bool ok = false;
    // Trimming first lets " 42 " parse as 42; text such as "4x", or a value beyond int range,
    // fails to parse and gives ADefault.
    const int v = c->Text.trimmed().toInt(&ok);
    return ok ? v : ADefault;
}

QString XmlElement::Attribute(const QString& AName) const
{
    for (const auto& [name, value] : Attributes)
        if (name == AName)
            return value;
    return {};
}

XmlElement& XmlElement::Add(const QString& AName, const QString& AText)
{
    // The returned reference points into Children, so it stays valid only until another child is
    // added to this element.
    Children.emplace_back(AName, AText);
    return Children.back();
}

void XmlElement::AddBool(const QString& AName, bool AValue)
{
    // Written as "True"/"False", which ChildBool reads back by their first letters.
    Add(AName, AValue ? QStringLiteral("True") : QStringLiteral("False"));
}

void XmlElement::AddInt(const QString& AName, int AValue)
{
    Add(AName, QString::number(AValue));
}

void XmlElement::ReplaceInValues(const QString& AFrom, const QString& ATo)
{
    // Element and attribute names are left untouched; only values change, recursively through
    // every descendant.
    Text.replace(AFrom, ATo, Qt::CaseInsensitive);
    for (auto& attr : Attributes)
        attr.second.replace(AFrom, ATo, Qt::CaseInsensitive);
    for (XmlElement& c : Children)
        c.ReplaceInValues(AFrom, ATo);
}

// ---- files -----------------------------------------------------------------------------

namespace {

bool fail(const QString& AFileName, const QString& AWhy)
{
    GetLogFile().DefaultLogWrite(QStringLiteral("XML file not loaded: ") + AFileName +
                                 QStringLiteral(" (") + AWhy + u')');
    return false;
}

// Our files never nest more than a few levels; the tree and every walk over
// it recurse once per level, so a deeper document is refused while reading.
constexpr qsizetype kMaxDepth = 256;

bool isXmlChar(char32_t c)
{
    // This is the Char production of XML 1.0: tab, LF, CR and the listed ranges; 0xFFFE, 0xFFFF
    // and the other control characters fall outside it.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// XML 1.0 cannot carry some characters at all (most control characters, a
// lone surrogate); they are dropped so that one odd value does not cost the
// whole file.
QString xmlCarriable(const QString& AText)
{
    QString out;
    out.reserve(AText.size());
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText[i];
        // A high surrogate followed by a low one is kept as a pair, and the index skips past the
        // low unit; a surrogate in any other position is dropped by the next branch.
        if (c.isHighSurrogate() && i + 1 < AText.size() && AText[i + 1].isLowSurrogate()) {
            out += c;
            out += AText[++i];
        } else if (!c.isSurrogate() && isXmlChar(c.unicode())) {
            out += c;
        }
    }
    return out;
}

void writeElement(QXmlStreamWriter& w, const XmlElement& e)
{
    w.writeStartElement(e.Name);
    for (const auto& [name, value] : e.Attributes)
        w.writeAttribute(name, xmlCarriable(value));
    // A reader turns a raw CR LF into LF: CR goes as a character reference.
    const QStringList parts = xmlCarriable(e.Text).split(u'\r');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            w.writeEntityReference(QStringLiteral("#13"));
        if (!parts[i].isEmpty())
            w.writeCharacters(parts[i]);
    }
    for (const XmlElement& c : e.Children)
        writeElement(w, c);
    w.writeEndElement();
}

} // namespace

bool ReadXmlFile(const QString& AFileName, XmlElement& ARoot)
{
    // Cleared first so that every failing return leaves the caller's root empty.
    ARoot = XmlElement();
    QByteArray bytes;
    if (!TryLoadFileBytes(AFileName, bytes, kTextFileMax))
        return fail(AFileName, QStringLiteral("cannot be read"));
    QXmlStreamReader r(bytes);
    XmlElement root;
    // Each open element with all of its text; only an element without
    // children keeps whitespace-only text, elsewhere that is indentation.
    struct Open {
        XmlElement* e;
        QString text;
    };
    std::vector<Open> stack;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::DTD:
            // A document type could declare entities; our files never carry one.
            return fail(AFileName, QStringLiteral("document type declarations are refused"));
        case QXmlStreamReader::EntityReference:
            return fail(AFileName, QStringLiteral("entity references are refused"));
        case QXmlStreamReader::StartElement: {
            if (qsizetype(stack.size()) >= kMaxDepth)
                return fail(AFileName, QStringLiteral("elements nested too deeply"));
            // Pointers on the stack stay valid because only the innermost open element gains
            // children; its parent's vector is not touched again until it closes.
            XmlElement* e = stack.empty() ? &root : &stack.back().e->Add(r.name().toString());
            if (stack.empty())
                root.Name = r.name().toString();
            for (const QXmlStreamAttribute& a : r.attributes())
                e->Attributes.append({a.name().toString(), a.value().toString()});
            stack.push_back({e, {}});
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!stack.empty()) {
                // Example: <Name>  </Name> keeps its two blanks, while an element with children
                // keeps only its non-whitespace text chunks, joined together.
                if (stack.back().e->Children.empty())
                    stack.back().e->Text = stack.back().text;
                stack.pop_back();
            }
            break;
        case QXmlStreamReader::Characters:
            if (!stack.empty()) {
                stack.back().text += r.text();
                if (!r.isWhitespace())
                    stack.back().e->Text += r.text();
            }
            break;
        default:
            break;
        }
    }
    // Malformed input ends the loop with an error, which is reported only here; a partly built
    // tree is then discarded.
    if (r.hasError())
        return fail(AFileName, r.errorString());
    ARoot = std::move(root);
    return true;
}

bool WriteXmlFile(const QString& AFileName, const XmlElement& ARoot)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter w(&buffer);
    // Auto-formatting adds indentation between elements; the reader drops whitespace-only text in
    // elements that have children, so the indentation does not come back as text.
    w.setAutoFormatting(true);
    w.writeStartDocument();
    writeElement(w, ARoot);
    w.writeEndDocument();
    // A writer error skips the save, so an existing file is not replaced by a partial document.
    return !w.hasError() && saveFileAtomically(AFileName, bytes);
}

void ReadOutlookFolders(const QString& AFileName, TRecOutlookFolders& AFolders)
{
    // A missing file returns before the clear, so the caller's list stays as it was; an existing
    // file that fails to load leaves the list empty.
    if (!QFileInfo(AFileName).isFile())
        return;
    AFolders.clear();
    XmlElement root;
    if (!ReadXmlFile(AFileName, root))
        return;
    for (const XmlElement& e : root.Children) {
        // The root's own name is not checked; only children named Folder count, and a missing
        // field reads as an empty text or 0.
        if (e.Name != u"Folder")
            continue;
        TRecOutlookFolder f;
        f.Name = e.ChildText(QStringLiteral("Name"));
        f.Parent = e.ChildText(QStringLiteral("Parent"));
        f.StatusID = e.ChildInt(QStringLiteral("StatusID"), 0);
        f.EntryID = e.ChildText(QStringLiteral("EntryID"));
        f.StoreID = e.ChildText(QStringLiteral("StoreID"));
        AFolders.append(f);
    }
}

bool WriteOutlookFolders(const QString& AFileName, const TRecOutlookFolders& AFolders)
{
    XmlElement root(QFileInfo(AFileName).fileName());
    for (const TRecOutlookFolder& f : AFolders) {
        XmlElement& e = root.Add(QStringLiteral("Folder"));
        e.Add(QStringLiteral("Name"), f.Name);
        e.Add(QStringLiteral("Parent"), f.Parent);
        e.AddInt(QStringLiteral("StatusID"), f.StatusID);
        e.Add(QStringLiteral("EntryID"), f.EntryID);
        e.Add(QStringLiteral("StoreID"), f.StoreID);
    }
    return WriteXmlFile(AFileName, root);
}

} // namespace qs
