#include "data/store/DataItems.h"

#include "data/store/DataUtils.h"
#include "data/store/ItemFileIO.h"
#include "frame/MyFile.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"

#include <QFileInfo>

#include <algorithm>
#include <iterator>

namespace qs {

namespace {

using namespace itemio;

QString zeroPadded(int value)
{
    return QStringLiteral("%1").arg(value, 5, 10, QLatin1Char('0'));
}

} // namespace

// ---- TDataItem -------------------------------------------------------------------

TDataItem::TDataItem(TDataItems* AOwner) : Owner(AOwner) {}

TDataItem::~TDataItem()
{
    Owner = nullptr;
    PData = nullptr;
}

int TDataItem::ID() const
{
    return Owner ? GetPDataID(Owner->ItemType(), PData) : 0;
}

void TDataItem::SetID(int AValue)
{
    if (Owner)
        SetPDataID(Owner->ItemType(), PData, AValue);
}

int TDataItem::StatusID() const
{
    return Owner ? GetPDataStatusID(Owner->ItemType(), PData) : 0;
}

void TDataItem::SetStatusID(int AValue)
{
    if (Owner)
        SetPDataStatusID(Owner->ItemType(), PData, AValue);
}

int TDataItem::TagID() const
{
    return Owner ? GetPDataTagID(Owner->ItemType(), PData) : 0;
}

void TDataItem::SetTagID(int AValue)
{
    if (Owner)
        SetPDataTagID(Owner->ItemType(), PData, AValue);
}

QString TDataItem::Name() const
{
    return Owner ? GetPDataName(Owner->ItemType(), PData) : QString();
}

void TDataItem::SetName(const QString& AValue)
{
    if (Owner)
        SetPDataName(Owner->ItemType(), PData, AValue);
}

int TDataItem::IDEx() const
{
    if (!Owner)
        return 0;
    return Shared ? ID() + kSharedIDOffset : ID();
}

QString TDataItem::GetDataFileName() const
{
    if (!Owner || ID() <= 0)
        return QString();
    const QString dir = Owner->GetSettingsDir(Shared, false);
    if (dir.isEmpty())
        return QString();
    return IncludePathDelimiter(dir) + ItemFileName(Owner->ItemType(), ID());
}

QString TDataItem::GetUserDataFileName() const
{
    if (!Owner || ID() <= 0)
        return QString();
    return IncludePathDelimiter(Owner->GetSettingsDir(false, false)) + QStringLiteral("User-") +
           Owner->TypeName() + u'-' + zeroPadded(IDEx()) + QStringLiteral(".txt");
}

void TDataItem::setSource(const QString& APath, const FileStamp& AStamp)
{
    FSourceFileName = APath;
    FSourceName = APath.isEmpty() ? QString() : Name();
    FSourceStamp = AStamp;
    const qsizetype slash = APath.lastIndexOf(u'/');
    FSourceFolder =
        Owner && slash >= 0 ? Owner->sourceFolder(QStringView(APath).first(slash + 1), true) : -1;
    FSourceNumber = FSourceFolder >= 0 ? dataFileNumber(QStringView(APath).sliced(slash + 1),
                                                        Owner->FDataFilePrefix)
                                       : -1;
}

bool TDataItem::HasChanged() const
{
    // An item renumbered only in memory is still backed by the file it came from.
    const QString path = FSourceFileName.isEmpty() ? GetDataFileName() : FSourceFileName;
    // Not by its time alone: another file put there in the same moment is
    // as new as any. Gone, it holds nothing a save would go over.
    return stampOf(path).valid() && !stillHolds(path, FSourceStamp);
}

bool TDataItem::CanModifyIniFile() const
{
    if (!Shared)
        return true;
    return Owner && Owner->Model().dataCore().IsAdmin();
}

bool TDataItem::UpdatePDataFromFile(FileRead* AOutcome)
{
    FileRead ignored = FileRead::Failed;
    FileRead& outcome = AOutcome ? *AOutcome : ignored;
    outcome = FileRead::Failed;
    if (!Owner || !PData)
        return false;
    if (FState == ItemFileState::Gone || FState == ItemFileState::Added) {
        outcome = FileRead::Missing;
        return false;
    }
    const QString dataFile = GetDataFileName();
    const QString path = FSourceFileName.isEmpty() ? dataFile : FSourceFileName;
    QString text;
    FileStamp stamp;
    if (path.isEmpty()) {
        outcome = FileRead::Missing;
        return false;
    }
    if (!readTextFile(path, text, &stamp, &outcome))
        return false;
    if (!TDataItems::HoldsItem(Owner->ItemType(), text))
        return false;
    takeText(path, text, stamp);
    return true;
}

void TDataItem::takeText(const QString& APath, const QString& AText, const FileStamp& AStamp)
{
    const bool renumbered = APath != GetDataFileName();
    const int id = ID();
    TDataUtils::DataTextToPData(Owner->ItemType(), AText, PData);
    if (renumbered)
        SetID(id);
    LastDataFileDateTime = modifiedTime(APath);
    setSource(APath, AStamp);
    FState = ItemFileState::Listed;
}

SaveOutcome TDataItem::SaveDataToFile(bool AOnlyIfNotExists)
{
    if (!Owner || !PData)
        return SaveOutcome::failed(QString(), QString());
    // An ID the store picks moves on when another program takes its name
    // first, and so does the ID of an item whose file another program
    // deleted (its ID is free for anyone); one the caller gave (a group's
    // slot) stays, and the save fails.
    const bool pickID = ID() == 0 || (Gone() && Owner->ItemType() != itGroup);
    if (ID() == 0)
        SetID(Owner->GetNextID(Shared, true));
    const QString file = GetDataFileName();
    if (file.isEmpty())
        return SaveOutcome::failed(Name(), file);
    if (file == FSourceFileName && !AOnlyIfNotExists) {
        // A new name goes through the folder's door as an add does: checked
        // against the files as they are, and written, under the folder's
        // lock, so two programs renaming onto one name (or one renaming
        // onto a name another adds) never both make it. A group keeps its
        // slot whatever its name.
        const bool renamed = Owner->ItemType() != itGroup && !FSourceName.isEmpty() &&
                             !sameText(Name(), FSourceName);
        if (!renamed)
            return replaceSource(file);
        SaveOutcome outcome = SaveOutcome::failed(Name(), file);
        underNamesLock(ExtractFilePath(file), [&] {
            outcome = Owner->NameTaken(Name(), this)
                          ? SaveOutcome{SaveOutcome::Kind::NameTaken, Name(), file}
                          : replaceSource(file);
        });
        return outcome;
    }
    if ((Gone() || FState == ItemFileState::Added) && Owner->ItemType() != itGroup &&
        !AOnlyIfNotExists)
        return saveAnew(pickID);
    // A name this item has no file under yet, or one only to be made.
    QSet<int> taken;
    const auto moveOn = [&] {
        taken.insert(ID());
        SetID(Owner->GetNextID(Shared, true, taken));
        return ID() > 0;
    };
    const NewFile made = ID() > 0 ? createDataFile(pickID ? std::function<bool()>(moveOn) : nullptr)
                                  : NewFile::Failed;
    if (made == NewFile::Created || (made == NewFile::NameTaken && AOnlyIfNotExists))
        return SaveOutcome::saved(Name(), GetDataFileName());
    return SaveOutcome::failed(Name(), ID() > 0 ? GetDataFileName() : file);
}

SaveOutcome TDataItem::replaceSource(const QString& AFile)
{
    FileStamp now;
    // Under the file's lock, for which the suite's other programs wait
    // before they write an item file.
    const QString text = TDataUtils::PDataToDataText(Owner->ItemType(), PData);
    Checked replaced = Checked::Failed;
    GetMyFile().WriteLocked(AFile, [&] {
        replaced = replaceTextFileIf(AFile, text, FSourceStamp, &now);
        return replaced != Checked::Failed;
    });
    switch (replaced) {
    case Checked::Done:
        setSource(AFile, now);
        FState = ItemFileState::Listed;
        LastDataFileDateTime = stampTime(now);
        return SaveOutcome::saved(Name(), AFile);
    case Checked::Failed:
        break;
    case Checked::NotOurs:
        // Another program changed or deleted the item since it was read:
        // what its name holds stays, and nothing is written. The caller
        // reads the item again and tells the user, whose next save goes
        // over what is there then.
        return {stampOf(AFile).valid() ? SaveOutcome::Kind::Changed : SaveOutcome::Kind::Deleted,
                Name(), AFile};
    }
    return SaveOutcome::failed(Name(), AFile);
}

SaveOutcome TDataItem::saveAnew(bool APickID, bool ASharedNames)
{
    const QString dir = Owner->GetSettingsDir(Shared, false);
    if (dir.isEmpty() || !ForceFolder(dir))
        return SaveOutcome::failed(Name(), GetDataFileName());
    QSet<int> taken;
    const auto moveOn = [&] {
        taken.insert(ID());
        SetID(Owner->GetNextID(Shared, true, taken));
        return ID() > 0;
    };
    SaveOutcome outcome = SaveOutcome::failed(Name(), GetDataFileName());
    // Another program that makes the same item anew, or adds or renames one
    // to its name, at the same moment waits for this lock, and then finds
    // the name taken: never two items of one name (the second would wait
    // unlisted at every load).
    underNamesLock(dir, [&] {
        const bool taken =
            ASharedNames ? Owner->sharedNameTaken(Name(), this) : Owner->NameTaken(Name(), this);
        if (taken) {
            outcome = {SaveOutcome::Kind::NameTaken, Name(), GetDataFileName()};
            return;
        }
        const NewFile made = createDataFile(APickID ? std::function<bool()>(moveOn) : nullptr);
        outcome = made == NewFile::Created ? SaveOutcome::saved(Name(), GetDataFileName())
                                           : SaveOutcome::failed(Name(), GetDataFileName());
    });
    return outcome;
}

NewFile TDataItem::createDataFile(const std::function<bool()>& AMoveOn)
{
    for (;;) {
        const QString file = GetDataFileName();
        if (file.isEmpty())
            return NewFile::Failed;
        FileStamp stamp;
        const NewFile made =
            createTextFile(file, TDataUtils::PDataToDataText(Owner->ItemType(), PData), &stamp);
        if (made == NewFile::Created) {
            // The file we made: should another take its name meanwhile, no
            // later save or delete takes that one for ours.
            LastDataFileDateTime = stampTime(stamp);
            setSource(file, stamp);
            FState = ItemFileState::Listed;
        }
        if (made != NewFile::NameTaken || !AMoveOn || !AMoveOn())
            return made;
    }
}

void TDataItem::LoadUserSettings()
{
    const QString file = GetUserDataFileName();
    QString text;
    if (file.isEmpty() || !QFileInfo(file).isFile() || !TryLoadTextFile(file, text, kItemFileMax))
        return;
    text = text.trimmed();
    if (!text.isEmpty())
        TDataUtils::UserTextToPData(Owner->ItemType(), text, PData);
}

bool TDataItem::SaveUserSettings(QString* AWritten)
{
    if (!Owner || !Owner->IsUserSettingsEnabled)
        return true;
    // The text its ID names may be another item's by now; its next save
    // gives it an ID of its own.
    if (FState == ItemFileState::Gone)
        return true;
    const QString text = TDataUtils::PDataToUserText(Owner->ItemType(), PData);
    const QString file = GetUserDataFileName();
    if (text.isEmpty() || file.isEmpty())
        return true;
    if (!writeTextFile(file, text))
        return false;
    if (AWritten)
        *AWritten = file;
    return true;
}

void TDataItem::SetTagID(int AGroupID, int AValue)
{
    // Only the 32 bits of TagID; group numbers below 1 have no bit.
    if (AGroupID < 1 || AGroupID > 32)
        return;
    const quint32 bit = quint32(1) << (AGroupID - 1);
    quint32 tag = quint32(TagID());
    tag = AValue == 1 ? (tag | bit) : (tag & ~bit);
    SetTagID(int(tag));
}

bool TDataItem::IsExcluded(int AGroupID) const
{
    const quint32 tag = quint32(TagID());
    const bool bitSet =
        tag != 0 && AGroupID >= 1 && AGroupID <= 32 && (tag & (quint32(1) << (AGroupID - 1)));
    const bool isUser = Owner && Owner->ItemType() == itUser;
    return bitSet != isUser;
}

bool TDataItem::CanShare(const TGroupIDArray& AGroupIDs) const
{
    return std::any_of(AGroupIDs.begin(), AGroupIDs.end(),
                       [this](int g) { return !IsExcluded(g); });
}

// ---- TItemList -------------------------------------------------------------------

qsizetype TItemList::IndexOfName(const QString& AName) const
{
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].item && sameText(m_lines[i].name, AName))
            return qsizetype(i);
    }
    return -1;
}

