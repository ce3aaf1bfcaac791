#pragma once

#include <QString>

namespace qs::test {

// Makes a folder unwritable for the lifetime of the object, to see what a
// save does where it may not write. Taking the write permission away stops
// every user but root; root (the test run in CI) gets a read-only bind of the
// folder onto itself instead, which refuses writes with EROFS whoever asks.
// Where neither holds (root without the right to mount) readOnly() is false.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool readOnly() const { return m_readOnly; }

private:
    QByteArray m_path;
    bool m_bound = false;
    bool m_readOnly = false;
};

} // namespace qs::test
