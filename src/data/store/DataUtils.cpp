/*
 * Converts item records (users, groups, cabinets, templates, namings, favourites, custom lists,
 * view state) to and from a sectioned text, and moves them to and from database rows. Each
 * Key=Value layout is a RecordTable that maps key names to member pointers. The table is built
 * once in a function-local static and then only read. TItemType drives the void* dispatch in
 * DataTextToPData and PDataToDataText, which reaches the typed readers and writers. The row layer
 * wraps a record's text in a TRecItem and copies it to or from a QSqlQuery or QSqlRecord, naming
 * columns through DBFieldName.
 */
#include "data/store/DataUtils.h"

#include "platform/TextCodec.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace qs {

namespace {

// Block headers are written verbatim as lines of their own; TextToRecGroup compares the policy
// header to trimmed lines, so it must match exactly, brackets included.
const QString kDrawersHeader = QStringLiteral("[Drawers]");
const QString kTreeTextHeader = QStringLiteral("[TreeText]");
const QString kFoldersHeader = QStringLiteral("[Folders]");
const QString kListTextHeader = QStringLiteral("[ListText]");
const QString kCOMDataHeader = QStringLiteral("[COMData]");
const QString kPOLDataHeader = QStringLiteral("[POLData]");

// ---- the layouts ----

template <class R> RecordTable<R> headFields()
{
    // Every item layout begins with these four keys in this order; the per-user cabinet table and
    // the view-state table do not.
    return {{"ID", &R::ID}, {"StatusID", &R::StatusID}, {"TagID", &R::TagID}, {"Name", &R::Name}};
}

// The first table is taken by value and extended, so the table passed in stays unchanged; the
// result lists a's keys before b's.
template <class R> RecordTable<R> joined(RecordTable<R> a, const RecordTable<R>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const RecordTable<TRecUser>& userTable()
{
    // The static is built on the first call and lives for the program's run, so returning a
    // reference to it is valid; C++ makes that first initialisation thread-safe.
    static const RecordTable<TRecUser> t = headFields<TRecUser>();
    return t;
}

const RecordTable<TRecGroup>& groupTable()
{
    static const RecordTable<TRecGroup> t = headFields<TRecGroup>();
    return t;
}

// The keys each user keeps for a cabinet, also the tail of the cabinet file.
const RecordTable<TRecCabinet>& cabinetUserTable()
{
    using C = TRecCabinet;
    // The order here is also the tail of cabinetTable, so reordering it changes both the per-user
    // text and the cabinet file.
    static const RecordTable<C> t{
        {"LayoutID", &C::LayoutID},
        {"Split", &C::Split},
        {"SplitCabinet", &C::SplitCabinet},
        {"SplitCabID", &C::SplitCabID},
        {"ViewStyleID", &C::ViewStyleID},
        {"SortColumn", &C::SortColumn},
        {"SortDirection", &C::SortDirection},
        {"LastPath", &C::LastPath},
        {"LastDrawer", &C::LastDrawer},
        {"LastExpand", &C::LastExpand},
        {"LastPathSplit", &C::LastPathSplit},
        {"LastDrawerSplit", &C::LastDrawerSplit},
        {"LastExpandSplit", &C::LastExpandSplit},
    };
    return t;
}

const RecordTable<TRecCabinet>& cabinetTable()
{
    using C = TRecCabinet;
    // Head keys, then the cabinet's own keys, then the per-user keys. A cabinet file therefore
    // carries the user keys too, and UserTextToRecCabinet can later overwrite just those.
    static const RecordTable<C> t = joined(joined(headFields<C>(),
                                                  {
                                                      {"Path", &C::Path},
                                                      {"TypeID", &C::TypeID},
                                                      {"AutoIndex", &C::AutoIndex},
                                                      {"NoDelete", &C::NoDelete},
                                                      {"ShowCabFiles", &C::ShowCabFiles},
                                                      {"IsInbox", &C::IsInbox},
                                                      {"DefaultIndexName", &C::DefaultIndexName},
                                                      {"AltPath", &C::AltPath},
                                                      {"FixedName", &C::FixedName},
                                                      {"Category", &C::Category},
                                                      {"EntryID", &C::EntryID},
                                                      {"StoreID", &C::StoreID},
                                                      {"SharedEdit", &C::SharedEdit},
                                                      {"Filter", &C::Filter},
                                                      {"FilterCabID", &C::FilterCabID},
                                                      {"FilterFieldID", &C::FilterFieldID},
                                                      {"PathFieldID", &C::PathFieldID},
                                                      {"IndexCustomPath", &C::IndexCustomPath},
                                                  }),
                                           cabinetUserTable());
    return t;
}

const RecordTable<TRecTemplate>& templateTable()
{
    static const RecordTable<TRecTemplate> t = headFields<TRecTemplate>();
    return t;
}

const RecordTable<TRecNaming>& namingTable()
{
    using N = TRecNaming;
    static const RecordTable<N> t = joined(headFields<N>(), {
                                                                {"ContextID", &N::ContextID},
                                                                {"IncrementID", &N::IncrementID},
                                                                {"Example", &N::Example},
                                                            });
    return t;
}

const RecordTable<TRecFavorite>& favoriteTable()
{
    using F = TRecFavorite;
    static const RecordTable<F> t =
        joined(headFields<F>(), {
                                    {"Path", &F::Path},
                                    {"CabName", &F::CabName},
                                    {"CabPath", &F::CabPath},
                                    {"DrawerName", &F::DrawerName},
                                    {"ExpMode", &F::ExpMode},
                                    {"SplitPath", &F::SplitPath},
                                    {"SplitCabName", &F::SplitCabName},
                                    {"SplitCabPath", &F::SplitCabPath},
                                    {"SplitDrawerName", &F::SplitDrawerName},
                                    {"SplitExpMode", &F::SplitExpMode},
                                });
    return t;
}

const RecordTable<TRecCustomList>& customListTable()
{
    static const RecordTable<TRecCustomList> t = headFields<TRecCustomList>();
    return t;
}

const RecordTable<TRecDataItems>& dataItemsTable()
{
    using D = TRecDataItems;
    // The view state is no item and has no ID or Name, so it has no head fields.
    static const RecordTable<D> t{
        {"Sorted", &D::Sorted},       {"SortOrderIDs", &D::SortOrderIDs},
        {"HiddenIDs", &D::HiddenIDs}, {"ColumnSizes", &D::ColumnSizes},
        {"Height", &D::Height},       {"Width", &D::Width},
        {"SelIndex", &D::SelIndex},   {"Height2", &D::Height2},
        {"Width2", &D::Width2},
    };
    return t;
}

// ---- text helpers ----

// Appends a free text line by line, so every line ends with CR LF.
void appendLines(TMyDataUtils& list, const QString& text)
{
    for (const QString& line : text::splitLines(text))
        list.append(line);
}

// A block reloaded as lines with CR LF after every line.
QString asLines(const QString& block)
{
    // Loading the block into a StringList and reading it back rewrites its line endings uniformly.
    StringList l;
    l.setText(block);
    return l.text();
}

template <class R>
QString writeText(TItemType type, const R& rec, const RecordTable<R>& table, TMyDataUtils& list)
{
    // The header goes first, then the keys; unlike the group and cabinet writers, the result is
    // not trimmed.
    list.append(TDataUtils::GetDefaultSection(type));
    WriteRecord(list, rec, table);
    return list.text();
}

// The keys, an empty line and a free-text block under its own header.
template <class R>
QString writeWithBlock(TItemType type, const R& rec, const RecordTable<R>& table,
                       const QString& blockHeader, const QString& blockText)
{
    TMyDataUtils list;
    list.append(TDataUtils::GetDefaultSection(type));
    WriteRecord(list, rec, table);
    // The empty line separates the keys from the block.
    list.append(QString());
    // The block header is written even when blockText is empty. Rereading such a text then counts
    // as the newer layout in IsOlderLayout, so its keys are read.
    list.append(blockHeader);
    appendLines(list, blockText);
    return list.text();
}

// Reads the keys and the free-text block; a text of the older layout (no
// block header) has no keys, and its whole main block is the free text.
template <class R>
void readWithBlock(const QString& text, TItemType type, R& rec, const RecordTable<R>& table,
                   bool isNew, const QString& blockHeader, SectionMode mode, QString R::*member)
{
    // The reset happens here, and ReadBlock below gets false so it does not reset a second time.
    if (isNew)
        rec = R{};
    const QString header = TDataUtils::GetDefaultSection(type);
    // Newer layout: keys come from the main block and the free text from its own header in the
    // given mode. Older layout: no keys are read, and the whole main block becomes the free text.
    if (!TDataUtils::IsOlderLayout(type, text)) {
        ReadBlock(text, header, rec, table, false);
        // The member pointer picks the text field, e.g. &TRecTemplate::TreeText.
        rec.*member = SectionText(text, blockHeader, mode);
    } else {
        rec.*member = asLines(SectionText(text, header, SectionMode::Block));
    }
}

} // namespace

QString DBFieldName(TDBField AField)
{
    // The entries must follow the order of TDBField, since the enum value is the index; e.g.
    // itmName, value 4, gives "itmName", and thumbID, value 41, gives "ID".
    static const char* const names[kDBFieldCount] = {
        "itmID",
        "itmTypeID",
        "itmStatusID",
        "itmTagID",
        "itmName",
        "itmText",
        "itmTextEx",
        "dwrID",
        "dwrCabID",
        "dwrStatusID",
        "dwrSourceCabID",
        "dwrDefaultPathID",
        "dwrAppID",
        "dwrName",
        "dwrPath",
        "dwrAltName1",
        "dwrAltName2",
        "dwrAltName3",
        "dwrAltName4",
        "dwrAltName5",
        "dwrText",
        "dwrNotes",
        "sepID",
        "sepTypeID",
        "sepCode",
        "sepName",
        "sepPaths",
        "sepEnablePagesAsDoc",
        "sepPagesAsDoc",
        "sepEnableBarCode",
        "sepBarCode",
        "destID",
        "destSepID",
        "destTypeID",
        "destMainDir",
        "destBaseDir",
        "destFileTypeID",
        "destFileNameExp",
        "destFileNameInc",
        "destFolderNameExp",
        "destEmails",
        "ID",
        "Folder",
        "Name",
        "Page",
        "FileDate",
        "PostDate",
        "Image",
        "caSepType",
        "caSepPaths",
        "caSepName",
    };
    const int i = int(AField);
    // A value outside 0..kDBFieldCount-1 gives an empty name instead of reading past the array.
    return i >= 0 && i < kDBFieldCount ? QString::fromLatin1(names[i]) : QString();
}

QString TDataUtils::GetDefaultSection(TItemType AType)
{
    return HeaderOf(ItemTypeName(AType));
}

bool TDataUtils::SectionHasText(const QString& AText, TItemType AType)
{
    // Only the main block under the type's own header counts; other blocks of the text are
    // ignored.
    return !SectionText(AText, GetDefaultSection(AType), SectionMode::Block).isEmpty();
}

bool TDataUtils::IsOlderLayout(TItemType AType, const QString& AText)
{
    // Only templates and custom lists have an older layout. For any other type the block is empty
    // and the result is false. E.g. a template text holding its header and tree lines but no
    // "[TreeText]" line gives true.
    const QString block = AType == itTemplate     ? kTreeTextHeader
                          : AType == itCustomList ? kListTextHeader
                                                  : QString();
    return !block.isEmpty() && !HasSection(AText, block);
}

// ---- users and groups ----

QString TDataUtils::RecUserToText(const TRecUser& ARec)
{
    TMyDataUtils list;
    // The list is local, so each call starts from an empty line list.
    return writeText(itUser, ARec, userTable(), list);
}

void TDataUtils::TextToRecUser(const QString& AText, TRecUser& ARec, bool isNew)
{
    ReadBlock(AText, GetDefaultSection(itUser), ARec, userTable(), isNew);
}

QString TDataUtils::RecGroupToText(const TRecGroup& ARec)
{
    TMyDataUtils list;
    list.append(GetDefaultSection(itGroup));
    WriteRecord(list, ARec, groupTable());
    // A blank line goes before each settings block.
    list.append(QString());
    // COMDataText and POLDataText already hold their own header lines, as TextToRecGroup stores
    // them, so no header is added here.
    appendLines(list, ARec.COMDataText);
    list.append(QString());
    appendLines(list, ARec.POLDataText);
    // Trimming drops the trailing line ending and any blank lines left when a block is empty.
    return list.text().trimmed();
}

void TDataUtils::TextToRecGroup(const QString& AText, TRecGroup& ARec, bool isNew)
{
    ReadBlock(AText, GetDefaultSection(itGroup), ARec, groupTable(), isNew);
    // The common settings carry blocks of their own ([DateFormats],
    // [BarCodes]), so they run up to the policy header, not to the next header.
    const QStringList lines = text::splitLines(AText);
    // A negative result means there is no common-settings header; comBlock then stays empty.
    const qsizetype com = FindSectionLine(lines, kCOMDataHeader);
    QString comBlock;
    if (com >= 0) {
        // Without a policy header, the common settings run to the end of the text.
        qsizetype end = lines.size();
        for (qsizetype i = com + 1; i < lines.size(); ++i) {
            if (QStringView(lines[i]).trimmed() == kPOLDataHeader) {
                end = i;
                break;
            }
        }
        comBlock = lines.mid(com + 1, end - com - 1).join(QStringLiteral("\r\n")).trimmed();
    }
    // The header is put back in front, so RecGroupToText writes the block out as stored. With no
    // common settings in the text, this leaves just the header.
    ARec.COMDataText = (kCOMDataHeader + u'\n' + comBlock).trimmed();
    // WithHeader keeps the policy header inside POLDataText for the same round trip.
    ARec.POLDataText = SectionText(AText, kPOLDataHeader, SectionMode::WithHeader);
}

// ---- cabinets and drawers ----

QString TDataUtils::RecDrawersToText(const TRecDrawers& ADrawers)
{
    // No drawers means no "[Drawers]" header at all, not an empty block.
    if (ADrawers.isEmpty())
        return QString();
    StringList list;
    list.append(kDrawersHeader);
    for (const TRecDrawer& d : ADrawers)
        list.append(text::singleLine(d.Name) + u'|' + text::singleLine(d.Path));
    return list.text();
}

void TDataUtils::TextToRecDrawers(const QString& AText, TRecDrawers& ADrawers, bool isNew)
{
    // Every drawer line holds "|", and a drawer's name or folder may look
    // like a header ("[A] Archive|/srv/Archive [2019]"): only a header line
    // without "|" ends the block.
    const QStringList all = text::splitLines(AText);
    const qsizetype at = FindSectionLine(all, kDrawersHeader);
    // Without the header the list is left as it is, even when isNew is set.
    if (at < 0)
        return;
    qsizetype end = at + 1;
    // E.g. after "[Drawers]", the line "[A] Archive|/srv" is kept because it holds "|", while the
    // next line "[Cabinet]" ends the block.
    while (end < all.size() && !(IsHeaderLine(all[end]) && !all[end].contains(u'|')))
        ++end;
    // Rejoining and re-splitting the trimmed block drops blank lines at its start and end.
    const QStringList lines =
        text::splitLines(all.mid(at + 1, end - at - 1).join(QStringLiteral("\r\n")).trimmed());
    // An empty block also leaves the list untouched, even when isNew is set.
    if (lines.isEmpty())
        return;
    if (isNew)
        ADrawers.clear();
    for (const QString& line : lines) {
        // A name never holds "|" (the drawer dialog refuses it), a path may:
        // the path is all that follows the first one.
        const qsizetype bar = line.indexOf(u'|');
        TRecDrawer d;
        d.Name = line.left(bar).trimmed();
        if (bar >= 0)
            d.Path = line.mid(bar + 1).trimmed();
        ADrawers.append(d);
    }
}

QString TDataUtils::RecCabinetToText(const TRecCabinet& ARec)
{
    TMyDataUtils list;
    list.append(GetDefaultSection(itCabinet));
    WriteRecord(list, ARec, cabinetTable());
    // Drawers are written only when TypeID > 0, but TextToRecCabinet reads a "[Drawers]" block
    // whenever one is present.
    if (ARec.TypeID > 0) {
        list.append(QString());
        appendLines(list, RecDrawersToText(ARec.Drawers));
    }
    return list.text().trimmed();
}

void TDataUtils::TextToRecCabinet(const QString& AText, TRecCabinet& ARec, bool isNew)
{
    ReadBlock(AText, GetDefaultSection(itCabinet), ARec, cabinetTable(), isNew);
    // The same isNew governs both the keys and the drawer list.
    TextToRecDrawers(AText, ARec.Drawers, isNew);
}

QString TDataUtils::RecCabinetToUserText(const TRecCabinet& ARec)
{
    TMyDataUtils list;
    return writeText(itCabinet, ARec, cabinetUserTable(), list);
}

void TDataUtils::UserTextToRecCabinet(const QString& AText, TRecCabinet& ARec)
{
    // Only the per-user keys are read, so the cabinet's other fields keep the values from its
    // file.
    ReadBlock(AText, GetDefaultSection(itCabinet), ARec, cabinetUserTable(), false);
}

// ---- templates, namings, favourites, custom lists ----

QString TDataUtils::RecTemplateToText(const TRecTemplate& ARec)
{
    return writeWithBlock(itTemplate, ARec, templateTable(), kTreeTextHeader, ARec.TreeText);
}

void TDataUtils::TextToRecTemplate(const QString& AText, TRecTemplate& ARec, bool isNew)
{
    // The tree runs to the end: a folder named like a header stays in it.
    readWithBlock(AText, itTemplate, ARec, templateTable(), isNew, kTreeTextHeader,
                  SectionMode::Rest, &TRecTemplate::TreeText);
}

QString TDataUtils::RecNamingToText(const TRecNaming& ARec)
{
    return writeWithBlock(itNaming, ARec, namingTable(), kFoldersHeader, ARec.FoldersText);
}

void TDataUtils::TextToRecNaming(const QString& AText, TRecNaming& ARec, bool isNew)
{
    ReadBlock(AText, GetDefaultSection(itNaming), ARec, namingTable(), isNew);
    // Namings have no older layout, so the folders block is read in Block mode with no layout
    // check.
    ARec.FoldersText = SectionText(AText, kFoldersHeader, SectionMode::Block);
}

QString TDataUtils::RecFavoriteToText(const TRecFavorite& ARec)
{
    TMyDataUtils list;
    return writeText(itFavorite, ARec, favoriteTable(), list);
}

void TDataUtils::TextToRecFavorite(const QString& AText, TRecFavorite& ARec, bool isNew)
{
    ReadBlock(AText, GetDefaultSection(itFavorite), ARec, favoriteTable(), isNew);
}

QString TDataUtils::RecCustomListToText(const TRecCustomList& ARec)
{
    return writeWithBlock(itCustomList, ARec, customListTable(), kListTextHeader, ARec.ListText);
}

void TDataUtils::TextToRecCustomList(const QString& AText, TRecCustomList& ARec, bool isNew)
{
    // Unlike the template tree, the list is read in Block mode and so stops at the next header.
    readWithBlock(AText, itCustomList, ARec, customListTable(), isNew, kListTextHeader,
                  SectionMode::Block, &TRecCustomList::ListText);
}

// ---- view state ----

QString TDataUtils::RecDataItemsToText(TItemType AType, const TRecDataItems& AData)
{
    TMyDataUtils list;
    return writeText(AType, AData, dataItemsTable(), list);
}

void TDataUtils::TextToRecDataItems(TItemType AType, const QString& AText, TRecDataItems& AData)
{
    // AType chooses the header, so each collection type keeps its view state under its own
    // section.
    ReadBlock(AText, GetDefaultSection(AType), AData, dataItemsTable(), false);
}

// ---- dispatch ----

void TDataUtils::DataTextToPData(TItemType AType, const QString& AText, void* PData)
{
    // A null record pointer makes this a no-op.
    if (!PData)
        return;
    switch (AType) {
    case itUser:
        // Each reader gets isNew true, so the record is reset before the text fills it.
        TextToRecUser(AText, *static_cast<TRecUser*>(PData), true);
        break;
    case itGroup:
        TextToRecGroup(AText, *static_cast<TRecGroup*>(PData), true);
        break;
    case itCabinet:
        TextToRecCabinet(AText, *static_cast<TRecCabinet*>(PData), true);
        break;
    case itTemplate:
        TextToRecTemplate(AText, *static_cast<TRecTemplate*>(PData), true);
        break;
    case itNaming:
        TextToRecNaming(AText, *static_cast<TRecNaming*>(PData), true);
        break;
    case itFavorite:
        TextToRecFavorite(AText, *static_cast<TRecFavorite*>(PData), true);
        break;
    case itCustomList:
        TextToRecCustomList(AText, *static_cast<TRecCustomList*>(PData), true);
        break;
    // scan and OCR profiles, conversion jobs
    case itScanJob:
        TextToRecScanJob(AText, *static_cast<TRecScanJob*>(PData), true);
        break;
    case itOCRJob:
        // The OCR job is read as stand-alone, so its stand-alone defaults apply.
        TextToRecOCRJob(AText, *static_cast<TRecOCRJob*>(PData), true, true);
        break;
    case itConvertJob:
        TextToRecConvertJob(AText, *static_cast<TRecConvertJob*>(PData), true);
        break;
    default:
        break;
    }
}

QString TDataUtils::PDataToDataText(TItemType AType, const void* PData)
{
    if (!PData)
        return QString();
    switch (AType) {
    case itUser:
        return RecUserToText(*static_cast<const TRecUser*>(PData));
    case itGroup:
        return RecGroupToText(*static_cast<const TRecGroup*>(PData));
    case itCabinet:
        return RecCabinetToText(*static_cast<const TRecCabinet*>(PData));
    case itTemplate:
        return RecTemplateToText(*static_cast<const TRecTemplate*>(PData));
    case itNaming:
        return RecNamingToText(*static_cast<const TRecNaming*>(PData));
    case itFavorite:
        return RecFavoriteToText(*static_cast<const TRecFavorite*>(PData));
    case itCustomList:
        return RecCustomListToText(*static_cast<const TRecCustomList*>(PData));
    // scan and OCR profiles, conversion jobs
    case itScanJob:
        return RecScanJobToText(*static_cast<const TRecScanJob*>(PData));
    case itOCRJob:
        return RecOCRJobToText(*static_cast<const TRecOCRJob*>(PData));
    case itConvertJob:
        return RecConvertJobToText(*static_cast<const TRecConvertJob*>(PData));
    default:
        return QString();
    }
}

QString TDataUtils::PDataToText(TItemType AType, const void* PData)
{
    // Only types whose values lie between itUser and itCustomList in TItemType pass. Any type
    // outside that range gives an empty Text, even where PDataToDataText has a case for it.
    if (AType < itUser || AType > itCustomList)
        return QString();
    return PDataToDataText(AType, PData);
}

QString TDataUtils::PDataToUserText(TItemType AType, const void* PData)
{
    // Only cabinets have a per-user text; any other type, or a null pointer, gives an empty
    // string.
    if (AType != itCabinet || !PData)
        return QString();
    return RecCabinetToUserText(*static_cast<const TRecCabinet*>(PData));
}

void TDataUtils::UserTextToPData(TItemType AType, const QString& AText, void* PData)
{
    if (AType == itCabinet && PData)
        UserTextToRecCabinet(AText, *static_cast<TRecCabinet*>(PData));
}

// ---- rows ----

TRecItem TDataUtils::PDataToRecItem(TItemType AType, const void* PData)
{
    TRecItem item;
    item.TypeID = ItemTypeToDBTypeID(AType);
    // ID, status, tag and name come from the record's own fields, apart from the text; TextEx
    // keeps its default.
    item.ID = GetPDataID(AType, PData);
    item.StatusID = GetPDataStatusID(AType, PData);
    item.TagID = GetPDataTagID(AType, PData);
    item.Name = GetPDataName(AType, PData);
    item.Text = PDataToText(AType, PData);
    return item;
}

void TDataUtils::RecItemToPData(TItemType AType, const TRecItem& AItem, void* PData)
{
    // The text is read first because DataTextToPData resets the record. The row's ID, status, tag
    // and name are set afterwards, so the row columns override any values taken from the text.
    DataTextToPData(AType, AItem.Text, PData);
    SetPDataID(AType, PData, AItem.ID);
    SetPDataStatusID(AType, PData, AItem.StatusID);
    SetPDataTagID(AType, PData, AItem.TagID);
    SetPDataName(AType, PData, AItem.Name);
}

namespace {

QVariant column(const QSqlQuery& q, TDBField f)
{
    // The column is looked up by name, so the query's column order does not matter.
    return q.value(DBFieldName(f));
}

void setField(QSqlRecord& rec, TDBField f, const QVariant& v)
{
    const QString name = DBFieldName(f);
    // A missing field is appended, typed after the value's QVariant type, so ARecord may start
    // empty.
    if (!rec.contains(name))
        rec.append(QSqlField(name, v.metaType()));
    rec.setValue(name, v);
}

} // namespace

TRecItem TDataUtils::QueryToRecItem(const QSqlQuery& AQuery)
{
    TRecItem item;
    // The type column is not read; the caller already knows the type.
    item.ID = column(AQuery, itmID).toInt();
    item.StatusID = column(AQuery, itmStatusID).toInt();
    item.TagID = column(AQuery, itmTagID).toInt();
    item.Name = column(AQuery, itmName).toString();
    item.Text = column(AQuery, itmText).toString();
    item.TextEx = column(AQuery, itmTextEx).toString();
    return item;
}

void TDataUtils::QueryToRecDrawer(const QSqlQuery& AQuery, TDBField ANameField, TRecDrawer& ARec)
{
    // The reset leaves every field not read below (status, alt names, text, notes) at its default.
    ARec = TRecDrawer{};
    ARec.ID = column(AQuery, dwrID).toInt();
    ARec.CabID = column(AQuery, dwrCabID).toInt();
    ARec.AppID = column(AQuery, dwrAppID).toString();
    // The caller picks which column gives the name, e.g. dwrName here or one of the alternative
    // name columns.
    ARec.Name = column(AQuery, ANameField).toString();
    ARec.Path = column(AQuery, dwrPath).toString();
}

void TDataUtils::QueryToRecord(TItemType AType, qsizetype AIndex, TRecRecords& ARecords,
                               const QSqlQuery& AQuery)
{
    // An index outside ARecords is ignored.
    if (AIndex < 0 || AIndex >= ARecords.size())
        return;
    TRecRecord& rec = ARecords[AIndex];
    if (AType == itDrawer) {
        QueryToRecDrawer(AQuery, dwrName, rec.RecDrawer);
        return;
    }
    if (AType < itUser || AType > itCustomList)
        return;
    // GetPDataOfType may yield null for the slot; the row is then dropped.
    void* p = GetPDataOfType(AType, rec);
    if (p)
        RecItemToPData(AType, QueryToRecItem(AQuery), p);
}

void TDataUtils::RecItemToQuery(TItemType AType, const TRecItem& AItem, QSqlRecord& ARecord)
{
    // For users and groups this call adds no itmTypeID field to ARecord.
    if (AType != itUser && AType != itGroup)
        setField(ARecord, itmTypeID, AItem.TypeID);
    setField(ARecord, itmStatusID, AItem.StatusID);
    setField(ARecord, itmTagID, AItem.TagID);
    setField(ARecord, itmName, AItem.Name);
    setField(ARecord, itmText, AItem.Text);
    setField(ARecord, itmTextEx, AItem.TextEx);
}

void TDataUtils::RecDrawerToQuery(const TRecDrawer& ARec, QSqlRecord& ARecord)
{
    // No dwrID is set, so the record carries no ID field from this call.
    setField(ARecord, dwrCabID, ARec.CabID);
    setField(ARecord, dwrStatusID, ARec.StatusID);
    setField(ARecord, dwrSourceCabID, ARec.SourceCabID);
    setField(ARecord, dwrDefaultPathID, ARec.DefaultPathID);
    setField(ARecord, dwrAppID, ARec.AppID);
    setField(ARecord, dwrName, ARec.Name);
    setField(ARecord, dwrPath, ARec.Path);
    setField(ARecord, dwrAltName1, ARec.AltName1);
    setField(ARecord, dwrAltName2, ARec.AltName2);
    setField(ARecord, dwrAltName3, ARec.AltName3);
    setField(ARecord, dwrAltName4, ARec.AltName4);
    setField(ARecord, dwrAltName5, ARec.AltName5);
    setField(ARecord, dwrText, ARec.Text);
    setField(ARecord, dwrNotes, ARec.Notes);
}

void TDataUtils::PDataToQuery(TItemType AType, const void* PData, QSqlRecord& ARecord)
{
    if (!PData)
        return;
    // Drawers take their own column set; other types in the itUser..itCustomList range go through
    // a TRecItem, and any other type leaves ARecord unchanged.
    if (AType == itDrawer)
        RecDrawerToQuery(*static_cast<const TRecDrawer*>(PData), ARecord);
    else if (AType >= itUser && AType <= itCustomList)
        RecItemToQuery(AType, PDataToRecItem(AType, PData), ARecord);
}

} // namespace qs
