#include "platform/WindowDirectory.h"

#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "platform/SystemFolders.h"
#include "platform/WindowDirectoryPrivate.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qs {

namespace win {

namespace {

QString entryPath(HWND h)
{
    return directoryPath() + QStringLiteral("/w%1").arg(h, 8, 16, QLatin1Char('0'));
}

QByteArray formatEntry(const WindowInfo& w)
{
    QByteArray out;
    out += "handle=" + QByteArray::number(w.handle) + '\n';
    out += "class=" + w.className.toUtf8() + '\n';
    out += "pid=" + QByteArray::number(w.owner.pid) + '\n';
    out += "start=" + QByteArray::number(w.owner.startTicks) + '\n';
    out += "visible=" + QByteArray::number(w.visible ? 1 : 0) + '\n';
    out += "minimized=" + QByteArray::number(w.minimized ? 1 : 0) + '\n';
    out += "order=" + QByteArray::number(w.order) + '\n';
    out += "socket=" + QFile::encodeName(w.socketPath) + '\n';
    return out;
}

bool parseEntry(const QByteArray& bytes, WindowInfo* w)
{
    int seen = 0;
    for (const QByteArray& line : bytes.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq);
        const QByteArray value = line.mid(eq + 1);
        if (key == "handle")
            w->handle = value.toUInt(), ++seen;
        else if (key == "class")
            w->className = QString::fromUtf8(value), ++seen;
        else if (key == "pid")
            w->owner.pid = value.toLongLong(), ++seen;
        else if (key == "start")
            w->owner.startTicks = value.toULongLong(), ++seen;
        else if (key == "visible")
            w->visible = value == "1", ++seen;
        else if (key == "minimized")
            w->minimized = value == "1", ++seen;
        else if (key == "order")
            w->order = value.toULongLong(), ++seen;
        else if (key == "socket")
            w->socketPath = QFile::decodeName(value), ++seen;
    }
    return seen == 8 && w->handle != 0;
}

// Reads one entry; a dead owner's entry is removed. Entries are written by
// rename or link, so a reader never sees half of one.
bool readEntry(const QString& path, WindowInfo* w)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    if (!parseEntry(f.readAll(), w))
        return false;
    if (!proc::isAlive(w->owner)) {
        QFile::remove(path);
        return false;
    }
    return true;
}

// Serialises handle allocation between processes.
class CounterLock {
public:
    CounterLock()
    {
        const QByteArray path = QFile::encodeName(directoryPath() + QStringLiteral("/counter"));
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0 && !flockWithin(m_fd, LOCK_EX)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~CounterLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    // Last handle and sequence number handed out.
    void read(quint32* handle, quint64* seq)
    {
        char buf[64] = {};
        const ssize_t n = ::pread(m_fd, buf, sizeof buf - 1, 0);
        const QList<QByteArray> parts = QByteArray(buf, n > 0 ? int(n) : 0).trimmed().split(' ');
        *handle = parts.value(0).toUInt();
        *seq = parts.value(1).toULongLong();
    }
    void write(quint32 handle, quint64 seq)
    {
        const QByteArray text = QByteArray::number(handle) + ' ' + QByteArray::number(seq) + '\n';
        if (::ftruncate(m_fd, 0) == 0)
            (void)!::pwrite(m_fd, text.constData(), size_t(text.size()), 0);
    }

private:
    int m_fd = -1;
};

} // namespace

QString directoryPath()
{
    const QString dir = sysfolders::runtimeDir() + QStringLiteral("/qs-windows");
    sysfolders::ensurePrivateFolder(dir);
    return dir;
}