qsizetype TItemList::IndexOfItem(const TDataItem* AItem) const
{
    if (!AItem)
        return -1;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].item.get() == AItem)
            return qsizetype(i);
    }
    return -1;
}

void TItemList::Add(const QString& AName, std::unique_ptr<TDataItem> AItem)
{
    m_lines.push_back(Line{AName, std::move(AItem)});
}

void TItemList::Insert(qsizetype AIndex, const QString& AName, std::unique_ptr<TDataItem> AItem)
{
    m_lines.insert(m_lines.begin() + AIndex, Line{AName, std::move(AItem)});
}

std::unique_ptr<TDataItem> TItemList::Take(qsizetype AIndex)
{
    std::unique_ptr<TDataItem> item = std::move(m_lines[size_t(AIndex)].item);
    m_lines.erase(m_lines.begin() + AIndex);
    return item;
}

void TItemList::Move(qsizetype AFrom, qsizetype ATo)
{
    if (AFrom == ATo)
        return;
    Line line = std::move(m_lines[size_t(AFrom)]);
    m_lines.erase(m_lines.begin() + AFrom);
    m_lines.insert(m_lines.begin() + ATo, std::move(line));
}

void TItemList::Exchange(qsizetype A, qsizetype B)
{
    std::swap(m_lines[size_t(A)], m_lines[size_t(B)]);
}

