#include "frame/InstanceControl.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace qs {

namespace {

constexpr int kParamsUnits = int(sizeof(TInstanceInfo::Params) / sizeof(char16_t));

// One token by the runtime's rules; returns the position after it.
qsizetype nextToken(const QString& s, qsizetype p, QString* token)
{
    token->clear();
    const qsizetype n = s.size();
    auto at = [&](qsizetype i) { return i < n ? s.at(i).unicode() : char16_t(0); };
    for (;;) {
        while (at(p) != 0 && at(p) <= u' ')
            ++p;
        if (at(p) == u'"' && at(p + 1) == u'"')
            p += 2;
        else
            break;
    }
    while (at(p) > u' ') {
        if (at(p) == u'"') {
            ++p;
            while (at(p) != 0 && at(p) != u'"')
                token->append(s.at(p++));
            if (at(p) != 0)
                ++p;
        } else {
            token->append(s.at(p++));
        }
    }
    return p;
}

QString storedLine(const TInstanceInfo* info)
{
    if (!info)
        return {};
    int len = 0;
    while (len < kParamsUnits && info->Params[len] != 0)
        ++len;
    return QString(reinterpret_cast<const QChar*>(info->Params), len);
}

} // namespace

QString quoteArgument(const QString& arg)
{
    // The runtime's token rules know no escapes: a backslash is itself, and a
    // double quote only opens or closes a quoted stretch. So the argument is
    // quoted as a whole when it holds a blank or control character; a double
    // quote inside it cannot be carried and is left out.
    QString out = arg;
    out.remove(u'"');
    const bool needsQuotes = out.isEmpty() || std::any_of(out.cbegin(), out.cend(), [](QChar c) {
                                 return c.unicode() <= u' ';
                             });
    return needsQuotes ? u'"' + out + u'"' : out;
}

QString GetCommandLine()
{
    QStringList parts;
    const QStringList args = QCoreApplication::arguments();
    for (const QString& a : args)
        parts << quoteArgument(a);
    return parts.join(u' ');
}

QString ParamStrOf(const QString& commandLine, int index)
{
    QString token;
    qsizetype p = 0;
    for (;;) {
        p = nextToken(commandLine, p, &token);
        if (index == 0 || token.isEmpty())
            return token;
        --index;
    }
}

int ParamCountOf(const QString& commandLine)
{
    QString token;
    qsizetype p = nextToken(commandLine, 0, &token);
    int count = 0;
    for (;;) {
        p = nextToken(commandLine, p, &token);
        if (token.isEmpty())
            return count;
        ++count;
    }
}

TInstanceControl::TInstanceControl(const QString& programFile)
{
    CreateEx(programFile.isEmpty() ? QCoreApplication::applicationFilePath() : programFile);
}

TInstanceControl::~TInstanceControl()
{
    if (FInstanceInfo && FIndex >= 0) {
        // Release the slot only while it still holds our handle: a later
        // start may have cleared it and another copy taken it meanwhile.
        HWND mine = m_registered;
        std::atomic_ref<HWND> slot(FInstanceInfo->AppHandles[FIndex]);
        if (mine != 0 && slot.compare_exchange_strong(mine, 0))
            std::atomic_ref<qint32>(FInstanceInfo->RunCounter).fetch_sub(1);
    }
    FIndex = -1;
    FInstanceInfo = nullptr;
    FMappingHandle.reset();
}

void TInstanceControl::CreateEx(const QString& programFile)
{
    FInstanceInfo = nullptr;
    FIndex = -1;
    QString name = QFileInfo(programFile).fileName();
    name.remove(QChar(u'\\'));
    if (name.trimmed().isEmpty())
        name = QStringLiteral("InstanceControl");
    FMappingName = name.toUpper();
    FMapped = OpenMapping();
}

bool TInstanceControl::OpenMapping()
{
    FMappingHandle = kobj::SharedMemory::open(FMappingName, sizeof(TInstanceInfo));
    if (!FMappingHandle)
        return false;
    FInstanceInfo = static_cast<TInstanceInfo*>(FMappingHandle->data());
    if (FMappingHandle->alreadyExisted()) {
        for (HWND& h : FInstanceInfo->AppHandles) {
            HWND seen = std::atomic_ref<HWND>(h).load();
            // A copy that died without clean-up left its handle behind.
            if (seen != 0 && !IsOurInstance(seen) &&
                std::atomic_ref<HWND>(h).compare_exchange_strong(seen, 0))
                std::atomic_ref<qint32>(FInstanceInfo->RunCounter).fetch_sub(1);
        }
    } else {
        // A new block is zeroed already.
        std::memset(FInstanceInfo, 0, sizeof(TInstanceInfo));
    }
    return true;
}

QString TInstanceControl::AppWindowClass() const
{
    return QStringLiteral("TApplication:") + FMappingName;
}

bool TInstanceControl::IsHandleAlive(HWND handle) const
{
    return win::isWindow(handle);
}

bool TInstanceControl::IsOurInstance(HWND handle) const
{
    // Alive and an application window of this program, never a stranger's.
    return win::isWindow(handle) && win::windowClassName(handle) == AppWindowClass();
}

bool TInstanceControl::IsAppRunning(HWND AAppHandle, bool ACheckVisibility)
{
    if (!FMapped || !FInstanceInfo)
        return false;
    const QString line = CommandLine().left(kParamsUnits - 1);
    std::memset(FInstanceInfo->Params, 0, sizeof(FInstanceInfo->Params));
    std::memcpy(FInstanceInfo->Params, line.utf16(), size_t(line.size()) * sizeof(char16_t));

    for (HWND& slot : FInstanceInfo->AppHandles) {
        const HWND h = std::atomic_ref<HWND>(slot).load();
        if (h == 0 || h == AAppHandle || !IsOurInstance(h))
            continue;
        if (ACheckVisibility && win::isWindowVisible(h))
            continue;
        if (win::isIconic(h))
            win::showWindow(h, SW_RESTORE);
        if (win::isWindowVisible(h))
            win::setForegroundWindow(h);
        return true;
    }

    FIndex = -1;
    // Without a window of our own there is nothing a later start could
    // bring forward, so such a copy runs unregistered.
    if (AAppHandle == 0 || std::atomic_ref<qint32>(FInstanceInfo->RunCounter).load() > 0)
        return false;
    for (int i = 0; i < int(std::size(FInstanceInfo->AppHandles)); ++i) {
        // Two starts at the same moment: only one of them gets the slot.
        HWND expected = 0;
        if (std::atomic_ref<HWND>(FInstanceInfo->AppHandles[i])
                .compare_exchange_strong(expected, AAppHandle)) {
            FIndex = i;
            m_registered = AAppHandle;
            std::atomic_ref<qint32>(FInstanceInfo->RunCounter).fetch_add(1);
            break;
        }
    }
    return false;
}

QString TInstanceControl::Get_ParamStr(int AIndex) const
{
    return ParamStrOf(storedLine(FInstanceInfo), AIndex);
}

int TInstanceControl::ParamCount() const
{
    return ParamCountOf(storedLine(FInstanceInfo));
}

HWND TInstanceControl::MyHandle() const
{
    if (!FInstanceInfo || FIndex < 0)
        return 0;
    return std::atomic_ref<HWND>(FInstanceInfo->AppHandles[FIndex]).load();
}

void TInstanceControl::SetMyHandle(HWND handle)
{
    if (FInstanceInfo && FIndex >= 0) {
        std::atomic_ref<HWND>(FInstanceInfo->AppHandles[FIndex]).store(handle);
        m_registered = handle;
    }
}

} // namespace qs
