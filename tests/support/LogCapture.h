#pragma once

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

namespace qs::test {

// The warnings of one log category while the object lives; every other
// message goes on to the handler that was installed before.
class LogCapture {
public:
    explicit LogCapture(QByteArray category) : m_category(std::move(category))
    {
        m_previous = qInstallMessageHandler(&LogCapture::handle);
        s_current = this;
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& warnings() const { return m_warnings; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_current && type == QtWarningMsg && s_current->m_category == context.category)
            s_current->m_warnings.append(message);
        else if (s_current && s_current->m_previous)
            s_current->m_previous(type, context, message);
    }

    static inline LogCapture* s_current = nullptr;
    QByteArray m_category;
    QtMessageHandler m_previous = nullptr;
    QStringList m_warnings;
};

} // namespace qs::test
