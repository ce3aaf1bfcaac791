#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qs::test {

namespace {
ScriptedMessages g_messages;
ScriptedDialogs g_dialogs;
} // namespace

QString tempRoot()
{
    // Reads the variable on every call, so each test sees the folder that its own start set.
    return qEnvironmentVariable("QS_TEST_ROOT");
}

QString tempPath(const QString& relative)
{
    const QString p = tempRoot() + u'/' + relative;
    // mkpath also creates missing parents and leaves an existing folder as it is.
    QDir().mkpath(p);
    return p;
}

QString writeFile(const QString& relative, const QByteArray& bytes)
{
    // A path starting with '/' is used unchanged; any other is placed below the root, so "a/b.txt"
    // becomes "<root>/a/b.txt".
    const QString p = relative.startsWith(u'/') ? relative : tempRoot() + u'/' + relative;
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    // Truncate replaces an existing file instead of overwriting only its start. On failure the
    // test is marked failed but keeps running, and the path is still returned.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << p.toStdString();
        return p;
    }
    f.write(bytes);
    return p;
}

QString writeSparseFile(const QString& relative, qint64 size)
{
    // Writes an empty file first; resize then extends it without writing any bytes.
    const QString p = writeFile(relative, {});
    if (!QFile::resize(p, size))
        ADD_FAILURE() << "cannot make " << p.toStdString() << " " << size << " bytes long";
    return p;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void ScriptedMessages::expect(const QString& textPart, int answer, const QString& caption,
                              bool tickShowAgain)
{
    m_expected.append({textPart, caption, answer, tickShowAgain});
}

int ScriptedMessages::show(const MessageRequest& r)
{
    // Every request is recorded before any check, whether it was scripted or not.
    m_shown.append(r);
    // The declining answer is IDOK for OK-only boxes, IDNO for Yes/No boxes and IDCANCEL for any
    // other button set; it is used only for unscripted boxes.
    const int careful = r.buttons == MessageButtons::OK      ? IDOK
                        : r.buttons == MessageButtons::YesNo ? IDNO
                                                             : IDCANCEL;
    if (m_expected.isEmpty()) {
        ADD_FAILURE() << "unexpected message box: [" << r.caption.toStdString() << "] "
                      << r.text.toStdString();
        return careful;
    }
    const Expectation e = m_expected.takeFirst();
    // textPart is matched as a substring.
    EXPECT_TRUE(r.text.contains(e.textPart))
        << "message box text: " << r.text.toStdString()
        << "\nexpected a text containing: " << e.textPart.toStdString();
    // The default caption is a null QString, so the caption is compared only when expect was given
    // a non-null one.
    if (!e.caption.isNull()) {
        EXPECT_EQ(r.caption.toStdString(), e.caption.toStdString());
    }
    if (e.tickShowAgain) {
        // showAgain points at the box's flag; it must exist and be true, and clearing it plays the
        // user ticking the box.
        EXPECT_TRUE(r.showAgain && *r.showAgain) << "no show-again box: " << r.text.toStdString();
        if (r.showAgain)
            *r.showAgain = false;
    }
    return e.answer;
}

void ScriptedMessages::verifyAndReset()
{
    // Both queues are cleared after reporting, so the next test starts empty.
    for (const Expectation& e : m_expected)
        ADD_FAILURE() << "expected message box never shown: " << e.textPart.toStdString();
    m_expected.clear();
    m_shown.clear();
}

void ScriptedDialogs::expect(const QString& objectName, Handler handler)
{
    m_expected.append({objectName, std::move(handler)});
}

int ScriptedDialogs::run(QDialog& dialog)
{
    if (m_expected.isEmpty()) {
        ADD_FAILURE() << "unexpected modal dialog: " << dialog.objectName().toStdString();
        return 0;
    }
    Expectation e = m_expected.takeFirst();
    EXPECT_EQ(dialog.objectName().toStdString(), e.objectName.toStdString());
    // A scripted entry without a handler yields 0.
    const int result = e.handler ? e.handler(dialog) : 0;
    // Keeps the dialog's own result() equal to the value that is returned.
    dialog.setResult(result);
    return result;
}

void ScriptedDialogs::verifyAndReset()
{
    for (const Expectation& e : m_expected)
        ADD_FAILURE() << "expected dialog never shown: " << e.objectName.toStdString();
    m_expected.clear();
}

ScriptedMessages& messages()
{
    return g_messages;
}

ScriptedDialogs& dialogs()
{
    return g_dialogs;
}

MemoryCredentialStore& credentials()
{
    static MemoryCredentialStore store;
    return store;
}

} // namespace qs::test