void TItemList::SortByName()
{
    std::stable_sort(m_lines.begin(), m_lines.end(), [](const Line& a, const Line& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
}

qsizetype TItemList::SortedPosition(const QString& AName) const
{
    const auto it = std::upper_bound(m_lines.begin(), m_lines.end(), AName,
                                     [](const QString& name, const Line& l) {
                                         return name.compare(l.name, Qt::CaseInsensitive) < 0;
                                     });
    return qsizetype(it - m_lines.begin());
}

void TItemList::InsertSorted(TItemList&& ALines)
{
    const auto less = [](const Line& a, const Line& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    };
    std::vector<Line> added = std::move(ALines.m_lines);
    ALines.m_lines.clear();
    if (!std::is_sorted(m_lines.begin(), m_lines.end(), less)) {
        // Someone moved lines by hand: only the one-by-one insertion knows
        // where each lands.
        for (Line& line : added)
            m_lines.insert(m_lines.begin() + SortedPosition(line.name), std::move(line));
        return;
    }
    // Each insertion goes after every line not above its name, so equal
    // names end up with the old lines first and the added ones in the order
    // they came: what a stable sort of the added lines merged in after the
    // old ones gives.
    std::stable_sort(added.begin(), added.end(), less);
    std::vector<Line> merged;
    merged.reserve(m_lines.size() + added.size());
    std::merge(std::make_move_iterator(m_lines.begin()), std::make_move_iterator(m_lines.end()),
               std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()),
               std::back_inserter(merged), less);
    m_lines = std::move(merged);
}

void TItemList::RemoveIf(const std::function<bool(const TDataItem*)>& APred)
{
    std::vector<std::unique_ptr<TDataItem>> freed;
    size_t kept = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (APred(m_lines[i].item.get())) {
            freed.push_back(std::move(m_lines[i].item));
            continue;
        }
        if (kept != i)
            m_lines[kept] = std::move(m_lines[i]);
        ++kept;
    }
    m_lines.erase(m_lines.begin() + qsizetype(kept), m_lines.end());
    while (!freed.empty())
        freed.pop_back();
}

void TItemList::Reorder(const std::vector<qsizetype>& AOrder)
{
    std::vector<Line> lines;
    lines.reserve(m_lines.size());
    for (qsizetype i : AOrder)
        lines.push_back(std::move(m_lines[size_t(i)]));
    m_lines = std::move(lines);
}

void TItemList::Clear()
{
    while (!m_lines.empty())
        m_lines.pop_back();
}

} // namespace qs
