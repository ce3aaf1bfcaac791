#pragma once

#include "platform/CredentialStore.h"
#include "platform/MessageService.h"

#include <QList>
#include <QString>

#include <functional>
#include <ostream>

class QDialog;

namespace qs::test {

// The temporary folder of the running test; every host folder the program
// asks for lies below it (see TestMain.cpp for the names).
QString tempRoot();
// A folder below tempRoot(), created on demand.
QString tempPath(const QString& relative);
// Writes bytes to a file below tempRoot() (folders created) and returns its path.
QString writeFile(const QString& relative, const QByteArray& bytes);
// The same for a file of size bytes that is one hole and takes no disk:
// what any user may leave in a folder others read, at no cost.
QString writeSparseFile(const QString& relative, qint64 size);
QByteArray readFile(const QString& path);

// Message boxes answered from a script. A box nobody scripted fails the test
// and answers Cancel (No for Yes/No boxes).
class ScriptedMessages : public MessageService {
public:
    // The next box must contain textPart (and show caption, when given).
    // With tickShowAgain it must offer the show-again box, which is ticked.
    void expect(const QString& textPart, int answer, const QString& caption = {},
                bool tickShowAgain = false);
    int show(const MessageRequest& request) override;

    const QList<MessageRequest>& shown() const { return m_shown; }
    // Fails the test for every scripted box that never came.
    void verifyAndReset();

private:
    struct Expectation {
        QString textPart;
        QString caption;
        int answer;
        bool tickShowAgain;
    };
    QList<Expectation> m_expected;
    QList<MessageRequest> m_shown;
};

// Modal dialogs handled by a script: the handler gets the dialog (already
// built and filled by its owner), may change its controls, and returns the
// modal result. An unscripted dialog fails the test and returns 0.
class ScriptedDialogs : public ModalRunner {
public:
    using Handler = std::function<int(QDialog&)>;
    void expect(const QString& objectName, Handler handler);
    int run(QDialog& dialog) override;
    void verifyAndReset();

private:
    struct Expectation {
        QString objectName;
        Handler handler;
    };
    QList<Expectation> m_expected;
};

ScriptedMessages& messages();
ScriptedDialogs& dialogs();
// The credential store of every test: in memory, emptied before each test.
MemoryCredentialStore& credentials();

} // namespace qs::test

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
