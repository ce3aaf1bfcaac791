#pragma once

#include "platform/KernelObjects.h"
#include "platform/WindowDirectory.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>

namespace qs {

// The single-instance block every running copy of one program file shares.
// Its layout is fixed: other copies read it.
struct TInstanceInfo {
    HWND AppHandles[1];    // first instance's application window, 0 = free
    qint32 RunCounter;     // registered instances (0 or 1)
    char16_t Params[2048]; // latest command line, zero-terminated
};
static_assert(sizeof(HWND) == 4);
static_assert(offsetof(TInstanceInfo, AppHandles) == 0);
static_assert(offsetof(TInstanceInfo, RunCounter) == 4);
static_assert(offsetof(TInstanceInfo, Params) == 8);
static_assert(sizeof(TInstanceInfo) == 4104);

// The program's command line as the host would give it: argv joined, each
// argument quoted so that the runtime's token rules below split it back.
QString GetCommandLine();
QString quoteArgument(const QString& arg);

// The runtime's parameter splitting over a stored command line.
QString ParamStrOf(const QString& commandLine, int index);
int ParamCountOf(const QString& commandLine);

// Only one copy of the program runs per user session; a second start hands
// its command line to the first and brings it forward. The slot is taken
// with a compare-and-swap and released only while it still holds the handle
// we put there. A slot counts as a running first copy only while its window
// lives and is an application window of this very program (AppWindowClass),
// so a dead or foreign handle is cleared, never activated. A copy without a
// window handle runs unregistered.
class TInstanceControl {
public:
    // programFile: the running program file (defaults to this executable).
    explicit TInstanceControl(const QString& programFile = QString());
    virtual ~TInstanceControl();
    TInstanceControl(const TInstanceControl&) = delete;
    TInstanceControl& operator=(const TInstanceControl&) = delete;

    bool IsAppRunning(HWND AAppHandle, bool ACheckVisibility);
    QString Get_ParamStr(int AIndex) const;
    int ParamCount() const;

    HWND MyHandle() const;
    void SetMyHandle(HWND handle);
    int Index() const { return FIndex; }
    TInstanceInfo* InstanceInfo() const { return FInstanceInfo; }
    bool Mapped() const { return FMapped; }
    QString MappingName() const { return FMappingName; }

    // Class of the application window a copy registers: one per program file,
    // so a handle in the block only ever counts for a copy of this program.
    QString AppWindowClass() const;

    virtual bool IsHandleAlive(HWND handle) const;

protected:
    // The command line stored on every start.
    virtual QString CommandLine() const { return GetCommandLine(); }

private:
    void CreateEx(const QString& programFile);
    bool OpenMapping();
    bool IsOurInstance(HWND handle) const;

    TInstanceInfo* FInstanceInfo = nullptr;
    bool FMapped = false;
    std::unique_ptr<kobj::SharedMemory> FMappingHandle;
    QString FMappingName;
    int FIndex = -1;
    HWND m_registered = 0; // what we put into our slot
};

} // namespace qs
