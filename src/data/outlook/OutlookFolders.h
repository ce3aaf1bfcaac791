#pragma once

#include <QList>
#include <QString>

#include <vector>

// The lists of Outlook folders that cabinets of the Outlook kinds are bound
// to, and the small XML element tree the suite's older list files are read
// into and written from.
namespace qs {

struct TRecOutlookFolder {
    QString Name;
    QString Parent; // the top folder of the folder's store
    int StatusID = 0;
    QString EntryID;
    QString StoreID;
};
using TRecOutlookFolders = QList<TRecOutlookFolder>;

// One XML element: its text, attributes and child elements.
struct XmlElement {
    QString Name;
    QString Text;
    QList<std::pair<QString, QString>> Attributes;
    std::vector<XmlElement> Children;

    XmlElement() = default;
    explicit XmlElement(QString AName, QString AText = {})
        : Name(std::move(AName)), Text(std::move(AText))
    {
    }

    // The first child of that name; nullptr when none.
    const XmlElement* Child(const QString& AName) const;
    // The text of the first child of that name; ADefault when there is none.
    QString ChildText(const QString& AName, const QString& ADefault = {}) const;
    // Reading rules of the lists: a Boolean is True from "T"/"Y"/"1", False
    // from "F"/"N"/"0" (either case), else the default; an integer that does
    // not parse gives the default.
    bool ChildBool(const QString& AName, bool ADefault) const;
    int ChildInt(const QString& AName, int ADefault) const;
    QString Attribute(const QString& AName) const;
    XmlElement& Add(const QString& AName, const QString& AText = {});
    void AddBool(const QString& AName, bool AValue);
    void AddInt(const QString& AName, int AValue);
    // Replaces text in every text and attribute value below (case ignored).
    void ReplaceInValues(const QString& AFrom, const QString& ATo);
};

// Reads a whole document. False (with a logged error) when the file cannot
// be read, is malformed, nests elements more than 256 deep or carries a
// document type declaration (no entity of any kind is expanded); ARoot is
// then left empty. Texts come back as written, line ends and whitespace-only
// values included.
bool ReadXmlFile(const QString& AFileName, XmlElement& ARoot);
// Writes the document indented as UTF-8, atomically; characters that XML 1.0
// cannot carry are left out of the values.
bool WriteXmlFile(const QString& AFileName, const XmlElement& ARoot);

// Reads a folder list; nothing when the file is missing, an empty list when
// it does not load.
void ReadOutlookFolders(const QString& AFileName, TRecOutlookFolders& AFolders);
bool WriteOutlookFolders(const QString& AFileName, const TRecOutlookFolders& AFolders);

} // namespace qs