namespace detail {

HWND addEntry(const QString& className, const QString& socketPath, bool visible, bool minimized)
{
    CounterLock lock;
    if (!lock.ok())
        return 0;
    quint32 last = 0;
    quint64 seq = 0;
    lock.read(&last, &seq);
    // Handles count up and are not handed out again until the counter wraps,
    // so a handle kept by someone never names a later window by chance.
    HWND h = last;
    for (int tries = 0; tries < 1000; ++tries) {
        h = h + 1 == 0 ? 1 : h + 1;
        if (QFile::exists(entryPath(h))) {
            WindowInfo old;
            readEntry(entryPath(h), &old); // drops it when its owner is dead
            if (QFile::exists(entryPath(h)))
                continue;
        }
        WindowInfo w;
        w.handle = h;
        w.className = className;
        w.owner = proc::self();
        w.visible = visible;
        w.minimized = minimized;
        w.order = ++seq;
        w.socketPath = socketPath;
        if (!writeEntry(w))
            return 0;
        lock.write(h, seq);
        return h;
    }
    return 0;
}

bool writeEntry(const WindowInfo& info)
{
    // Written beside and renamed into place, so no reader sees half an
    // entry. Not forced to disk: the folder lives in the runtime folder,
    // which does not outlive the session, and a sync per window only slows
    // every start.
    AtomicSaveOptions options;
    options.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    options.sync = false;
    return saveFileAtomically(entryPath(info.handle), formatEntry(info), nullptr, options);
}

void removeEntry(HWND handle)
{
    QFile::remove(entryPath(handle));
}

} // namespace detail

QList<WindowInfo> windows(const QString& className)
{
    QList<WindowInfo> out;
    // Entries are "w" and eight hex digits; matched by hand, since a name
    // filter compiles a pattern on every listing and windows are looked up
    // often (each trace line looks for a viewer).
    QDirIterator it(directoryPath(), QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if (name.size() != 9 || name[0] != u'w')
            continue;
        WindowInfo w;
        if (readEntry(path, &w) && (className.isEmpty() || w.className == className))
            out.append(w);
    }
    std::sort(out.begin(), out.end(),
              [](const WindowInfo& a, const WindowInfo& b) { return a.order > b.order; });
    return out;
}

bool windowInfo(HWND handle, WindowInfo* info)
{
    WindowInfo w;
    if (handle == 0 || !readEntry(entryPath(handle), &w) || w.handle != handle)
        return false;
    if (info)
        *info = w;
    return true;
}

HWND findWindow(const QString& className)
{
    return findWindowEx(0, className);
}

HWND findWindowEx(HWND after, const QString& className)
{
    const QList<WindowInfo> list = windows(className);
    if (after == 0)
        return list.isEmpty() ? 0 : list.first().handle;
    WindowInfo start;
    if (!windowInfo(after, &start))
        return 0;
    // Next in order after the given window (it need not be of that class).
    for (const WindowInfo& w : list)
        if (w.order < start.order)
            return w.handle;
    return 0;
}

bool isWindow(HWND handle)
{
    return windowInfo(handle, nullptr);
}

bool isIconic(HWND handle)
{
    WindowInfo w;
    return windowInfo(handle, &w) && w.minimized;
}

bool isWindowVisible(HWND handle)
{
    WindowInfo w;
    return windowInfo(handle, &w) && w.visible;
}

QString windowClassName(HWND handle)
{
    WindowInfo w;
    return windowInfo(handle, &w) ? w.className : QString();
}

} // namespace win

WindowEndpoint::WindowEndpoint(const QString& className, QObject* parent)
    : QObject(parent), m_className(className)
{
    const QString socketPath = win::detail::attachEndpoint(this);
    if (socketPath.isEmpty())
        return;
    m_handle = win::detail::addEntry(className, socketPath, m_visible, m_minimized);
    if (m_handle == 0)
        win::detail::detachEndpoint(this);
}

WindowEndpoint::~WindowEndpoint()
{
    if (m_handle == 0)
        return;
    win::detail::removeEntry(m_handle);
    win::detail::detachEndpoint(this);
}

void WindowEndpoint::setState(bool visible, bool minimized)
{
    if (visible == m_visible && minimized == m_minimized)
        return;
    m_visible = visible;
    m_minimized = minimized;
    win::WindowInfo w;
    if (m_handle == 0 || !win::windowInfo(m_handle, &w))
        return;
    w.visible = visible;
    w.minimized = minimized;
    win::detail::writeEntry(w);
}

} // namespace qs
