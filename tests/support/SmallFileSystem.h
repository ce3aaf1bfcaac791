#pragma once

#include <QString>

namespace qs::test {

// A small tmpfs mounted on a folder for the lifetime of the object, to see
// what a save does on a full disk. Mounting needs root; where it is refused
// mounted() is false and the test skips.
class SmallFileSystem {
public:
    // Mounts on folder (created when missing); its old content is hidden
    // until the object goes.
    explicit SmallFileSystem(const QString& folder, int sizeKb = 64);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return m_mounted; }
    const QString& path() const { return m_path; }
    // Takes the free space with a filler file, all but leaveBytes.
    void fill(qint64 leaveBytes = 0);

private:
    QString m_path;
    bool m_mounted = false;
};

} // namespace qs::test
