#pragma once

#include <QString>

#include <functional>

namespace qs::test {

// What another user of the computer sees. The tests run as root, whom no
// file mode stops, so a test that needs a user without some right runs that
// part in a child process that dropped to an unprivileged id.
constexpr unsigned kOtherUserId = 65534;

// Runs body in a child process as kOtherUserId (group too, no further
// groups) and returns what body returned; -1 when the child could not drop
// its rights or did not end within processWaitMs() (it is killed then). The
// child is a copy of this process, so body works on the objects the test
// built; it ends with _exit, so nothing of the test is torn down twice.
int runAsOtherUser(const std::function<int()>& body);

// The same as the user uid with gid as its only group (an account of the
// system's own, for what depends on how the system knows that user).
int runAsUser(unsigned uid, unsigned gid, const std::function<int()>& body);
// The same with group as one group more than gid (a member of an office's
// group whose own group is another).
int runAsMember(unsigned uid, unsigned gid, unsigned group, const std::function<int()>& body);

// The same without dropping rights: for a call that might hang or eat
// memory without end, which the test must see fail rather than share. The
// child may take 2 GiB of memory beyond what it starts with; past that its
// allocations fail.
int runInChild(const std::function<int()>& body);

// Runs step again and again in a child process as kOtherUserId, beside the
// test, until stop() or the end of the object: for what another user does
// while the test acts (swapping a file under a name). The child also ends
// when the test process does.
class OtherUserLoop {
public:
    explicit OtherUserLoop(const std::function<void()>& step);
    ~OtherUserLoop();
    OtherUserLoop(const OtherUserLoop&) = delete;
    OtherUserLoop& operator=(const OtherUserLoop&) = delete;
    // Whether the child dropped its rights and still runs.
    bool running();
    void stop();

private:
    int m_pid = -1;
};

// Lets the other user reach path: every folder from the test's temporary
// folder down to path gets search rights for all (only the test's own
// folders, which go with the test).
void letOtherUserReach(const QString& path);

} // namespace qs::test
