#pragma once

#include "platform/Clock.h"
#include "platform/FolderLock.h"

#include <QFile>
#include <QString>

#include <functional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qs::test {

// Another program in the middle of giving a name in folder: it holds the
// folder's names lock, so the program under test waits for it at its next
// new name. At that first wait the other program lets the lock go and its
// own write (theirs) runs to the end on a thread of its own, as a program of
// its own would. Used as the clock (ScopedClock) while the test acts.
class OtherProgramHoldsNames : public ManualClock {
public:
    OtherProgramHoldsNames(const QString& folder, std::function<void()> theirs)
        : ManualClock(QDateTime::currentDateTime()), m_theirs(std::move(theirs))
    {
        m_fd = ::open(QFile::encodeName(folder + u'/' + FolderLock::fileName()).constData(),
                      O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
            release();
    }
    ~OtherProgramHoldsNames() override { release(); }
    OtherProgramHoldsNames(const OtherProgramHoldsNames&) = delete;
    OtherProgramHoldsNames& operator=(const OtherProgramHoldsNames&) = delete;

    // The lock was had, so the program under test will wait for it.
    bool held() const { return m_fd >= 0; }
    // Theirs ran while the program under test waited.
    bool theirsRan() const { return m_ran; }

    void sleep(int ms) override
    {
        if (!std::exchange(m_ran, true)) {
            release();
            std::thread(m_theirs).join();
        }
        ManualClock::sleep(ms);
    }

private:
    void release()
    {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }
    std::function<void()> m_theirs;
    int m_fd = -1;
    bool m_ran = false;
};

} // namespace qs::test
